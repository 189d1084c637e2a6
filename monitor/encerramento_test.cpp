// The program itself, as a process, closed by the signals a desktop session
// sends: at rest, in the middle of a send that can finish, and in one that
// cannot. Each time it must end within ten seconds, release its lock, and
// leave nothing lost for the next start. Real program, embedded database,
// the tax-authority stand-in on loopback.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <functional>
#include <set>

#include "monitor/configuracao_monitor.h"
#include "monitor/testing/envio_teste.h"
#include "monitor/testing/venda_teste.h"
#include "platform/xml_text.h"
#include "security/testing/test_certificates.h"

namespace nfe {
namespace {

namespace fs = std::filesystem;
using authority::TFault;
using authority::TFaultKind;

class EncerramentoTest : public nfe::testing::AutoridadeTest {
 protected:
  void SetUp() override {
    AutoridadeTest::SetUp();
    EscreverArquivoServicos(teste::ServicosDoEnvio(ServicosDaAutoridade(), autoridade));
    exe = pasta + "Quelvane";
    banco = std::make_unique<teste::TBancoTeste>(pasta);
    teste::PrepararProgramaTeste(exe, *banco);
    fs::copy_file(NFE_MONITOR_EXE, exe, fs::copy_options::overwrite_existing);
    fs::create_directories(pasta + "NFCe/Schemas");
    fs::create_directory_symlink(NFE_SCHEMAS_DIR, pasta + "NFCe/Schemas/400");
    fs::create_directories(pasta + "xml");
    ::mkdir((pasta + "run").c_str(), 0700);

    cfg = teste::ConfiguracaoDeLoja();
    cfg.INTERV_ENVIO_NFCE = 1;
    cfg.PastaCertificadosConfiaveis = pasta + "confianca/";
    cfg.PathSalvar = pasta + "xml";
    cfg.TimeOut = 6;
    GravarConfiguracao();
    banco->Conexao.Disconnect();
  }
  void TearDown() override {
    if (monitor.state() != QProcess::NotRunning) {
      monitor.kill();
      monitor.waitForFinished();
    }
    autoridade.Stop();
    banco.reset();
    AutoridadeTest::TearDown();
  }

  void GravarConfiguracao() { GravarConfiguracaoMonitor(ArquivoConfiguracaoMonitor(exe), cfg); }

  void Iniciar() {
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("QT_QPA_PLATFORM", "offscreen");
    amb.insert("XDG_RUNTIME_DIR", QString::fromStdString(pasta + "run"));
    monitor.setProcessEnvironment(amb);
    monitor.setProcessChannelMode(QProcess::MergedChannels);
    monitor.start(QString::fromStdString(exe), {});
    ASSERT_TRUE(monitor.waitForStarted());
  }
  // Waits for the condition while the program runs; false when it ended or
  // the time ran out first.
  bool Aguardar(const std::function<bool()>& condicao, int segundos = 60) {
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
      if (relogio.elapsed() > segundos * 1000 || monitor.waitForFinished(100)) return condicao();
    }
    return true;
  }
  // The signal, then the end within ten seconds: how long it took, in ms.
  qint64 Encerrar(int sinal) {
    QElapsedTimer relogio;
    relogio.start();
    ::kill(static_cast<pid_t>(monitor.processId()), sinal);
    const bool terminou = monitor.waitForFinished(10000);
    const qint64 ms = relogio.elapsed();
    EXPECT_TRUE(terminou) << "still running 10 s after the signal";
    if (!terminou) {
      monitor.kill();
      monitor.waitForFinished();
    }
    return ms;
  }
  bool LockLivre() { return teste::LockLivre(pasta + "run"); }
  // The access keys the stand-in authorised.
  size_t Autorizadas() const {
    std::set<std::string> chaves;
    for (const auto& x : autoridade.Exchanges())
      for (size_t p = 0; (p = x.reply.find("<infProt", p)) != std::string::npos; ++p)
        if (ConteudoDaTag(x.reply.substr(p), "cStat") == "100")
          chaves.insert(ConteudoDaTag(x.reply.substr(p), "chNFe"));
    return chaves.size();
  }
  // Each sale authorised exactly once, its row saying so (14: found
  // authorised by the query of a later start).
  void ConferirAutorizadas(int vendas) {
    banco->Conexao.Connect();
    for (int id = 1; id <= vendas; ++id) {
      SCOPED_TRACE(id);
      const std::string where = " from NFCE where ID = " + std::to_string(id);
      EXPECT_EQ(banco->Inteiro("select STATUS_ENVIO" + where), 3);
      const int64_t status = banco->Inteiro("select STATUS_NFCE" + where);
      EXPECT_TRUE(status == 10 || status == 14) << status;
      EXPECT_EQ(
          teste::ProtocolosDaAutoridade(autoridade, banco->Texto("select CHAVE_NFCE" + where)),
          std::set<std::string>{banco->Texto("select NUMERO_PROTOCOLO" + where)});
    }
    // Closed in order: its running mark removed.
    EXPECT_EQ(banco->Inteiro("select count(*) from STATUS"), 0);
    banco->Conexao.Disconnect();
  }
  void NovaVenda(int id) {
    banco->Conexao.Connect();
    teste::InserirVenda(*banco, {.id = id});
    banco->Conexao.Disconnect();
  }
  std::string Saida() { return monitor.readAll().toStdString(); }

