#include "client/ret_env_nfe.h"

#include <exception>

#include "model/document_codes.h"

namespace nfe {

bool TretEnvNFe::LerXml() {
  try {
    TLeitor& l = FLeitor;
    if (l.rExtrai(1, "retEnviNFe").empty()) return false;
    Fversao = l.rAtributo("versao", "retEnviNFe");
    bool ok = false;
    FtpAmb = CodeToTipoAmbiente(l.rCampo(TpcnTipoCampo::tcStr, "tpAmb").AsString(), ok);
    FverAplic = l.rCampo(TpcnTipoCampo::tcStr, "verAplic").AsString();
    FcStat = l.rCampo(TpcnTipoCampo::tcInt, "cStat").AsInteger();
    FxMotivo = l.rCampo(TpcnTipoCampo::tcStr, "xMotivo").AsString();
    FcUF = l.rCampo(TpcnTipoCampo::tcInt, "cUF").AsInteger();
    FinfRec.nRec = l.rCampo(TpcnTipoCampo::tcStr, "nRec").AsString();
    FinfRec.dhRecbto = l.rCampo(TpcnTipoCampo::tcDatHor, "dhRecbto").AsDateTime();
    FinfRec.tMed = l.rCampo(TpcnTipoCampo::tcInt, "tMed").AsInteger();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace nfe
