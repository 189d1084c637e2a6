#include "database/dm_principal.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"
#include "database/please_wait.h"

namespace nfe {

std::unique_ptr<TDMPrincipal> DMPrincipal;

namespace {

// Reopens each detail query for the master row's identifier (null: no row).
void ReabrirComID(std::initializer_list<TFbQuery*> consultas, const TFbValue& id) {
  for (TFbQuery* q : consultas) {
    q->Close();
    q->ParamByName("ID") = id;
    q->Open();
  }
}

// Runs the statement in its own committed step; a failure is rolled back and
// passed on.
void ExecutarEmTransacao(TFbTransaction& transacao, TFbQuery& consulta) {
  try {
    transacao.StartTransaction();
    consulta.ExecSQL();
    transacao.CommitRetaining();
  } catch (...) {
    try { transacao.RollbackRetaining(); } catch (...) {}
    throw;
  }
}

// Columns of NFCE in the contract's order; the open row reads all but the
// last three, the list those from ID to ULTIMA_MSGERRO.
constexpr const char* kColunasNFCeAteMsgErro =
    "ID, MODELO_DF, VERSAO_DF, COD_NF, NAT_OPERACAO, IND_PAGAMENTO, COD_MODELO_DF, SERIE_DF, "
    "NUMERO_NF, LOTE_NF, NUMERO_RECIBO, NUMERO_PROTOCOLO, DATA_EMISSAO, DATA_SAIDA_ENTRADA, "
    "HORA_SAIDA_ENTRADA, TIPO_NF, TIPO_EMISSAO, TIPO_AMBIENTE, COD_UF, COD_MUNICIPIO_FG, "
    "FINALIDADE_NFE, TIPO_IMPRESSAO, CONSUMIDOR_FINAL, INDICADOR_PRESENCA, ARQUIVO_XML, "
    "CONTINGENCIA_DATA, CONTINGENCIA_MOTIVO, CONTINGENCIA_XML, CANCELAMENTO_DATAHORA, "
    "CANCELAMENTO_PROTOCOLO, CANCELAMENTO_XML, INFO_CPL, ID_SAT, DESCRICAO_SAT, "
    "TRANSPORTE_MODFRETE, STATUS_ENVIO, STATUS_NFCE, CHAVE_NFCE, XML_SEFAZ_OK, XML_ORIGINAL, "
    "ULTIMA_MSGERRO";
constexpr const char* kColunasNFCeResto =
    ", FINALIZADA, ULTIMO_STATUS_SEFAZ, CANCELAMENTO_MOTIVO, INUTILIZACAO_MOTIVO, "
    "INUTILIZACAO_DATA, QRCODE_NORMAL, QRCODE_CONTINGENCIA, ID_VENDA_PDV";

constexpr const char* kConexaoPerdidaPrincipal =
    "Perda de conexão ao banco de dados Principal.\r\rSerá necessário reiniciar a aplicação.";
constexpr const char* kConexaoPerdidaSecundario =
    "Perda de conexão ao banco de dados Secundario.\r\rSerá necessário reiniciar a aplicação.";

TFbValue Inteiro(int64_t v) { TFbValue x; x.SetInt64(v); return x; }
TFbValue Texto(const std::string& v) { TFbValue x; x.SetString(v); return x; }
TFbValue Bytes(const std::string& v) { TFbValue x; x.SetBytes(v); return x; }
TFbValue DataHora(TDateTime v) { TFbValue x; x.SetDateTime(v); return x; }

std::string TextoDaLista(const std::vector<std::string>& linhas) {
  std::string r;
  for (const std::string& l : linhas) r += l + "\r\n";
  return r;
}

std::string StemDoArquivo(const std::string& caminho) {
  return std::filesystem::path(caminho).stem().string();
}

// "DD/MM/YYYY", the short date format of the program's users.
TDateTime DataCurta(const std::string& texto) {
  const std::vector<std::string> p = Split(Trim(texto), '/');
  int64_t d = 0, m = 0, a = 0;
  TDateTime r = 0;
  if (p.size() != 3 || !TryStrToInt(p[0], d) || !TryStrToInt(p[1], m) || !TryStrToInt(p[2], a) ||
      !TryEncodeDate(static_cast<int>(a), static_cast<int>(m), static_cast<int>(d), r))
    throw EVEVuException("'" + texto + "' is not a valid date");
  return r;
}

}  // namespace

std::string PrimeirosCaracteres(const std::string& texto, size_t n) {
  size_t i = 0, contados = 0;
  while (i < texto.size() && contados < n) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    size_t tam = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    i += tam;
    ++contados;
  }
  return texto.substr(0, std::min(i, texto.size()));
}

