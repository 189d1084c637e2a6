#include "monitor/testing/envio_teste.h"

#include "client/vevu_nfe.h"
#include "tools/authority/nfce_qr_code.h"

namespace nfe::teste {

void EnvioComAutoridadeTest::SetUp() {
  AutoridadeTest::SetUp();
  std::vector<std::string> s = ServicosDaAutoridade();
  s.push_back("NfeAutorizacao_4.00=" + autoridade.ServiceUrl("NFeAutorizacao4"));
  s.push_back("NfeRetAutorizacao_4.00=" + autoridade.ServiceUrl("NFeRetAutorizacao4"));
  s.push_back("URL-QRCode_2.00=" + authority::EnderecoQrCode(35, 2));
  s.push_back("URL-ConsultaNFCe_2.00=" + nfe::testing::URLConsultaDeTeste);
  EscreverArquivoServicos(s);
  componente.Configuracoes().WebServices().TimeOut(2000);
  componente.OnGerarLog = [this](const std::string& l, bool& tratado) {
    log.push_back(l);
    envio.VEVuNFCe1rGerarLog(l, tratado);
  };
  componente.OnStatusChange = [this](TVEVuDFe&) { envio.VEVuNFCe1rStatusChange(); };
}

}  // namespace nfe::teste
