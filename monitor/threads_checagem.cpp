/*
 * Runs a loop on its own std::thread, and every step of that loop that touches the window, the
 * scheduler or the data module is sent to the GUI thread through NaInterface. There the step runs
 * under a blocking queued call, and any failure it raises is rethrown on the worker. Two atomics
 * share one mutex and one condition variable. terminado_ is the request to stop and cuts short any
 * pause in progress. terminou_ is set by Rodar when Execute returns or throws, and it wakes
 * WaitFor. Each derived loop first claims its flag in the scheduler on the GUI thread, and clears
 * it again when its loop ends.
 */
#include "monitor/threads_checagem.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>

#include "database/dm_principal.h"
#include "monitor/agendador_envio.h"

namespace nfe {

namespace {

bool NaThreadDaInterface() {
  const QCoreApplication* app = QCoreApplication::instance();
  // When there is no application object, any thread counts as the GUI thread, and steps run
  // directly on the caller.
  return !app || QThread::currentThread() == app->thread();
}

void NaInterfacePorPadrao(const std::function<void()>& passo) {
  if (NaThreadDaInterface()) {
    passo();
    return;
  }
  // The worker blocks until the application thread's event loop runs the step; if that loop is not
  // running, the worker waits.
  QMetaObject::invokeMethod(QCoreApplication::instance(), passo, Qt::BlockingQueuedConnection);
}

}  // namespace

// --- TThreadMonitor --------------------------------------------------------------

TThreadMonitor::TThreadMonitor()
    : Sincronizar(NaInterfacePorPadrao),
      Esperar([this](int milissegundos) { EsperarOuTerminar(milissegundos); }) {}

TThreadMonitor::~TThreadMonitor() {
  Terminate();
  WaitFor();
}

void TThreadMonitor::Start() {
  // A thread that has finished but was never joined is still joinable, so it must be joined with
  // WaitFor before it can be started again.
  if (thread_.joinable()) return;
  // terminado_ is not cleared here. A loop started again after Terminate therefore sees
  // Terminated() as true.
  terminou_ = false;
  thread_ = std::thread([this] { Rodar(); });
}

void TThreadMonitor::Terminate() {
  {
    // The flag is set under the waiting mutex, so a pause that is checking its predicate cannot
    // miss the notification.
    std::lock_guard<std::mutex> l(mutexEspera_);
    terminado_ = true;
  }
  espera_.notify_all();
}

void TThreadMonitor::WaitFor() {
  if (!thread_.joinable()) return;
  if (NaThreadDaInterface() && QCoreApplication::instance()) {
    // The loop may be waiting for a step queued to this very thread: hand
    // those over while waiting, or both would wait for ever.
    std::unique_lock<std::mutex> l(mutexEspera_);
    while (!terminou_) {
      l.unlock();
      // Only MetaCall events are delivered, which is how the queued invokeMethod steps arrive. The
      // 10 ms wait then rechecks terminou_.
      QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
      l.lock();
      espera_.wait_for(l, std::chrono::milliseconds(10), [this] { return terminou_.load(); });
    }
  }
  thread_.join();
}

void TThreadMonitor::Rodar() {
  try {
    Execute();
  } catch (...) {
    // The failure is kept for FatalException rather than escaping the thread, which would end the
    // process.
    falha_ = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> l(mutexEspera_);
    terminou_ = true;
  }
  espera_.notify_all();
}

void TThreadMonitor::EsperarOuTerminar(int milissegundos) {
  std::unique_lock<std::mutex> l(mutexEspera_);
  // The predicate returns at once if Terminate came before the wait, and it ignores spurious
  // wake-ups.
  espera_.wait_for(l, std::chrono::milliseconds(milissegundos),
                   [this] { return terminado_.load(); });
}

void TThreadMonitor::NaInterface(const std::function<void()>& passo) {
  // A failure on the GUI thread belongs to this loop, not to the event loop.
  std::exception_ptr falha;
  // The failure is caught inside the step so that it never reaches the event loop, and it is
  // raised again once Sincronizar has returned.
  Sincronizar([&] {
    try {
      passo();
    } catch (...) {
      falha = std::current_exception();
    }
  });
  if (falha) std::rethrow_exception(falha);
}

// --- TVerificaNovaNFCeInThread ------------------------------------------------------

TVerificaNovaNFCeInThread::TVerificaNovaNFCeInThread(bool CreateSuspended,
                                                     int INTERV_VERIF_NOVA_NFCE,
                                                     TAgendadorEnvio& Agendador, TDMPrincipal& DM,
                                                     TJanelaEnvio& Janela)
    : fIntervalo(INTERV_VERIF_NOVA_NFCE), agendador_(Agendador), dm_(DM), janela_(Janela) {
  if (!CreateSuspended) Start();
}

// The derived class stops and joins the thread itself. By the time the base destructor runs, the
// fields that Execute uses are already gone.
TVerificaNovaNFCeInThread::~TVerificaNovaNFCeInThread() {
  Terminate();
  WaitFor();
}

void TVerificaNovaNFCeInThread::Execute() {
  bool comecar = false;
  NaInterface([&] {
    // The test and the claim both run on the GUI thread, so two loops cannot both take
    // ThreadCheckAtiva. A loop that returns here leaves the other loop's claim untouched.
    if (janela_.TagJanela() == 10 || agendador_.ThreadCheckAtiva) return;
    agendador_.ThreadCheckAtiva = true;
    comecar = true;
  });
  if (!comecar) return;
  {
    std::lock_guard<std::mutex> sessao(SessaoCritica);
    while (!Terminated()) {
      NaInterface([&] {
        agendador_.ctdCheckThreadBuscaNFCeParou = 0;
        dm_.ChecarEnvioNFCe(0);
        janela_.AtualizaLed();
      });
      // The pause is cut short by Terminate, so the loop leaves within one round once asked.
      Esperar(fIntervalo);
    }
  }
  NaInterface([&] { agendador_.ThreadCheckAtiva = false; });
}

// --- TSalvarStatusExecucaoThread ----------------------------------------------------

TSalvarStatusExecucaoThread::TSalvarStatusExecucaoThread(bool CreateSuspended,
                                                         int INTERV_SETAR_STATUS,
                                                         std::function<void(bool aceso)> Led,
                                                         TAgendadorEnvio& Agendador,
                                                         TDMPrincipal& DM, TJanelaEnvio& Janela)
    : fIntervalo(INTERV_SETAR_STATUS),
      fLed(std::move(Led)),
      agendador_(Agendador),
      dm_(DM),
      janela_(Janela) {
  if (!CreateSuspended) Start();
}

TSalvarStatusExecucaoThread::~TSalvarStatusExecucaoThread() {
  Terminate();
  WaitFor();
}

void TSalvarStatusExecucaoThread::Execute() {
  bool comecar = false;
  NaInterface([&] {
    if (agendador_.ThreadStatusAtiva) return;
    agendador_.ThreadStatusAtiva = true;
    comecar = true;
  });
  if (!comecar) return;
  {
    std::lock_guard<std::mutex> sessao(SessaoCritica);
    while (!Terminated()) {
      NaInterface([&] {
        // The counter is decremented but never below zero.
        if (agendador_.ctdCheckSalvarStatusON > 0) --agendador_.ctdCheckSalvarStatusON;
        if (fLed) fLed(true);
        try {
          dm_.SalvarStatusExecucaoON();
        } catch (...) {
          // The step reports the failure, restarts the process and rethrows. NaInterface raises
          // the failure on the worker, Execute ends, and Rodar keeps it as FatalException.
          janela_.MostrarMensagemErro("ERRO -> Falha ao tentar setar Status = ON");
          agendador_.ReiniciarProcessoCompleto();
          throw;
        }
      });
      // The lamp stays lit for 250 ms, so one round takes 250 ms plus fIntervalo.
      Esperar(250);
      NaInterface([&] {
        if (fLed) fLed(false);
      });
      // fIntervalo is atomic, so a change made through Intervalo() from another thread applies to
      // the next pause.
      Esperar(fIntervalo);
    }
  }
  NaInterface([&] { agendador_.ThreadStatusAtiva = false; });
}

}  // namespace nfe
