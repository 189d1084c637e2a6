/*
 * Checks address parsing, failure texts, the probe list and the monitor's ticks against real
 * loopback sockets. PortaLocal provides a port that accepts or refuses, and the tests call
 * TimerOnTimer and AguardarVerificacao by hand instead of running the QTimer. Because a tick
 * reports the probe that finished before it, an outcome shows only on the following tick, which
 * DoisTiques packages. SetClock fixes the timestamp where error texts are compared, and a Sonda
 * blocked on a gate shows that ticks start no second probe while one runs.
 */
#include "monitor/internet_check.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "platform/date_time.h"
#include "security/testing/porta_loopback.h"

namespace nfe {
namespace {

// A TCP socket bound to a free loopback port, listening or not (a bound
// socket that does not listen refuses connections).
class PortaLocal {
 public:
  explicit PortaLocal(bool ouvir) {
    // Non-blocking so Aceitar can drain the queue without waiting.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Port 0 in the zeroed address lets the system pick a free port, read back with getsockname.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t tam = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &tam);
    porta_ = ntohs(a.sin_port);
    // Connections complete in the backlog without accept, so probes succeed before Aceitar drains
    // them.
    if (ouvir) ::listen(fd_, 8);
  }
  ~PortaLocal() { ::close(fd_); }
  std::string Endereco() const { return "127.0.0.1:" + std::to_string(porta_); }
  // Connections waiting to be accepted.
  int Aceitar() {
    int n = 0;
    // accept fails once the queue is empty, ending the count.
    for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0; ++n) ::close(c);
    return n;
  }

