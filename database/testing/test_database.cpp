/*
 * Builds throwaway Firebird databases for tests and fills them with rows. TPastaTemporaria makes a
 * unique folder and removes it on destruction. TBancoTeste creates the database file, runs the
 * shared fixture script on it, then keeps its own attachment open until the destructor drops the
 * file. The query helpers all run in that object's Transacao and read the first column of the
 * first row. PrepararProgramaTeste writes a program file with a BancoDados.ini that points at the
 * database, and InserirNota adds one invoice with its child rows.
 */
#include "database/testing/test_database.h"

#include <stdlib.h>

#include <filesystem>

#include "database/fb_script.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace nfe::teste {

TPastaTemporaria::TPastaTemporaria() {
  // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable buffer; a
  // std::string's data() gives one.
  std::string modelo = (std::filesystem::temp_directory_path() / "nfe_db_XXXXXX").string();
  if (!mkdtemp(modelo.data())) throw EVEVuException("mkdtemp failed");
  // The trailing slash lets callers append a file name directly, as in Caminho() + "nfce.fdb".
  caminho_ = modelo + "/";
}

TPastaTemporaria::~TPastaTemporaria() {
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind without notice.
  std::error_code ec;
  std::filesystem::remove_all(caminho_, ec);
}

namespace {

// Opens its own attachment, runs the whole script file from the source tree's database/sql folder
// in one transaction and commits it; if Execute throws, Commit is never reached.
void RodarScript(const TFbParametrosConexao& parametros, const std::string& arquivo) {
  TFbAttachment conexao;
  conexao.Parametros = parametros;
  conexao.Connect();
  TFbTransaction tr(conexao);
  TFbScript script(tr);
  script.SQL = LerArquivo(std::string(NFE_SOURCE_DIR) + "/database/sql/" + arquivo);
  script.Execute();
  tr.Commit();
}

}  // namespace

// The file is created first because the fixture script runs against an existing database.
void CriarBancoCompartilhado(const TFbParametrosConexao& parametros) {
  TFbAttachment::CriarBancoDeDados(parametros, false);
  RodarScript(parametros, "shared_database.sql");
}

void CriarBancoVersao(const TFbParametrosConexao& parametros) {
  TFbAttachment::CriarBancoDeDados(parametros, false);
  RodarScript(parametros, "version_database.sql");
}

// The password set here is the same literal that PrepararProgramaTeste writes to BancoDados.ini,
// so a program prepared against this database logs in with it.
TBancoTeste::TBancoTeste(const std::string& pasta, const std::string& nome) {
  Parametros.Caminho = pasta + nome;
  Parametros.Senha = "tuvorpleb";
  CriarBancoCompartilhado(Parametros);
  Conexao.Parametros = Parametros;
  Conexao.Connect();
}

// The given settings are kept as they are, server host and password included.
TBancoTeste::TBancoTeste(const TFbParametrosConexao& parametros) : Parametros(parametros) {
  CriarBancoCompartilhado(Parametros);
  Conexao.Parametros = Parametros;
  Conexao.Connect();
}

TBancoTeste::~TBancoTeste() {
  // The helper's own attachment is closed before the file is dropped.
  Conexao.Disconnect();
  TFbAttachment::ApagarBancoDeDados(Parametros);
}

void TBancoTeste::Executar(const std::string& sql) {
  TFbQuery q(Conexao, Transacao, sql);
  q.ExecSQL();
}

// Like Texto, Bytes and EhNulo, this reads only column 0 of the first row that Open returns.
int64_t TBancoTeste::Inteiro(const std::string& sql) {
  TFbQuery q(Conexao, Transacao, sql);
  q.Open();
  return q.Fields(0).AsInt64();
}

std::string TBancoTeste::Texto(const std::string& sql) {
  TFbQuery q(Conexao, Transacao, sql);
  q.Open();
  return q.Fields(0).AsString();
}

std::string TBancoTeste::Bytes(const std::string& sql) {
  TFbQuery q(Conexao, Transacao, sql);
  q.Open();
  return q.Fields(0).AsBytes();
}

bool TBancoTeste::EhNulo(const std::string& sql) {
  TFbQuery q(Conexao, Transacao, sql);
  q.Open();
  return q.Fields(0).IsNull();
}

void PrepararProgramaTeste(const std::string& exe, const TBancoTeste& banco) {
  GravarEmArquivo(exe, "");
  // The section is named after the text following the last '/'. For "/tmp/x/caixa" the section is
  // "caixa" and the ini goes to "/tmp/x/BancoDados.ini". With no '/', rfind gives npos and npos +
  // 1 is 0, so the whole name is the section and the ini lands in the current folder.
  const std::string programa = exe.substr(exe.rfind('/') + 1);
  TMemIniFile ini;
  ini.WriteInteger(programa, "Servidor", 0);
  ini.WriteString(programa, "Arquivo", banco.Parametros.Caminho);
  ini.WriteString(programa, "Usuario", "SYSDBA");
  ini.WriteString(programa, "Senha", "tuvorpleb");
  GravarEmArquivo(exe.substr(0, exe.rfind('/') + 1) + "BancoDados.ini", ini.GetText());
}

