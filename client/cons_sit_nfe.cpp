/*
 * Writes the situation query request (consSitNFe) and reads its reply into TRetConsSitNFe.
 * GerarXML clears the writer, opens the root with namespace and version, writes tpAmb, the service
 * text and the key, and returns true only if no alert was raised. LerXml loads Leitor's text and
 * passes the root to the node overload, which also takes a batch reply (retEnviNFe or
 * retConsReciNFe) as it stands. The node overload fills the header fields and takes the protocol
 * only when the status allows one and exactly one is present. It records in MotivoSemAutorizacao
 * why an authorising reply proves nothing, then reads cancellation data and registered events.
 */
#include "client/cons_sit_nfe.h"

#include <vector>

#include "client/protocolo_autorizacao.h"
#include "model/leitor_xml.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr const char* NameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
using T = TpcnTipoCampo;

// True for the statuses whose reply is searched for protocols; for any other cStat no protocol is
// read.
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
  // Both buffers are cleared so a reused request writes a fresh document and its result reflects
  // only this run's alerts.
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  // Groups opened with attributes: a batch written again must not leave
  // the alert path longer each time.
  g.FecharGruposComAtributos = true;
  // Namespace and Versao go into the one opening text as attributes; an empty Versao still writes
  // versao="".
  g.wGrupo(std::string("consSitNFe xmlns=\"") + NameSpaceNFe + "\" versao=\"" + Versao + "\"");
  g.wCampo(T::tcStr, "EP03", "tpAmb", 1, 1, 1, TipoAmbienteToCode(tpAmb),
           "Identificação do Ambiente");
  g.wCampo(T::tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
  // Minimum and maximum lengths are both 44, so the key is held to that exact size by the writer.
  g.wCampo(T::tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
  g.wGrupo("/consSitNFe");
  return g.ListaDeAlertas.empty();
}

std::string TConsSitNFe::ObterNomeArquivo() const { return SoDigitos(chNFe) + "-ped-sit.xml"; }

bool TRetConsSitNFe::LerXml() {
  TLeitorXml leitor;
  // A document that does not load clears the reason, so none survives from an earlier read, and
  // leaves every other field as it was.
  if (!leitor.Carregar(Leitor.Arquivo())) {
    MotivoSemAutorizacao.clear();
    return false;
  }
  return LerXml(leitor.Raiz());
}

bool TRetConsSitNFe::LerXml(const xmlNode* de) {
  // Cleared before anything else, so a reply without the element reports no stale reason.
  MotivoSemAutorizacao.clear();
  try {
    using X = TLeitorXml;
    // A synchronous authorisation answers with its batch's reply document,
    // read here as it stands.
    const xmlNode* r = X::EhElemento(de, "retEnviNFe") || X::EhElemento(de, "retConsReciNFe")
                           ? de
                           : X::Procurar(de, "retConsSitNFe");
    // No reply element: false, with every field but MotivoSemAutorizacao untouched.
    if (!r) return false;
    bool ok = false;
    versao = X::Atributo(r, "versao");
    tpAmb = CodeToTipoAmbiente(X::Texto(r, "tpAmb"), ok);
    verAplic = X::Campo(r, T::tcStr, "verAplic").AsString();
    // A synchronous authorisation's reply is read here too: its receipt sits
    // in infRec.
    nRec = X::Campo(r, T::tcStr, "nRec").AsString();
    if (nRec.empty()) nRec = X::Campo(X::Filho(r, "infRec"), T::tcStr, "nRec").AsString();
    cStat = X::Campo(r, T::tcInt, "cStat").AsInteger();
    xMotivo = X::Campo(r, T::tcStr, "xMotivo").AsString();
    cUF = X::Campo(r, T::tcInt, "cUF").AsInteger();
    dhRecbto = X::Campo(r, T::tcDatHor, "dhRecbto").AsDateTime();
    chNfe = X::Campo(r, T::tcStr, "chNFe").AsString();

    // For statuses StatusComProtocolo rejects, the list stays empty and neither protocol branch
    // below runs.
    const std::vector<const xmlNode*> protocolos =
        StatusComProtocolo(cStat) ? ProtocolosDoRetorno(r) : std::vector<const xmlNode*>();
    // Two protocols leave no way to tell which one the authority gave.
    const xmlNode* prot = protocolos.size() == 1 ? protocolos[0] : nullptr;
    if (prot) {
      // The very element the fields below come from is what goes into the
      // processed document.
      XMLprotNFe = TextoDoProtocolo(prot);
      // Without infProt the raw protocol text is still stored, but protNFe's fields keep what they
      // held.
      if (const xmlNode* inf = X::Filho(prot, "infProt")) {
        protNFe.tpAmb = CodeToTipoAmbiente(X::Texto(inf, "tpAmb"), ok);
        protNFe.verAplic = X::Campo(inf, T::tcStr, "verAplic").AsString();
        protNFe.chNFe = X::Campo(inf, T::tcStr, "chNFe").AsString();
        protNFe.dhRecbto = X::Campo(inf, T::tcDatHor, "dhRecbto").AsDateTime();
        protNFe.nProt = X::Campo(inf, T::tcStr, "nProt").AsString();
        protNFe.digVal = X::Campo(inf, T::tcStr, "digVal").AsString();
        protNFe.cStat = X::Campo(inf, T::tcInt, "cStat").AsInteger();
        protNFe.xMotivo = X::Campo(inf, T::tcStr, "xMotivo").AsString();
        protNFe.cMsg = X::Campo(inf, T::tcInt, "cMsg").AsInteger();
        protNFe.xMsg = X::Campo(inf, T::tcStr, "xMsg").AsString();
      }
    }
    // The authorisation's reply names the key in its protocol only.
    if (chNfe.empty()) chNfe = protNFe.chNFe;
    // Two or more protocols: the reason names the reply's key or, when the reply has none, the key
    // in the first protocol's infProt.
    if (protocolos.size() > 1) {
      MotivoSemAutorizacao = ProtocoloEmDobro(
          !chNfe.empty() ? chNfe : X::Texto(X::Filho(protocolos[0], "infProt"), "chNFe"));
    } else if (StatusDeAutorizacao(cStat) || StatusDeAutorizacao(protNFe.cStat)) {
      MotivoSemAutorizacao = prot ? FaltaNoProtocolo(protNFe.cStat, protNFe.chNFe, protNFe.nProt,
                                                     protNFe.dhRecbto, protNFe.digVal)
                                  : AutorizacaoSemProtocolo(cStat, chNfe);
    }

    // Reset so a reply without infCanc leaves retCancNFe.cStat at 0.
    retCancNFe.cStat = 0;
    // Only statuses 101, 151 and 155 look for cancellation data, under retCancNFe/infCanc.
    const xmlNode* canc = cStat == 101 || cStat == 151 || cStat == 155
                              ? X::Filho(X::Filho(r, "retCancNFe"), "infCanc")
                              : nullptr;
    if (canc) {
      retCancNFe.tpAmb = CodeToTipoAmbiente(X::Texto(canc, "tpAmb"), ok);
      retCancNFe.verAplic = X::Campo(canc, T::tcStr, "verAplic").AsString();
      retCancNFe.cStat = X::Campo(canc, T::tcInt, "cStat").AsInteger();
      retCancNFe.xMotivo = X::Campo(canc, T::tcStr, "xMotivo").AsString();
      retCancNFe.cUF = X::Campo(canc, T::tcInt, "cUF").AsInteger();
      retCancNFe.chNFE = X::Campo(canc, T::tcStr, "chNFe").AsString();
      retCancNFe.dhRecbto = X::Campo(canc, T::tcDatHor, "dhRecbto").AsDateTime();
      retCancNFe.nProt = X::Campo(canc, T::tcStr, "nProt").AsString();
    }

    // A new collection on each read keeps an earlier reply's events out; each procEventoNFe child
    // stores its serialised text in XML and is then parsed into its item.
    procEventoNFe = std::make_unique<TRetEventoNFeCollection>();
    for (const xmlNode* no : X::Filhos(r, "procEventoNFe")) {
      TRetEventoNFe& e = procEventoNFe->New().RetEventoNFe;
      e.XML = X::Escrever(no);
      e.LerXml(no);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace nfe