 private:
  int fd_ = -1;
  int porta_ = 0;
};

// Two ticks: the first starts a probe, the second takes its outcome over.
void DoisTiques(TClassInternetCheck& monitor) {
  monitor.TimerOnTimer();
  monitor.AguardarVerificacao();
  monitor.TimerOnTimer();
  // Waiting after the second tick too leaves no probe running when the test goes on.
  monitor.AguardarVerificacao();
}

TEST(EnderecoSondaTest, ReadsUrlsAndHostPorts) {
  struct Caso {
    const char* texto;
    bool ok;
    const char* host;
    const char* porta;
  };
  // Only a scheme supplies a default port: a bare host fails, as do port 0, a port above 65535 and
  // an empty host.
  const Caso casos[] = {
      {"http://www.nfe.fazenda.gov.br/portal/", true, "www.nfe.fazenda.gov.br", "80"},
      {"https://nfce.fazenda.sp.gov.br/ws", true, "nfce.fazenda.sp.gov.br", "443"},
      {"https://127.0.0.1:8443/ws/x.asmx", true, "127.0.0.1", "8443"},
      {"127.0.0.1:5000", true, "127.0.0.1", "5000"},
      {"[::1]:7000", true, "::1", "7000"},
      {"www.sem-porta.com.br", false, "", ""},
      {"host:0", false, "", ""},
      {"host:70000", false, "", ""},
      {"http://:80/", false, "", ""},
  };
  for (const Caso& c : casos) {
    TEnderecoSonda e;
    EXPECT_EQ(LerEnderecoSonda(c.texto, e), c.ok) << c.texto;
    if (c.ok) {
      EXPECT_EQ(e.Host, c.host) << c.texto;
      EXPECT_EQ(e.Porta, c.porta) << c.texto;
    }
  }
}

TEST(InternetCheckTest, FlagFollowsAListeningAndAClosedPort) {
  PortaLocal aberta(true), fechada(false);
  TClassInternetCheck monitor;
  int eventos = 0;
  monitor.OnCheckInternet = [&](TClassInternetCheck& s) {
    EXPECT_EQ(&s, &monitor);
    ++eventos;
  };
  EXPECT_FALSE(monitor.Internet_ATIVA());

  monitor.DefinirSitesTeste({aberta.Endereco()});
  monitor.TimerOnTimer();
  // The first tick reports the outcome known before its own probe: none
  // has answered yet.
  EXPECT_FALSE(monitor.Internet_ATIVA());
  EXPECT_FALSE(monitor.Respondeu());
  monitor.AguardarVerificacao();
  // ResultadoInternet shows the finished probe at once, while Internet_ATIVA waits for the next
  // tick.
  EXPECT_TRUE(monitor.ResultadoInternet());
  monitor.TimerOnTimer();
  EXPECT_TRUE(monitor.Respondeu());
  EXPECT_TRUE(monitor.Internet_ATIVA());
  EXPECT_EQ(monitor.Erro_Msg(), "");
  monitor.AguardarVerificacao();

  // A fixed clock makes the time in the error text predictable.
  SetClock([] { return EncodeDateTime(2026, 5, 4, 10, 20, 30, 0); });
  monitor.DefinirSitesTeste({fechada.Endereco()});
  // The first of these ticks still carries the open port's success and starts a probe on the
  // closed one; the second takes over the refusal.
  DoisTiques(monitor);
  SetClock({});
  EXPECT_FALSE(monitor.Internet_ATIVA());
  // DescreverConexao starts with a space, hence "(10:20:30) ".
  EXPECT_EQ(monitor.Erro_Msg().rfind("(10:20:30) ", 0), 0u) << monitor.Erro_Msg();
  EXPECT_EQ(monitor.Erro_Msg(), "(10:20:30)" + monitor.DescreverConexao());
  EXPECT_EQ(monitor.UltimosErros().back(), monitor.Erro_Msg());
  // One event per tick: two single ticks plus the two of DoisTiques.
  EXPECT_EQ(eventos, 4);
}

TEST(InternetCheckTest, ProbeStopsAtTheFirstAddressThatAnswers) {
  PortaLocal fechada(false), primeira(true), segunda(true);
  TClassInternetCheck monitor;
  monitor.DefinirSitesTeste(
      {"sem porta", fechada.Endereco(), primeira.Endereco(), segunda.Endereco()});
  DoisTiques(monitor);
  EXPECT_TRUE(monitor.Internet_ATIVA());
  // One connection from each of the two ticks' probes; the second open port is never tried.
  EXPECT_EQ(primeira.Aceitar(), 2);
  EXPECT_EQ(segunda.Aceitar(), 0);
}

TEST(InternetCheckTest, KeepsTheElevenLatestErrors) {
  PortaLocal fechada(false);
  TClassInternetCheck monitor;
  monitor.DefinirSitesTeste({fechada.Endereco()});
  // Every tick fails, the first because no probe has answered yet, giving 12 stamped errors of
  // which the oldest, 10:00:00, is dropped.
  for (int i = 0; i < 12; ++i) {
    SetClock([i] { return EncodeDateTime(2026, 5, 4, 10, 0, i, 0); });
    monitor.TimerOnTimer();
    monitor.AguardarVerificacao();
  }
  SetClock({});
  ASSERT_EQ(monitor.UltimosErros().size(), 11u);
  EXPECT_EQ(monitor.UltimosErros().front().substr(0, 10), "(10:00:01)");
  EXPECT_EQ(monitor.UltimosErros().back().substr(0, 10), "(10:00:11)");
}

TEST(InternetCheckTest, SwitchingAndIntervalDriveTheTimer) {
  TClassInternetCheck monitor;
  EXPECT_EQ(monitor.Timer.objectName(), "Timer");
  EXPECT_FALSE(monitor.Timer.isActive());
  EXPECT_EQ(monitor.Intervalo(), 1000);
  monitor.SetErro_Msg("antigo");
  monitor.SetAtivar(true);
  EXPECT_TRUE(monitor.Timer.isActive());
  EXPECT_EQ(monitor.Erro_Msg(), "");
  monitor.SetIntervalo(2500);
  EXPECT_TRUE(monitor.Timer.isActive());
  EXPECT_EQ(monitor.Timer.interval(), 2500);
  // The failed call leaves the timer stopped and the interval at 2500.
  EXPECT_THROW(monitor.SetIntervalo(0), std::exception);
  EXPECT_FALSE(monitor.Timer.isActive());
  EXPECT_EQ(monitor.Intervalo(), 2500);
  monitor.IsChecking = true;
  monitor.SetAtivar(false);
  EXPECT_FALSE(monitor.IsChecking);
  EXPECT_FALSE(monitor.Timer.isActive());
}

// What a technician reads when the authority's address does not answer.
TEST(InternetCheckTest, AFailedProbeSaysWhichAddressAndHow) {
  const TEnderecoSonda e{"nfce.sefaz.exemplo", "443"};
  // In Portuguese words; the system's code, never its English text, last.
  EXPECT_EQ(DescreverFalhaSonda(e, EAI_NONAME, 0, 3000),
            "o nome de nfce.sefaz.exemplo:443 não foi encontrado (DNS " +
                std::to_string(EAI_NONAME) + ")");
  EXPECT_EQ(DescreverFalhaSonda(e, 0, ENETDOWN, 3000),
            "nfce.sefaz.exemplo:443 não aceitou a conexão (" + std::to_string(ENETDOWN) + ")");
  EXPECT_EQ(DescreverFalhaSonda(e, 0, ETIMEDOUT, 3000),
            "nfce.sefaz.exemplo:443 não respondeu em 3 segundos");
  // 800 ms rounds up to one second, written in the singular.
  EXPECT_EQ(DescreverFalhaSonda(e, 0, ETIMEDOUT, 800),
            "nfce.sefaz.exemplo:443 não respondeu em 1 segundo");
  EXPECT_EQ(DescreverFalhaSonda(e, 0, ECONNREFUSED, 3000),
            "nfce.sefaz.exemplo:443 recusou a conexão");
  EXPECT_EQ(DescreverFalhaSonda(e, 0, EHOSTUNREACH, 3000), "sem rota até nfce.sefaz.exemplo:443");

  // A real refusal on loopback, through the probe the monitor runs.
  const testing::TPortaFechada fechada;
  const std::string endereco = "127.0.0.1:" + std::to_string(fechada.porta);
  const std::atomic<bool> cancelar{false};
  // Only the refusing address leaves a reason; the unparsable one adds nothing.
  const TResultadoSonda r = TestarSitesExternos({"sem porta", endereco}, 1000, cancelar);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.Motivo, endereco + " recusou a conexão");
}

