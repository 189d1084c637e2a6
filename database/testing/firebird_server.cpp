#include "database/testing/firebird_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "database/connection_helpers.h"
#include "platform/code_page.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/files.h"

extern char** environ;

namespace nfe::teste {

namespace {

constexpr const char* kRaizFirebird = "/usr/lib/x86_64-linux-gnu/firebird/3.0/";
constexpr const char* kServidor = "/usr/sbin/firebird";
constexpr const char* kIsql = "/usr/bin/isql-fb";
constexpr const char* kScriptSeguranca = "/usr/share/firebird/3.0/security.sql";
// Debian's faketime package: preloaded into the server, it adds to every
// clock reading the offset written in a file, read again on each reading.
constexpr const char* kFaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

sockaddr_in EnderecoLocal(int porta) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(porta));
  return a;
}

// A port below the system's range for outgoing connections (32768 and up),
// so that no test's client connection takes it between this check and the
// server's bind.
int PortaLivre() {
  std::random_device aleatorio;
  std::uniform_int_distribution<int> faixa(20000, 32000);
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    const int porta = faixa(aleatorio);
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = EnderecoLocal(porta);
    const bool livre = bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (livre) return porta;
  }
  throw EVEVuException("no free port");
}

bool Aceita(int porta) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in a = EnderecoLocal(porta);
  const bool ok = connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// A time zone whose clock reads `minutos` ahead of this process's local
// clock (tests set TZ): the server's CURRENT_TIMESTAMP and 'NOW' are its
// local time, and a shop's server keeps its tills' time.
std::string FusoAdiantado(int minutos) {
  const int leste = DeslocamentoLocalMinutos() + minutos;
  const int oeste = std::abs(leste);
  // POSIX counts the offset westwards.
  return "TZ=SRV" + std::string(leste > 0 ? "-" : "+") + std::to_string(oeste / 60) + ":" +
         (oeste % 60 < 10 ? "0" : "") + std::to_string(oeste % 60);
}

// Runs a program with FIREBIRD pointing at our folder; returns its pid.
// relogio: a file holding how many seconds the program's clock is moved
// (libfaketime); empty: its clock is left alone.
pid_t Iniciar(const std::vector<std::string>& argumentos, const std::string& pasta,
              const std::string& entrada, const std::string& fuso = "",
              const std::string& relogio = "") {
  std::vector<std::string> ambiente = {"FIREBIRD=" + pasta, "FIREBIRD_LOCK=" + pasta + "lock",
                                       "PATH=/usr/sbin:/usr/bin:/bin"};
  if (!fuso.empty()) ambiente.push_back(fuso);
  if (!relogio.empty()) {
    ambiente.push_back(std::string("LD_PRELOAD=") + kFaketime);
    ambiente.push_back("FAKETIME_TIMESTAMP_FILE=" + relogio);
    ambiente.push_back("FAKETIME_NO_CACHE=1");
    // The server's waits and time-outs keep running on the real time.
    ambiente.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
  }
  std::vector<char*> env, argv;
  for (std::string& e : ambiente) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> args = argumentos;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  if (!entrada.empty()) posix_spawn_file_actions_addopen(&acoes, 0, entrada.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acoes, 1, (pasta + "saida.log").c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&acoes, 1, 2);
  pid_t pid = -1;
  const int r = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&acoes);
  if (r != 0) throw EVEVuException(std::string("cannot start ") + argv[0]);
  return pid;
}

}  // namespace

std::string TServidorFirebird::MotivoIndisponivel() {
  for (const char* f : {kServidor, kIsql, kScriptSeguranca})
    if (!ArquivoExiste(f)) return std::string(f) + " is not installed (Debian firebird3.0-server)";
  return "";
}

std::string TServidorFirebird::MotivoRelogioFixo() {
  if (!ArquivoExiste(kFaketime))
    return std::string(kFaketime) + " is not installed (Debian faketime): a running server's "
           "clock cannot be moved";
  return "";
}

