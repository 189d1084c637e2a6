#pragma once
// The monitor's two timers without their widgets: the command tick, which
// reads the command word the point of sale writes into the configuration row,
// and the send tick, which asks the database what is pending and hands one
// invoice of the most urgent kind to the window's procedure for it. Also the
// heartbeat, the internet counter with its switch to contingency and the
// restart after a failed heartbeat.
#include <functional>
#include <string>

#include "model/document_codes.h"
#include "platform/date_time.h"

namespace nfe {

class TDMPrincipal;
class TSalvarStatusExecucaoThread;
class TVerificaNovaNFCeInThread;
class TEnvioNFCe;
struct TTipoPendente;

// Command word codes of COMANDO_EXECUTAR.
enum TComandoExecutar : int {
  cmdPararEnvio = 1,
  cmdIniciarEnvio = 2,
  cmdMinimizar = 3,
  cmdRestaurar = 4,
  cmdCompactar = 5,
  cmdExpandir = 6,
  cmdInutilizarFaixas = 7,
  cmdExcluirNFCeHomologacao = 8,
  cmdAbrirUltimaNFCe = 50,
  cmdTesteProducao = 98,
  cmdFecharAplicacao = 99,
};

// What the ticks ask of the main window: its state, its display and the
// procedures they hand invoices and commands to.
class TJanelaEnvio {
 public:
  virtual ~TJanelaEnvio() = default;

  // --- state and display ---------------------------------------------------
  virtual int TagJanela() const = 0;  // 10 once closing has begun
  virtual bool MostrarLog() const = 0;
  virtual void SetMostrarLog(bool mostrar) = 0;
  virtual bool EnvioAtivo() const = 0;  // "Ativar" is disabled
  virtual void iniciaProcessoEnvio() = 0;
  virtual void finalizaProcessoEnvio() = 0;
  // Clears the pending flags and the lamps after the checking is switched off.
  virtual void DesligaChecagemNovaNFCe() = 0;
  virtual void AtualizaLed() = 0;
  virtual void PintarLedAtivo(bool aceso) = 0;  // yellow while the heartbeat writes
  virtual void ShowLogTela(const std::string& txt) = 0;
  virtual void ShowPopUp(const std::string& Titulo, const std::string& Texto, int Tempo,
                         int Tipo) = 0;
  virtual void MostrarVerificando(const std::string& texto) = 0;
  virtual void MostrarMensagemErro(const std::string& texto) = 0;  // a message dialog
  virtual void SetarTipoNFCeParaEnvio(int TIPO_NFCE_ENVIAR) = 0;

  // --- hand-offs of the send tick ------------------------------------------
  virtual void Execute(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao) = 0;
  virtual int executeOffLine(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao) = 0;
  // An invoice stored offline, queried by its key and then sent or recorded.
  virtual void TransmitirContingenciaOffLine(int ID, int LOTE) = 0;
  virtual void executeCancelamento(int ID, int LOTE, const std::string& Motivo) = 0;
  virtual void executeInutilizacao(int ID, const std::string& Motivo) = 0;
  virtual bool CheckStatusServicoSEFAZ(std::string& Msg) = 0;
  virtual void ConsultarEnviadaSemRetorno(int ID) = 0;
  virtual void CancelarPorSubstituicao(int ID) = 0;

  // --- actions of the command word -----------------------------------------
  virtual void MostrarMinimizado() = 0;
  virtual void MostrarNormal() = 0;
  virtual void btnMinimizarClick() = 0;
  virtual void btnExpandirClick() = 0;
  virtual void InutilizarFaixasPendentes() = 0;
  virtual void AbrirUltimaNFCeParaVisualizacao() = 0;
  virtual void IniciarProcessoTesteParaProducao() = 0;
  // Closes without asking the operator.
  virtual void FecharAplicacao() = 0;
  // Rows of the list were changed or removed by a command.
  virtual void ListaAlterada() {}
  // The send procedure, which knows whether the authority could be reached
  // by the last calls; none: it always could.
  virtual TEnvioNFCe* ProcedimentoEnvio() { return nullptr; }
  // Whether the internet monitor has answered yet: before, nothing is known
  // to be missing.
  virtual bool InternetVerificada() const { return true; }
  // The network is there, only the authority's address is out of reach.
  virtual bool SoAutoridadeInalcancavel() const { return false; }
};

class TAgendadorEnvio {
 public:
  TAgendadorEnvio(TDMPrincipal* dm, TJanelaEnvio& janela);
  TAgendadorEnvio(const TAgendadorEnvio&) = delete;
  TAgendadorEnvio& operator=(const TAgendadorEnvio&) = delete;