TDMPrincipal::TDMPrincipal(std::string caminhoExecutavel)
    : qryNFCe(ib_Conexao, trPrincipal,
              std::string("select ") + kColunasNFCeAteMsgErro + kColunasNFCeResto +
                  " from NFCE WHERE ID = :ID"),
      qryEmitente(ib_Conexao, trPrincipal, "select * from NFCE_EMITENTE where ID_NFCE = :ID"),
      qryDestinatario(ib_Conexao, trPrincipal, "select * from NFCE_DESTINATARIO where ID_NFCE = :ID"),
      qryProduto(ib_Conexao, trPrincipal,
                 "select * from NFCE_ITEM where ID_NFCE = :ID order by ITEM_SEQUENCIAL"),
      qryProdImposto(ib_Conexao, trPrincipal, "select * from NFCE_ITEM_IMPOSTO where ID_ITEM = :ID"),
      qryPagamento(ib_Conexao, trPrincipal, "select * from NFCE_PAGAMENTO where ID_NFCE = :ID"),
      qryTotal(ib_Conexao, trPrincipal, "select * from NFCE_TOTAL where ID_NFCE = :ID"),
      qryInfoAdicionais(ib_Conexao, trPrincipal, "select * from NFCE_INFOADICIONAIS where ID_NFCE = :ID"),
      qryHistorico(ib_Conexao, trPrincipal, "select * from NFCE_HISTORICO where ID_NFCE = :ID"),
      qryEntrega(ib_Conexao, trPrincipal, "select * from NFCE_ENTREGA where ID_NFCE = :ID"),
      qryRetirada(ib_Conexao, trPrincipal, "select * from NFCE_RETIRADA where ID_NFCE = :ID"),
      qryTransportadora(ib_Conexao, trPrincipal, "select * from NFCE_TRANSPORTADORA where ID_NFCE = :ID"),
      qryCombustivel(ib_Conexao, trPrincipal, "select * from NFCE_COMBUSTIVEL where ID_ITEM = :ID"),
      qryNFCeLista(ib_Conexao, trPrincipal),
      qryProdutoLista(ib_Conexao, trPrincipal,
                      "select * from NFCE_ITEM where ID_NFCE = :ID order by ITEM_SEQUENCIAL"),
      qryHistoricoLista(ib_Conexao, trPrincipal,
                        "select * from NFCE_HISTORICO where ID_NFCE = :ID order by ID"),
      qryInutilizaFaixaNumeracao(ib_Conexao, trPrincipal,
                                 "Select * from NFCE_INUTILIZA_FAIXA where status = 0"),
      cur_aux(ib_Conexao1, IB_Transaction1),
      qryPesqNovaNFCe(ib_Conexao1, IB_Transaction1,
                      "select ENVIAR, CONTINGENCIA, INUTILIZAR, CANCELADA, CONTINGENCIA_OFFLINE, "
                      "EXISTE_ENVIAR, ENVIADA_SEM_RETORNO, RETORNO_SEFAZ_SUCESSO "
                      "from CHECAR_NFCE_ENVIAR (:STATUS_ENVIO)"),
      qryAlteraStatusContingencia(ib_Conexao1, IB_Transaction1,
                                  "Update NFCE set STATUS_NFCE = :STATUS, CONTINGENCIA_DATA = :DATA, "
                                  "CONTINGENCIA_MOTIVO = :MOTIVO, TIPO_EMISSAO = :TIPO_EMISSAO "
                                  "WHERE ID = :ID"),
      cur_Insert_Historico(ib_Conexao1, IB_Transaction1,
                           "Insert into NFCE_HISTORICO (ID_NFCE, DESCRICAO, DATA_HORA, STATUS, "
                           "LOG_EVENTO, LOG_XML) values (:ID_NFCE, :DESCRICAO, :DATA_HORA, "
                           ":STATUS, :LOG_EVENTO, :LOG_XML)"),
      qry_Insert_Ultima_Consulta(ib_Conexao1, IB_Transaction1,
                                 "execute procedure SETA_HORARIO_CONSULTA_NFCE(:ID_NFCE);"),
      SetStatusON(ib_Conexao1, IB_Transaction2, "execute procedure SET_STATUS_ON;"),
      SetStatusOFF(ib_Conexao1, IB_Transaction2, "execute procedure SET_STATUS_OFF;"),
      qryCadRespTec(ib_Conexao1, IB_Transaction1,
                    "SELECT ID, IDCSRT, CSRT, CNPJ, CONTATO, EMAIL, TELEFONE, HASHCSRT "
                    "FROM NFCE_RESPTEC"),
      caminhoExecutavel_(std::move(caminhoExecutavel)),
      qryGravaNota_(ib_Conexao, trPrincipal) {
  qryNFCe.SetTabelaAtualizacao("NFCE", "ID");
  qryInutilizaFaixaNumeracao.SetTabelaAtualizacao("NFCE_INUTILIZA_FAIXA", "ID");
  qryCadRespTec.SetTabelaAtualizacao("NFCE_RESPTEC", "ID");
  ib_Conexao.OnError = [this](const EFbError& e) { ib_ConexaoError(e); };
  ib_Conexao1.OnError = [this](const EFbError& e) { ib_Conexao1Error(e); };
  qryNFCeLista.SetSQL(std::string("select ") + kColunasNFCeAteMsgErro +
                      ", HORARIO_ULTIMA_CONSULTA_NFCE from NFCE");
}

TDMPrincipal::~TDMPrincipal() = default;

void TDMPrincipal::Avisar(const std::function<void(const std::string&)>& onde,
                          const std::string& texto) {
  if (onde) onde(texto);
}

// ---------------------------------------------------------------------------
// Construction and connections

void TDMPrincipal::DataModuleCreate() {
  try {
    NomeVersaoBancoDados = "NFCE";
    Versao = VersaoArquivo(caminhoExecutavel_);
    VerificaDiretorio();
    CopiaConfiguracaoBanco();
    ConectarBancoDados();
    ConectarBancoDados1();
  } catch (...) {
    Avisar(MostrarMensagem, "Falha ao criar DataModule...");
    throw;
  }
}

std::string TDMPrincipal::VersaoArquivo(const std::string& Caminho) const {
  // Only our own executable carries a version, the one it was built with.
  if (Caminho.empty() || !ArquivoExiste(Caminho)) return "";
  std::error_code ec;
  const bool nosso = Caminho == caminhoExecutavel_ ||
                     std::filesystem::equivalent(Caminho, CaminhoDoPrograma(), ec);
  if (!nosso) return "";
  std::vector<std::string> partes = Split(NFE_VERSION, '.');
  while (partes.size() < 4) partes.push_back("0");
  partes.resize(4);
  return partes[0] + "." + partes[1] + "." + partes[2] + "." + partes[3];
}

void TDMPrincipal::VerificaDiretorio() {
  DiretorioExe = ComBarraFinal(std::filesystem::path(caminhoExecutavel_).parent_path().string());
}

std::string TDMPrincipal::ArquivoConfiguracao() const { return DiretorioExe + "BancoDados.ini"; }

void TDMPrincipal::CopiaConfiguracaoBanco() {
  const std::string arquivo = ArquivoConfiguracao();
  if (!ArquivoExiste(arquivo)) return;
  TMemIniFile ini(arquivo);
  const std::string secao = StemDoArquivo(caminhoExecutavel_);
  if (ini.SectionExists(secao)) return;
  std::vector<std::string> linhas = SplitLines(LerArquivo(arquivo));
  linhas.push_back("[" + secao + "]");
  for (const std::string& l : ini.ReadSectionValues(SecaoConfiguracaoPadrao)) linhas.push_back(l);
  // The file holds the database password: only its owner may read it.
  GravarArquivoAtomico(arquivo, JoinLines(linhas) + "\r\n", 0600);
}

bool TDMPrincipal::LerParametros(TFbAttachment& conexao, const std::string& arquivoPadrao) {
  const std::string arquivo = ArquivoConfiguracao();
  if (!ArquivoExiste(arquivo)) return false;
  TMemIniFile ini(arquivo);
  const std::string secao = StemDoArquivo(caminhoExecutavel_);
  TFbParametrosConexao p;
  if (ini.ReadInteger(secao, "Servidor", 0) == 1) {
    p.Protocolo = TFbProtocolo::TcpIp;
    p.Servidor = ini.ReadString(secao, "NomeServidor", "");
  }
  p.Caminho = ini.ReadString(secao, "Arquivo", arquivoPadrao);
  p.Usuario = ini.ReadString(secao, "Usuario", "SYSDBA");
  p.Senha = SenhaDoArquivo(ini.ReadString(secao, "Senha", SenhaPadrao), SenhaPadrao);
  conexao.Parametros = p;
  return true;
}

