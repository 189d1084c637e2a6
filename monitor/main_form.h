#pragma once
// The main window: the invoice list with its filters and detail pane, the
// log pane, the status line, the lamps, the error panel and the tray icon,
// and the reporting routines every procedure of the program uses.
#include <QMainWindow>
#include <QSize>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/agendador_envio.h"
#include "monitor/configuracao_monitor.h"
#include "monitor/envio_nfce.h"
#include "monitor/estado_leds.h"
#include "monitor/internet_check.h"
#include "monitor/lista_nfce.h"
#include "monitor/modelo_log.h"
#include "monitor/operacoes_nfce.h"
#include "monitor/registro_log.h"
#include "monitor/teste_configuracao.h"
#include "monitor/teste_producao.h"
#include "platform/date_time.h"

class QAction;
class QActionGroup;
class QMenu;
class QPlainTextEdit;
class QButtonGroup;
class QTimer;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace nfe {

class TBandeja;
class TDMPrincipal;
class TVEVuNFe;

class TMainForm : public QMainWindow, public TJanelaEnvio {
  Q_OBJECT
 public:
  // dm may be null (no database yet): the list stays empty.
  TMainForm(TDMPrincipal* dm, std::string caminhoExecutavel, QWidget* pai = nullptr);
  ~TMainForm() override;

  // The send and command ticks; the sending state below lives in it.
  TAgendadorEnvio Agendador;

  // 0 before the first activation, 1 afterwards, 10 once closing has begun.
  int Tag = 0;

  // --- settings fields -----------------------------------------------------
  TConfiguracaoMonitor Configuracao;  // as last read
  bool FMostrarPOPUP = false;
  bool FChecarServicoWebService = false;
  int FAmbienteVar = 1;
  bool FEnviarInformacoesResponsavelTecnico = false;
  bool FIconTrayVar = true;
  bool FmostrarLogVar = true;
  int16_t FordemListagemNFCe = 1;
  std::string FCNPJCPFAutorizado;
  const std::string& estadoSelecionado() const { return FestadoSelecionado; }
  bool AutoIniciar = true;
  int IntervaloStatusON = 1000;  // ms
  int IntervaloVerifNovaNFCe = 3000;
  int IntervaloEnvioNFCe = 2000;
  int IntervaloCheckInternet = 1000;
  int IntervaloCheckThread = 3;
  int NumRepetChecInternet = 3;
  int radioCores = 0;

  // --- display state -------------------------------------------------------
  TDateTime DataIni = 0, DataFim = 0, DataInicialPeriodo = 0;
  bool& ComInternet = Agendador.ComInternet;
  TRegistroLog tsHistorico;
  TEstadoLeds Leds;
  std::unique_ptr<TClassInternetCheck> InternetCheck;
  std::unique_ptr<TVEVuNFe> VEVuNFCe1;
  // Sending one invoice; only with a data module.
  std::unique_ptr<TEnvioNFCe> Envio;
  // Cancellation, voiding, follow-up and offline contingency, sharing the
  // sender's state; only with a data module.
  std::unique_ptr<TOperacoesNFCe> Operacoes;
  // The production test of command 98; only with a data module.
  std::unique_ptr<TTesteProducao> TesteProducao;
  // The pop-up's pause; the default blocks the GUI thread for that long.
  std::function<void(int milissegundos)> Esperar;
  // A plain message to the operator; unset: a message box.
  std::function<void(const std::string& texto)> MostrarMensagem;
  // "Visualizar XML" of the detail pane, with the selected invoice's ID.
  std::function<void(int64_t id)> OnVisualizarXML;

  std::string ArquivoConfiguracao() const;
  // The executable's folder, with its trailing "/".
  std::string PastaPrograma() const;
  // Reads the settings file into the window's fields, the component and the
  // configuration row.
  void LerConfiguracao();

  void ShowLogTela(const std::string& txt) override;
  void SalvarLogMemo(const std::string& txt);
  // While the log pane is on screen its lines arrive within a tenth of a
  // second; this hands over those still on their way at once.
  void DescarregarPainelLog();
  void ShowPopUp(const std::string& Titulo, const std::string& Texto, int Tempo,
                 int Tipo) override;
  void CriarPopUp();
  void AtualizaLed() override;
  void AplicarFiltroPeriodo(TDateTime DataInicial, TDateTime DataFinal);
  void rgFiltroPropertiesChange();
  // The navigator's refresh: the same filter read again, the selection kept.
  void AtualizarLista();
  // The grid and the detail pane from the list as the data module last read
  // it, the selection kept.
  void RecarregarLista();
  // Shows ULTIMA_MSGERRO of the selected row when it holds more than blanks.
  void VisualizarErros();
  int64_t IdSelecionado() const;  // 0 when no row is selected

