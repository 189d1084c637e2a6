// The items: det with its product group prod and the NVE codes. The tax and
// product-detail groups are written by their own routines.
#include <string>

#include "formats/nfe_writer.h"
#include "model/codes.h"
#include "model/document_validator.h"
#include "model/fiscal_text.h"
#include "platform/text.h"

namespace nfe {

namespace {

using enum TpcnTipoCampo;

// The same text is both the fill-in for an empty barcode and the value that ConferirGTIN skips.
constexpr const char* kSemGTIN = "SEM GTIN";
constexpr const char* kConteudoInvalido = "Conteúdo inválido";

// The validator's message for a barcode that is neither empty nor the
// exemption text, as an alert of the field.
void ConferirGTIN(TGerador& g, const std::string& gtin, const char* id, const char* tag,
                  const char* descricao) {
  // A field left empty or holding the exemption text gets no barcode check. For any other value, a
  // non-empty validator message becomes an alert, and the value itself is still written.
  if (gtin.empty() || gtin == kSemGTIN) return;
  const std::string mensagem = TextoNaPaginaAnsi(MensagemValidacaoGTIN(gtin));
  if (!mensagem.empty()) g.wAlerta(id, tag, descricao, mensagem);
}

}  // namespace

// Per item the order is: det with its nItem attribute, prod, imposto, the return group when pDevol
// is positive, infAdProd, then the item notes. The 990 limit is checked only after all items have
// been written, so extra items still appear.
void TNFeW::EscreverDet() {
  for (int i = 0; i < NFe.Det.Count(); ++i) {
    const TDetCollectionItem& det = NFe.Det.GetItem(i);
    // The stored item number: items are neither renumbered nor checked.
    const std::string nItem = std::to_string(det.Prod.nItem);
    Gerador.wGrupo("det nItem=\"" + nItem + "\"", "H01");
    Gerador.gtCampo("nItem", nItem);
    EscreverProd(i);
    EscreverImposto(i);
    if (det.pDevol > Currency(0)) EscreverImpostoDevol(i);
    // After the nested product and tax groups, the level is set back to det so that infAdProd is
    // filed under H01 in the TXT form.
    Gerador.IDNivel = "H01";
    Gerador.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd,
                   "Informações adicionais do Produto");
    EscreverObsItem(i);
    Gerador.wGrupo("/det");
  }
  if (NFe.Det.Count() > 990)
    Gerador.wAlerta("H02", "nItem", "Numero do item",
                    "Número de ocorrências maior que o máximo permitido - Máximo 990");
}