void TDMPrincipal::ConectarConexao(TFbAttachment& conexao, const std::string& arquivoPadrao) {
  VerificaDiretorio();
  conexao.Disconnect();
  if (!LerParametros(conexao, DiretorioExe + arquivoPadrao)) {
    TMemIniFile ini;
    const std::string secao = StemDoArquivo(caminhoExecutavel_);
    ini.WriteInteger(secao, "Servidor", 0);
    ini.WriteString(secao, "NomeServidor", "");
    ini.WriteString(secao, "Arquivo", DiretorioExe + ArquivoPrincipalPadrao);
    ini.WriteString(secao, "Usuario", "SYSDBA");
    ini.WriteString(secao, "Senha", SenhaPadrao);
    GravarArquivoAtomico(ArquivoConfiguracao(), ini.GetText(), 0600);
    LerParametros(conexao, DiretorioExe + arquivoPadrao);
  }
  const std::vector<std::string> aguarde = {
      "Conectando ao Servidor...",
      "Se esta operação demorar muito tempo, verifique se o servidor está ligado."};
  try {
    if (conexao.Parametros.Protocolo == TFbProtocolo::TcpIp) MostrarAguardeLinhas(aguarde, false);
    conexao.Connect();
    FecharAguarde();
  } catch (...) {
    FecharAguarde();
    if (MostrarDialogoConexao) MostrarDialogoConexao();
    conexao.Disconnect();
    if (!LerParametros(conexao, DiretorioExe + "Banco/" + NomeBancoDadosPadrao + ".FDB")) {
      conexao.Parametros.Protocolo = TFbProtocolo::Local;
      conexao.Parametros.Servidor.clear();
      conexao.Parametros.Caminho.clear();
    }
    try {
      if (conexao.Parametros.Protocolo == TFbProtocolo::TcpIp) MostrarAguardeLinhas(aguarde, false);
      conexao.Connect();
    } catch (...) {
    }
    FecharAguarde();
  }
  if (!conexao.Connected()) Sair = true;
}

void TDMPrincipal::ConectarBancoDados() { ConectarConexao(ib_Conexao, ArquivoPrincipalPadrao); }

void TDMPrincipal::ConectarBancoDados1() { ConectarConexao(ib_Conexao1, ArquivoSecundarioPadrao); }

void TDMPrincipal::DesconectarBancoDados() {
  try {
    if (IB_Transaction1.InTransaction()) IB_Transaction1.RollbackRetaining();
    if (IB_Transaction2.InTransaction()) IB_Transaction2.RollbackRetaining();
    FecharTodasTabelas();
    for (TFbAttachment* c : {&ib_Conexao, &ib_Conexao1}) {
      c->Disconnect();
      c->Parametros.Servidor.clear();
      c->Parametros.Protocolo = TFbProtocolo::Local;
      c->Parametros.Caminho.clear();
    }
  } catch (...) {
    Avisar(MostrarMensagem, "Falha ao Desconectar Banco de Dados...");
    throw;
  }
}

bool TDMPrincipal::ReiniciarConexaoBancoDados() {
  DesconectarBancoDados();
  FecharTabelas();
  Versao = VersaoArquivo(caminhoExecutavel_);
  VerificaDiretorio();
  ConectarBancoDados();
  ConectarBancoDados1();
  AbrirTabelas();
  return true;
}

void TDMPrincipal::TratarPerdaDeConexao(const TFbAttachment& conexao, const EFbError& erro,
                                        const std::string& texto) {
  // Only a connection that was open can be lost; failed connects take their
  // normal course.
  if (!conexao.Connected() || !EhConexaoPerdida(erro)) return;
  // Never retried silently: the operator is told and the program ends.
  Avisar(MostrarErro, texto);
  if (PerguntarSimNao && PerguntarSimNao("Deseja reiniciar a aplicação?") && ReiniciarAplicacao)
    ReiniciarAplicacao();
  if (EncerrarProcesso) EncerrarProcesso(0);
  else std::_Exit(0);
}

void TDMPrincipal::ib_ConexaoError(const EFbError& erro) {
  TratarPerdaDeConexao(ib_Conexao, erro, kConexaoPerdidaPrincipal);
}

void TDMPrincipal::ib_Conexao1Error(const EFbError& erro) {
  TratarPerdaDeConexao(ib_Conexao1, erro, kConexaoPerdidaSecundario);
}

// ---------------------------------------------------------------------------
// Pending work and the queue

bool TDMPrincipal::ChecarEnvioNFCe(int StatusEnvio) {
  TiposNfce = TTiposNfce{};
  qryPesqNovaNFCe.Close();
  qryPesqNovaNFCe.ParamByName("STATUS_ENVIO").SetInt64(StatusEnvio);
  qryPesqNovaNFCe.Open();
  auto flag = [&](const char* coluna) { return qryPesqNovaNFCe.FieldByName(coluna).AsInt64() > 0; };
  TiposNfce.EXISTE_ENVIAR = flag("EXISTE_ENVIAR");
  TiposNfce.ENVIAR = flag("ENVIAR");
  TiposNfce.CONTINGENCIA = flag("CONTINGENCIA");
  TiposNfce.CONTINGENCIA_OFFLINE = flag("CONTINGENCIA_OFFLINE");
  TiposNfce.CANCELADA = flag("CANCELADA");
  TiposNfce.INUTILIZAR = flag("INUTILIZAR");
  TiposNfce.ENVIADA_SEM_RETORNO = flag("ENVIADA_SEM_RETORNO");
  TiposNfce.RETORNO_SEFAZ_SUCESSO = flag("RETORNO_SEFAZ_SUCESSO");
  qryPesqNovaNFCe.Close();
  return true;
}

int TDMPrincipal::RetornaProximoID_NFCeEnviar(int tipo) {
  try {
    cur_aux.Close();
    if (tipo == 13 || tipo == 14) {
      cur_aux.SetSQL(std::string("select first 1 ID from nfce where (STATUS_NFCE = :TIPO) ") +
                     (tipo == 13 ? "AND (STATUS_ENVIO = 4) " : "AND (STATUS_ENVIO = 3) ") +
                     "AND (coalesce(DATEDIFF(MINUTE FROM CAST(HORARIO_ULTIMA_CONSULTA_NFCE AS "
                     "TIMESTAMP) TO CAST('NOW' AS TIMESTAMP)),10) >= 10) order by id asc");
    } else {
      cur_aux.SetSQL(
          "select first 1 ID from nfce where (STATUS_NFCE = :TIPO) AND (STATUS_ENVIO = 0) "
          "order by id asc");
    }
    cur_aux.ParamByName("TIPO").SetInt64(tipo);
    cur_aux.Open();
    const int id = cur_aux.IsEmpty() ? 0 : cur_aux.FieldByName("ID").AsInteger();
    cur_aux.Close();
    return id;
  } catch (...) {
    cur_aux.Close();
    return -1;
  }
}

