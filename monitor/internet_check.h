#pragma once
// Whether the computer reaches the authority: a timer tick starts one probe
// at a time (a TCP connection with a short time-out to each address of the
// probe list, in order, until one accepts) and takes over the outcome of the
// probe that finished before.
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nfe {

// A probe address: "http://host[:port]/...", "https://host[:port]/..." or
// "host:port" ("[v6]:port" for an IPv6 literal).
struct TEnderecoSonda {
  std::string Host;
  std::string Porta;
};
bool LerEnderecoSonda(const std::string& endereco, TEnderecoSonda& saida);

// A probe's outcome: whether an address accepted, and otherwise why the
// addresses it tried did not, for the technician ("" when it tried none).
struct TResultadoSonda {
  TResultadoSonda(bool alcancou = false, std::string motivo = {})
      : Alcancou(alcancou), Motivo(std::move(motivo)) {}
  explicit operator bool() const { return Alcancou; }
  bool Alcancou;
  std::string Motivo;
};

// Why a connection to the address failed: its name not found (erroNome, a
// getaddrinfo code), or the connect's errno (ETIMEDOUT once the time-out
// passed without an answer).
std::string DescreverFalhaSonda(const TEnderecoSonda& endereco, int erroNome, int erroConexao,
                                int tempoLimiteMs);
// True when a TCP connection to the address is accepted within the time-out;
// otherwise `motivo` (when given) says why not.
bool SondarEndereco(const TEnderecoSonda& endereco, int tempoLimiteMs,
                    const std::atomic<bool>* cancelar = nullptr, std::string* motivo = nullptr);
// Probes the addresses in order until one accepts; only a loopback address is
// probed while the machine has no network connection.
TResultadoSonda TestarSitesExternos(const std::vector<std::string>& sites, int tempoLimiteMs,
                                    const std::atomic<bool>& cancelar);

// The machine's network connection as "connected" and flags (0x02 LAN,
// 0x04 proxy), from its interfaces other than loopback.
struct TEstadoRede {
  bool Conectado = false;
  unsigned Flags = 0;
};
TEstadoRede EstadoDaRede();

class TClassInternetCheck {
 public:
  TClassInternetCheck();
  ~TClassInternetCheck();  // stops the timer and waits for a running probe
  TClassInternetCheck(const TClassInternetCheck&) = delete;
  TClassInternetCheck& operator=(const TClassInternetCheck&) = delete;

  QTimer Timer;
  bool IsChecking = false;
  std::function<void(TClassInternetCheck& sender)> OnCheckInternet;
  // How long one address may take to accept the connection.
  int TempoLimiteSondaMs = 3000;
  // The probe run on the worker thread with a copy of the probe list; tests
  // hold it to see the ticks while a probe is running.
  std::function<TResultadoSonda(const std::vector<std::string>& sites, int tempoLimiteMs,
                                const std::atomic<bool>& cancelar)>
      Sonda;

  bool Internet_ATIVA() const { return FInternetATIVA; }
  void SetInternet_ATIVA(bool v) {
    FInternetATIVA = v;
    respondeu_ = true;
  }
  // Whether a probe has answered yet: until then Internet_ATIVA is false
  // without anything having failed.
  bool Respondeu() const { return respondeu_; }
  bool Ativar() const { return FAtivar; }
  void SetAtivar(bool v);
  int Intervalo() const { return FIntervalo; }
  void SetIntervalo(int ms);
  const std::string& Erro_Msg() const { return FErro_Msg; }
  // Why the addresses did not answer while the network is up, as the tick
  // took it over with Internet_ATIVA; "" while the internet is present or
  // the computer has no network at all.
  const std::string& MotivoSemConexao() const { return motivoSemConexao_; }
  void SetErro_Msg(std::string v) { FErro_Msg = std::move(v); }
  const std::deque<std::string>& UltimosErros() const { return FListaUltimosErros; }
  const std::string& SiteTesteConexao() const { return FSiteTesteConexao; }
  void SetSiteTesteConexao(const std::string& endereco);

  // The probe list: the default addresses, or those the program sets (the
  // authority's), plus SiteTesteConexao.
  const std::vector<std::string>& ListaSitesTeste() const { return listaSitesTeste_; }
  void DefinirSitesTeste(std::vector<std::string> enderecos);

  // Outcome of the last probe that finished.
  bool ResultadoInternet() const { return resultadoInternet_.load(); }
  // Waits for the running probe, if any, to finish.
  void AguardarVerificacao();
  bool Verificando() const { return sondando_.load(); }

  void TimerOnTimer();
  // " Conexao de Rede Presente (...)..." or " < ERRO > Sem Conexão com Internet".
  std::string DescreverConexao() const;

 private:
  void IniciarVerificacao();
  void AdicionarUltimoErro(std::string texto);

  bool FInternetATIVA = false;
  bool FAtivar = false;
  int FIntervalo = 1000;
  std::string FErro_Msg;
  std::deque<std::string> FListaUltimosErros;
  std::string FSiteTesteConexao;
  std::vector<std::string> listaSitesTeste_;
  std::string motivoSemConexao_;

  std::thread sonda_;
  std::atomic<bool> sondando_{false};
  std::atomic<bool> resultadoInternet_{false};
  std::mutex motivoSonda_;  // the last probe's outcome and reason change together
  std::string motivoUltimaSonda_;
  bool sondaConcluida_ = false;  // under motivoSonda_
  bool respondeu_ = false;
  std::atomic<bool> cancelar_{false};
};

}  // namespace nfe