// This routine changes the model: empty barcodes become "SEM GTIN" from 4.00. The version flags
// change the output as well. Below 2.00 NCM is optional, unit values use 4 decimals and indTot is
// absent. From 2.00 unit values use 10 decimals. From 4.00 there are the CEST details, cBenef and
// rastro.
void TNFeW::EscreverProd(int i) {
  TProd& prod = NFe.Det.GetItem(i).Prod;
  const bool de200 = VersaoAoMenos(2.00);
  const bool de400 = VersaoAoMenos(4.00);
  const TpcnTipoCampo tipoUnitario = de200 ? tcDe10 : tcDe4;

  Gerador.wGrupo("prod", "I01");
  Gerador.wCampo(tcStr, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço");
  // From 4.00 an empty barcode is the exemption text, kept in the model.
  if (de400 && Trim(prod.cEAN).empty()) prod.cEAN = kSemGTIN;
  Gerador.wCampo(tcStr, "I03", "cEAN", 0, 14, 1, prod.cEAN, "Código de Barra do Item");
  ConferirGTIN(Gerador, prod.cEAN, "I03", "cEAN", "Código de Barra do Item");
  Gerador.wCampo(tcStr, "I03a", "cBarra", 3, 30, 0, prod.cBarra,
                 "Código de Barras próprio ou de terceiros");

  // This test uses the stored nItem, not the loop index. Only the item numbered 1 of a model 65
  // document in homologation gets the fixed description; the others keep xProd.
  const bool homologacaoNFCe =
      prod.nItem == 1 && NFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao && NFe.Ide.modelo == 65;
  Gerador.wCampo(
      tcStr, "I04", "xProd", 1, 120, 1,
      homologacaoNFCe
          ? std::string("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
          : prod.xProd,
      "Descrição do Produto ou Serviço");

  Gerador.wCampo(tcStr, "I05", "NCM", 2, 8, de200 ? 1 : 0, prod.NCM, "Código NCM");
  // The NCM must have 2 or 8 digits after stripping. "8471.30.12" gives 8 and passes, while an
  // empty NCM gives 0 and is alerted.
  const size_t digitosNCM = SoDigitos(prod.NCM).size();
  if (digitosNCM != 2 && digitosNCM != 8)
    Gerador.wAlerta("I05", "NCM", "Código NCM", kConteudoInvalido);
  EscreverNVE(i);

  // Punctuation is removed, so "01.003.00" is written as "0100300".
  const std::string cest = SoDigitos(prod.CEST);
  if (de400) {
    // From 4.00, indEscala and CNPJFab are written only along with a CEST. cBenef is written
    // either way.
    if (!cest.empty()) {
      Gerador.wCampo(tcStr, "I05c", "CEST", 7, 7, 1, cest,
                     "Código Identificador da Substitução Tributária");
      Gerador.wCampo(tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaToCode(prod.indEscala),
                     "Indicador de Escala de Produção");
      Gerador.wCampo(tcStr, "I05e", "CNPJFab", 14, 14, 0, prod.CNPJFab,
                     "CNPJ do Fabricante da Mercadoria");
    }
    Gerador.wCampo(tcStr, "I05f", "cBenef", 8, 10, 0, prod.cBenef,
                   "Código de Benefício Fiscal na UF aplicado ao item");
  } else {
    // Below 4.00 CEST is optional and uses the id I05w.
    Gerador.wCampo(tcStr, "I05w", "CEST", 7, 7, 0, cest,
                   "Código Identificador da Substitução Tributária");
  }

  Gerador.wCampo(tcStr, "I06", "EXTIPI", 2, 3, 0, prod.EXTIPI, "EX_TIPI");
  Gerador.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, SoDigitos(prod.CFOP), "CFOP");
  Gerador.wCampo(tcStr, "I09", "uCom", 1, 6, 1, prod.uCom, "Unidade Comercial");
  Gerador.wCampo(tcDe4, "I10", "qCom", 0, 15, 1, prod.qCom, "Quantidade Comercial");
  Gerador.wCampo(tipoUnitario, "I10a", "vUnCom", 0, 21, 1, prod.vUnCom,
                 "Valor Unitário de Comercialização");
  Gerador.wCampo(tcDe2, "I11", "vProd", 0, 15, 1, prod.vProd,
                 "Valor Total Bruto dos Produtos ou Serviços");

  if (de400 && Trim(prod.cEANTrib).empty()) prod.cEANTrib = kSemGTIN;
  Gerador.wCampo(tcStr, "I12", "cEANTrib", 0, 14, 1, prod.cEANTrib,
                 "Código de Barra do Item Tributação");
  ConferirGTIN(Gerador, prod.cEANTrib, "I12", "cEANTrib", "Código de Barra do Item Tributação");
  Gerador.wCampo(tcStr, "I12a", "cBarraTrib", 3, 30, 0, prod.cBarraTrib,
                 "Código de Barras próprio ou de terceiros (Tributação)");
  Gerador.wCampo(tcStr, "I13", "uTrib", 1, 6, 1, prod.uTrib, "Unidade Tributável");
  Gerador.wCampo(tcDe4, "I14", "qTrib", 0, 15, 1, prod.qTrib, "Quantidade Tributável");
  Gerador.wCampo(tipoUnitario, "I14a", "vUnTrib", 0, 21, 1, prod.vUnTrib,
                 "Valor unitário de Tributação");
  Gerador.wCampo(tcDe2, "I15", "vFrete", 0, 15, 0, prod.vFrete, "Valor Total do Frete");
  Gerador.wCampo(tcDe2, "I16", "vSeg", 0, 15, 0, prod.vSeg, "Valor Total do Seguro");
  Gerador.wCampo(tcDe2, "I17", "vDesc", 0, 15, 0, prod.vDesc, "Valor do desconto");
  Gerador.wCampo(tcDe2, "I17a", "vOutro", 0, 15, 0, prod.vOutro, "Outras Despesas Acessórias");
  if (de200)
    Gerador.wCampo(tcStr, "I17b", "indTot", 1, 1, 1, IndicadorTotalToCode(prod.IndTot),
                   "Indicador de soma no total da NFe");

  EscreverDI(i);
  EscreverDetExport(i);
  Gerador.wCampo(tcStr, "I30", "xPed", 1, 15, 0, prod.xPed, "Pedido");
  Gerador.wCampo(tcStr, "I31", "nItemPed", 1, 6, 0, SoDigitos(prod.nItemPed),
                 "Item do Pedido de Compra da DI – adição");
  Gerador.wCampo(tcStr, "I70", "nFCI", 36, 36, 0, prod.nFCI, "Número de Controle da FCI");
  if (de400) EscreverRastro(i);
  EscreverVeicProd(i);
  EscreverMed(i);
  EscreverArma(i);
  EscreverComb(i);
  Gerador.wCampo(tcStr, "L109", "nRECOPI", 20, 20, 0, prod.nRECOPI, "Número do RECOPI");
  // A blank RECOPI number is not checked; only a filled one that fails the check is alerted.
  if (!Trim(prod.nRECOPI).empty() && !NumeroRECOPIValido(prod.nRECOPI))
    Gerador.wAlerta("L109", "nRECOPI", "Número do RECOPI", kConteudoInvalido);
  Gerador.wGrupo("/prod");
}

// Every NVE is written and checked on its own. The limit of 8 is alerted only after all of them
// have been written.
void TNFeW::EscreverNVE(int i) {
  const TNVECollection& lista = NFe.Det.GetItem(i).Prod.NVE;
  constexpr const char* kDesc = "Nomenclatura de Valor Aduaneiro e Estatística";
  for (int j = 0; j < lista.Count(); ++j) {
    const std::string& nve = lista.GetItem(j).NVE;
    Gerador.wCampo(tcStr, "I05a", "NVE", 6, 6, 0, nve, kDesc);
    if (!CodigoNVEValido(nve)) Gerador.wAlerta("I05a", "NVE", kDesc, kConteudoInvalido);
  }
  if (lista.Count() > 8)
    Gerador.wAlerta("I05a", "NVE", "Numero do item",
                    "Número de ocorrências maior que o máximo permitido - Máximo 8");
}

}  // namespace nfe