int TDMPrincipal::SetarManualNFCeParaEnvio(int ID, int tipo) {
  std::string sql = " update NFCE set LOTE_NF = 0, ";
  if (tipo == 0)
    sql +=
        " NUMERO_RECIBO = null, NUMERO_PROTOCOLO = null, ARQUIVO_XML = null, XML_SEFAZ_OK = null, "
        " XML_ORIGINAL = null, ULTIMA_MSGERRO = null, CONTINGENCIA_DATA = null, "
        "CONTINGENCIA_MOTIVO = null,  CANCELAMENTO_DATAHORA = null, CANCELAMENTO_MOTIVO = null, "
        "CANCELAMENTO_PROTOCOLO = null,  CANCELAMENTO_XML = null, CHAVE_NFCE = null, "
        "ULTIMO_STATUS_SEFAZ = 0,  QRCODE_NORMAL = null, QRCODE_CONTINGENCIA = null, ";
  sql += " DATA_EMISSAO = :DTE, DATA_SAIDA_ENTRADA = :DTSE, HORA_SAIDA_ENTRADA = :HSE, ";
  sql += " STATUS_ENVIO = 0, STATUS_NFCE = :STNF, ";
  if (tipo == -1) sql += " COD_NF = :NOVOID, NUMERO_NF = :NOVOID,";
  sql += " FINALIZADA = 0 ";
  sql += " where (ID = :IDNF)";
  // Nothing is written without the secondary connection.
  if (!ib_Conexao1.Connected()) return -1;
  try {
    int64_t novoNumero = 0;
    if (tipo == -1) {
      cur_aux.Close();
      cur_aux.SetSQL("select max(COD_NF) + 1 AS CODNF1 from NFCE");
      cur_aux.Open();
      novoNumero = cur_aux.FieldByName("CODNF1").AsInt64();
      cur_aux.Close();
    }
    cur_aux.SetSQL(sql);
    const TDateTime agora = Now();
    cur_aux.ParamByName("DTE").SetDateTime(agora);
    cur_aux.ParamByName("DTSE").SetDateTime(agora);
    cur_aux.ParamByName("HSE").SetDateTime(agora);
    cur_aux.ParamByName("STNF").SetInt64(tipo == -1 ? 0 : tipo);
    cur_aux.ParamByName("IDNF").SetInt64(ID);
    if (tipo == -1) cur_aux.ParamByName("NOVOID").SetInt64(novoNumero);
    IB_Transaction1.StartTransaction();
    cur_aux.ExecSQL();
    IB_Transaction1.CommitRetaining();
    cur_aux.Close();
    return 0;
  } catch (...) {
    cur_aux.Close();
    try { IB_Transaction1.RollbackRetaining(); } catch (...) {}
    throw;
  }
}

bool TDMPrincipal::AlterarStatusNFCeContingencia(int ID, int STatus, const std::string& Motivo) {
  try {
    qryAlteraStatusContingencia.ParamByName("STATUS").SetInt64(STatus);
    qryAlteraStatusContingencia.ParamByName("DATA").SetDateTime(Now());
    qryAlteraStatusContingencia.ParamByName("MOTIVO").SetString(Motivo);
    qryAlteraStatusContingencia.ParamByName("TIPO_EMISSAO").SetInt64(9);
    qryAlteraStatusContingencia.ParamByName("ID").SetInt64(ID);
    qryAlteraStatusContingencia.ExecSQL();
    const bool gravou = qryAlteraStatusContingencia.RowsAffected() > 0;
    qryAlteraStatusContingencia.Close();
    return gravou;
  } catch (...) {
    qryAlteraStatusContingencia.Close();
    return false;
  }
}

// ---------------------------------------------------------------------------
// Loading and closing the invoice

void TDMPrincipal::AtualizarDetalhesDoItem() {
  const TFbValue idItem = qryProduto.Eof() ? TFbValue{} : qryProduto.FieldByName("ID").Valor;
  ReabrirComID({&qryProdImposto, &qryCombustivel}, idItem);
}

void TDMPrincipal::AbrirTabelasDaNota(int IDNFCE) {
  qryNFCe.Close();
  qryNFCe.ParamByName("ID").SetInt64(IDNFCE);
  qryNFCe.Open();
  const TFbValue id = qryNFCe.Eof() ? TFbValue{} : qryNFCe.FieldByName("ID").Valor;
  ReabrirComID({&qryEmitente, &qryDestinatario, &qryProduto}, id);
  AtualizarDetalhesDoItem();
  ReabrirComID({&qryPagamento, &qryTotal, &qryInfoAdicionais, &qryHistorico, &qryEntrega,
                &qryRetirada, &qryTransportadora},
               id);
}

bool TDMPrincipal::AbrirTabelasParaEnvio(int IDNFCE) {
  try {
    AbrirTabelasDaNota(IDNFCE);
    return true;
  } catch (...) {
    return false;
  }
}