TServidorFirebird::TServidorFirebird(const std::string& senhaSysdba, int minutosDeRelogio,
                                     bool relogioMovel)
    : minutosDeRelogio_(minutosDeRelogio),
      fusoDoRelogio_(FusoAdiantado(minutosDeRelogio)),
      relogioMovel_(relogioMovel) {
  const std::string& d = pasta_.Caminho();
  if (relogioMovel_) {
    if (const std::string motivo = MotivoRelogioFixo(); !motivo.empty())
      throw EVEVuException(motivo);
    GravarEmArquivo(ArquivoDoRelogio(), "+0\n");
  }
  // The server takes character sets and messages from its root folder; the
  // character-set module must be a real copy there, a link is not accepted.
  std::filesystem::create_directory(d + "intl");
  for (const char* item : {"intl/libfbintl.so", "intl/fbintl.conf", "firebird.msg", "plugins.conf"})
    std::filesystem::copy_file(std::filesystem::canonical(std::string(kRaizFirebird) + item),
                               d + item);
  std::filesystem::create_directory_symlink(std::string(kRaizFirebird) + "plugins", d + "plugins");
  // The configuration names our own security database: written before the
  // engine makes it, and again with each port tried.
  const auto configurar = [&] {
    porta_ = PortaLivre();
    const std::string nome = "nfe" + std::to_string(porta_);
    GravarEmArquivo(d + "firebird.conf",
                    "RemoteServicePort = " + std::to_string(porta_) +
                        "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " + d +
                        "security3.fdb\nServerMode = Super\nIpcName = " + nome +
                        "\nRemotePipeName = " + nome + "\n");
  };
  configurar();
  // The security database with its SYSDBA, made by the embedded engine.
  GravarEmArquivo(d + "seguranca.sql", "create database '" + d + "security3.fdb';\ninput " +
                                           kScriptSeguranca + ";\ncreate user SYSDBA password '" +
                                           senhaSysdba + "';\ncommit;\nquit;\n");
  const pid_t isql = Iniciar({kIsql, "-q", "-user", "SYSDBA"}, d, d + "seguranca.sql");
  int estado = 0;
  waitpid(isql, &estado, 0);
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
    throw EVEVuException("security database not created: " + LerArquivo(d + "saida.log"));
  // The free port is only free when asked: another test's server may take it
  // before ours binds it. Another port is tried.
  for (int tentativa = 1; !Ligar() && tentativa < 5; ++tentativa) configurar();
  if (pid_ <= 0)
    throw EVEVuException("Firebird server did not start: " + LerArquivo(d + "saida.log"));
}

bool TServidorFirebird::Ligar() {
  pid_ = Iniciar({kServidor}, pasta_.Caminho(), "", fusoDoRelogio_,
                 relogioMovel_ ? ArquivoDoRelogio() : "");
  // Listening on our port and still running: a server that ended could not
  // bind the port, and whatever accepts there is not ours.
  const auto terminou = [this] {
    int estado = 0;
    if (waitpid(pid_, &estado, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  };
  // Polled until it listens: a loaded machine may take its time.
  for (int i = 0; i < 1200; ++i) {
    if (terminou()) return false;
    if (Aceita(porta_)) {
      if (!terminou()) return true;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Derrubar();
  throw EVEVuException("Firebird server did not start: " +
                       LerArquivo(pasta_.Caminho() + "saida.log"));
}

void TServidorFirebird::Religar() {
  Derrubar();
  if (!Ligar())
    throw EVEVuException("Firebird server did not start again on port " +
                         std::to_string(porta_) + ": " + LerArquivo(pasta_.Caminho() + "saida.log"));
}

void TServidorFirebird::Religar(int minutosDeRelogio) {
  Derrubar();
  minutosDeRelogio_ = minutosDeRelogio;
  fusoDoRelogio_ = FusoAdiantado(minutosDeRelogio);
  if (relogioMovel_) GravarArquivoAtomico(ArquivoDoRelogio(), "+0\n");
  Religar();
}

void TServidorFirebird::AcertarRelogio(int minutosDeRelogio) {
  if (!relogioMovel_) throw EVEVuException("the server was not started with a movable clock");
  // Beyond what its TZ already puts it ahead by; replaced whole, so that no
  // reading of the server finds the file half written.
  GravarArquivoAtomico(ArquivoDoRelogio(),
                       (minutosDeRelogio >= minutosDeRelogio_ ? "+" : "-") +
                           std::to_string(std::abs(minutosDeRelogio - minutosDeRelogio_) * 60) +
                           "\n");
}

void TServidorFirebird::Derrubar() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int estado = 0;
  waitpid(pid_, &estado, 0);
  pid_ = -1;
}

TServidorFirebird::~TServidorFirebird() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int estado = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, &estado, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Derrubar();
}

std::unique_ptr<TBancoTeste> BancoNoServidor(const TServidorFirebird& servidor,
                                             const std::string& senha, const std::string& exe) {
  TFbParametrosConexao p;
  p.Protocolo = TFbProtocolo::TcpIp;
  p.Servidor = servidor.Host();
  p.Caminho = servidor.Pasta() + "nfce.fdb";
  p.Senha = senha;
  auto banco = std::make_unique<TBancoTeste>(p);
  const std::string programa = exe.substr(exe.rfind('/') + 1);
  GravarEmArquivo(exe, "");
  GravarEmArquivo(exe.substr(0, exe.rfind('/') + 1) + "BancoDados.ini",
                  "[" + programa + "]\r\nServidor=1\r\nNomeServidor=" + servidor.Host() +
                      "\r\nArquivo=" + p.Caminho + "\r\nUsuario=SYSDBA\r\nSenha=" +
                      EmbaralhaSenha(Utf8ParaAnsi(senha), ChaveSenhaBancoDados) + "\r\n");
  return banco;
}

}  // namespace nfe::teste
