#pragma once
// What the monitor's benchmark programs share: the Qt application, offscreen,
// and a program folder whose data module is connected to a fresh database
// with invoices. Each program includes it once.
#include <QApplication>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/vevu_nfe.h"
#include "database/dm_principal.h"
#include "database/testing/test_database.cpp"  // test-only helpers, not in the library
#include "monitor/configuracao_monitor.h"
#include "monitor/internet_check.h"
#include "monitor/janela_aguarde.h"
#include "monitor/main_form.h"
#include "platform/files.h"
#include "platform/text.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/nfce_qr_code.h"

namespace nfe::bench {

inline QApplication& Aplicacao() {
  static int argc = 1;
  static char nome[] = "monitor_bench";
  static char* argv[] = {nome, nullptr};
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* a = new QApplication(argc, argv);
    InstalarGanchosInterface();
    return a;
  }();
  return *app;
}

// A program folder whose data module is connected to a fresh database.
struct Programa {
  Programa() {
    teste::PrepararProgramaTeste(exe, banco);
    dm.DataModuleCreate();
  }
  // n invoices in every state, each with its five stored documents when comXml.
  void Notas(int n, bool comXml) {
    TFbQuery q(banco.Conexao, banco.Transacao,
               "insert into NFCE (ID, MODELO_DF, VERSAO_DF, COD_NF, NAT_OPERACAO, IND_PAGAMENTO, "
               "COD_MODELO_DF, SERIE_DF, NUMERO_NF, LOTE_NF, DATA_EMISSAO, TIPO_NF, TIPO_EMISSAO, "
               "TIPO_AMBIENTE, COD_UF, COD_MUNICIPIO_FG, FINALIDADE_NFE, TIPO_IMPRESSAO, "
               "CONSUMIDOR_FINAL, INDICADOR_PRESENCA, STATUS_ENVIO, STATUS_NFCE, "
               "ULTIMO_STATUS_SEFAZ, CHAVE_NFCE, XML_ORIGINAL, XML_SEFAZ_OK, ARQUIVO_XML, "
               "CONTINGENCIA_XML, CANCELAMENTO_XML) values (:ID, 65, 4.00, :ID, 'VENDA', "
               "0, 65, 1, :ID, 0, CURRENT_TIMESTAMP, 1, 1, 2, 35, 3550308, 1, 4, 1, 1, :ENVIO, "
               ":NFCE, 0, '35260311222333000181650010000000011000000019', :XML, :XML, :XML, :XML, "
               ":XML)");
    const std::string xml = "<nfeProc>" + std::string(6000, 'x') + "</nfeProc>";
    for (int i = 1; i <= n; ++i) {
      q.ParamByName("ID").SetInt64(i);
      q.ParamByName("ENVIO").SetInt64(i % 5);
      q.ParamByName("NFCE").SetInt64(i % 16);
      if (comXml)
        q.ParamByName("XML").SetBytes(xml);
      else
        q.ParamByName("XML").Clear();
      q.ExecSQL();
    }
    banco.Transacao.Commit();
  }
  teste::TPastaTemporaria pasta;
  teste::TBancoTeste banco{pasta.Caminho()};
  std::string exe = pasta.Caminho() + "Quelvane";
  TDMPrincipal dm{exe};
};

// A shop in homologation in SP that has passed its configuration test, with
// the test certificate and the authority's services at the addresses given
// (service name to URL).
inline void ConfigurarEnvio(Programa& p, const std::function<std::string(const std::string&)>& url) {
  const std::string pasta = p.pasta.Caminho();
  std::filesystem::create_directories(pasta + "confianca");
  std::filesystem::copy_file(testing::CertificadosDeTeste().caPem, pasta + "confianca/ca.pem");
  std::filesystem::create_directories(pasta + "NFCe/Schemas");
  std::filesystem::create_directory_symlink(NFE_SCHEMAS_DIR, pasta + "NFCe/Schemas/400");
  GravarEmArquivo(
      pasta + "servicos.ini",
      JoinLines({"[NFCe_SP_H]", "NfeStatusServico_4.00=" + url("NFeStatusServico4"),
                 "NfeAutorizacao_4.00=" + url("NFeAutorizacao4"),
                 "NfeRetAutorizacao_4.00=" + url("NFeRetAutorizacao4"),
                 "NfeConsultaProtocolo_4.00=" + url("NFeConsultaProtocolo4"),
                 "URL-QRCode_2.00=" + authority::EnderecoQrCode(35, 2),
                 "URL-ConsultaNFCe_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"}) +
          "\r\n");
  TConfiguracaoMonitor cfg;
  cfg.UF = "SP";
  cfg.Ambiente = 1;
  cfg.CaminhoCertificado = testing::CertificadosDeTeste().a1.pfx;
  cfg.Senha = TBytesSeguros(testing::CertificadosDeTeste().senha);
  cfg.IdToken = "1";
  cfg.TokenHomologacao = TBytesSeguros("0123456789ABCDEF0123456789ABCDEF");
  cfg.AUTO_INICIAR = false;
  cfg.PastaCertificadosConfiaveis = pasta + "confianca";
  cfg.PathSalvar = pasta + "xml";
  cfg.TimeOut = 5;
  GravarConfiguracaoMonitor(ArquivoConfiguracaoMonitor(p.exe), cfg);
  std::filesystem::create_directories(cfg.PathSalvar);
  // The configuration test has passed on an earlier start.
  p.banco.Executar("update NFCE_CONFIGURACAO set TESTE_REALIZADO = 1");
}

// The window started as the program starts it, without waits, its internet
// probe answering yes at once and nothing closing the process.
inline void IniciarJanela(TMainForm& janela, Programa& p) {
  janela.Esperar = [](int) {};
  janela.InternetCheck->Sonda = [](const std::vector<std::string>&, int, const std::atomic<bool>&) {
    return true;
  };
  janela.EncerrarAplicacao = [] {};
  janela.VEVuNFCe1->Configuracoes().Arquivos().IniServicos(p.pasta.Caminho() + "servicos.ini");
  janela.FormCreate();
}

}  // namespace nfe::bench