  // --- start-up, the send switch and shutdown -----------------------------
  // The certificate summary of the certificate menu.
  struct TDadosCertificado {
    std::string Empresa, CNPJ, Certificadora;
    TDateTime DataValidade = 0;
  };
  TDadosCertificado DadosCertificado;
  bool Abortar = false;       // close without asking
  // Declared by the window and never used: the lists are never created and
  // the flag is never read.
  std::unique_ptr<std::vector<std::string>> MemoDados, MemoResp;
  bool WebServiceONLine = false;
  bool& ENVIAR_NFCE = Agendador.ENVIAR_NFCE;
  bool& VerificandoNFCe = Agendador.VerificandoNFCe;
  int& TESTE_PRODUCAO = Agendador.TESTE_PRODUCAO;
  QTimer* TimerCheckNovaNFCe;  // the send timer
  QTimer* TimerComando;        // reads the command word every second
  QAction* btnStartTimer;      // "Ativar"
  QAction* btnPauseTimer;      // "Parar"
  // What "Ativar" and "Parar" do. A stop during a send tick holds past the
  // tick's end; a start clears it.
  void btnStartTimerClick();
  void btnPauseTimerClick();
  // The receipt query of the configuration test.
  TConsultaRecibo ConsultarRecibo = ConsultaReciboIndisponivel;
  // Ends the program once the window has closed; default: leave the event loop.
  std::function<void()> EncerrarAplicacao;

  // The program's start: FormCreate, the window shown, FormShow, and
  // FormActivate from the event loop.
  void Iniciar();
  void FormCreate();
  void FormShow();
  void FormActivate();
  bool FormCloseQuery();
  void FormClose();
  void Inicializacao();
  void ConfiguraEventos();
  bool configuracaoInicial();
  bool realizaTestesFalhasSimplificado();
  bool realizaTestesFalhas();
  void iniciaProcessoEnvio() override;
  // Whether the authority's address does not answer now.
  bool SemConexaoComAutoridade();
  bool AguardandoConexao() const { return aguardandoConexao_; }
  void finalizaProcessoEnvio() override;
  void Limpar_TiposNfce();
  void DesligaChecagemNovaNFCe() override;

  // --- the ticks and what they hand over ----------------------------------
  void TimerComandoTimer();
  void TimerCheckNovaNFCeTimer();
  void OnStatusEnvioRecebido(const TStatusEnvioNFCe& status);
  int RetornaIDStatusEnvio() const;
  std::string RetornaMsgErro() const;
  std::string RetornaTextoStatusEnvio() const;
  std::string RetornaTextoTipoNFCe() const;
  void SetarTipoNFCeParaEnvio(int TIPO_NFCE_ENVIAR) override;

  int TagJanela() const override { return Tag; }
  bool MostrarLog() const override { return FmostrarLogVar; }
  void SetMostrarLog(bool mostrar) override { FmostrarLogVar = mostrar; }
  bool EnvioAtivo() const override;
  void PintarLedAtivo(bool aceso) override;
  void MostrarVerificando(const std::string& texto) override;
  void MostrarMensagemErro(const std::string& texto) override;
  void Execute(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao) override;
  int executeOffLine(int NOVO_ID, int LOTE, TpcnTipoEmissao TipoEmissao) override;
  void TransmitirContingenciaOffLine(int ID, int LOTE) override;
  void executeCancelamento(int ID, int LOTE, const std::string& Motivo) override;
  void executeInutilizacao(int ID, const std::string& Motivo) override;
  bool CheckStatusServicoSEFAZ(std::string& Msg) override;
  void ConsultarEnviadaSemRetorno(int ID) override;
  void CancelarPorSubstituicao(int ID) override;
  void MostrarMinimizado() override;
  void MostrarNormal() override;
  void btnMinimizarClick() override;
  void btnExpandirClick() override;
  void InutilizarFaixasPendentes() override;
  void AbrirUltimaNFCeParaVisualizacao() override;
  void IniciarProcessoTesteParaProducao() override;
  void FecharAplicacao() override;
  void ListaAlterada() override { procedimentoExecutado_ = true; }
  TEnvioNFCe* ProcedimentoEnvio() override { return Envio.get(); }
  bool InternetVerificada() const override;
  bool SoAutoridadeInalcancavel() const override { return !motivoSemConexao_.empty(); }
  // A termination signal from the session: closes as command 99 does.
  // Nobody is at the screen to answer, so from here on every question is
  // answered No and every notice only logged, and the modal windows open now
  // are closed so that what waits behind them can finish.
  void EncerrarPorSinal(int sinal);
  void VerificarAtualizacoesVersao();

