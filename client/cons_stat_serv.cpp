#include "client/cons_stat_serv.h"

namespace nfe {

TConsStatServ::TConsStatServ(const std::string& AVersao, const std::string& ANameSpace,
                             const std::string& AtagGrupoMsg, bool AGerarcUF)
    : FVersao(AVersao), FNameSpace(ANameSpace), FtagGrupoMsg(AtagGrupoMsg), FGerarcUF(AGerarcUF) {}

bool TConsStatServ::GerarXML() {
  TGerador& g = FGerador;
  g.ArquivoFormatoXML.clear();
  g.wGrupo("consStatServ" + FtagGrupoMsg + " " + FNameSpace + " versao=\"" + FVersao + "\"");
  g.wCampo(TpcnTipoCampo::tcStr, "FP03", "tpAmb", 1, 1, 1, TipoAmbienteToCode(FtpAmb),
           "Identificação do Ambiente");
  if (FGerarcUF)
    g.wCampo(TpcnTipoCampo::tcInt, "FP04", "cUF", 2, 2, 1, FcUF,
             "Código do UF (Unidade da Federação)");
  g.wCampo(TpcnTipoCampo::tcStr, "FP05", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
  g.wGrupo("/consStatServ" + FtagGrupoMsg);
  return g.ListaDeAlertas.empty();
}

std::string TConsStatServ::ObterNomeArquivo() const {
  return FormatDateTime("yyyymmddhhnnss", Now()) + "-ped-sta.xml";
}

bool TRetConsStatServ::LerXml() {
  // Read into a copy, so a reply that fails half-way changes nothing.
  TRetConsStatServ lido(*this);
  try {
    TLeitor& l = lido.FLeitor;
    l.SetGrupo(l.Arquivo());
    const std::string raiz = "retConsStatServ" + FtagGrupoMsg;
    if (l.rExtrai(1, raiz).empty()) return false;
    lido.Fversao = l.rAtributo("versao", raiz);
    bool ok = false;
    lido.FtpAmb = CodeToTipoAmbiente(l.rCampo(TpcnTipoCampo::tcStr, "tpAmb").AsString(), ok);
    lido.FverAplic = l.rCampo(TpcnTipoCampo::tcStr, "verAplic").AsString();
    lido.FcStat = l.rCampo(TpcnTipoCampo::tcInt, "cStat").AsInteger();
    lido.FxMotivo = l.rCampo(TpcnTipoCampo::tcStr, "xMotivo").AsString();
    lido.FcUF = l.rCampo(TpcnTipoCampo::tcInt, "cUF").AsInteger();
    lido.FdhRecbto = l.rCampo(TpcnTipoCampo::tcDatHor, "dhRecbto").AsDateTime();
    lido.FtMed = l.rCampo(TpcnTipoCampo::tcInt, "tMed").AsInteger();
    lido.FdhRetorno = l.rCampo(TpcnTipoCampo::tcDatHor, "dhRetorno").AsDateTime();
    lido.FxObs = l.rCampo(TpcnTipoCampo::tcStr, "xObs").AsString();
  } catch (const std::exception&) {
    return false;
  }
  *this = std::move(lido);
  return true;
}

}  // namespace nfe
