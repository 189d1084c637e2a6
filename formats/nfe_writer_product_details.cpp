// Optional detail groups inside an item's prod group: import declarations
// with their additions, export details, batches, vehicle, medicines, weapons.
#include <string>

#include "formats/nfe_writer.h"
#include "model/access_key.h"
#include "model/document_codes.h"
#include "model/fiscal_text.h"
#include "platform/text.h"

namespace nfe {

namespace {

using T = TpcnTipoCampo;

// Shared alert text for the content checks below.
constexpr std::string_view kConteudoInvalido = "Conteúdo inválido";

// An overlong list is written whole; one alert follows it.
void AlertarMaximo(TGerador& g, int quantidade, int maximo, std::string_view id,
                   std::string_view tag) {
  // Called after each list's loop, so the full list is already written when the alert is added.
  // Every caller shares the "Numero do item" description.
  if (quantidade > maximo)
    g.wAlerta(id, tag, "Numero do item",
              "Número de ocorrências maior que o máximo permitido - Máximo " +
                  std::to_string(maximo));
}

// A six-character code can only be the word ISENTO; other lengths are the
// generator's size check.
bool CodigoANVISAValido(const std::string& codigo) {
  // Only a six-character code other than ISENTO is refused: "123456" fails and "ISENTO" passes. A
  // 13-character code passes here and is left to the generator's 6-to-13 size check. Size here
  // counts bytes.
  return !(codigo.size() == 6 && codigo != "ISENTO");
}

}  // namespace

// Each DI is opened, filled, given its additions through EscreverAdi, and only then closed, so adi
// groups nest inside their DI. More than 100 DIs are alerted after all are written.
void TNFeW::EscreverDI(int i) {
  const TDICollection& lista = NFe.Det[i].Prod.DI;
  const double versao = NFe.infNFe.Versao();
  for (int j = 0; j < lista.Count(); ++j) {
    const TDICollectionItem& di = lista[j];
    Gerador.wGrupo("DI", "I18");
    Gerador.wCampo(T::tcStr, "I19", "nDI", 1, 15, 1, di.nDi,
                   "Numero do Documento de Importação DI/DSI/DA");
    // dDI and dDesemb are tcDat fields with a fixed size of 10.
    Gerador.wCampo(T::tcDat, "I20", "dDI", 10, 10, 1, di.dDi, "Data de registro da DI/DSI/DA");
    Gerador.wCampo(T::tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
    Gerador.wCampo(T::tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb,
                   "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
    // UF checks add an alert beside whatever the generator itself reports for the field.
    if (!SiglaUFValida(di.UFDesemb))
      Gerador.wAlerta("I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro",
                      kConteudoInvalido);
    Gerador.wCampo(T::tcDat, "I23", "dDesemb", 10, 10, 1, di.dDesemb,
                   "Data do Desembaraço Aduaneiro");
    // The transport, AFRMM, intermediation, CNPJ and third-party UF fields are written only from
    // layout 3.0.
    if (versao >= 3.0) {
      Gerador.wCampo(T::tcStr, "I23a", "tpViaTransp", 1, 2, 1, TipoViaTranspToCode(di.tpViaTransp),
                     "Via de Transporte Internacional");
      // vAFRMM becomes required only for maritime transport; otherwise it is optional.
      Gerador.wCampo(T::tcDe2, "I23b", "vAFRMM", 0, 15,
                     di.tpViaTransp == TpcnTipoViaTransp::tvMaritima ? 1 : 0, di.vAFRMM,
                     "Valor da AFRMM");
      Gerador.wCampo(T::tcStr, "I23c", "tpIntermedio", 1, 1, 1,
                     TipoIntermedioToCode(di.tpIntermedio), "Forma de Importação");
      Gerador.wCampo(T::tcStr, "I23d", "CNPJ", 14, 14, 0, di.CNPJ, "CNPJ(MF)");
      Gerador.wCampo(T::tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
      // UFTerceiro is optional, so only a non-empty value is checked.
      if (!di.UFTerceiro.empty() && !SiglaUFValida(di.UFTerceiro))
        Gerador.wAlerta("I23e", "UFTerceiro", "Sigla da UF", kConteudoInvalido);
    }
    Gerador.wCampo(T::tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador,
                   "Código do exportador");
    // EscreverAdi looks up DI[j] by index again, so j must be the DI just opened.
    EscreverAdi(i, j);
    Gerador.wGrupo("/DI");
  }
  AlertarMaximo(Gerador, lista.Count(), 100, "I18", "DI");
}

void TNFeW::EscreverAdi(int i, int j) {
  const TAdiCollection& lista = NFe.Det[i].Prod.DI[j].adi;
  // The limit of 999 additions applies per DI and is checked after the loop.
  for (int k = 0; k < lista.Count(); ++k) {
    const TAdiCollectionItem& adi = lista[k];
    Gerador.wGrupo("adi", "I25");
    // nAdicao is optional while nSeqAdic is required.
    Gerador.wCampo(T::tcInt, "I26", "nAdicao", 1, 3, 0, adi.nAdicao, "Numero da Adição");
    Gerador.wCampo(T::tcInt, "I27", "nSeqAdic", 1, 5, 1, adi.nSeqAdi,
                   "Numero seqüencial do item dentro da adição");
    Gerador.wCampo(T::tcStr, "I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Fabricante");
    Gerador.wCampo(T::tcDe2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI,
                   "Valor do desconto do item da DI – adição");
    Gerador.wCampo(T::tcStr, "I29a", "nDraw", 1, 20, 0, adi.nDraw, "Número do Drawback");
    // Blank drawback numbers are skipped; only a non-blank invalid one is alerted.
    if (!Trim(adi.nDraw).empty() && !AtoDrawbackValido(adi.nDraw))
      Gerador.wAlerta("I29a", "nDraw", "Número do Drawback", kConteudoInvalido);
    Gerador.wGrupo("/adi");
  }
  AlertarMaximo(Gerador, lista.Count(), 999, "I25", "adi");
}

// Writes one detExport per entry with its drawback number and, when present, the indirect-export
// data.
void TNFeW::EscreverDetExport(int i) {
  const TdetExportCollection& lista = NFe.Det[i].Prod.detExport;
  for (int j = 0; j < lista.Count(); ++j) {
    const TdetExportCollectionItem& e = lista[j];
    Gerador.wGrupo("detExport", "I50");
    Gerador.wCampo(T::tcStr, "I51", "nDraw", 1, 20, 0, e.nDraw, "Número do Drawback");
    if (!Trim(e.nDraw).empty() && !AtoDrawbackValido(e.nDraw))
      Gerador.wAlerta("I51", "nDraw", "Número do Drawback", kConteudoInvalido);
    // exportInd appears only when nRE or chNFe has content; once it is written, both are required.
    if (!e.nRE.empty() || !e.chNFe.empty()) {
      Gerador.wGrupo("exportInd", "I52");
      Gerador.wCampo(T::tcStr, "I53", "nRE", 0, 12, 1, e.nRE, "Número do Registro de Exportação");
      if (!RegistroExportacaoValido(e.nRE))
        Gerador.wAlerta("I53", "nRE", "Número do Registro de Exportação", kConteudoInvalido);
      // The key is written through SoDigitos, but ChaveDeAcessoValida receives e.chNFe as entered.
      Gerador.wCampo(T::tcEsp, "I54", "chNFe", 44, 44, 1, SoDigitos(e.chNFe),
                     "Chave de acesso das NF-e referenciadas");
      if (!ChaveDeAcessoValida(e.chNFe))
        Gerador.wAlerta("I54", "chNFe", "Chave de acesso das NF-e referenciadas",
                        kConteudoInvalido);
      // qExport is required once exportInd is open, with four decimals.
      Gerador.wCampo(T::tcDe4, "I55", "qExport", 0, 15, 1, e.qExport, "Qtde Exportada");
      Gerador.wGrupo("/exportInd");
    }
    Gerador.wGrupo("/detExport");
  }
  // Up to 500 detExport per item before the alert.
  AlertarMaximo(Gerador, lista.Count(), 500, "I50", "detExport");
}

void TNFeW::EscreverRastro(int i) {
  const TRastroCollection& lista = NFe.Det[i].Prod.rastro;
  for (int j = 0; j < lista.Count(); ++j) {
    const TRastroCollectionItem& r = lista[j];
    Gerador.wGrupo("rastro", "I80");
    // Every batch field except cAgreg is required.
    Gerador.wCampo(T::tcStr, "I81", "nLote", 1, 20, 1, r.nLote, "Número do Lote do medicamento");
    Gerador.wCampo(T::tcDe3, "I82", "qLote", 0, 11, 1, r.qLote,
                   "Quantidade de produto no Lote do medicamento");
    Gerador.wCampo(T::tcDat, "I83", "dFab", 10, 10, 1, r.dFab, "Data de fabricação");
    Gerador.wCampo(T::tcDat, "I84", "dVal", 10, 10, 1, r.dVal, "Data de validade");
    Gerador.wCampo(T::tcStr, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de Agregação");
    Gerador.wGrupo("/rastro");
  }
  // Batches share the 500 limit and the same alert pattern.
  AlertarMaximo(Gerador, lista.Count(), 500, "I80", "rastro");
}

void TNFeW::EscreverVeicProd(int i) {
  const TveicProd& v = NFe.Det[i].Prod.veicProd;
  const double versao = NFe.infNFe.Versao();
  // A chassi that is blank after trimming means no vehicle, and the whole group is skipped.
  if (Trim(v.chassi).empty()) return;

  Gerador.wGrupo("veicProd", "J01");
  // tpOp is written as the enum's code; the other text fields are written as stored.
  Gerador.wCampo(T::tcStr, "J02", "tpOp", 1, 1, 1, TipoOperacaoToCode(v.tpOP), "Tipo da operação");
  Gerador.wCampo(T::tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
  Gerador.wCampo(T::tcStr, "J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo");
  Gerador.wCampo(T::tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
  Gerador.wCampo(T::tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor");
  // Before layout 2.0 the same IDs J07 and J13 carry the fixed-size CM3 (4) and CMKG (9) tags
  // instead of cilin and CMT.
  if (versao >= 2.0)
    Gerador.wCampo(T::tcStr, "J07", "cilin", 1, 4, 1, v.Cilin, "Cilindradas");
  else
    Gerador.wCampo(T::tcStr, "J07", "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
  Gerador.wCampo(T::tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
  Gerador.wCampo(T::tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
  Gerador.wCampo(T::tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
  Gerador.wCampo(T::tcStr, "J11", "tpComb", 1, 2, 1, v.tpComb, "Tipo de combustível");
  Gerador.wCampo(T::tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
  if (versao >= 2.0)
    Gerador.wCampo(T::tcStr, "J13", "CMT", 1, 9, 1, v.CMT, "Capacidade Máxima de Tração");
  else
    Gerador.wCampo(T::tcStr, "J13", "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração");
  Gerador.wCampo(T::tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
  // anoMod and anoFab are written as integers of up to 4 digits.
  Gerador.wCampo(T::tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
  Gerador.wCampo(T::tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
  Gerador.wCampo(T::tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
  Gerador.wCampo(T::tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
  Gerador.wCampo(T::tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
  Gerador.wCampo(T::tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
  Gerador.wCampo(T::tcStr, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoToCode(v.condVeic),
                 "Condições do Veículo");
  Gerador.wCampo(T::tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
  // cCorDENATRAN, lota and tpRest are written only from layout 2.0.
  if (versao >= 2.0) {
    Gerador.wCampo(T::tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN,
                   "Código da Cor DENATRAN");
    Gerador.wCampo(T::tcInt, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
    Gerador.wCampo(T::tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
  }
  Gerador.wGrupo("/veicProd");
}

void TNFeW::EscreverMed(int i) {
  const TmedCollection& lista = NFe.Det[i].Prod.med;
  const double versao = NFe.infNFe.Versao();
  for (int j = 0; j < lista.Count(); ++j) {
    const TmedCollectionItem& m = lista[j];
    Gerador.wGrupo("med", "K01");
    // From layout 4.0 a med group carries cProdANVISA and xMotivoIsencao instead of the batch
    // fields nLote, qLote, dFab and dVal. vPMC is written in both forms.
    if (versao >= 4.0) {
      Gerador.wCampo(T::tcStr, "K01a", "cProdANVISA", 6, 13, 1, m.cProdANVISA,
                     "Código de Produto da ANVISA");
      // The code is written first, so the alert follows an already-written value.
      if (!CodigoANVISAValido(m.cProdANVISA))
        Gerador.wAlerta("K01a", "cProdANVISA", "Código de Produto da ANVISA", "Valor inválido.");
      Gerador.wCampo(T::tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, m.xMotivoIsencao,
                     "Código de Produto da ANVISA");
    } else {
      Gerador.wCampo(T::tcStr, "K02", "nLote", 1, 20, 1, m.nLote, "Número do Lote do medicamento");
      Gerador.wCampo(T::tcDe3, "K03", "qLote", 0, 11, 1, m.qLote,
                     "Quantidade de produto no Lote do medicamento");
      Gerador.wCampo(T::tcDat, "K04", "dFab", 10, 10, 1, m.dFab, "Data de fabricação");
      Gerador.wCampo(T::tcDat, "K05", "dVal", 10, 10, 1, m.dVal, "Data de validade");
    }
    Gerador.wCampo(T::tcDe2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço Máximo ao Consumidor");
    Gerador.wGrupo("/med");
  }
  // From layout 4.0 the limit drops to one med group per item: two groups are both written, then
  // alerted with Máximo 1.
  AlertarMaximo(Gerador, lista.Count(), versao >= 4.0 ? 1 : 500, "K01", "med");
}

// Each weapon gets its own arma group; more than 500 are alerted after all are written.
void TNFeW::EscreverArma(int i) {
  const TarmaCollection& lista = NFe.Det[i].Prod.arma;
  for (int j = 0; j < lista.Count(); ++j) {
    const TarmaCollectionItem& a = lista[j];
    Gerador.wGrupo("arma", "L01");
    // tpArma is converted to its code; the other fields are required text.
    Gerador.wCampo(T::tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaToCode(a.tpArma),
                   "Indicador do tipo de arma de fogo");
    Gerador.wCampo(T::tcStr, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série");
    Gerador.wCampo(T::tcStr, "L04", "nCano", 1, 15, 1, a.nCano, "Numero de série do cano");
    Gerador.wCampo(T::tcStr, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa");
    Gerador.wGrupo("/arma");
  }
  AlertarMaximo(Gerador, lista.Count(), 500, "L01", "arma");
}

}  // namespace nfe
