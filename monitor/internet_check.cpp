/*
 * Reaches the outside by TCP connections alone. Each probe address is parsed into host and port,
 * resolved with getaddrinfo and connected to without blocking, with poll bounding the wait, and a
 * failure becomes a Portuguese reason. TestarSitesExternos walks the list and stops at the first
 * acceptance, using EstadoDaRede to skip non-loopback addresses when no interface is up.
 * TClassInternetCheck drives this from a QTimer: each tick reads the previous probe's outcome
 * under a mutex and starts the next probe on a worker thread, which writes its outcome back; the
 * destructor cancels and joins that thread.
 */
#include "monitor/internet_check.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/file_descriptor.h"
#include "platform/format_settings.h"
#include "platform/text.h"

namespace nfe {

namespace {

// Trimming happens only while the list holds more than this, before appending, so it settles at 11
// texts.
constexpr size_t kMaximoUltimosErros = 10;

// The search portal, the national NF-e portal and a large general portal.
const char* const kSitesPadrao[] = {"http://www.google.com/", "http://www.nfe.fazenda.gov.br/",
                                    "http://www.uol.com.br/"};

// 0 when the connection was accepted, else the errno of its failure
// (ETIMEDOUT when nothing answered within the time-out).
int ConectarCom(const addrinfo& a, int tempoLimiteMs) {
  // Non-blocking so connect returns at once and poll enforces the time-out; close-on-exec keeps
  // the socket out of child processes.
  FileDescriptor s(
      ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol));
  if (s.Get() < 0) return errno;
  if (::connect(s.Get(), a.ai_addr, a.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  // Writability means the handshake ended, well or not; SO_ERROR below tells which.
  pollfd p{s.Get(), POLLOUT, 0};
  int r;
  // A signal interrupting poll restarts the wait instead of counting as a failure.
  do {
    r = ::poll(&p, 1, tempoLimiteMs);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return errno;
  if (r == 0) return ETIMEDOUT;
  int erro = 0;
  socklen_t tam = sizeof erro;
  if (::getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, &erro, &tam) != 0) return errno;
  // 0 when accepted, otherwise e.g. ECONNREFUSED from a port nobody listens on.
  return erro;
}

bool EhLoopback(const std::string& host) {
  // Decided by text alone: "localhost", "::1" or any "127." address.
  return host == "localhost" || host == "::1" || StartsText("127.", host);
}

}  // namespace

TResultadoSonda TestarSitesExternos(const std::vector<std::string>& sites, int tempoLimiteMs,
                                    const std::atomic<bool>& cancelar) {
  // A loopback address needs no network adapter, any other one does.
  const bool temRede = EstadoDaRede().Conectado;
  std::string motivos;
  for (const std::string& site : sites) {
    // Checked between addresses; a cancel returns false with an empty reason.
    if (cancelar.load()) return false;
    TEnderecoSonda e;
    // An address that does not parse is skipped and adds nothing to the reason.
    if (!LerEnderecoSonda(site, e)) continue;
    if (!temRede && !EhLoopback(e.Host)) continue;
    std::string motivo;
    if (SondarEndereco(e, tempoLimiteMs, &cancelar, &motivo)) return true;
    // Reasons pile up in list order, e.g. "a:1 recusou a conexão; b:2 recusou a conexão".
    if (!motivo.empty()) motivos += (motivos.empty() ? "" : "; ") + motivo;
  }
  return {false, motivos};
}

std::string DescreverFalhaSonda(const TEnderecoSonda& endereco, int erroNome, int erroConexao,
                                int tempoLimiteMs) {
  // In the shop's words; the system's code, whose own text is English, last.
  const std::string destino = endereco.Host + ":" + endereco.Porta;
  // A name failure takes precedence over any connection code.
  if (erroNome != 0)
    return "o nome de " + destino + " não foi encontrado (DNS " + std::to_string(erroNome) + ")";
  switch (erroConexao) {
    case ETIMEDOUT: {
      // Rounded up to whole seconds: 800 ms gives 1, 3000 gives 3, 3001 gives 4.
      const int segundos = (tempoLimiteMs + 999) / 1000;
      return destino + " não respondeu em " + std::to_string(segundos) +
             (segundos == 1 ? " segundo" : " segundos");
    }
    case ECONNREFUSED:
      return destino + " recusou a conexão";
    case ENETUNREACH:
    case EHOSTUNREACH:
      return "sem rota até " + destino;
    case ECONNRESET:
      return destino + " encerrou a conexão";
    case EACCES:
    case EPERM:
      return destino + ": conexão bloqueada neste computador (" + std::to_string(erroConexao) +
             ")";
    default:
      return destino + " não aceitou a conexão (" + std::to_string(erroConexao) + ")";
  }
}

bool LerEnderecoSonda(const std::string& endereco, TEnderecoSonda& saida) {
  std::string resto = Trim(endereco);
  std::string porta;
  if (StartsText("http://", resto)) {
    resto = resto.substr(7);
    porta = "80";
  } else if (StartsText("https://", resto)) {
    resto = resto.substr(8);
    porta = "443";
  }
  resto = resto.substr(0, resto.find_first_of("/?#"));
  std::string host = resto;
  // Brackets let an IPv6 literal keep its colons: "[::1]:7000" gives host "::1" and port "7000";
  // anything after ']' must start with ':'.
  if (!resto.empty() && resto[0] == '[') {
    const size_t fim = resto.find(']');
    if (fim == std::string::npos) return false;
    host = resto.substr(1, fim - 1);
    if (fim + 1 < resto.size()) {
      if (resto[fim + 1] != ':') return false;
      porta = resto.substr(fim + 2);
    }
  } else if (const size_t p = resto.rfind(':'); p != std::string::npos) {
    host = resto.substr(0, p);
    porta = resto.substr(p + 1);
  }
  int64_t numero = 0;
  if (host.empty() || !TryStrToInt(porta, numero) || numero < 1 || numero > 65535) return false;
  saida = {host, std::to_string(numero)};
  return true;
}

bool SondarEndereco(const TEnderecoSonda& endereco, int tempoLimiteMs,
                    const std::atomic<bool>* cancelar, std::string* motivo) {
  addrinfo dica{};
  dica.ai_family = AF_UNSPEC;
  dica.ai_socktype = SOCK_STREAM;
  addrinfo* lista = nullptr;
  if (const int erro = ::getaddrinfo(endereco.Host.c_str(), endereco.Porta.c_str(), &dica, &lista);
      erro != 0) {
    if (motivo) *motivo = DescreverFalhaSonda(endereco, erro, 0, tempoLimiteMs);
    return false;
  }
  // ECANCELED marks "nothing tried": with an empty list or a cancel before the first address, the
  // result is false and no reason is written.
  int erro = ECANCELED;
  // The IPv4 and IPv6 addresses of the name are tried in turn until one accepts; the reason kept
  // is the last address's failure.
  for (addrinfo* a = lista; a && erro != 0; a = a->ai_next) {
    if (cancelar && cancelar->load()) break;
    erro = ConectarCom(*a, tempoLimiteMs);
  }
  ::freeaddrinfo(lista);
  if (erro != 0 && erro != ECANCELED && motivo)
    *motivo = DescreverFalhaSonda(endereco, 0, erro, tempoLimiteMs);
  return erro == 0;
}

TEstadoRede EstadoDaRede() {
  TEstadoRede e;
  ifaddrs* lista = nullptr;
  // When the interfaces cannot be read, the machine counts as having no network.
  if (::getifaddrs(&lista) != 0) return e;
  for (ifaddrs* i = lista; i; i = i->ifa_next) {
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const int familia = i->ifa_addr->sa_family;
    // An IPv4 or IPv6 address on an interface that is both up and running makes the machine
    // connected.
    if ((familia == AF_INET || familia == AF_INET6) && (i->ifa_flags & IFF_UP) &&
        (i->ifa_flags & IFF_RUNNING))
      e.Conectado = true;
  }
  ::freeifaddrs(lista);
  // Flags are set only when connected: 0x02 always, 0x04 when any of the proxy variables is set
  // and non-empty.
  if (e.Conectado) {
    e.Flags |= 0x02;
    for (const char* nome : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"})
      if (const char* v = std::getenv(nome); v && *v) e.Flags |= 0x04;
  }
  return e;
}

// Sonda defaults to the real probe and tests replace it; the 1000 ms interval matches FIntervalo's
// default.
TClassInternetCheck::TClassInternetCheck() : Sonda(TestarSitesExternos) {
  try {
    for (const char* s : kSitesPadrao) listaSitesTeste_.emplace_back(s);
    Timer.setObjectName("Timer");
    Timer.setInterval(1000);
    // Keeps a throwing tick from escaping into Qt's event loop.
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      try {
        TimerOnTimer();
      } catch (const std::exception& e) {
        // The tick has stopped the timer; the text stays for whoever asks.
        FErro_Msg = e.what();
      }
    });
  } catch (const std::exception& e) {
    throw EVEVuException(
        std::string("Erro na criação do componente de verificaçao de Internet.\r\n") + e.what());
  }
}

TClassInternetCheck::~TClassInternetCheck() {
  // Stopping the timer keeps ticks from starting probes; cancelar_ stops a running probe before
  // its next address, and the wait then joins it.
  Timer.stop();
  cancelar_ = true;
  AguardarVerificacao();
}

void TClassInternetCheck::SetAtivar(bool v) {
  FAtivar = v;
  // Switching on clears the old error text; switching off also releases IsChecking so it cannot
  // block later ticks.
  if (v) {
    FErro_Msg.clear();
    Timer.start();
  } else {
    IsChecking = false;
    Timer.stop();
  }
}

void TClassInternetCheck::SetIntervalo(int ms) {
  // The timer restarts only if it was running; an invalid value throws with the timer stopped and
  // the old interval kept.
  const bool ativo = Timer.isActive();
  Timer.stop();
  if (ms < 1)
    throw EVEVuException("Valor para intervalo inválido.\r\n" + std::to_string(ms) +
                         " não é um intervalo em milissegundos.");
  FIntervalo = ms;
  Timer.setInterval(ms);
  if (ativo) Timer.start();
}

void TClassInternetCheck::SetSiteTesteConexao(const std::string& endereco) {
  const auto igual = [](const std::string& a, const std::string& b) {
    return UpperCase(a) == UpperCase(b);
  };
  if (endereco.empty()) {
    // Clearing removes every entry equal to the previous extra site, then forgets it.
    if (!FSiteTesteConexao.empty())
      std::erase_if(listaSitesTeste_,
                    [&](const std::string& s) { return igual(s, FSiteTesteConexao); });
    FSiteTesteConexao.clear();
    return;
  }
  FSiteTesteConexao = endereco;
  // A site already listed, by default or earlier, is not added twice.
  for (const std::string& s : listaSitesTeste_)
    if (igual(s, endereco)) return;
  listaSitesTeste_.push_back(endereco);
}

void TClassInternetCheck::DefinirSitesTeste(std::vector<std::string> enderecos) {
  listaSitesTeste_ = std::move(enderecos);
  // The extra site survives a new list: it is appended unless the new list already holds it.
  if (!FSiteTesteConexao.empty()) {
    const std::string site = FSiteTesteConexao;
    FSiteTesteConexao.clear();
    SetSiteTesteConexao(site);
  }
}

void TClassInternetCheck::AguardarVerificacao() {
  // A finished thread is still joinable, so this both waits for a running probe and releases a
  // finished one.
  if (sonda_.joinable()) sonda_.join();
}

void TClassInternetCheck::IniciarVerificacao() {
  // One probe at a time: while one runs, its outcome is awaited.
  if (sondando_.load()) return;
  // The previous thread has ended but must be joined before sonda_ is reassigned, since assigning
  // to a joinable std::thread terminates the program.
  AguardarVerificacao();
  sondando_ = true;
  try {
    sonda_ =
        std::thread([this, sonda = Sonda, sites = listaSitesTeste_, limite = TempoLimiteSondaMs] {
          TResultadoSonda resultado;
          try {
            if (sonda) resultado = sonda(sites, limite, cancelar_);
          } catch (...) {
            // A throwing probe counts as unreachable with no reason.
            resultado = false;
          }
          {
            // Reason, outcome and the finished mark change together under the mutex, so a tick
            // never pairs one probe's outcome with another's reason.
            const std::lock_guard<std::mutex> trava(motivoSonda_);
            motivoUltimaSonda_ = resultado.Alcancou ? std::string() : resultado.Motivo;
            resultadoInternet_ = resultado.Alcancou;
            sondaConcluida_ = true;
          }
          // Cleared only after the outcome is stored.
          sondando_ = false;
        });
  } catch (...) {
    // If the thread could not be created, the flag is released so a later tick can try again.
    sondando_ = false;
    throw;
  }
}

void TClassInternetCheck::AdicionarUltimoErro(std::string texto) {
  while (FListaUltimosErros.size() > kMaximoUltimosErros) FListaUltimosErros.pop_front();
  FListaUltimosErros.push_back(std::move(texto));
}

std::string TClassInternetCheck::DescreverConexao() const {
  const TEstadoRede rede = EstadoDaRede();
  if (!rede.Conectado) return " < ERRO > Sem Conexão com Internet";
  // Flags appear as a decimal number, e.g. "(2)" for a LAN or "(6)" with a proxy.
  std::string texto = " Conexao de Rede Presente (" + std::to_string(rede.Flags) + ")\r";
  if (rede.Flags & 0x01)
    texto += " (Modem)";
  else if (rede.Flags & 0x02)
    texto += " (LAN)";
  if (rede.Flags & 0x04) texto += "\r (Usando Proxy)";
  if (rede.Flags & 0x10) texto += "\r (Internet RAS instalada)";
  texto += (rede.Flags & 0x20) ? "\r (Offline - INTERNET_CONNECTION_OFFLINE)" : "\r (Online)";
  if (rede.Flags & 0x40) texto += "\r (Pode ou não estar atualmente conectado)";
  return texto;
}

void TClassInternetCheck::TimerOnTimer() {
  // Keeps a tick from re-entering while another is still being handled; OnCheckInternet fires
  // either way.
  if (!IsChecking) {
    try {
      IsChecking = true;
      // The outcome of the probe that finished before this tick, taken before
      // the next one starts so that a fast probe never answers its own tick.
      bool resultado;
      {
        const std::lock_guard<std::mutex> trava(motivoSonda_);
        resultado = resultadoInternet_.load();
        motivoSemConexao_ = resultado ? std::string() : motivoUltimaSonda_;
        // Sticky: once any probe has finished, Respondeu stays true.
        respondeu_ = respondeu_ || sondaConcluida_;
      }
      // Started after the previous outcome was read; while a probe still runs this returns at once
      // and the same old outcome is used again.
      IniciarVerificacao();
      if (resultado) {
        FErro_Msg.clear();
        FInternetATIVA = true;
      } else {
        FInternetATIVA = false;
        // The text describes the network state, while the probe's own reason goes to
        // MotivoSemConexao; with the time prefixed it reads e.g. "(10:20:30) Conexao de Rede
        // Presente (2)".
        FErro_Msg = DescreverConexao();
        if (!FErro_Msg.empty()) {
          FErro_Msg =
              "(" + FormatDateTime(FormatSettings().LongTimeFormat, Now()) + ")" + FErro_Msg;
          AdicionarUltimoErro(FErro_Msg);
        }
      }
      IsChecking = false;
    } catch (const std::exception& e) {
      // A failing tick stops the polling until SetAtivar(true) restarts the timer.
      Timer.stop();
      throw EVEVuException(
          std::string("Erro ao executar o ciclo de verificação no Temporizador.\r\n") + e.what());
    }
  }
  // Runs on every tick, including one that IsChecking skipped.
  if (OnCheckInternet) OnCheckInternet(*this);
}

}  // namespace nfe