void InserirNota(TBancoTeste& banco, const TNotaTeste& nota) {
  TFbQuery q(banco.Conexao, banco.Transacao,
             "insert into NFCE (ID, MODELO_DF, VERSAO_DF, COD_NF, NAT_OPERACAO, IND_PAGAMENTO, "
             "COD_MODELO_DF, SERIE_DF, NUMERO_NF, LOTE_NF, DATA_EMISSAO, TIPO_NF, TIPO_EMISSAO, "
             "TIPO_AMBIENTE, COD_UF, COD_MUNICIPIO_FG, FINALIDADE_NFE, TIPO_IMPRESSAO, "
             "CONSUMIDOR_FINAL, INDICADOR_PRESENCA, STATUS_ENVIO, STATUS_NFCE, "
             "ULTIMO_STATUS_SEFAZ) values (:ID, 65, 4.00, :COD, 'VENDA', 0, 65, 1, :COD, 0, "
             ":EMISSAO, 1, 1, :AMB, 35, 3550308, 1, 4, 1, 1, :ENVIO, :NFCE, 0)");
  q.ParamByName("ID").SetInt64(nota.Id);
  q.ParamByName("EMISSAO").SetDateTime(Now());  // the program's clock, which tests can fix
  // :COD fills both COD_NF and NUMERO_NF. With Id 7 and CodNf 0, both become 7.
  q.ParamByName("COD").SetInt64(nota.CodNf ? nota.CodNf : nota.Id);
  q.ParamByName("AMB").SetInt64(nota.TipoAmbiente);
  q.ParamByName("ENVIO").SetInt64(nota.StatusEnvio);
  q.ParamByName("NFCE").SetInt64(nota.StatusNfce);
  q.ExecSQL();

  // The same query is reused through SetSQL. Every child row takes nota.Id as both its ID and its
  // ID_NFCE.
  q.SetSQL(
      "insert into NFCE_EMITENTE (ID, ID_NFCE, CNPJ, CPF_CNPJ, IE, RAZAO_SOCIAL, CRT, "
      "END_LOGRADOURO, END_NUMERO, END_BAIRRO, END_CODIGO_MUNICIPIO, END_NOME_MUNICIPIO, END_UF, "
      "END_CEP) values (:ID, :ID, '11222333000181', 1, '111222333444', :RAZAO, 1, 'Rua A', '10', "
      "'Centro', 3550308, 'São Paulo', 'SP', '01001000')");
  q.ParamByName("ID").SetInt64(nota.Id);
  q.ParamByName("RAZAO").SetString(nota.Emitente);
  q.ExecSQL();

  q.SetSQL(
      "insert into NFCE_PAGAMENTO (ID, ID_NFCE, FORMA_PAGAMENTO, VALOR_PAGAMENTO, "
      "TIPO_INTEGRACAO) values (:ID, :ID, 1, 10.00, 2)");
  q.ParamByName("ID").SetInt64(nota.Id);
  q.ExecSQL();

  q.SetSQL(
      "insert into NFCE_TOTAL (ID, ID_NFCE, ICMSTOT_VPROD, ICMSTOT_VNF) values (:ID, :ID, :V, :V)");
  q.ParamByName("ID").SetInt64(nota.Id);
  // Each item is worth 1.00, so both totals equal the item count: Itens 3 gives 3.00.
  q.ParamByName("V").SetCurrency(Currency(nota.Itens));
  q.ExecSQL();

  // Both statements are prepared once and then reused for every item in the loop below.
  TFbQuery item(banco.Conexao, banco.Transacao,
                "insert into NFCE_ITEM (ID, ID_NFCE, ITEM_SEQUENCIAL, CODIGO_PRODUTO, EAN, "
                "DESCRICAO_PRODUTO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_PRODUTO, "
                "EAN_TRIBUTAVEL, UNIDADE_TRIBUTAVEL, QUANTIDADE_TRIBUTAVEL, "
                "VALOR_UNITARIO_TRIBUTAVEL, TIPO_ITEM) values (:ID, :NOTA, :SEQ, :COD, "
                "'SEM GTIN', :DESCR, '19052090', 5102, 'UN', 1, 1.0, 1.00, 'SEM GTIN', 'UN', 1, "
                "1.0, 0)");
  TFbQuery imposto(banco.Conexao, banco.Transacao,
                   "insert into NFCE_ITEM_IMPOSTO (ID, ID_ITEM, ICMS_CSOSN, ICMS_ORIGEM, PIS_CST, "
                   "COFINS_CST) values (:ID, :ID, '102', 0, '49', '49')");
  // When Itens is zero or negative, no item or tax rows are inserted.
  for (int i = 1; i <= nota.Itens; ++i) {
    // Item ids are Id*1000 + i; for Id 2 with 3 items they are 2001, 2002 and 2003. These ids stay
    // distinct across invoices only while Itens is below 1000. Each tax row uses its item's id
    // both as its ID and as its ID_ITEM.
    const int64_t idItem = nota.Id * 1000 + i;
    item.ParamByName("ID").SetInt64(idItem);
    item.ParamByName("NOTA").SetInt64(nota.Id);
    item.ParamByName("SEQ").SetInt64(i);
    item.ParamByName("COD").SetString(std::to_string(i));
    item.ParamByName("DESCR").SetString("Pão francês " + std::to_string(i));
    item.ExecSQL();
    imposto.ParamByName("ID").SetInt64(idItem);
    imposto.ExecSQL();
  }
}

}  // namespace nfe::teste
