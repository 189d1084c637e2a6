// The identification group (ide) and its referenced documents (NFref).
#include <string>

#include "formats/nfe_writer.h"
#include "model/access_key.h"
#include "model/codes.h"
#include "model/fiscal_text.h"
#include "model/time_zone.h"
#include "platform/text.h"

namespace nfe {

namespace {

using enum TpcnTipoCampo;

constexpr const char* kDescUF = "Código do UF (Unidade da Federação)";
constexpr const char* kDescModelo = "Modelo";
constexpr const char* kDescSerie = "Série do Documento Fiscal";
constexpr const char* kDescNumero = "Número do Documento Fiscal";
constexpr const char* kDescAnoMes = "Ano e Mês";
constexpr const char* kConteudoInvalido = "Conteúdo inválido";

// The state of the document, not the machine, chooses the offset.
std::string DataHoraComDeslocamento(TDateTime dataHora, int cUF) {
  return TextoDataHoraXML(dataHora) + DeslocamentoUTC(SiglaUFDoCodigo(cUF), dataHora);
}

}  // namespace

// Fields are written in layout order, and two version flags change that order. Below 3.00 the
// dates carry no UTC offset and the NFref groups come right after cMunFG. From 3.00 the dates
// carry the offset, idDest, indFinal and indPres appear, and the NFref groups come last, after the
// contingency pair. From 4.00 indPag is dropped and indIntermed may appear.
void TNFeW::EscreverIde() {
  const TIde& ide = NFe.Ide;
  const bool de300 = VersaoAoMenos(3.00);
  const bool de400 = VersaoAoMenos(4.00);

  // The group id given here becomes the TAG part of alerts raised inside it. The tests see it as
  // "TAG:<ide> ID:B02/cUF(...)".
  Gerador.wGrupo("ide", "B01");
  // The value is written even when it is invalid. A cUF of 0 comes out as "00", followed by one
  // B02 alert, so an alert never stops the XML.
  Gerador.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, kDescUF);
  if (!CodigoUFValido(ide.cUF)) Gerador.wAlerta("B02", "cUF", kDescUF, kConteudoInvalido);
  // The code inside the key built by the frame, not the stored one.
  Gerador.wCampo(tcStr, "B03", "cNF", 8, 8, 1,
                 InteiroComZeros(CodigoNumericoDaChave(NFe.infNFe.ID), 8),
                 "Número da Nota Fiscal Eletrônica");
  Gerador.wCampo(tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
  // Below 4.00 indPag sits between natOp and mod. In the 3.10 test it reads "<indPag>0</indPag>".
  if (!de400)
    Gerador.wCampo(tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoToCode(ide.indPag),
                   "Indicador da forma de pagamento");
  Gerador.wCampo(tcInt, "B06", "mod", 2, 2, 1, ide.modelo, kDescModelo);
  Gerador.wCampo(tcInt, "B07", "serie", 1, 3, 1, ide.serie, kDescSerie);
  Gerador.wCampo(tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, kDescNumero);
  if (de300) {
    // The offset form is always 25 characters, for example "2026-03-07T16:13:00-03:00". The size
    // limits of 25/25 depend on that.
    Gerador.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraComDeslocamento(ide.dEmi, ide.cUF),
                   "Data de emissão");
    // Only model 55 with a nonzero exit date writes dhSaiEnt. An NFC-e (model 65) leaves it out
    // even when dSaiEnt is set.
    if (ide.modelo == 55 && ide.dSaiEnt != 0)
      Gerador.wCampo(tcStr, "B10", "dhSaiEnt", 25, 25, 0,
                     DataHoraComDeslocamento(ide.dSaiEnt, ide.cUF),
                     "Data de saída ou entrada da mercadoria/produto");
  } else {
    // Before 3.00 the dates are date-only and 10 characters long, for example "2026-03-07". The
    // time of day goes into the separate hSaiEnt.
    Gerador.wCampo(tcDat, "B09", "dEmi", 10, 10, 1, ide.dEmi, "Data de emissão");
    Gerador.wCampo(tcDat, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt,
                   "Data de saída ou entrada da mercadoria/produto");
    // hSaiEnt is tried only when there is an exit date. Its occurrence is 0, and in the 2.00 test
    // a midnight time produces no tag.
    if (ide.dSaiEnt > 0)
      Gerador.wCampo(tcHor, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt,
                     "Hora de saída ou entrada da mercadoria/produto");
  }
  Gerador.wCampo(tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeToCode(ide.tpNF),
                 "Tipo do Documento Fiscal");
  // idDest exists only from 3.00, so the 2.00 output goes straight from tpNF to cMunFG.
  if (de300)
    Gerador.wCampo(tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoToCode(ide.idDest),
                   "Destino da Operação");
  Gerador.wCampo(tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
  if (!CodigoMunicipioValido(ide.cMunFG))
    Gerador.wAlerta("B12", "cMunFG", "Código do Município FG", kConteudoInvalido);
  // In the 2.00 and 2.xx layouts the referenced documents belong between cMunFG and tpImp.
  if (!de300) EscreverNFref();
  // The TXT form goes on filling the ide record after the referenced ones.
  Gerador.IDNivel = "B01";

  Gerador.wCampo(tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoToCode(ide.tpImp),
                 "Formato de Impressão do Documento Auxiliar");
  Gerador.wCampo(tcStr, "B22", "tpEmis", 1, 1, 1, TipoEmissaoToCode(ide.tpEmis),
                 "Forma de Emissão do DF-e");
  // The stored check digit is written as given. Nothing here derives it from the key.
  Gerador.wCampo(tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  Gerador.wCampo(tcStr, "B24", "tpAmb", 1, 1, 1, TipoAmbienteToCode(ide.tpAmb),
                 "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "B25", "finNFe", 1, 1, 1, FinalidadeNFeToCode(ide.finNFe),
                 "Finalidade de emissão da NFe");
  if (de300) {
    Gerador.wCampo(tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalToCode(ide.indFinal),
                   "Indicador de Operação com Consumidor Final");
    Gerador.wCampo(tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorToCode(ide.indPres),
                   "Indicador de Presença do Consumidor Final");
  }
  // From 4.00 indIntermed is written only when it differs from iiSemOperacao. The default value
  // therefore adds no tag.
  if (de400 && ide.indIntermed != TindIntermed::iiSemOperacao)
    Gerador.wCampo(tcStr, "B25b", "indIntermed", 1, 1, 0, IndIntermedToCode(ide.indIntermed),
                   "Indicador de Intermediador/marketplace");
  Gerador.wCampo(tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoToCode(ide.procEmi),
                 "Processo de emissão do DF-e");
  Gerador.wCampo(tcStr, "B27", "verProc", 1, 20, 1, ide.verProc,
                 "Versão do Processo de emissão do DF-e");

  // Either value alone opens the contingency pair, and both fields are then mandatory. With only
  // xJust set, a zero dhCont is still written, for example "1899-12-30T00:00:00-03:00".
  if (ide.dhCont > 0 || !ide.xJust.empty()) {
    // From 3.00 dhCont carries the state's offset (25 chars). Before that it is the bare
    // 19-character form, for example "2026-03-07T15:00:00".
    if (de300)
      Gerador.wCampo(tcStr, "B28", "dhCont", 25, 25, 1,
                     DataHoraComDeslocamento(ide.dhCont, ide.cUF),
                     "Data e Hora de entrada em contingencia");
    else
      Gerador.wCampo(tcStr, "B28", "dhCont", 19, 19, 1, TextoDataHoraXML(ide.dhCont),
                     "Data e Hora de entrada em contingencia");
    Gerador.wCampo(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust,
                   "Justificativa de entrada em contingencia");
  }

  // From 3.00 the NFref groups are the last children of ide, after verProc and any contingency
  // pair.
  if (de300) EscreverNFref();
  Gerador.wGrupo("/ide");
}

// Each collection item opens one NFref group. Inside it, every kind of reference whose selecting
// field is filled is written, so one item can carry refNFe and refCTe together. An item with
// nothing filled yields an empty "<NFref></NFref>". The sub-writers fetch the item again by index.
void TNFeW::EscreverNFref() {
  const TNFrefCollection& lista = NFe.Ide.NFref;
  for (int i = 0; i < lista.Count(); ++i) {
    const TNFrefCollectionItem& ref = lista.GetItem(i);
    Gerador.wGrupo("NFref", "B12a");
    // refNFe wins inside EscreverRefNFe. refNFeSig is used only when refNFe is empty.
    if (!ref.refNFe.empty() || !ref.refNFeSig.empty()) EscreverRefNFe(i);
    // A positive nNF is what selects refNF and refNFP. With nNF 0 the whole subgroup is skipped,
    // whatever else is filled.
    if (ref.RefNF.nNF > 0) EscreverRefNF(i);
    if (ref.RefNFP.nNF > 0) EscreverRefNFP(i);
    if (!ref.refCTe.empty()) EscreverRefCTe(i);
    if (!ref.RefECF.nCOO.empty()) EscreverRefECF(i);
    Gerador.wGrupo("/NFref");
  }
  // The count is checked after every group has been written. With 1000 items, 1000 groups appear
  // plus one alert; with 999 there is no alert.
  if (lista.Count() > 999)
    Gerador.wAlerta("B12a", "NFref", "Quantidade de Documento Fiscal",
                    "Número de ocorrências maior que o máximo permitido - Máximo 999");
}

// Only the refNFe key is checked. refNFeSig is written digits-only with no alert, even for a key
// that fails the check as refNFe.
void TNFeW::EscreverRefNFe(int i) {
  const TNFrefCollectionItem& ref = NFe.Ide.NFref.GetItem(i);
  constexpr const char* kDesc = "Chave de acesso das NF-e referenciadas";
  if (!ref.refNFe.empty()) {
    // Non-digits are stripped before writing, so "3526 0311 ... 9174" comes out as the 44-digit
    // key.
    Gerador.wCampo(tcEsp, "B13", "refNFe", 44, 44, 1, SoDigitos(ref.refNFe), kDesc);
    if (!ChaveDeAcessoValida(ref.refNFe))
      Gerador.wAlerta("B13", "refNFe", kDesc, kConteudoInvalido);
  } else {
    Gerador.wCampo(tcEsp, "B13", "refNFeSig", 44, 44, 1, SoDigitos(ref.refNFeSig), kDesc);
  }
}

// The CNPJ loses its punctuation ("11.222.333/0001-81" becomes "11222333000181"). The model is
// zero-padded (2 becomes "02").
void TNFeW::EscreverRefNF(int i) {
  const TRefNF& ref = NFe.Ide.NFref.GetItem(i).RefNF;
  Gerador.wGrupo("refNF", "B14");
  Gerador.wCampo(tcInt, "B15", "cUF", 2, 2, 1, ref.cUF, kDescUF);
  if (!CodigoUFValido(ref.cUF)) Gerador.wAlerta("B15", "cUF", kDescUF, kConteudoInvalido);
  // AAMM is written as given, then checked. "2313" is written and also raises "Periodo inválido".
  Gerador.wCampo(tcEsp, "B16", "AAMM", 4, 4, 1, ref.AAMM, kDescAnoMes);
  if (!AnoMesValido(ref.AAMM)) Gerador.wAlerta("B16", "AAMM", kDescAnoMes, "Periodo inválido");
  Gerador.wCampoCNPJCPF("B17", "B17", ref.CNPJ, true, true);
  Gerador.wCampo(tcInt, "B18", "mod", 2, 2, 1, ref.modelo, kDescModelo);
  // Whether a model is valid depends on the document version. Under 3.10, model 2 is written and
  // alerted.
  if (!ModeloRefNFValido(ref.modelo, NFe.infNFe.Versao()))
    Gerador.wAlerta("B18", "mod", kDescModelo, "Modelo de documento inválido");
  Gerador.wCampo(tcInt, "B19", "serie", 1, 3, 1, ref.serie, kDescSerie);
  Gerador.wCampo(tcInt, "B20", "nNF", 1, 9, 1, ref.nNF, kDescNumero);
  Gerador.wGrupo("/refNF");
}

// Under the shown test an 11-digit document comes out as <CPF>. The two ids passed are for the
// CNPJ and CPF forms. IE and the model are not checked; a model of "4" is written "04".
void TNFeW::EscreverRefNFP(int i) {
  const TRefNFP& ref = NFe.Ide.NFref.GetItem(i).RefNFP;
  Gerador.wGrupo("refNFP", "B20a");
  Gerador.wCampo(tcInt, "B20b", "cUF", 2, 2, 1, ref.cUF, kDescUF);
  if (!CodigoUFValido(ref.cUF)) Gerador.wAlerta("B20b", "cUF", kDescUF, kConteudoInvalido);
  Gerador.wCampo(tcEsp, "B20c", "AAMM", 4, 4, 1, ref.AAMM, kDescAnoMes);
  if (!AnoMesValido(ref.AAMM)) Gerador.wAlerta("B20c", "AAMM", kDescAnoMes, "Periodo inválido");
  Gerador.wCampoCNPJCPF("B20d", "B20e", ref.CNPJCPF, true, true);
  Gerador.wCampo(tcStr, "B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual");
  Gerador.wCampo(tcInt, "B20f", "mod", 2, 2, 1, ref.modelo, kDescModelo);
  Gerador.wCampo(tcInt, "B20g", "serie", 1, 3, 1, ref.serie, kDescSerie);
  Gerador.wCampo(tcInt, "B20h", "nNF", 1, 9, 1, ref.nNF, kDescNumero);
  Gerador.wGrupo("/refNFP");
}

void TNFeW::EscreverRefCTe(int i) {
  const std::string& refCTe = NFe.Ide.NFref.GetItem(i).refCTe;
  constexpr const char* kDesc = "Chave de acesso do CT-e referenciado";
  // The required 44-digit size is enforced by the generator. "123" raises a size alert here and
  // also the invalid-key alert below.
  Gerador.wCampo(tcEsp, "B20i", "refCTe", 44, 44, 1, SoDigitos(refCTe), kDesc);
  if (!ChaveDeAcessoValida(refCTe)) Gerador.wAlerta("B20i", "refCTe", kDesc, kConteudoInvalido);
}

// The model goes out as its code, for example "2D". nECF and nCOO are zero-padded to 3 and 6
// digits ("5" becomes "005", "1234" becomes "001234").
void TNFeW::EscreverRefECF(int i) {
  const TRefECF& ref = NFe.Ide.NFref.GetItem(i).RefECF;
  Gerador.wGrupo("refECF", "B20j");
  Gerador.wCampo(tcStr, "B20k", "mod", 2, 2, 1, ECFModRefToCode(ref.modelo), kDescModelo);
  Gerador.wCampo(tcInt, "B20l", "nECF", 3, 3, 1, ref.nECF, "Número de ordem seqüencial do ECF");
  Gerador.wCampo(tcInt, "B20m", "nCOO", 6, 6, 1, ref.nCOO,
                 "Número do Contador de Ordem de Operação - COO");
  Gerador.wGrupo("/refECF");
}

}  // namespace nfe
