#pragma once
// The program's single data module: the connection settings file
// BancoDados.ini, the principal, secondary and version connections, and every
// read and write of invoice state.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/connection_helpers.h"
#include "database/fb_attachment.h"
#include "database/fb_query.h"
#include "database/fb_script.h"
#include "database/fb_transaction.h"
#include "platform/date_time.h"

namespace nfe {

// Pending-work flags, one per result column of CHECAR_NFCE_ENVIAR.
struct TTiposNfce {
  bool ENVIAR = false;
  bool CONTINGENCIA = false;
  bool INUTILIZAR = false;
  bool CANCELADA = false;
  bool CONTINGENCIA_OFFLINE = false;
  bool EXISTE_ENVIAR = false;
  bool ENVIADA_SEM_RETORNO = false;
  bool RETORNO_SEFAZ_SUCESSO = false;
  // A row left sending (STATUS_ENVIO 1 or 2) by a monitor that stopped,
  // older than the follow-up's wait; counted by the monitor itself.
  bool RESERVA_ABANDONADA = false;
};

// A row this monitor works on. Several tills may run the monitor against one
// database while the point of sale writes the same rows: a row is taken with
// a compare-and-set, and every status this monitor writes to it afterwards is
// written only while the row is still in the state the monitor left it in.
struct TReservaNFCe {
  int ID = 0;
  int STATUS_NFCE = 0;
  int STATUS_ENVIO = 0;
  // A send's claim is released with its stamp cleared; the follow-up's stamp
  // stays, so the row is looked at again only after the wait.
  bool Consulta = false;
  // The STATUS_ENVIO the row is given back with: 0 back to the queue, 3 for
  // an invoice waiting for its substitute.
  int STATUS_ENVIO_LIVRE = 0;
  // Taken over from a monitor that stopped, older than the follow-up's wait:
  // a send it leaves without an answer is asked about at once.
  bool EsperaCumprida = false;
};

// History line of a claim given back to the queue after its monitor stopped
// before anything was sent.
inline constexpr char HistoricoReservaSemEnvio[] =
    "Processamento interrompido antes de qualquer envio: a NFCe volta para a fila.";

// Fixed names of the database files besides the principal "MORVANTO".
inline constexpr char ArquivoPrincipalPadrao[] = "Banco/MORVANTO.FDB";
inline constexpr char ArquivoSecundarioPadrao[] = "Banco/MORVANTO_NFCE.FDB";
inline constexpr char NomeBancoDadosPadrao[] = "NFCE_MONITOR";
inline constexpr char SecaoConfiguracaoPadrao[] = "Quelvane400";
// The version database with the upgrade scripts, beside the principal one.
inline constexpr char ArquivoVersao[] = "VERSAO_MORVANTO.FDB";

// Icon of a message box of the schema upgrade.
enum class TIconeMensagem { Aviso, Erro };

class TDMPrincipal {
 public:
  // caminhoExecutavel: the program's path; BancoDados.ini lives beside it and
  // its section is named after its stem.
  explicit TDMPrincipal(std::string caminhoExecutavel);
  ~TDMPrincipal();
  TDMPrincipal(const TDMPrincipal&) = delete;
  TDMPrincipal& operator=(const TDMPrincipal&) = delete;

  // --- public fields -----------------------------------------------------
  std::string Versao;
  std::string DiretorioExe;
  bool Sair = false;
  std::string MsgUltimoERRO;
  std::string NomeConfiguracaoBancoDados;
  std::string NomeVersaoBancoDados;
  std::string BancoVersao;
  TTiposNfce TiposNfce;
  // Used when BancoDados.ini has no Senha; the point of sale shares it.
  std::string SenhaPadrao = SenhaPadraoBancoDados;

  // --- what the program shows or does (unset: nothing) ---------------------
  std::function<void(const std::string& texto)> MostrarMensagem;  // plain message
  std::function<void(const std::string& texto)> MostrarErro;      // error icon
  // An open connection was lost, before the operator is told so.
  std::function<void(const std::string& texto)> AoPerderConexao;
  std::function<bool(const std::string& texto)> PerguntarSimNao;  // question, Yes = true
  std::function<void()> MostrarDialogoConexao;  // the connection dialog
  // Why the last connect failed, in the database's own words; '' after a
  // connect that worked. The connection dialog shows it.
  std::string UltimoErroConexao;
  std::function<void()> ReiniciarAplicacao;     // start the program again
  std::function<void(int codigo)> EncerrarProcesso;  // default: end at once
  // A message box of the schema upgrade, captioned with the main window's
  // caption, or with the application's title when tituloDaAplicacao is set.
  std::function<void(TIconeMensagem icone, const std::string& texto, bool tituloDaAplicacao)>
      MostrarMensagemVersao;
  std::function<void()> FecharAplicacao;  // ask the program to close
  std::function<void(const std::string& linha)> RegistrarLog;  // a line of the log