  // --- the operator's actions -----------------------------------------------
  QAction* ImpressaoDataAbaixo;     // "<"
  QAction* ImpressaoSelecionaData;  // "Selecionar Período"
  QAction* ImpressaoDataAcima;      // ">"
  QAction* ImpressaoFechar;         // "Fechar [Esc]"
  QActionGroup* radioCoresItens;    // "Cor (Skins)", the action's data is the value
  QMenu* pmGridLista;
  // The grid menu's items, in the menu's order: new, new with a new number,
  // cancellation, contingency, voiding.
  std::array<QAction*, 5> ItensGridLista{};
  // The log's save dialog: the chosen file, "" when cancelled; unset: a file dialog.
  std::function<std::string()> EscolherArquivoLog;

  void ImpressaoDataAbaixoClick();
  void ImpressaoDataAcimaClick();
  void ImpressaoSelecionaDataClick();
  void ImpressaoVisualizarConexaoClick();
  void ImpressaoConexaoClick();
  void ImpressaoButton5Click();
  void ImpressaoConfiguracoesClick();
  void LimparLogClick();
  void SalvarLogClick();
  void pmGridListaPopup();
  void PreparaNFCeParaEnvio(int ID, int Status);
  // The pending kinds read again and the lamps set from them.
  void AtualizarPendentes();
  void MudaCor();
  void radioCoresChange(int valor);
  // The selected invoice's XML in a read-only window; its copy is removed after.
  void VisualizarXML();
  // The copy of the selected invoice's XML for the viewer; "" when it has none.
  std::string SalvarXMLTemporario();
  void btnSalvarConfigClick();
  void rgTipoAmbClick(int ambiente);
  bool ModoCompacto() const { return modoCompacto_; }

  // --- the certificate and the window's other offers -----------------------------
  // "Certficado": the certificate's expiry date and CNPJ stored in the
  // configuration row, or emptied when it cannot be read.
  void ImpressaoCertificadoClick();
  // The certificate's expiry date, subject and holder, CNPJ and serial
  // number, each in a message box.
  void btn2Click();
  void btn3Click();
  void btn4Click();
  void btn5Click();
  void cxButton1Click();  // shows the log
  // The options dialog, with sending left as it is.
  void btnConfiguracaoClick();
  // The responsible technician's editor, with sending paused meanwhile.
  void btnFrmCadRespTecClick();
  void Label9Click();  // closes the invoice being processed
  // Older names of the window's actions, each the action itself.
  void btn1Click() { VisualizarXML(); }
  void btnStartTimer1Click() { btnStartTimerClick(); }
  void btnPauseTimer2Click() { btnPauseTimerClick(); }
  void ImpressaoLogOffClick() { ImpressaoConexaoClick(); }
  // Handlers of pages and buttons the window no longer has: they do nothing.
  void PageControlChange() {}
  void btnConfiguracaoConsultaErro1Click() {}
  void btnConfiguracaoButton51Click() {}
  void btnConfiguracaoValidaInformacoesClick() {}
  // Restores (when minimised) or brings to the front the program's window of
  // that title; false when there is none.
  bool WinActivate(const std::string& AWinTitle);

  // --- manual queries --------------------------------------------------------
  int Opcao_Consulta = 0;  // 0 by receipt, 1 by key, -1 none
  std::string Texto_Consulta;
  void ImpressaoConsultaErroClick();
  // Writes the reply to "temp.xml" of the program's folder and shows it.
  void LoadXML(const std::string& RetWS, QPlainTextEdit* MyWebBrowser);
  bool VerificarCertificado();

  // --- widgets -------------------------------------------------------------
  QLineEdit* edtDataIni;
  QLineEdit* edtDataFim;
  QTabWidget* pcPrincipal;
  QWidget* tabListaNotas;
  QWidget* TabLog;
  QGroupBox* rgFiltro;
  QButtonGroup* rgFiltroItens;
  QTableView* gridLista;
  TModeloListaNFCe* modeloLista;
  QTreeWidget* vgDadosNota;
  QTreeWidget* vgDadosNFCe;
  QTableView* gridHistorico;
  TModeloHistorico* modeloHistorico;
  QListView* mmLog;
  TModeloLog* modeloLog;  // the pane's lines
  QLabel* painelErro;     // the status bar's error panel
  QWidget* pnlStatus;
  QLabel* LogTela;
  QWidget* Painel_Status;
  std::array<QLabel*, static_cast<size_t>(TLed::Quantidade)> LedsTipo{};
  QLabel* LedInternet;
  TLampada* LedAtivo;  // blinks with the heartbeat
  QLabel* pnlVerificandoNovaNFCe;
  // The tray icon; it follows the window's state through AtualizarBandeja.
  TBandeja* Bandeja = nullptr;
  // The same icon while the desktop has a tray to show it in; null otherwise.
  QSystemTrayIcon* trayIcone = nullptr;