int TDMPrincipal::AbrirTabelaParaEnvioContingenciaOffLine(int IDNFCE) {
  try {
    qryNFCe.Close();
    qryNFCe.ParamByName("ID").SetInt64(IDNFCE);
    qryNFCe.Open();
    if (qryNFCe.IsEmpty()) {
      qryNFCe.Close();
      MsgUltimoERRO = "Nenhum registro localizado na base de dados";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    MsgUltimoERRO = e.what();
    return 2;
  }
}

bool TDMPrincipal::AbrirTabelas() {
  AbrirTabelasDaNota(1);
  return true;
}

void TDMPrincipal::FecharTabelasDaNota() {
  for (TFbQuery* q : {&qryTransportadora, &qryEmitente, &qryDestinatario, &qryProduto,
                      &qryProdImposto, &qryPagamento, &qryTotal, &qryInfoAdicionais, &qryHistorico,
                      &qryEntrega, &qryRetirada, &qryNFCe, &qryCombustivel})
    q->Close();
}

bool TDMPrincipal::FecharTabelas() {
  try {
    FecharTabelasDaNota();
  } catch (...) {
    Avisar(MostrarMensagem, "Falha ao FecharTabelas...");
    throw;
  }
  return true;
}

bool TDMPrincipal::FecharTodasTabelas() {
  try {
    FecharTabelasDaNota();
  } catch (...) {
    Avisar(MostrarMensagem, "Falha ao FecharTodasTabelas...");
    throw;
  }
  return true;
}

bool TDMPrincipal::NotaAbertaE(std::optional<int> id) {
  if (!qryNFCe.Active() || qryNFCe.Eof()) return false;
  return !id || qryNFCe.FieldByName("ID").AsInt64() == *id;
}

std::string TDMPrincipal::LerXmlDaNota(int IDNFCE, const std::string& coluna) {
  if (NotaAbertaE(IDNFCE)) return qryNFCe.FieldByName(coluna).AsBytes();
  if (qryNFCe.Active()) {
    // Another invoice is open: read this one without disturbing it.
    try {
      cur_aux.Close();
      cur_aux.SetSQL("select " + coluna + " from NFCE where ID = :IDNF");
      cur_aux.ParamByName("IDNF").SetInt64(IDNFCE);
      cur_aux.Open();
      std::string xml = cur_aux.IsEmpty() ? "" : cur_aux.FieldByName(coluna).AsBytes();
      cur_aux.Close();
      return xml;
    } catch (...) {
      cur_aux.Close();
      return "";
    }
  }
  if (AbrirTabelaParaEnvioContingenciaOffLine(IDNFCE) == 0)
    return qryNFCe.FieldByName(coluna).AsBytes();
  return "";
}

std::string TDMPrincipal::RetornaXMLParaEnvioOffLine(int IDNFCE) {
  return LerXmlDaNota(IDNFCE, "CONTINGENCIA_XML");
}

std::string TDMPrincipal::RetornaXMLParaCancelamento(int IDNFCE, int TipoEmissao) {
  if (TipoEmissao == 1) return LerXmlDaNota(IDNFCE, "XML_ORIGINAL");
  if (TipoEmissao == 9) return LerXmlDaNota(IDNFCE, "CONTINGENCIA_XML");
  LerXmlDaNota(IDNFCE, "XML_ORIGINAL");  // the same row selection
  return "";
}

// ---------------------------------------------------------------------------
// Readers through cur_aux

std::string TDMPrincipal::RetornaCPFCNPJ_Emitente(int IDNFCE) {
  try {
    cur_aux.Close();
    cur_aux.SetSQL("select CPF_CNPJ, CPF, CNPJ from NFCE_EMITENTE where (ID_NFCE = :IDNFCE)");
    cur_aux.ParamByName("IDNFCE").SetInt64(IDNFCE);
    cur_aux.Open();
    std::string r;
    if (!cur_aux.IsEmpty())
      r = cur_aux.FieldByName("CPF_CNPJ").AsInt64() != 0 ? cur_aux.FieldByName("CNPJ").AsString()
                                                          : cur_aux.FieldByName("CPF").AsString();
    cur_aux.Close();
    return r;
  } catch (...) {
    cur_aux.Close();
    return "";
  }
}

int TDMPrincipal::retornaIDNotaSubstituta(int IDATUAL) {
  try {
    cur_aux.Close();
    cur_aux.SetSQL(
        "select Coalesce(ID_NFCE_SUBSTITUICAO,0) AS ID_NFCE_SUBSTITUICAO from nfce "
        "where (ID = :IDNF) and coalesce(NFCE_SUBSTITUICAO,0) = 1");
    cur_aux.ParamByName("IDNF").SetInt64(IDATUAL);
    cur_aux.Open();
    const int r = cur_aux.IsEmpty() ? -1 : cur_aux.FieldByName("ID_NFCE_SUBSTITUICAO").AsInteger();
    cur_aux.Close();
    return r;
  } catch (...) {
    cur_aux.Close();
    return -1;
  }
}

std::string TDMPrincipal::retornaChaveNFceSubstituta(int IDNFCe) {
  try {
    cur_aux.Close();
    cur_aux.SetSQL(
        "select CHAVE_NFCE from nfce "
        "where (ID = :IDNF) and STATUS_ENVIO = 3 and ULTIMO_STATUS_SEFAZ = 100");
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCe);
    cur_aux.Open();
    std::string r = cur_aux.IsEmpty() ? "" : cur_aux.FieldByName("CHAVE_NFCE").AsString();
    cur_aux.Close();
    return r;
  } catch (...) {
    cur_aux.Close();
    return "";
  }
}

std::string TDMPrincipal::retornaNrProtocolo(int IDNFCe) {
  try {
    cur_aux.Close();
    cur_aux.SetSQL("select NUMERO_PROTOCOLO from nfce where (ID = :IDNF)");
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCe);
    cur_aux.Open();
    std::string r = cur_aux.IsEmpty() ? "" : cur_aux.FieldByName("NUMERO_PROTOCOLO").AsString();
    cur_aux.Close();
    return r;
  } catch (...) {
    cur_aux.Close();
    return "";
  }
}

int TDMPrincipal::RetornaLoteAtual(int IDNFCE) {
  try {
    cur_aux.Close();
    cur_aux.SetSQL("select Coalesce(LOTE_NF,0) AS LOTE from nfce where (ID = :IDNF)");
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCE);
    cur_aux.Open();
    const int r = cur_aux.IsEmpty() ? 0 : cur_aux.FieldByName("LOTE").AsInteger();
    cur_aux.Close();
    return r;
  } catch (...) {
    cur_aux.Close();
    return -1;
  }
}

int TDMPrincipal::NovoLote(int IDNFCE) {
  try {
    cur_aux.Close();
    // The identifier is bound, never pasted into the statement.
    cur_aux.SetSQL("select NUMEROLOTE from NOVO_LOTE(:IDNF)");
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCE);
    IB_Transaction1.StartTransaction();
    cur_aux.Open();
    const int r = cur_aux.IsEmpty() ? 0 : cur_aux.FieldByName("NUMEROLOTE").AsInteger();
    IB_Transaction1.CommitRetaining();
    cur_aux.Close();
    return r;
  } catch (...) {
    cur_aux.Close();
    try { IB_Transaction1.RollbackRetaining(); } catch (...) {}
    return 0;
  }
}

// ---------------------------------------------------------------------------
// Result writers

bool TDMPrincipal::GravarNaNota(std::optional<int> id, const TColunas& colunas) {
  if (colunas.empty()) return true;
  if (NotaAbertaE(id)) {
    qryNFCe.Edit();
    for (const auto& [coluna, valor] : colunas) {
      TFbField& f = qryNFCe.FieldByName(coluna);
      f.Valor = valor;
      f.Modificado = true;
    }
    return qryNFCe.Post() > 0;
  }
  if (!id) return false;  // nothing open to write to
  // The invoice is not the open row: write it by its identifier.
  std::string sql = "update NFCE set ";
  for (size_t i = 0; i < colunas.size(); ++i)
    sql += (i ? ", " : "") + colunas[i].first + " = :P" + std::to_string(i);
  sql += " where ID = :IDNF";
  qryGravaNota_.SetSQL(sql);
  for (size_t i = 0; i < colunas.size(); ++i)
    qryGravaNota_.ParamByName("P" + std::to_string(i)) = colunas[i].second;
  qryGravaNota_.ParamByName("IDNF").SetInt64(*id);
  qryGravaNota_.ExecSQL();
  const bool gravou = qryGravaNota_.RowsAffected() > 0;
  qryGravaNota_.Close();
  return gravou;
}

namespace {

int Finalizada(int ST_ENVIO, int ST_NFCE) { return ST_ENVIO == 0 && ST_NFCE == 6 ? 0 : 1; }

}  // namespace

