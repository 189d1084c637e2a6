/*
 * Builds the send tests' shop settings and services file, and reads the invoice tables back for
 * assertions. It also collects, from the authority server's recorded replies, the protocols
 * granted to a key. The fixture's SetUp writes the services file, then wires the component's log
 * and status events into the send procedure, so the procedure reacts as it does in the program.
 */
#include "monitor/testing/envio_teste.h"

#include <algorithm>

#include "client/vevu_nfe.h"
#include "platform/xml_text.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/nfce_qr_code.h"

namespace nfe::teste {

TConfiguracaoMonitor ConfiguracaoDeLoja() {
  TConfiguracaoMonitor cfg;
  cfg.UF = "SP";
  cfg.Ambiente = 1;
  cfg.CaminhoCertificado = nfe::testing::CertificadosDeTeste().a1.pfx;
  cfg.Senha = TBytesSeguros(nfe::testing::CertificadosDeTeste().senha);
  cfg.IdToken = "1";
  cfg.TokenHomologacao = TBytesSeguros(nfe::testing::CSCDeTeste);
  return cfg;
}

// Takes the lines by value and appends the send services after them, so the caller's list, usually
// the status lines, comes first.
std::vector<std::string> ServicosDoEnvio(std::vector<std::string> s,
                                         const authority::AuthorityServer& autoridade) {
  s.push_back("NfeAutorizacao_4.00=" + autoridade.ServiceUrl("NFeAutorizacao4"));
  s.push_back("NfeRetAutorizacao_4.00=" + autoridade.ServiceUrl("NFeRetAutorizacao4"));
  s.push_back("NfeConsultaProtocolo_4.00=" + autoridade.ServiceUrl("NFeConsultaProtocolo4"));
  s.push_back("NfeInutilizacao_4.00=" + autoridade.ServiceUrl("NFeInutilizacao4"));
  s.push_back("RecepcaoEvento_1.00=" + autoridade.ServiceUrl("NFeRecepcaoEvento4"));
  s.push_back("URL-QRCode_2.00=" + authority::EnderecoQrCode(35, 2));
  s.push_back("URL-ConsultaNFCe_2.00=" + nfe::testing::URLConsultaDeTeste);
  return s;
}

// Scans each exchange's reply for every infProt block and keeps its nProt when chNFe equals the
// key and cStat is 100. It returns a set, so a protocol repeated by a later query counts once.
std::set<std::string> ProtocolosDaAutoridade(const authority::AuthorityServer& autoridade,
                                             const std::string& chave) {
  std::set<std::string> r;
  for (const auto& x : autoridade.Exchanges()) {
    size_t p = 0;
    while ((p = x.reply.find("<infProt", p)) != std::string::npos) {
      const size_t fim = x.reply.find("</infProt>", p);
      const std::string prot = x.reply.substr(p, fim - p);
      p = fim;
      if (ConteudoDaTag(prot, "chNFe") == chave && ConteudoDaTag(prot, "cStat") == "100")
        r.insert(ConteudoDaTag(prot, "nProt"));
    }
  }
  return r;
}

void EnvioComAutoridadeTest::SetUp() {
  AutoridadeTest::SetUp();
  EscreverArquivoServicos(ServicosDoEnvio(ServicosDaAutoridade(), autoridade));
  componente.Configuracoes().WebServices().TimeOut(2000);
  // Each log line is kept in log before the procedure handles it.
  componente.OnGerarLog = [this](const std::string& l, bool& tratado) {
    log.push_back(l);
    envio.VEVuNFCe1rGerarLog(l, tratado);
  };
  componente.OnStatusChange = [this](TVEVuDFe&) { envio.VEVuNFCe1rStatusChange(); };
}

// A NULL column reads as -99, so a test can tell an unset value apart from 0.
int64_t EnvioComAutoridadeTest::Coluna(int64_t id, const std::string& coluna) {
  return programa.banco.Inteiro("select coalesce(" + coluna +
                                ", -99) from NFCE where ID = " + std::to_string(id));
}

std::string EnvioComAutoridadeTest::Texto(int64_t id, const std::string& coluna) {
  return programa.banco.Texto("select " + coluna + " from NFCE where ID = " + std::to_string(id));
}

// Rows come in ID order; each is joined as the description, a bar and the status number.
std::vector<std::string> EnvioComAutoridadeTest::Historico(int64_t id) {
  std::vector<std::string> r;
  TFbQuery q(programa.banco.Conexao, programa.banco.Transacao,
             "select DESCRICAO, STATUS from NFCE_HISTORICO where ID_NFCE = :ID order by ID");
  q.ParamByName("ID").SetInt64(id);
  q.Open();
  for (; !q.Eof(); q.Next())
    r.push_back(q.FieldByName("DESCRICAO").AsString() + "|" +
                std::to_string(q.FieldByName("STATUS").AsInt64()));
  return r;
}

// Searches the lines of historico, not log, for the snippet anywhere in a line.
bool EnvioComAutoridadeTest::NoLog(const std::string& trecho) const {
  return std::any_of(historico.Linhas().begin(), historico.Linhas().end(),
                     [&](const std::string& l) { return l.find(trecho) != std::string::npos; });
}

}  // namespace nfe::teste