  // --- settings --------------------------------------------------------------
  int NumRepetChecInternet = 3;
  int FAmbienteVar = 1;  // 0 production, 1 homologation

  // --- state -----------------------------------------------------------------
  bool ENVIAR_NFCE = true;       // sending is switched on
  bool ComInternet = false;      // as the internet monitor last reported
  bool VerificandoNFCe = false;  // a send tick is running
  bool EnviandoNFCe = false;     // a hand-off procedure is running
  int TESTE_PRODUCAO = 0;
  bool ThreadCheckAtiva = false;
  bool ThreadStatusAtiva = false;
  int ctdCheckThreadBuscaNFCeParou = 0;
  int ctdCheckInternetAtiva = 0;  // consecutive send ticks without internet
  int ctdCheckSalvarStatusON = 0;
  int TagComando = 0;  // 1 while a command is handled, and for good after 99

  // The heartbeat's pauses; the default blocks the GUI thread for that long.
  std::function<void(int milissegundos)> Esperar;

  // --- the two timers --------------------------------------------------------
  void TimerComandoTimer();
  void TimerCheckNovaNFCeTimer();
  // One send tick. A failure is shown, leaves sending stopped and is passed on.
  void CheckNovaNFCeTimer();

  int RetornaIDProximaNFCeEnviar(int fTipoNFCe);
  void SalvarStatusExecucao();
  void ReiniciarProcessoCompleto();
  void LigaChecagemNovaNFCe();
  void Desliga_ThreadQuelvane();
  bool AlterarStatusNFCeContingencia(int ID, int Status, const std::string& Motivo);

  // Sending and the heartbeat ran on threads of their own before the ticks
  // took them over: their switches stay callable and do nothing, and the
  // threads are never made.
  void ForcarParadaThreadEnvio() {}
  void Desliga_ThreadCheckNovaNFCe() {}
  void Desliga_threadSalvarStatus() {}
  void Liga_threadSalvarStatus() {}
  bool Liga_ThreadQuelvane(int /*ID*/, int /*LOTE*/) { return false; }
  void Create(bool /*CreateSuspended*/, int /*ID_NFCE*/, int /*LOTE*/) {}
  void TimerOnEnviaNovaNFCe() {}
  bool ExecutarComandoExterno() { return false; }
  TVerificaNovaNFCeInThread* threadCheckNovaNFCe = nullptr;
  TSalvarStatusExecucaoThread* threadSalvarStatus = nullptr;

 private:
  void ExecutarComando(int comando);
  // One kind of pending work: false when no row of it could be had (none
  // left, or every one taken by another till first), so the next kind is
  // tried; id is the row handed off.
  bool TratarTipo(const TTipoPendente& pendente, int& id);
  // The hand-off of kinds 0 to 4, after the row and its batch are known.
  void EntregarNota(const TTipoPendente& pendente, int id, int lote);
  bool ExisteNotaAberta() const;
  std::string NumeroNFAberta() const;
  // The no-internet notice, once the internet monitor has answered.
  void AvisoSemInternet();
  // The contingency reason for a sale that cannot reach the authority.
  const char* MotivoSemConexao() const;
  // The last calls found the authority out of reach although the internet
  // is there.
  bool AutoridadeInalcancavel();
  // The same, asking the authority again once its probe interval has passed.
  bool AutoridadeSegueInalcancavel();
  // Row ID was emitted longer ago than a normal emission allows.
  bool EmissaoForaDoPrazoNormal(int id);
  // Issues the new sale ID in offline contingency at once: with a reason,
  // the row first goes to contingency with it.
  void EmitirOffLine(int id, int lote, const std::string& motivo);

  TDateTime ultimaSondagem_ = 0;

  TDMPrincipal* dm_;
  TJanelaEnvio& janela_;
};

}  // namespace nfe