bool TDMPrincipal::GravaRetornoSEFAZ_OK(const std::string& NumRecibo,
                                        const std::string& NumProtocolo,
                                        const std::string& ChaveNFCe, const std::string& qrCode,
                                        int ID_NFCE, int ST_NFCE, int ST_ENVIO,
                                        const std::string& Xml, const std::string& Xml_original,
                                        bool ApagaMsgErro) {
  TColunas c;
  if (ApagaMsgErro) c.emplace_back("ULTIMA_MSGERRO", TFbValue{});
  if (!qrCode.empty()) c.emplace_back("QRCODE_NORMAL", Texto(qrCode));
  if (!NumRecibo.empty()) c.emplace_back("NUMERO_RECIBO", Texto(NumRecibo));
  if (!NumProtocolo.empty()) c.emplace_back("NUMERO_PROTOCOLO", Texto(NumProtocolo));
  c.emplace_back("STATUS_ENVIO", Inteiro(ST_ENVIO));
  c.emplace_back("STATUS_NFCE", Inteiro(ST_NFCE));
  if (!ChaveNFCe.empty()) c.emplace_back("CHAVE_NFCE", Texto(ChaveNFCe));
  if (!Xml.empty()) c.emplace_back("XML_SEFAZ_OK", Bytes(Xml));
  if (!Xml_original.empty()) c.emplace_back("XML_ORIGINAL", Bytes(Xml_original));
  c.emplace_back("FINALIZADA", Inteiro(Finalizada(ST_ENVIO, ST_NFCE)));
  return GravarNaNota(ID_NFCE, c);
}

bool TDMPrincipal::GravaRetornoSEFAZ_OK_Contingencia(const std::string& NumProtocolo,
                                                     int StatusSefaz, int ST_NFCE, int ST_ENVIO,
                                                     const std::string& Xml_original) {
  TColunas c;
  if (!NumProtocolo.empty()) c.emplace_back("NUMERO_PROTOCOLO", Texto(NumProtocolo));
  c.emplace_back("ULTIMO_STATUS_SEFAZ", Inteiro(StatusSefaz));
  c.emplace_back("STATUS_ENVIO", Inteiro(ST_ENVIO));
  c.emplace_back("STATUS_NFCE", Inteiro(ST_NFCE));
  c.emplace_back("XML_ORIGINAL", Bytes(Xml_original));
  c.emplace_back("FINALIZADA", Inteiro(Finalizada(ST_ENVIO, ST_NFCE)));
  return GravarNaNota(std::nullopt, c);
}

bool TDMPrincipal::GravaRetornoSEFAZ_ERRO(const std::string& NumERRO, const std::string& MsgERRO,
                                          int ID_NFCE, int ST_NFCE, int ST_ENVIO,
                                          const std::string& Xml,
                                          const std::string& Xml_original) {
  TColunas c;
  if (!NumERRO.empty() || !MsgERRO.empty())
    c.emplace_back("ULTIMA_MSGERRO",
                   Texto(PrimeirosCaracteres("(" + NumERRO + ") " + MsgERRO, 249)));
  c.emplace_back("STATUS_ENVIO", Inteiro(ST_ENVIO));
  c.emplace_back("STATUS_NFCE", Inteiro(ST_NFCE));
  if (!Xml.empty()) c.emplace_back("XML_SEFAZ_OK", Bytes(Xml));
  if (!Xml_original.empty()) c.emplace_back("XML_ORIGINAL", Bytes(Xml_original));
  c.emplace_back("FINALIZADA", Inteiro(2));
  return GravarNaNota(ID_NFCE, c);
}

bool TDMPrincipal::GravaNrRecibo(const std::string& NrRecibo) {
  if (Trim(NrRecibo).empty()) return true;
  return GravarNaNota(std::nullopt, {{"NUMERO_RECIBO", Texto(NrRecibo)}});
}

bool TDMPrincipal::GravaUltimoCodigoProcessamentoSEFAZ(int Codigo) {
  return GravarNaNota(std::nullopt, {{"ULTIMO_STATUS_SEFAZ", Inteiro(Codigo)}});
}

bool TDMPrincipal::GravaXML_Contingencia(const std::string& Xml_Contingencia,
                                         const std::string& qrCode) {
  TColunas c;
  if (!qrCode.empty()) c.emplace_back("QRCODE_CONTINGENCIA", Texto(qrCode));
  c.emplace_back("CONTINGENCIA_XML", Bytes(Xml_Contingencia));
  return GravarNaNota(std::nullopt, c);
}

bool TDMPrincipal::GravaCancelamentoOK(int IDNFCE, int TIPO_EMISSAO, int STATUS_ENVIO,
                                       int STATUS_NFCE, int FINALIZADA, int ULTIMO_STATUS_SEFAZ,
                                       TDateTime DATAHORA, const std::string& PROTOCOLO,
                                       const std::string& CANCELAMENTO_MOTIVO,
                                       const std::string& CANCELAMENTO_XML,
                                       const std::string& RETORNO_XML) {
  return GravarNaNota(IDNFCE, {{"TIPO_EMISSAO", Inteiro(TIPO_EMISSAO)},
                               {"STATUS_ENVIO", Inteiro(STATUS_ENVIO)},
                               {"STATUS_NFCE", Inteiro(STATUS_NFCE)},
                               {"FINALIZADA", Inteiro(FINALIZADA)},
                               {"ULTIMO_STATUS_SEFAZ", Inteiro(ULTIMO_STATUS_SEFAZ)},
                               {"CANCELAMENTO_XML", Bytes(CANCELAMENTO_XML)},
                               {"CANCELAMENTO_DATAHORA", DataHora(DATAHORA)},
                               {"CANCELAMENTO_PROTOCOLO", Texto(PROTOCOLO)},
                               {"CANCELAMENTO_MOTIVO", Texto(PrimeirosCaracteres(CANCELAMENTO_MOTIVO, 255))},
                               {"ARQUIVO_XML", Bytes(RETORNO_XML)}});
}

bool TDMPrincipal::GravaCancelamentoERRO(int IDNFCE, int TIPO_EMISSAO, int STATUS_ENVIO,
                                         int STATUS_NFCE, int FINALIZADA, int ULTIMO_STATUS_SEFAZ,
                                         TDateTime DATAHORA, const std::string& PROTOCOLO,
                                         const std::string& CANCELAMENTO_MOTIVO,
                                         const std::string& CANCELAMENTO_XML,
                                         const std::string& ULTIMA_MSG_ERRO) {
  TColunas c = {{"TIPO_EMISSAO", Inteiro(TIPO_EMISSAO)},
                {"STATUS_ENVIO", Inteiro(STATUS_ENVIO)},
                {"STATUS_NFCE", Inteiro(STATUS_NFCE)},
                {"FINALIZADA", Inteiro(FINALIZADA)},
                {"ULTIMO_STATUS_SEFAZ", Inteiro(ULTIMO_STATUS_SEFAZ)},
                {"CANCELAMENTO_XML", Bytes(CANCELAMENTO_XML)},
                {"CANCELAMENTO_DATAHORA", DataHora(DATAHORA)},
                {"CANCELAMENTO_PROTOCOLO", Texto(PROTOCOLO)},
                {"CANCELAMENTO_MOTIVO", Texto(PrimeirosCaracteres(CANCELAMENTO_MOTIVO, 255))}};
  if (!ULTIMA_MSG_ERRO.empty())
    c.emplace_back("ULTIMA_MSGERRO", Texto(PrimeirosCaracteres(ULTIMA_MSG_ERRO, 249)));
  return GravarNaNota(IDNFCE, c);
}

