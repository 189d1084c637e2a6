#include "client/cons_sit_nfe.h"

#include "platform/text.h"

namespace nfe {

namespace {

constexpr const char* NameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
using T = TpcnTipoCampo;

bool StatusComProtocolo(int cStat) {
  switch (cStat) {
    case 100:
    case 101:
    case 104:
    case 110:
    // A cancellation by substitution still carries the authorisation.
    case 135:
    case 150:
    case 151:
    case 155:
    case 301:
    case 302:
    case 303:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TConsSitNFe::GerarXML() {
  TGerador& g = Gerador;
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  // Groups opened with attributes: a batch written again must not leave
  // the alert path longer each time.
  g.FecharGruposComAtributos = true;
  g.wGrupo(std::string("consSitNFe xmlns=\"") + NameSpaceNFe + "\" versao=\"" + Versao + "\"");
  g.wCampo(T::tcStr, "EP03", "tpAmb", 1, 1, 1, TipoAmbienteToCode(tpAmb),
           "Identificação do Ambiente");
  g.wCampo(T::tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
  g.wCampo(T::tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
  g.wGrupo("/consSitNFe");
  return g.ListaDeAlertas.empty();
}

std::string TConsSitNFe::ObterNomeArquivo() const { return SoDigitos(chNFe) + "-ped-sit.xml"; }

bool TRetConsSitNFe::LerXml() {
  try {
    TLeitor& l = Leitor;
    bool ok = false;
    l.SetGrupo(l.Arquivo());
    if (l.rExtrai(1, "retConsSitNFe").empty()) return false;
    versao = l.rAtributo("versao", "retConsSitNFe");
    tpAmb = CodeToTipoAmbiente(l.rCampo(T::tcStr, "tpAmb").AsString(), ok);
    verAplic = l.rCampo(T::tcStr, "verAplic").AsString();
    nRec = l.rCampo(T::tcStr, "nRec").AsString();
    cStat = l.rCampo(T::tcInt, "cStat").AsInteger();
    xMotivo = l.rCampo(T::tcStr, "xMotivo").AsString();
    cUF = l.rCampo(T::tcInt, "cUF").AsInteger();
    dhRecbto = l.rCampo(T::tcDatHor, "dhRecbto").AsDateTime();
    chNfe = l.rCampo(T::tcStr, "chNFe").AsString();

    if (StatusComProtocolo(cStat) && !l.rExtrai(1, "protNFe").empty()) {
      XMLprotNFe = l.Grupo();
      if (!l.rExtrai(2, "infProt").empty()) {
        protNFe.tpAmb = CodeToTipoAmbiente(l.rCampo(T::tcStr, "tpAmb").AsString(), ok);
        protNFe.verAplic = l.rCampo(T::tcStr, "verAplic").AsString();
        protNFe.chNFe = l.rCampo(T::tcStr, "chNFe").AsString();
        protNFe.dhRecbto = l.rCampo(T::tcDatHor, "dhRecbto").AsDateTime();
        protNFe.nProt = l.rCampo(T::tcStr, "nProt").AsString();
        protNFe.digVal = l.rCampo(T::tcStr, "digVal").AsString();
        protNFe.cStat = l.rCampo(T::tcInt, "cStat").AsInteger();
        protNFe.xMotivo = l.rCampo(T::tcStr, "xMotivo").AsString();
        protNFe.cMsg = l.rCampo(T::tcInt, "cMsg").AsInteger();
        protNFe.xMsg = l.rCampo(T::tcStr, "xMsg").AsString();
      }
    }

    retCancNFe.cStat = 0;
    if ((cStat == 101 || cStat == 151 || cStat == 155) && !l.rExtrai(1, "infCanc").empty()) {
      retCancNFe.tpAmb = CodeToTipoAmbiente(l.rCampo(T::tcStr, "tpAmb").AsString(), ok);
      retCancNFe.verAplic = l.rCampo(T::tcStr, "verAplic").AsString();
      retCancNFe.cStat = l.rCampo(T::tcInt, "cStat").AsInteger();
      retCancNFe.xMotivo = l.rCampo(T::tcStr, "xMotivo").AsString();
      retCancNFe.cUF = l.rCampo(T::tcInt, "cUF").AsInteger();
      retCancNFe.chNFE = l.rCampo(T::tcStr, "chNFe").AsString();
      retCancNFe.dhRecbto = l.rCampo(T::tcDatHor, "dhRecbto").AsDateTime();
      retCancNFe.nProt = l.rCampo(T::tcStr, "nProt").AsString();
    }

    procEventoNFe = std::make_unique<TRetEventoNFeCollection>();
    for (int n = 1;; ++n) {
      const std::string evento = l.rExtrai(1, "procEventoNFe", "", n);
      if (evento.empty()) break;
      TRetEventoNFe& r = procEventoNFe->New().RetEventoNFe;
      r.Leitor.SetArquivo(evento);
      r.XML = evento;
      r.LerXml();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace nfe
