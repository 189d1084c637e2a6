#include "client/cons_sit_nfe.h"

#include "platform/text.h"

namespace nfe {

namespace {

constexpr const char* NameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
using T = TpcnTipoCampo;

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

}  // namespace nfe