  std::string exe;
  TConfiguracaoMonitor cfg;
  std::unique_ptr<teste::TBancoTeste> banco;
  QProcess monitor;
};

TEST_F(EncerramentoTest, SignalsCloseTheProgramInOrderAndTheNextStartLosesNothing) {
  // At rest: the sale sent, the queue empty.
  NovaVenda(1);
  Iniciar();
  ASSERT_TRUE(Aguardar([this] { return Autorizadas() == 1; })) << Saida();
  EXPECT_LT(Encerrar(SIGTERM), 10000);
  EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit) << Saida();
  EXPECT_EQ(monitor.exitCode(), 0);
  EXPECT_TRUE(LockLivre());
  ConferirAutorizadas(1);

  // In the middle of a send the authority answers within the time-out: the
  // send finishes, then the program closes.
  autoridade.SetFault("NFeAutorizacao4", [this] {
    TFault f(TFaultKind::Delay, autoridade.CallCount("NFeAutorizacao4") + 1);
    f.delay = std::chrono::seconds(3);
    return f;
  }());
  const int chamadas = autoridade.CallCount("NFeAutorizacao4");
  NovaVenda(2);
  Iniciar();  // a new start works: the lock was released
  ASSERT_TRUE(Aguardar([&] { return autoridade.CallCount("NFeAutorizacao4") > chamadas; }))
      << Saida();
  EXPECT_LT(Encerrar(SIGINT), 10000);
  EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit) << Saida();
  EXPECT_TRUE(LockLivre());
  ConferirAutorizadas(2);

  // In a send the authority answers only after the program's deadline: the
  // program still ends within ten seconds, and the sale is left to the
  // follow-up, which asks about its key once its wait has passed and finds it
  // authorised.
  autoridade.ClearFaults();
  cfg.TimeOut = 30;
  GravarConfiguracao();
  const int antes = autoridade.CallCount("NFeAutorizacao4");
  TFault demorada(TFaultKind::Delay, antes + 1);
  demorada.delay = std::chrono::seconds(10);
  autoridade.SetFault("NFeAutorizacao4", demorada);
  NovaVenda(3);
  Iniciar();
  ASSERT_TRUE(Aguardar([&] { return autoridade.CallCount("NFeAutorizacao4") > antes; })) << Saida();
  EXPECT_LT(Encerrar(SIGHUP), 10000);
  EXPECT_TRUE(LockLivre());
  // The stand-in authorises it once the delay is over; nobody hears it.
  ASSERT_TRUE(Aguardar([this] { return Autorizadas() == 3; }, 15));
  // The follow-up's wait (ten minutes by the database's clock) passes.
  banco->Conexao.Connect();
  banco->Executar(
      "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to current_timestamp) "
      "where HORARIO_ULTIMA_CONSULTA_NFCE is not null");
  banco->Conexao.Disconnect();

  autoridade.ClearFaults();
  Iniciar();
  ASSERT_TRUE(Aguardar(
      [&] {
        return autoridade.CallCount("NFeConsultaProtocolo4") +
                   autoridade.CallCount("NFeAutorizacao4") >
               antes + 1;
      },
      30))
      << Saida();
  EXPECT_LT(Encerrar(SIGTERM), 10000);
  EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit) << Saida();
  EXPECT_TRUE(LockLivre());
  ConferirAutorizadas(3);
}

}  // namespace
}  // namespace nfe
