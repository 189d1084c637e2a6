#pragma once
// Two worker threads that pace, away from the send tick, the two routine
// jobs of the window: re-reading the pending kinds with their lamps, and the
// heartbeat of the configuration row. The window keeps them switched off (its
// send tick does both jobs), so they are started only by whoever wants them.
// Every touch of the window, the scheduler's state and the data module is
// made on the GUI thread; the thread itself only waits between rounds.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace nfe {

class TAgendadorEnvio;
class TDMPrincipal;
class TJanelaEnvio;

// A worker thread with a loop that ends when asked (Terminate).
class TThreadMonitor {
 public:
  virtual ~TThreadMonitor();  // asks the loop to end and waits for it
  TThreadMonitor(const TThreadMonitor&) = delete;
  TThreadMonitor& operator=(const TThreadMonitor&) = delete;

  void Start();
  // Asks the loop to end; a wait in progress ends at once.
  void Terminate();
  bool Terminated() const { return terminado_; }
  bool Finished() const { return terminou_; }
  void WaitFor();
  // The failure that ended the loop; null when it ended as asked.
  std::exception_ptr FatalException() const { return falha_; }

  // Runs a step on the GUI thread and waits for it to finish. The default
  // queues it to the application's thread (which must be running its event
  // loop), or runs it at once when called from there.
  std::function<void(const std::function<void()>&)> Sincronizar;
  // The pause between rounds. The default sleeps that long or until
  // Terminate; tests replace it.
  std::function<void(int milissegundos)> Esperar;

 protected:
  TThreadMonitor();
  virtual void Execute() = 0;
  // Runs a step through Sincronizar; its failure is raised on this thread.
  void NaInterface(const std::function<void()>& passo);

 private:
  void Rodar();
  void EsperarOuTerminar(int milissegundos);

  std::thread thread_;
  std::atomic<bool> terminado_{false};
  std::atomic<bool> terminou_{false};
  std::exception_ptr falha_;
  std::mutex mutexEspera_;
  std::condition_variable espera_;
};

// Re-reads the pending kinds and refreshes the lamps every interval, while
// no other such loop runs (ThreadCheckAtiva).
class TVerificaNovaNFCeInThread : public TThreadMonitor {
 public:
  TVerificaNovaNFCeInThread(bool CreateSuspended, int INTERV_VERIF_NOVA_NFCE,
                            TAgendadorEnvio& Agendador, TDMPrincipal& DM, TJanelaEnvio& Janela);
  ~TVerificaNovaNFCeInThread() override;

 protected:
  void Execute() override;

 private:
  int fIntervalo;
  std::mutex SessaoCritica;
  TAgendadorEnvio& agendador_;
  TDMPrincipal& dm_;
  TJanelaEnvio& janela_;
};

// Writes the heartbeat every interval with its lamp lit for a quarter of a
// second, while no other such loop runs (ThreadStatusAtiva). A heartbeat that
// cannot be written is told, the process restarted, and the loop ends.
class TSalvarStatusExecucaoThread : public TThreadMonitor {
 public:
  TSalvarStatusExecucaoThread(bool CreateSuspended, int INTERV_SETAR_STATUS,
                              std::function<void(bool aceso)> Led, TAgendadorEnvio& Agendador,
                              TDMPrincipal& DM, TJanelaEnvio& Janela);
  ~TSalvarStatusExecucaoThread() override;

  int Intervalo() const { return fIntervalo; }
  void Intervalo(int AValue) { fIntervalo = AValue; }

 protected:
  void Execute() override;

 private:
  std::atomic<int> fIntervalo;
  std::function<void(bool aceso)> fLed;
  std::mutex SessaoCritica;
  TAgendadorEnvio& agendador_;
  TDMPrincipal& dm_;
  TJanelaEnvio& janela_;
};

}  // namespace nfe