TEST(InternetCheckTest, ExtraSiteIsAddedOnceAndRemovedWhenCleared) {
  TClassInternetCheck monitor;
  monitor.DefinirSitesTeste({"127.0.0.1:1"});
  monitor.SetSiteTesteConexao("http://Exemplo.Local/");
  // The same site in other letter case is not added again.
  monitor.SetSiteTesteConexao("HTTP://EXEMPLO.LOCAL/");
  EXPECT_EQ(monitor.ListaSitesTeste(),
            (std::vector<std::string>{"127.0.0.1:1", "http://Exemplo.Local/"}));
  monitor.SetSiteTesteConexao("");
  EXPECT_EQ(monitor.ListaSitesTeste(), (std::vector<std::string>{"127.0.0.1:1"}));
  EXPECT_EQ(monitor.SiteTesteConexao(), "");
}

TEST(InternetCheckTest, OneProbeAtATimeAndNoneLeftRunningAtDestruction) {
  std::promise<void> liberar;
  std::shared_future<void> portao = liberar.get_future().share();
  std::promise<void> iniciou;
  std::atomic<int> sondas{0};
  auto monitor = std::make_unique<TClassInternetCheck>();
  // Blocks on the gate so the first probe stays running, and counts calls to show no second one
  // starts.
  monitor->Sonda = [&](const std::vector<std::string>& sites, int, const std::atomic<bool>&) {
    if (++sondas == 1) iniciou.set_value();
    portao.wait();
    return sites.size() == 1;
  };
  monitor->DefinirSitesTeste({"127.0.0.1:1"});
  monitor->TimerOnTimer();
  iniciou.get_future().wait();
  // Each of these ticks finds a probe running and starts none.
  for (int i = 0; i < 20; ++i) monitor->TimerOnTimer();
  EXPECT_EQ(sondas.load(), 1);
  EXPECT_TRUE(monitor->Verificando());
  // No probe has finished, so the flag keeps its initial false.
  EXPECT_FALSE(monitor->Internet_ATIVA());
  liberar.set_value();
  monitor->AguardarVerificacao();
  // Takes the released probe's true outcome and starts a second probe, which passes the open gate
  // at once.
  monitor->TimerOnTimer();
  EXPECT_TRUE(monitor->Internet_ATIVA());
  monitor.reset();  // waits for the second probe
  EXPECT_EQ(sondas.load(), 2);
}

}  // namespace
}  // namespace nfe
