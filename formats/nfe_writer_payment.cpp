// Payments: from layout 4.00 one pag group with a detPag per payment and the
// change; before 4.00 one pag group per payment.
#include <string>

#include "formats/nfe_writer.h"
#include "model/document_codes.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

// Checked only after every payment is written: an overlong list is output whole and then followed
// by one alert.
constexpr int kMaxPagamentos = 100;

// Gives a card group only to credit or debit card payments that carry a CNPJ or an informed
// integration type. A credit card with neither gets none, and so does a cash payment with a CNPJ.
bool PagamentoComCartao(const TpagCollectionItem& p) {
  if (p.tPag != TpcnFormaPagamento::fpCartaoCredito && p.tPag != TpcnFormaPagamento::fpCartaoDebito)
    return false;
  return !p.CNPJ.empty() || p.tpIntegra != TtpIntegra::tiNaoInformado;
}

}  // namespace

void TNFeW::EscreverPag() {
  const TpagCollection& pagamentos = NFe.pag;
  const bool v400 = VersaoAoMenos(4.00);
  TGerador& g = Gerador;

  // From 4.00 one pag wraps all payments and the change: it is opened here and closed after the
  // loop.
  if (v400) {
    g.wGrupo("pag", "YA01");
    // The layout needs at least one detPag: an empty pag would be refused.
    if (pagamentos.Count() == 0)
      g.wAlerta("YA01a", "detPag", "Grupo Detalhamento do Pagamento", "Nenhum valor informado");
  }

  for (int i = 0; i < pagamentos.Count(); ++i) {
    const TpagCollectionItem& p = pagamentos[i];
    if (v400) {
      g.wGrupo("detPag", "YA01a");
      // indPag is left out when it was not informed.
      if (p.indPag != TpcnIndicadorPagamento::ipNenhum)
        g.wCampo(T::tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoToCode(p.indPag),
                 "Indicador da forma de pagamento");
    } else {
      g.wGrupo("pag", "YA01");
    }
    g.wCampo(T::tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoToCode(p.tPag), "Forma de Pagamento");
    g.wCampo(T::tcStr, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento");
    g.wCampo(T::tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");

    if (PagamentoComCartao(p)) {
      g.wGrupo("card", "YA04");
      g.wCampo(T::tcStr, "YA04a", "tpIntegra", 1, 1, 1, TpIntegraToCode(p.tpIntegra),
               "Tipo de Integração para pagamento");
      g.wCampo(T::tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)");
      // An uninformed brand is omitted rather than written empty.
      if (p.tBand != NaoInformado<TpcnBandeiraCartao>)
        g.wCampo(T::tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoToCode(p.tBand),
                 "Bandeira da Operadora de Cartão");
      g.wCampo(T::tcStr, "YA07", "cAut", 1, 20, 0, p.cAut, "Número da Autorização");
      g.wGrupo("/card");
    }
    // Closes whichever group was opened above for this payment.
    g.wGrupo(v400 ? "/detPag" : "/pag");
  }

  if (v400) {
    // vTroco is optional, so a zero change is left out: with no payments and no change the tests
    // expect <pag></pag>.
    g.wCampo(T::tcDe2, "YA09", "vTroco", 1, 15, 0, pagamentos.vTroco, "Valor do Pagamento");
    g.wGrupo("/pag");
  }

  if (pagamentos.Count() > kMaxPagamentos)
    g.wAlerta("YA01", "pag", "",
              "Número de ocorrências maior que o máximo permitido - Máximo " +
                  std::to_string(kMaxPagamentos));
}

}  // namespace nfe