  // The tray's tooltip and icon read again from the send switch, the internet
  // lamp and the error panel. The lamps, the pop-ups and the send switch call
  // it themselves; whatever else writes the error panel calls it after.
  void AtualizarBandeja();

  // The window's usual size (client area) and the compact strip's width; both
  // shrink to the screen where it is smaller.
  static constexpr QSize TamanhoProjetado{1012, 671};
  static constexpr int LarguraCompacta = 314;

 protected:
  void closeEvent(QCloseEvent* evento) override;

 private:
  void CriarControlesEnvio();
  void CriarAcoes();
  void ModoJanela(bool compacto);
  void CriarEnvio();
  void ExecutarTick(void (TAgendadorEnvio::*tick)());
  void InstalarMensagensDoBanco();
  void CriarBarra();
  QWidget* CriarAbaLista();
  QWidget* CriarAbaLog();
  QWidget* CriarRodape();
  void CriarBandeja();
  // The desktop's tray came or went.
  void BandejaMudou(bool disponivel);
  // Client size, centred or at the screen's top-left corner, kept on screen.
  void PosicionarNaTela(QSize cliente, bool centralizar);
  // The bottom strip side by side (expanded) or the status line above the
  // lamps (compact), and the compact window's client size.
  void ArranjarRodape(bool compacto);
  QSize TamanhoCompacto() const;
  void AtualizarListagem();
  void SelecionarLinha(int linha);
  // Whether the list dataset holds the rows the grid shows; leaves the
  // dataset on the selected invoice.
  bool ListaComoMostrada(int64_t idSelecionado);
  // The selected invoice's history shown again when rows were added to it.
  void AtualizarHistorico(int64_t idSelecionado);
  // Paints the lamps as Leds says; whether any changed colour.
  bool PintarLeds();
  void Restaurar();
  void AdicionarAoPainelLog(const std::string& linha);
  // The status line alone, without the log.
  void MostrarNaLinhaStatus(const std::string& txt);
  // Why the internet monitor finds no connection while the network is up:
  // on the status line, once in the log, and in the tray's tooltip.
  void MostrarMotivoSemConexao();
  // The tray as the window is now, also in the middle of a tick.
  void PintarBandeja();
  // The status bar's error panel, which the tray's tooltip repeats.
  void MostrarErroNoPainel(const std::string& texto);

  TDMPrincipal* dm_;
  std::string caminhoExecutavel_;
  bool modoCompacto_ = false;
  std::string FestadoSelecionado;
  std::vector<std::pair<QTreeWidgetItem*, TCampoLista>> itensDetalhe_;
  QTimer* rolagemLog_ = nullptr;
  std::vector<std::string> pendentesLog_;  // lines on their way to the visible pane
  bool fecharAposTick_ = false;            // a close asked during a send tick
  bool procedimentoExecutado_ = false;     // a tick handed work over: rows changed
  // Ticks running (one may run inside another's message processing); the
  // tray shows their outcome once they end, not the buttons flipped within.
  int ticksEmCurso_ = 0;
  bool bandejaPendente_ = false;
  // The send tick's own pause of sending, which the buttons do not show:
  // expected as its first step, and under way until it ends.
  bool pausaDoTickPendente_ = false;
  bool pausadoPeloTick_ = false;
  // "Parar" pressed during that tick.
  bool paradaNoTick_ = false;
  bool encerrandoPorSinal_ = false;
  std::string ultimaFalhaCertificado_;  // told once until it changes
  // Sending was asked for while the configuration test could not reach the
  // authority: the ticks run without internet until it passes.
  bool aguardandoConexao_ = false;
  std::string motivoSemConexao_;
  // The start-up could not go to the tray, which had not come yet.
  bool ocultarNaBandeja_ = false;
  TDateTime inicioSemBandeja_ = 0;
  // The shared database's connection was lost: the tray says so until the end.
  bool conexaoBancoPerdida_ = false;
  // What the lamps show now; unset before their first painting.
  std::optional<TEstadoLeds> ledsPintados_;
  std::optional<std::vector<int64_t>> idsHistorico_;  // the history rows shown, by ID
};

}  // namespace nfe
