#include "client/cons_reci_dfe.h"

#include <exception>

#include "model/document_codes.h"
#include "platform/text.h"

namespace nfe {

TConsReciDFe::TConsReciDFe(const std::string& AVersao, const std::string& ANameSpace,
                           const std::string& AtagGrupoMsg)
    : FVersao(AVersao), FNameSpace(ANameSpace), FtagGrupoMsg(AtagGrupoMsg) {}

bool TConsReciDFe::GerarXML() {
  TGerador& g = FGerador;
  g.ArquivoFormatoXML.clear();
  g.wGrupo("consReci" + FtagGrupoMsg + " " + FNameSpace + " versao=\"" + FVersao + "\"");
  g.wCampo(TpcnTipoCampo::tcStr, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteToCode(FtpAmb),
           "Identificação do Ambiente");
  g.wCampo(TpcnTipoCampo::tcEsp, "BP04", "nRec", 15, 15, 1, FnRec, "Numero do recibo");
  g.wGrupo("/consReci" + FtagGrupoMsg);
  return g.ListaDeAlertas.empty();
}

std::string TConsReciDFe::ObterNomeArquivo() const { return SoDigitos(FnRec) + "-ped-rec.xml"; }

bool TRetConsReciDFe::LerXML() {
  try {
    TLeitor& l = FLeitor;
    const std::string raiz = "retConsReci" + FtagGrupoMsg;
    if (l.rExtrai(1, raiz).empty()) return false;
    Fversao = l.rAtributo("versao", raiz);
    bool ok = false;
    FtpAmb = CodeToTipoAmbiente(l.rCampo(TpcnTipoCampo::tcStr, "tpAmb").AsString(), ok);
    FverAplic = l.rCampo(TpcnTipoCampo::tcStr, "verAplic").AsString();
    FnRec = l.rCampo(TpcnTipoCampo::tcStr, "nRec").AsString();
    FcStat = l.rCampo(TpcnTipoCampo::tcInt, "cStat").AsInteger();
    FxMotivo = l.rCampo(TpcnTipoCampo::tcStr, "xMotivo").AsString();
    FcUF = l.rCampo(TpcnTipoCampo::tcInt, "cUF").AsInteger();
    FcMsg = l.rCampo(TpcnTipoCampo::tcInt, "cMsg").AsInteger();
    FxMsg = l.rCampo(TpcnTipoCampo::tcStr, "xMsg").AsString();

    FProtDFe.Clear();
    if (FcStat == 104) {
      const std::string prot = "prot" + FtagGrupoMsg;
      for (int n = 1; !l.rExtrai(1, prot, "", n).empty(); ++n) {
        TProtDFeCollectionItem& item = FProtDFe.Add();
        item.XMLprotDFe = l.Grupo();
        if (l.rExtrai(2, "infProt").empty()) continue;
        item.Id = l.rAtributo("Id", "infProt");
        item.tpAmb = CodeToTipoAmbiente(l.rCampo(TpcnTipoCampo::tcStr, "tpAmb").AsString(), ok);
        item.verAplic = l.rCampo(TpcnTipoCampo::tcStr, "verAplic").AsString();
        item.chDFe = l.rCampo(TpcnTipoCampo::tcStr, "ch" + FtagGrupoMsg).AsString();
        item.dhRecbto = l.rCampo(TpcnTipoCampo::tcDatHor, "dhRecbto").AsDateTime();
        item.nProt = l.rCampo(TpcnTipoCampo::tcStr, "nProt").AsString();
        item.digVal = l.rCampo(TpcnTipoCampo::tcStr, "digVal").AsString();
        item.cStat = l.rCampo(TpcnTipoCampo::tcInt, "cStat").AsInteger();
        item.xMotivo = l.rCampo(TpcnTipoCampo::tcStr, "xMotivo").AsString();
        item.cMSg = l.rCampo(TpcnTipoCampo::tcInt, "cMsg").AsInteger();
        item.xMsg = l.rCampo(TpcnTipoCampo::tcStr, "xMsg").AsString();
      }
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace nfe
