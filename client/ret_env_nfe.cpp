/*
 * Reads a retEnviNFe reply into TretEnvNFe. The no-argument LerXml parses the reader's file into a
 * tree and passes its root to the node overload. That overload finds the retEnviNFe element,
 * copies the status fields and the receipt group, and turns any std::exception into false.
 */
#include "client/ret_env_nfe.h"

#include <exception>

#include "model/document_codes.h"
#include "model/leitor_xml.h"

namespace nfe {

bool TretEnvNFe::LerXml() {
  TLeitorXml leitor;
  return leitor.Carregar(FLeitor.Arquivo()) && LerXml(leitor.Raiz());
}

bool TretEnvNFe::LerXml(const xmlNode* de) {
  try {
    using X = TLeitorXml;
    using T = TpcnTipoCampo;
    const xmlNode* r = X::Procurar(de, "retEnviNFe");
    // Without a retEnviNFe element nothing is assigned and the result is false.
    if (!r) return false;
    Fversao = X::Atributo(r, "versao");
    bool ok = false;
    FtpAmb = CodeToTipoAmbiente(X::Texto(r, "tpAmb"), ok);
    FverAplic = X::Campo(r, T::tcStr, "verAplic").AsString();
    FcStat = X::Campo(r, T::tcInt, "cStat").AsInteger();
    FxMotivo = X::Campo(r, T::tcStr, "xMotivo").AsString();
    FcUF = X::Campo(r, T::tcInt, "cUF").AsInteger();
    const xmlNode* rec = X::Filho(r, "infRec");
    FinfRec.nRec = X::Campo(rec, T::tcStr, "nRec").AsString();
    FinfRec.dhRecbto = X::Campo(r, T::tcDatHor, "dhRecbto").AsDateTime();
    FinfRec.tMed = X::Campo(rec, T::tcInt, "tMed").AsInteger();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace nfe
