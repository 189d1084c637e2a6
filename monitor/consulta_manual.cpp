#include "monitor/consulta_manual.h"

#include "client/nfe_consulta.h"
#include "client/nfe_ret_recepcao.h"
#include "client/vevu_nfe.h"
#include "client/web_services.h"
#include "model/document_codes.h"
#include "platform/files.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

// What the authority answered: its reply document as it stands in the SOAP
// body, not the envelope around it (which is kept whole in the saved reply
// files); the whole reply when no document was found in it.
std::string RespostaDoServico(const TDFeWebService& servico) {
  return servico.RetWS().empty() ? servico.RetornoWS() : servico.RetWS();
}

}  // namespace

TResultadoConsulta ConsultaRecibo(TVEVuNFe& componente, const std::string& numrec) {
  TNFeRecibo& recibo = componente.WebServices().Recibo();
  recibo.Recibo(numrec);
  recibo.Executar();
  const std::string resposta = RespostaDoServico(recibo);
  TResultadoConsulta r{resposta, resposta};
  const auto linha = [&r](const std::string& texto) { r.Log += "\r\n" + texto; };
  linha("*************  CONSULTA NFC-e -> RECIBO *************");
  linha("Consultar Recibo");
  linha("tpAmb: " + TipoAmbienteToCode(recibo.NFeRetorno().tpAmb()));
  linha("versao: " + recibo.versao());
  linha("verAplic: " + recibo.verAplic());
  linha("cStat: " + std::to_string(recibo.cStat()));
  linha("xMotivo: " + recibo.xMotivo());
  linha("cUF: " + std::to_string(recibo.NFeRetorno().cUF()));
  linha("xMsg: " + recibo.xMsg());
  linha("cMsg: " + std::to_string(recibo.cMsg()));
  linha("Recibo: " + recibo.Recibo());
  return r;
}

TResultadoConsulta ConsultaChave(TVEVuNFe& componente, const std::string& numChave) {
  componente.NotasFiscais().Clear();
  TNFeConsulta& consulta = componente.WebServices().Consulta();
  consulta.NFeChave(numChave);
  consulta.Executar();
  const std::string resposta = RespostaDoServico(consulta);
  return {resposta, resposta};
}

std::string GravarXMLConsulta(const std::string& pastaPrograma, const std::string& RetWS) {
  const std::string arquivo = pastaPrograma + "temp.xml";
  GravarEmArquivo(arquivo, XmlParaUTF8(RetWS), false, false, false);
  return arquivo;
}

}  // namespace nfe
