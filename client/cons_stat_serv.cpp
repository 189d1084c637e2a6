/*
 * Writes the status service request and reads its answer. The constructor fixes the version, the
 * namespace text, the suffix appended to the root's name and whether cUF is written. GerarXML
 * builds consStatServ plus that suffix, and the reply reader searches for retConsStatServ with the
 * same suffix, so the reply object must be built with the request's suffix. The node reader fills
 * a copy and commits it only after every field was read.
 */
#include "client/cons_stat_serv.h"

#include "model/leitor_xml.h"

namespace nfe {

TConsStatServ::TConsStatServ(const std::string& AVersao, const std::string& ANameSpace,
                             const std::string& AtagGrupoMsg, bool AGerarcUF)
    : FVersao(AVersao), FNameSpace(ANameSpace), FtagGrupoMsg(AtagGrupoMsg), FGerarcUF(AGerarcUF) {}

bool TConsStatServ::GerarXML() {
  TGerador& g = FGerador;
  g.ArquivoFormatoXML.clear();
  // FNameSpace is placed as written after a space, so it must be a whole attribute text.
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
  // Named by the current moment to the second, so two requests in the same second get the same
  // name.
  return FormatDateTime("yyyymmddhhnnss", Now()) + "-ped-sta.xml";
}

bool TRetConsStatServ::LerXml() {
  TLeitorXml leitor;
  return leitor.Carregar(FLeitor.Arquivo()) && LerXml(leitor.Raiz());
}

bool TRetConsStatServ::LerXml(const xmlNode* de) {
  // Read into a copy, so a reply that fails half-way changes nothing.
  TRetConsStatServ lido(*this);
  try {
    using X = TLeitorXml;
    using T = TpcnTipoCampo;
    const xmlNode* r = X::Procurar(de, "retConsStatServ" + FtagGrupoMsg);
    if (!r) return false;
    lido.Fversao = X::Atributo(r, "versao");
    bool ok = false;
    lido.FtpAmb = CodeToTipoAmbiente(X::Texto(r, "tpAmb"), ok);
    lido.FverAplic = X::Campo(r, T::tcStr, "verAplic").AsString();
    lido.FcStat = X::Campo(r, T::tcInt, "cStat").AsInteger();
    lido.FxMotivo = X::Campo(r, T::tcStr, "xMotivo").AsString();
    lido.FcUF = X::Campo(r, T::tcInt, "cUF").AsInteger();
    lido.FdhRecbto = X::Campo(r, T::tcDatHor, "dhRecbto").AsDateTime();
    lido.FtMed = X::Campo(r, T::tcInt, "tMed").AsInteger();
    lido.FdhRetorno = X::Campo(r, T::tcDatHor, "dhRetorno").AsDateTime();
    lido.FxObs = X::Campo(r, T::tcStr, "xObs").AsString();
  } catch (const std::exception&) {
    return false;
  }
  *this = std::move(lido);
  return true;
}

}  // namespace nfe