  // --- connections and datasets --------------------------------------------
  TFbAttachment ib_Conexao{"Principal"};
  TFbAttachment ib_Conexao1{"Secundario"};
  TFbAttachment ib_ConexaoVersao{"Versao"};
  TFbTransaction trPrincipal{ib_Conexao, true};
  TFbTransaction IB_Transaction1{ib_Conexao1, true};
  TFbTransaction IB_Transaction2{ib_Conexao1, true};
  TFbTransaction trVersao{ib_ConexaoVersao, true};

  TFbQuery qryNFCe;
  TFbQuery qryEmitente, qryDestinatario, qryProduto, qryProdImposto, qryPagamento, qryTotal,
      qryInfoAdicionais, qryHistorico, qryEntrega, qryRetirada, qryTransportadora, qryCombustivel;
  TFbQuery qryNFCeLista, qryProdutoLista, qryHistoricoLista;
  TFbQuery qryInutilizaFaixaNumeracao;
  TFbQuery cur_aux;
  TFbQuery qryPesqNovaNFCe, qryAlteraStatusContingencia, cur_Insert_Historico,
      qry_Insert_Ultima_Consulta, SetStatusON, SetStatusOFF, qryCadRespTec;
  // The schema upgrade: the current version, the grant and the script rows
  // of the version database, and the scripts run on the secondary connection.
  TFbQuery qryVersaoBancoDados, curVersaoPublica, qryVersao;
  TFbScript scriptBancoDados{IB_Transaction1};
  TFbQuery qryBancoDados;

  // --- construction and connections ----------------------------------------
  void DataModuleCreate();
  std::string VersaoArquivo(const std::string& Caminho) const;
  void VerificaDiretorio();
  void CopiaConfiguracaoBanco();
  void ConectarBancoDados();
  void ConectarBancoDados1();
  void DesconectarBancoDados();
  bool ReiniciarConexaoBancoDados();
  void ib_ConexaoError(const EFbError& erro);
  void ib_Conexao1Error(const EFbError& erro);
  std::string ArquivoConfiguracao() const;  // BancoDados.ini beside the program

  // The clock of every time decision and stored stamp: the database server's,
  // the one the claims and the follow-up's wait already use in SQL, so that
  // tills on one server decide alike whatever their own clocks say (with the
  // embedded engine it is this computer's). How far the server's clock is
  // from this computer's is read from the server at most once a minute of
  // the program's clock, and again after each connect and when the program's
  // clock goes back; in between, the program's clock runs on from it.
  TDateTime AgoraDoBanco();

  // --- pending work and the queue ------------------------------------------
  bool ChecarEnvioNFCe(int StatusEnvio);
  int RetornaProximoID_NFCeEnviar(int tipo);
  int SetarManualNFCeParaEnvio(int ID, int tipo);
  bool AlterarStatusNFCeContingencia(int ID, int STatus, const std::string& Motivo);

  // --- claims ---------------------------------------------------------------
  // Takes row ID to send it: STATUS_ENVIO 0 -> 1 and the claim's time stamped
  // in HORARIO_ULTIMA_CONSULTA_NFCE, only while the row is STATUS_NFCE (any
  // STATUS_NFCE when negative) with STATUS_ENVIO 0. False when another writer
  // was first; a row this monitor already holds is kept.
  bool ReservarNFCe(int ID, int STATUS_NFCE);
  // Takes row ID for the follow-up while it is STATUS_NFCE/STATUS_ENVIO and
  // its last stamp is older than the follow-up's wait: stamped now, and set
  // to NovoStatusEnvio.
  bool ReservarNFCeConsulta(int ID, int STATUS_NFCE, int STATUS_ENVIO, int NovoStatusEnvio);
  // Before a request that can authorise or register something leaves:
  // STATUS_ENVIO 2, with the key and the signed document when given.
  bool GravaAguardandoRetorno(int ID, const std::string& ChaveNFCe,
                              const std::string& Xml_original);
  // Gives the claimed row back to the queue in its own state (STATUS_ENVIO 0;
  // 3 for an invoice waiting for its substitute). AguardarEspera stamps it
  // now, so that it is taken again only after the follow-up's wait.
  bool LiberarNFCe(int ID, bool AguardarEspera);
  // The oldest row left in STATUS_ENVIO 1 or 2 (only 1, nothing sent, with
  // SemEnvio) longer than the follow-up's wait; 0 none, -1 on error.
  int RetornaProximoID_ReservaAbandonada(bool SemEnvio = false);
  // Takes that row for the follow-up (stamped now, its state kept); false
  // when it is no longer abandoned.
  bool AssumirReservaAbandonada(int ID);
  // Gives an abandoned claim at STATUS_ENVIO 1 (nothing had left the till)
  // back to the queue in its own state, with a history line saying so; no
  // call to the authority is needed for it. False when it is no longer
  // abandoned at 1.
  bool DevolverReservaAbandonadaSemEnvio(int ID);
  // Keeps the claim of a live monitor younger than the wait.
  void RenovarReserva();
  void EncerrarReserva() { reserva_.reset(); }
  const std::optional<TReservaNFCe>& Reserva() const { return reserva_; }
  // True when the last status write found the row in a state another writer
  // had set: the outcome was recorded, that state kept.
  bool EstadoAlheioMantido() const { return estadoAlheio_; }