bool TDMPrincipal::GravaInutilizacaoOK(int IDNFCE, int STATUS_SEFAZ, TDateTime DataRec,
                                       const std::string& Motivo, const std::string& PROTOCOLO) {
  return GravarNaNota(IDNFCE, {{"ULTIMO_STATUS_SEFAZ", Inteiro(STATUS_SEFAZ)},
                               {"INUTILIZACAO_DATA", DataHora(DataRec)},
                               {"INUTILIZACAO_MOTIVO", Texto(PrimeirosCaracteres(Motivo, 255))},
                               {"NUMERO_PROTOCOLO", Texto(PROTOCOLO)},
                               {"TIPO_EMISSAO", Inteiro(1)},
                               {"STATUS_ENVIO", Inteiro(3)},
                               {"STATUS_NFCE", Inteiro(12)},
                               {"FINALIZADA", Inteiro(3)}});
}

bool TDMPrincipal::GravaInutilizacaoERRO(int IDNFCE, int STATUS_SEFAZ, TDateTime DataRec,
                                         const std::string& Motivo) {
  TColunas c = {{"ULTIMO_STATUS_SEFAZ", Inteiro(STATUS_SEFAZ)},
                {"INUTILIZACAO_DATA", DataHora(DataRec)}};
  if (!Motivo.empty()) c.emplace_back("ULTIMA_MSGERRO", Texto(PrimeirosCaracteres(Motivo, 249)));
  c.emplace_back("TIPO_EMISSAO", Inteiro(1));
  c.emplace_back("STATUS_ENVIO", Inteiro(4));
  c.emplace_back("STATUS_NFCE", Inteiro(4));
  c.emplace_back("FINALIZADA", Inteiro(2));
  return GravarNaNota(IDNFCE, c);
}

// ---------------------------------------------------------------------------
// Writers by identifier

bool TDMPrincipal::GravaLoteAtual(int IDNFCE, int LOTE) {
  try {
    cur_aux.Close();
    cur_aux.SetSQL("update NFCE set LOTE_NF = :LOTE where (ID = :IDNF)");
    cur_aux.ParamByName("LOTE").SetInt64(LOTE);
    cur_aux.ParamByName("IDNF").SetInt64(IDNFCE);
    cur_aux.ExecSQL();
    const bool gravou = cur_aux.RowsAffected() > 0;
    cur_aux.Close();
    return gravou;
  } catch (...) {
    cur_aux.Close();
    return false;
  }
}

bool TDMPrincipal::GravaHistorico(int IDNFCE, const std::string& Descricao, int STatus,
                                  const std::vector<std::string>& Log_Evento,
                                  const std::vector<std::string>& Log_Xml) {
  try {
    cur_Insert_Historico.Close();
    IB_Transaction1.StartTransaction();
    cur_Insert_Historico.ParamByName("ID_NFCE").SetInt64(IDNFCE);
    cur_Insert_Historico.ParamByName("DESCRICAO").SetString(PrimeirosCaracteres(Descricao, 249));
    cur_Insert_Historico.ParamByName("DATA_HORA").SetDateTime(Now());
    cur_Insert_Historico.ParamByName("STATUS").SetInt64(STatus);
    cur_Insert_Historico.ParamByName("LOG_EVENTO").SetString(TextoDaLista(Log_Evento));
    cur_Insert_Historico.ParamByName("LOG_XML").SetBytes(TextoDaLista(Log_Xml));
    cur_Insert_Historico.ExecSQL();
    IB_Transaction1.CommitRetaining();
    cur_Insert_Historico.Close();
    return true;
  } catch (...) {
    cur_Insert_Historico.Close();
    try { IB_Transaction1.RollbackRetaining(); } catch (...) {}
    return false;
  }
}

bool TDMPrincipal::GravaHorarioRetornoConsulta(int IDNFCE) {
  try {
    qry_Insert_Ultima_Consulta.ParamByName("ID_NFCE").SetInt64(IDNFCE);
    IB_Transaction1.StartTransaction();
    qry_Insert_Ultima_Consulta.ExecSQL();
    IB_Transaction1.CommitRetaining();
    qry_Insert_Ultima_Consulta.Close();
    return true;
  } catch (...) {
    qry_Insert_Ultima_Consulta.Close();
    try { IB_Transaction1.RollbackRetaining(); } catch (...) {}
    return false;
  }
}

// ---------------------------------------------------------------------------
// The configuration row

int TDMPrincipal::LerComandoExecutar(bool Start) {
  try {
    ProcessarMensagens();
    cur_aux.Close();
    cur_aux.SetSQL("select COMANDO_EXECUTAR from NFCE_CONFIGURACAO");
    cur_aux.Open();
    const int comando = cur_aux.IsEmpty() ? 0 : cur_aux.FieldByName("COMANDO_EXECUTAR").AsInteger();
    cur_aux.Close();
    ProcessarMensagens();
    if (!Start && (comando == 0 || comando == 1)) return comando;
    ProcessarMensagens();
    cur_aux.SetSQL("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 0");
    IB_Transaction1.StartTransaction();
    cur_aux.ExecSQL();
    IB_Transaction1.CommitRetaining();
    cur_aux.Close();
    ProcessarMensagens();
    return Start ? 0 : comando;
  } catch (...) {
    try { IB_Transaction1.RollbackRetaining(); } catch (...) {}
    cur_aux.Close();
    return -1;
  }
}

bool TDMPrincipal::AtualizarConfiguracao(const std::string& sql, const std::string& param,
                                         int64_t valor) {
  try {
    ProcessarMensagens();
    cur_aux.Close();
    cur_aux.SetSQL(sql);
    cur_aux.ParamByName(param).SetInt64(valor);
    cur_aux.ExecSQL();
    cur_aux.Close();
    return true;
  } catch (...) {
    cur_aux.Close();
    return false;
  }
}

int TDMPrincipal::GravarComandoExecutar(int cmd) {
  return AtualizarConfiguracao("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = :CMD", "CMD", cmd)
             ? 0 : -1;
}

int TDMPrincipal::LerTesteProducao() {
  try {
    ProcessarMensagens();
    cur_aux.Close();
    cur_aux.SetSQL("select TESTE_PRODUCAO from NFCE_CONFIGURACAO");
    cur_aux.Open();
    const int r = cur_aux.IsEmpty() ? -1 : cur_aux.FieldByName("TESTE_PRODUCAO").AsInteger();
    cur_aux.Close();
    return r;
  } catch (...) {
    cur_aux.Close();
    return -2;
  }
}

