// The item's excise tax (IPI, model 55 only) and import tax (II) groups.
#include <string>

#include "formats/nfe_writer.h"
#include "model/fiscal_text.h"
#include "model/tax_codes.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

// CST 00, 49, 50 and 99 go to IPITrib with values. Every other CST goes to IPINT with only the
// CST.
bool IPITributado(TpcnCstIpi cst) {
  return cst == TpcnCstIpi::ipi00 || cst == TpcnCstIpi::ipi49 || cst == TpcnCstIpi::ipi50 ||
         cst == TpcnCstIpi::ipi99;
}

}  // namespace

// There are three early exits, in this order: any model other than 55; a non-taxed CST while the
// option is off; and an untouched default IPI object. Otherwise the producer and seal fields and
// cEnq are written, followed by exactly one of IPITrib or IPINT.
void TNFeW::EscreverIPI(int i) {
  TIPI& ipi = NFe.Det[i].Imposto.IPI;
  const double versao = NFe.infNFe.Versao();
  const bool tributado = IPITributado(ipi.CST);

  if (NFe.Ide.modelo != 55) return;
  if (!Opcoes.GerarTagIPIparaNaoTributado && !tributado) return;
  // CST 00 counts as untouched here. An item with CST 00, no cEnq and all values zero writes no
  // IPI at all.
  if (ipi.cEnq.empty() && ipi.CST == TpcnCstIpi::ipi00 && ipi.vBC == 0 && ipi.qUnid == 0 &&
      ipi.vUnid == 0 && ipi.pIPI == 0 && ipi.vIPI == 0)
    return;  // an IPI object nobody filled

  Gerador.wGrupo("IPI", "O01");
  // clEnq is written only for versions below 4.0.
  if (versao < 4.0)
    Gerador.wCampo(T::tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq,
                   "Classe de enquadramento do IPI para Cigarros e Bebidas");
  Gerador.wCampo(T::tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
                 "CNPJ do produtor da mercadoria, quando diferente do emitente");
  Gerador.wCampo(T::tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
  Gerador.wCampo(T::tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
  // The "999" is stored back into the item, so the model keeps it after writing.
  if (ipi.cEnq.empty()) ipi.cEnq = "999";  // the layout's "no specific framing"
  Gerador.wCampo(T::tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");

  if (tributado) {
    // The unit form is chosen by any positive qUnid or vUnid; for example, qUnid 10 with vUnid
    // 0.5. In that case vBC and pIPI are not written even if filled, and filling both forms only
    // adds an alert.
    const bool porUnidade = ipi.qUnid + ipi.vUnid > 0;
    if (ipi.vBC + ipi.pIPI > 0 && porUnidade)
      Gerador.wAlerta("O07", "IPITrib", "IPI Tributável",
                      "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG "
                      "<qUnid> e <vUnid>");
    Gerador.wGrupo("IPITrib", "O07");
    Gerador.wCampo(T::tcStr, "O09", "CST", 2, 2, 1, CstIpiToCode(ipi.CST),
                   "Código da situação tributária ");
    if (porUnidade) {
      Gerador.wCampo(T::tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
                     "Quantidade total na unidade padrão para tributação (somente para os "
                     "produtos tributados por unidade)");
      Gerador.wCampo(T::tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
    } else {
      Gerador.wCampo(T::tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, "Valor da BC do ICMS");
      // The pIPI type and maximum size depend on FUsar_tcDe4: either tcDe4 with 7 or tcDe2 with 5.
      Gerador.wCampo(EscolherVariant(FUsar_tcDe4, T::tcDe4, T::tcDe2), "O13", "pIPI", 1,
                     EscolherVariant<int16_t>(FUsar_tcDe4, 7, 5), 1, ipi.pIPI, "Alíquota do IPI");
    }
    Gerador.wCampo(T::tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI,
                   "Valor do Imposto sobre Produtos Industrializados");
    Gerador.wGrupo("/IPITrib");
  } else {
    Gerador.wGrupo("IPINT", "O08");
    Gerador.wCampo(T::tcStr, "O09", "CST", 2, 2, 1, CstIpiToCode(ipi.CST),
                   "Código da situação tributária ");
    Gerador.wGrupo("/IPINT");
  }
  Gerador.wGrupo("/IPI");
}

void TNFeW::EscreverII(int i) {
  const TDetCollectionItem& det = NFe.Det[i];
  const TII& ii = det.Imposto.II;
  // A CFOP starting with '3', for example "3102", forces the group even when all values are zero.
  // All four fields are then written as mandatory.
  const bool importacao = !det.Prod.CFOP.empty() && det.Prod.CFOP.front() == '3';
  if (!(ii.vBc > 0 || ii.vDespAdu > 0 || ii.vII > 0 || ii.vIOF > 0 || importacao)) return;

  Gerador.wGrupo("II", "P01");
  Gerador.wCampo(T::tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, "Valor da BC do ICMS");
  Gerador.wCampo(T::tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras");
  Gerador.wCampo(T::tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
  Gerador.wCampo(T::tcDe2, "P04", "vIOF", 1, 15, 1, ii.vIOF,
                 "Valor do Imposto sobre operações Financeiras");
  Gerador.wGrupo("/II");
}

}  // namespace nfe