  // --- loading and closing the invoice -------------------------------------
  bool AbrirTabelasParaEnvio(int IDNFCE);
  int AbrirTabelaParaEnvioContingenciaOffLine(int IDNFCE);
  bool AbrirTabelas();
  bool FecharTabelas();
  bool FecharTodasTabelas();
  // Reopens the item details for the current row of qryProduto.
  void AtualizarDetalhesDoItem();
  std::string RetornaXMLParaEnvioOffLine(int IDNFCE);
  std::string RetornaXMLParaCancelamento(int IDNFCE, int TipoEmissao);

  // --- readers --------------------------------------------------------------
  std::string RetornaCPFCNPJ_Emitente(int IDNFCE);
  int retornaIDNotaSubstituta(int IDATUAL);
  std::string retornaChaveNFceSubstituta(int IDNFCe);
  std::string retornaNrProtocolo(int IDNFCe);
  int RetornaLoteAtual(int IDNFCE);
  // The last code the authority answered for the row (0 before any, -1 when
  // the row cannot be read).
  int RetornaUltimoStatusSEFAZ(int IDNFCE);
  int NovoLote(int IDNFCE);

  // --- result writers: each writes to the invoice it belongs to and returns
  // false when that invoice is not there. XML texts are stored unchanged.
  bool GravaRetornoSEFAZ_OK(const std::string& NumRecibo, const std::string& NumProtocolo,
                            const std::string& ChaveNFCe, const std::string& qrCode, int ID_NFCE,
                            int ST_NFCE, int ST_ENVIO, const std::string& Xml,
                            const std::string& Xml_original, bool ApagaMsgErro);
  bool GravaRetornoSEFAZ_OK_Contingencia(const std::string& NumProtocolo, int StatusSefaz,
                                         int ST_NFCE, int ST_ENVIO,
                                         const std::string& Xml_original);
  bool GravaRetornoSEFAZ_ERRO(const std::string& NumERRO, const std::string& MsgERRO, int ID_NFCE,
                              int ST_NFCE, int ST_ENVIO, const std::string& Xml,
                              const std::string& Xml_original);
  bool GravaNrRecibo(const std::string& NrRecibo);
  bool GravaUltimoCodigoProcessamentoSEFAZ(int Codigo);
  bool GravaXML_Contingencia(const std::string& Xml_Contingencia, const std::string& qrCode);
  bool GravaCancelamentoOK(int IDNFCE, int TIPO_EMISSAO, int STATUS_ENVIO, int STATUS_NFCE,
                           int FINALIZADA, int ULTIMO_STATUS_SEFAZ, TDateTime DATAHORA,
                           const std::string& PROTOCOLO, const std::string& CANCELAMENTO_MOTIVO,
                           const std::string& CANCELAMENTO_XML, const std::string& RETORNO_XML);
  bool GravaCancelamentoERRO(int IDNFCE, int TIPO_EMISSAO, int STATUS_ENVIO, int STATUS_NFCE,
                             int FINALIZADA, int ULTIMO_STATUS_SEFAZ, TDateTime DATAHORA,
                             const std::string& PROTOCOLO, const std::string& CANCELAMENTO_MOTIVO,
                             const std::string& CANCELAMENTO_XML,
                             const std::string& ULTIMA_MSG_ERRO);
  bool GravaInutilizacaoOK(int IDNFCE, int STATUS_SEFAZ, TDateTime DataRec,
                           const std::string& Motivo, const std::string& PROTOCOLO);
  bool GravaInutilizacaoERRO(int IDNFCE, int STATUS_SEFAZ, TDateTime DataRec,
                             const std::string& Motivo);

  // --- writers by identifier -----------------------------------------------
  bool GravaLoteAtual(int IDNFCE, int LOTE);
  // Log texts are lists of lines, stored joined with CR LF.
  bool GravaHistorico(int IDNFCE, const std::string& Descricao, int STatus,
                      const std::vector<std::string>& Log_Evento,
                      const std::vector<std::string>& Log_Xml);
  bool GravaHorarioRetornoConsulta(int IDNFCE);

