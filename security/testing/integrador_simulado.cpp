/*
 * Plays a fiscal integrator in lock-step with the code under test. The constructor replaces the
 * command's Pausar hook and the clock, and starts a worker thread. Each pause posts a numbered
 * request and blocks until the worker records a turn that began after that request. A turn scans
 * the input folder's .xml files, asks the responder about each one, and for each reply deletes the
 * command and writes a numbered reply file to the output folder. The destructor stops the worker
 * and puts back the old hook and clock.
 */
#include "security/testing/integrador_simulado.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "model/leitor.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace nfe::testing {

namespace fs = std::filesystem;

TPastaTemporaria::TPastaTemporaria() {
  // mkdtemp replaces XXXXXX in place and creates the folder; modelo.data() is writable since
  // C++17.
  std::string modelo = (fs::temp_directory_path() / "integrador_XXXXXX").string();
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp");
  caminho_ = modelo + "/";
}

TPastaTemporaria::~TPastaTemporaria() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(caminho_, ec);
}

std::vector<std::string> TPastaTemporaria::Arquivos() const {
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(caminho_))
    if (e.is_regular_file()) nomes.push_back(e.path().filename().string());
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

TIntegradorSimulado::TIntegradorSimulado(TComandoIntegrador& comando, TResponder responder,
                                         TDateTime inicio)
    : comando_(comando),
      responder_(std::move(responder)),
      pausaAnterior_(comando.Pausar),
      pastaInput_(comando.PastaInput()),
      pastaOutput_(comando.PastaOutput()),
      inicio_(inicio) {
  // Milliseconds are turned into a fraction of a day, so 30000 ms adds 30000/86400000, about
  // 0.000347 day, to inicio_.
  SetClock([this] { return inicio_ + static_cast<double>(decorrido_.load()) / 86400000.0; });
  comando_.Pausar = [this](int ms) {
    decorrido_ += ms;
    std::unique_lock<std::mutex> trava(mutex_);
    // Because requests are numbered, a turn that was already running when this request was posted
    // cannot release it; that turn records an earlier number.
    const uint64_t pedido = ++pedidos_;
    sinal_.notify_all();
    sinal_.wait(trava, [&] { return atendidos_ >= pedido; });
  };
  thread_ = std::thread([this] { Executar(); });
}

TIntegradorSimulado::~TIntegradorSimulado() {
  {
    std::lock_guard<std::mutex> trava(mutex_);
    // Set under the lock so the worker cannot miss it between its check and its wait.
    parar_ = true;
  }
  sinal_.notify_all();
  thread_.join();
  comando_.Pausar = pausaAnterior_;
  SetClock({});
}

void TIntegradorSimulado::Executar() {
  std::unique_lock<std::mutex> trava(mutex_);
  for (;;) {
    sinal_.wait(trava, [&] { return parar_ || pedidos_ > atendidos_; });
    if (parar_) return;
    // pedidos_ is read before the turn starts, so requests posted during the turn stay pending and
    // get another turn. All waiters up to this number are released together.
    const uint64_t pedido = pedidos_;
    // The lock is released during the turn so the accessors and Turno's own short locks can take
    // it.
    trava.unlock();
    Turno();
    trava.lock();
    atendidos_ = pedido;
    sinal_.notify_all();
  }
}

void TIntegradorSimulado::Turno() {
  for (const std::string& arquivo : ListarArquivos(pastaInput_ + "*.xml")) {
    const std::string nome = fs::path(arquivo).filename().string();
    {
      std::lock_guard<std::mutex> trava(mutex_);
      if (std::find(vistos_.begin(), vistos_.end(), nome) == vistos_.end()) vistos_.push_back(nome);
    }
    const std::string bytes = LerArquivo(arquivo);
    const std::optional<std::string> resposta = responder_(AnsiParaUtf8(bytes));
    // A command with no reply stays in the folder and is offered again on every later turn, while
    // vistos_ still holds it only once.
    if (!resposta) continue;
    // The integrator takes the command and answers in its output folder.
    fs::remove(arquivo);
    int n;
    {
      std::lock_guard<std::mutex> trava(mutex_);
      // Keeps the bytes as they were read, before conversion from the code page. Replies are
      // numbered from 1: resposta-1.xml, resposta-2.xml and so on.
      respondidos_.push_back(bytes);
      n = ++respostasGravadas_;
    }
    GravarArquivoAtomico(pastaOutput_ + "resposta-" + std::to_string(n) + ".xml",
                         Utf8ParaAnsi(*resposta));
  }
}

std::vector<std::string> TIntegradorSimulado::ComandosVistos() const {
  std::lock_guard<std::mutex> trava(mutex_);
  return vistos_;
}

std::vector<std::string> TIntegradorSimulado::ComandosRespondidos() const {
  std::lock_guard<std::mutex> trava(mutex_);
  return respondidos_;
}

// For example, sessao 7 with codigo "AA" gives
// <Integrador><Identificador><Valor>7</Valor></Identificador>, then the IntegradorResposta block,
// then conteudo.
std::string RespostaDoIntegrador(int sessao, std::string_view codigo, std::string_view conteudo) {
  return "<Integrador><Identificador><Valor>" + std::to_string(sessao) +
         "</Valor></Identificador><IntegradorResposta><Codigo>" + std::string(codigo) +
         "</Codigo><Valor>Processado</Valor></IntegradorResposta>" + std::string(conteudo) +
         "</Integrador>";
}

// Reads Valor inside Identificador as an integer, matching the header that RespostaDoIntegrador
// writes.
int SessaoDoComando(const std::string& comando) {
  TLeitor l;
  l.SetArquivo(comando);
  l.rExtrai(1, "Identificador");
  return l.rCampo(TpcnTipoCampo::tcInt, "Valor").AsInteger();
}

}  // namespace nfe::testing