int TDMPrincipal::GravarTesteProducao(int cmd) {
  return AtualizarConfiguracao("update NFCE_CONFIGURACAO set TESTE_PRODUCAO = :CMD", "CMD", cmd)
             ? 0 : 1;
}

bool TDMPrincipal::preencheAmbienteSEFAZ(int16_t valor) {
  if (valor != 0 && valor != 1) return false;
  return AtualizarConfiguracao("update NFCE_CONFIGURACAO set AMBIENTE_SEFAZ = :AMBIENTE_SEFAZ",
                               "AMBIENTE_SEFAZ", valor);
}

bool TDMPrincipal::preencheSeJaFoiRealizadoTesteDeConfiguracao(int16_t valor) {
  if (valor != 0 && valor != 1) return false;
  return AtualizarConfiguracao("update NFCE_CONFIGURACAO set TESTE_REALIZADO = :TESTE_REALIZADO",
                               "TESTE_REALIZADO", valor);
}

bool TDMPrincipal::verificaSeJaFoiRealizadoTesteDeConfiguracao() {
  try {
    ProcessarMensagens();
    cur_aux.Close();
    cur_aux.SetSQL(
        "select coalesce(TESTE_REALIZADO,0) as TESTE_REALIZADO from NFCE_CONFIGURACAO");
    cur_aux.Open();
    const bool r = !cur_aux.IsEmpty() && cur_aux.FieldByName("TESTE_REALIZADO").AsInt64() != 0;
    cur_aux.Close();
    return r;
  } catch (...) {
    cur_aux.Close();
    return false;
  }
}

bool TDMPrincipal::SalvarDadosCertificado(TDateTime Validade, const std::string& CNPJ) {
  if (!ib_Conexao1.Connected()) return false;
  try {
    cur_aux.Close();
    cur_aux.SetSQL(
        "update NFCE_CONFIGURACAO set CERTIFICADO_CNPJ = :CNPJ, CERTIFICADO_VALIDADE = :DATA "
        "where ID = 1");
    cur_aux.ParamByName("CNPJ").SetString(CNPJ);
    cur_aux.ParamByName("DATA").SetDateTime(DateOf(Validade));
    cur_aux.ExecSQL();
    cur_aux.Close();
    return true;
  } catch (...) {
    cur_aux.Close();
    return false;
  }
}

// ---------------------------------------------------------------------------
// Heartbeat and housekeeping

void TDMPrincipal::SalvarStatusExecucaoON() {
  if (ib_Conexao1.Connected()) ExecutarEmTransacao(IB_Transaction2, SetStatusON);
}

void TDMPrincipal::SalvarStatusExecucaoOFF() {
  if (ib_Conexao1.Connected()) ExecutarEmTransacao(IB_Transaction2, SetStatusOFF);
}

int TDMPrincipal::ExcluirStatus() {
  if (!ib_Conexao1.Connected()) return 1;
  try {
    cur_aux.Close();
    cur_aux.SetSQL("delete from STATUS where DATA = :DTHOJE");
    cur_aux.ParamByName("DTHOJE").SetDateTime(Today());
    cur_aux.ExecSQL();
    cur_aux.Close();
    return 0;
  } catch (...) {
    cur_aux.Close();
    return 1;
  }
}

bool TDMPrincipal::LimparTodasTabelas() {
  if (!ib_Conexao1.Connected()) return false;
  try {
    ProcessarMensagens();
    cur_aux.Close();
    cur_aux.SetSQL("execute procedure LIMPAR_TABELAS; ");
    IB_Transaction1.StartTransaction();
    cur_aux.ExecSQL();
    IB_Transaction1.CommitRetaining();
    cur_aux.Close();
    return true;
  } catch (...) {
    cur_aux.Close();
    try { IB_Transaction1.RollbackRetaining(); } catch (...) {}
    return false;
  }
}

bool TDMPrincipal::executaExcluiNFCsEmHomologacao() {
  try {
    cur_aux.Close();
    cur_aux.SetSQL("execute procedure LIMPAR_TABELAS ");
    cur_aux.ExecSQL();
    cur_aux.Close();
    return true;
  } catch (...) {
    cur_aux.Close();
    return false;
  }
}

// ---------------------------------------------------------------------------
// The invoice list

void TDMPrincipal::AtualizarDetalhesDaLista() {
  const TFbValue id = qryNFCeLista.Eof() ? TFbValue{} : qryNFCeLista.FieldByName("ID").Valor;
  ReabrirComID({&qryProdutoLista, &qryHistoricoLista}, id);
}

bool TDMPrincipal::AtualizaFiltroListagem(int opc, int ordemBusca, const std::string& DataInicial,
                                          const std::string& DataFinal) {
  qryProdutoLista.Close();
  qryNFCeLista.Close();
  std::string sql = std::string("select ") + kColunasNFCeAteMsgErro +
                    ", HORARIO_ULTIMA_CONSULTA_NFCE from NFCE ";
  switch (opc) {
    case 1: sql += "where (STATUS_ENVIO < 2) "; break;
    case 2: sql += "where (STATUS_ENVIO = 3) "; break;
    case 3: sql += "where (STATUS_NFCE = 11) "; break;
    case 4: sql += "where (STATUS_ENVIO = 4) "; break;
    default: break;
  }
  const bool comDatas = !Trim(DataInicial).empty() && !Trim(DataFinal).empty();
  const bool temCondicao = opc >= 1 && opc <= 4;
  if (comDatas)
    sql += std::string(temCondicao ? "AND " : "where ") +
           "(cast(DATA_EMISSAO as date) between :DATA_EMISSAO_INICIAL AND :DATA_EMISSAO_FINAL) ";
  sql += ordemBusca != 0 ? "order by NUMERO_NF DESC" : "order by NUMERO_NF ASC";
  qryNFCeLista.SetSQL(sql);
  if (comDatas) {
    qryNFCeLista.ParamByName("DATA_EMISSAO_INICIAL").SetDateTime(DataCurta(DataInicial));
    qryNFCeLista.ParamByName("DATA_EMISSAO_FINAL").SetDateTime(DataCurta(DataFinal));
  }
  qryNFCeLista.Open();
  AtualizarDetalhesDaLista();
  return true;
}

bool TDMPrincipal::RefreshTabelasLista() {
  const bool tinhaLinha = qryNFCeLista.Active() && !qryNFCeLista.Eof();
  const int64_t idAtual = tinhaLinha ? qryNFCeLista.FieldByName("ID").AsInt64() : 0;
  qryTransportadora.Close();
  qryHistoricoLista.Close();
  qryProdutoLista.Close();
  qryNFCeLista.Close();
  qryNFCeLista.Open();
  if (tinhaLinha) qryNFCeLista.Locate("ID", idAtual);
  AtualizarDetalhesDaLista();
  qryTransportadora.Open();
  return true;
}

}  // namespace nfe