  // --- the configuration row -----------------------------------------------
  int LerComandoExecutar(bool Start);
  int GravarComandoExecutar(int cmd);
  int LerTesteProducao();
  int GravarTesteProducao(int cmd);
  bool preencheAmbienteSEFAZ(int16_t valor);
  bool preencheSeJaFoiRealizadoTesteDeConfiguracao(int16_t valor);
  bool verificaSeJaFoiRealizadoTesteDeConfiguracao();
  bool SalvarDadosCertificado(TDateTime Validade, const std::string& CNPJ);

  // --- heartbeat and housekeeping ------------------------------------------
  void SalvarStatusExecucaoON();
  void SalvarStatusExecucaoOFF();
  int ExcluirStatus();
  bool LimparTodasTabelas();
  bool executaExcluiNFCsEmHomologacao();

  // --- schema upgrade --------------------------------------------------------
  // Applies the version database's scripts above NFCE_CONFIGURACAO.VERSAO.
  // Throws EAbort when the version database named by BancoVersao cannot be
  // reached either, after telling the operator.
  void VerificarVersaoBancoDados();
  bool ConectarVersao();
  void DesconectarVersao();

  // --- the invoice list ----------------------------------------------------
  bool AtualizaFiltroListagem(int opc, int ordemBusca, const std::string& DataInicial,
                              const std::string& DataFinal);
  bool RefreshTabelasLista();
  // Reopens the item and history lists for the current row of qryNFCeLista.
  void AtualizarDetalhesDaLista();
  // A listed invoice's stored document and the key it is filed under, read
  // by ID when the window shows it: the list carries no XML. Empty when the
  // row is gone. Errors pass to the caller.
  struct TXmlListado {
    std::string CHAVE_NFCE, XML_ORIGINAL;
  };
  TXmlListado LerXmlListado(int64_t ID);

 private:
  using TColunas = std::vector<std::pair<std::string, TFbValue>>;
  void ConectarConexao(TFbAttachment& conexao, const std::string& arquivoPadrao);
  bool LerParametros(TFbAttachment& conexao, const std::string& arquivoPadrao,
                     const std::string& secao);
  std::string SecaoPrincipal() const;
  // BancoDados.ini holds the database password: rights wider than its
  // owner's are narrowed, with a log line.
  void RestringirConfiguracao(const std::string& arquivo);
  void FecharConexoes();
  void MensagemVersao(TIconeMensagem icone, const std::string& texto,
                      bool tituloDaAplicacao = false);
  void PedirFechamento();
  void TratarPerdaDeConexao(const TFbAttachment& conexao, const EFbError& erro,
                            const std::string& texto);
  bool perdaDeConexaoAvisada_ = false;  // the operator is being told of a lost connection
  void AbrirTabelasDaNota(int IDNFCE);
  void FecharTabelasDaNota();
  bool NotaAbertaE(std::optional<int> id);
  bool GravarNaNota(std::optional<int> id, const TColunas& colunas);
  // Writes the columns of the claimed row while it is in the claimed state;
  // otherwise records the outcome without its state. Rows changed.
  int64_t GravarSobReserva(int id, const TColunas& colunas);
  // "update NFCE set <colunas> where ID = id" and the condition; under the
  // claim also only while the row is in the claimed state. carimbo, when
  // given, is what HORARIO_ULTIMA_CONSULTA_NFCE is set to (an SQL
  // expression). Rows changed.
  int64_t ExecutarAtualizacao(const std::string& condicao, const TColunas& colunas, int id,
                              bool sobReserva, const char* carimbo = nullptr);
  void RecarregarNotaAberta(int id);
  std::string LerXmlDaNota(int IDNFCE, const std::string& coluna);
  bool AtualizarConfiguracao(const std::string& sql, const std::string& param, int64_t valor);
  void Avisar(const std::function<void(const std::string&)>& onde, const std::string& texto);

  std::string caminhoExecutavel_;
  TFbQuery qryGravaNota_;
  TFbQuery qryXmlListado_;
  std::optional<TReservaNFCe> reserva_;
  bool estadoAlheio_ = false;
  TFbTransaction trRelogioBanco_{ib_Conexao1};
  TFbQuery qryRelogioBanco_;
  double desvioRelogioBanco_ = 0;  // the server's clock minus this computer's, in days
  std::optional<TDateTime> relogioBancoLidoEm_;  // by the program's clock
};

// The application-wide instance, created by the program entry.
extern std::unique_ptr<TDMPrincipal> DMPrincipal;

// The first n characters (not bytes) of a UTF-8 text.
std::string PrimeirosCaracteres(const std::string& texto, size_t n);

}  // namespace nfe
