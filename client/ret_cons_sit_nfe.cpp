/*
 * Parses the authority's situation reply from the reader's loaded text into TRetConsSitNFe's
 * fields. Top-level status fields come first. The protocol group is read only for the codes listed
 * in TemProtocolo, and the cancellation group only for three of those. Any std::exception turns
 * the result into false.
 */
#include "client/ret_cons_sit_nfe.h"

#include <exception>

#include "model/document_codes.h"

namespace nfe {

namespace {

// Status codes for which a protNFe group is looked for; any other code skips it, leaving protNFe
// and XMLprotNFe as they were.
bool TemProtocolo(int cStat) {
  switch (cStat) {
    case 100:
    case 101:
    case 104:
    case 110:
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

std::string Texto(TLeitor& l, const char* tag) {
  return l.rCampo(TpcnTipoCampo::tcStr, tag).AsString();
}
int Inteiro(TLeitor& l, const char* tag) { return l.rCampo(TpcnTipoCampo::tcInt, tag).AsInteger(); }
TDateTime DataHora(TLeitor& l, const char* tag) {
  return l.rCampo(TpcnTipoCampo::tcDatHor, tag).AsDateTime();
}
TpcnTipoAmbiente Ambiente(TLeitor& l) {
  bool ok = false;
  return CodeToTipoAmbiente(Texto(l, "tpAmb"), ok);
}

}  // namespace

bool TRetConsSitNFe::LerXml() {
  try {
    TLeitor& l = FLeitor;
    if (l.rExtrai(1, "retConsSitNFe").empty()) return false;
    Fversao = l.rAtributo("versao", "retConsSitNFe");
    FtpAmb = Ambiente(l);
    FverAplic = Texto(l, "verAplic");
    FnRec = Texto(l, "nRec");
    FcStat = Inteiro(l, "cStat");
    FxMotivo = Texto(l, "xMotivo");
    FcUF = Inteiro(l, "cUF");
    FdhRecbto = DataHora(l, "dhRecbto");
    FchNFe = Texto(l, "chNFe");

    // The reads below use the same tag names as the reply's own fields, but they are taken after
    // protNFe and infProt are extracted, so they fill in the protocol's values.
    if (TemProtocolo(FcStat) && !l.rExtrai(1, "protNFe").empty()) {
      FXMLprotNFe = l.Grupo();
      if (!l.rExtrai(2, "infProt").empty()) {
        FprotNFe.tpAmb = Ambiente(l);
        FprotNFe.verAplic = Texto(l, "verAplic");
        FprotNFe.chNFe = Texto(l, "chNFe");
        FprotNFe.dhRecbto = DataHora(l, "dhRecbto");
        FprotNFe.nProt = Texto(l, "nProt");
        FprotNFe.digVal = Texto(l, "digVal");
        FprotNFe.cStat = Inteiro(l, "cStat");
        FprotNFe.xMotivo = Texto(l, "xMotivo");
        FprotNFe.cMsg = Inteiro(l, "cMsg");
        FprotNFe.xMsg = Texto(l, "xMsg");
      }
    }

    // Reset first so that a cStat of 0 tells callers no infCanc group was read for this reply.
    FretCancNFe.cStat = 0;
    if ((FcStat == 101 || FcStat == 151 || FcStat == 155) && !l.rExtrai(1, "infCanc").empty()) {
      FretCancNFe.tpAmb = Ambiente(l);
      FretCancNFe.verAplic = Texto(l, "verAplic");
      FretCancNFe.cStat = Inteiro(l, "cStat");
      FretCancNFe.xMotivo = Texto(l, "xMotivo");
      FretCancNFe.cUF = Inteiro(l, "cUF");
      FretCancNFe.chNFE = Texto(l, "chNFe");
      FretCancNFe.dhRecbto = DataHora(l, "dhRecbto");
      FretCancNFe.nProt = Texto(l, "nProt");
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace nfe
