// The demo's helper, called by tools/demo.sh:
//   nfe_demo preparar PASTA PROGRAMA PORTA SERIE SCHEMAS [RETIDAS]
//       the shared database with the demo sales, BancoDados.ini, the
//       monitor's settings, the services file and the trust folder; RETIDAS
//       more plain sales are written held back, out of the monitor's queue;
//   nfe_demo liberar PASTA
//       puts the held sales in the queue at once;
//   nfe_demo aguardar PASTA SEGUNDOS
//       plays the point of sale while the monitor works: asks for the
//       cancellation of sale 4 once it is authorised; ends 0 when every row
//       but the held ones is final, 1 when the time runs out;
//   nfe_demo comando PASTA N       writes the command word N;
//   nfe_demo tabela PASTA          prints the rows and writes their history to
//                                  PASTA/historico.txt; 1 when one did not end
//                                  as expected.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "database/fb_attachment.h"
#include "database/fb_query.h"
#include "database/fb_transaction.h"
#include "database/testing/test_database.h"
#include "monitor/configuracao_monitor.h"
#include "monitor/lista_nfce.h"
#include "monitor/testing/venda_teste.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "tools/authority/authority_server.h"
#include "tools/authority/nfce_qr_code.h"

namespace {

using namespace nfe;

// Sale IDs the demo drives: sale 4 is cancelled by the point of sale once authorised, and sale 5
// is prepared for voiding.
constexpr int kCancelar = 4;
constexpr int kInutilizar = 5;
// A held sale: no sending state the monitor looks for.
constexpr int kEnvioRetido = 9;
// Reason written into CANCELAMENTO_MOTIVO by Aguardar. It is pasted between quotes in the SQL
// text, so it must contain no quote.
const char kMotivoCancelamento[] = "Cliente desistiu da compra no caixa.";

// The row's final STATUS_NFCE: authorised, cancelled or voided.
int EstadoEsperado(int64_t id) {
  // Id 4 gives 11 and id 5 gives 12; every other id, held ones included, gives 10.
  if (id == kCancelar) return 11;
  if (id == kInutilizar) return 12;
  return 10;
}

// Ensures a trailing slash so file names can be appended: "demo" becomes "demo/", and an empty
// name becomes "/".
std::string ComBarra(std::string pasta) {
  if (pasta.empty() || pasta.back() != '/') pasta += '/';
  return pasta;
}

TFbParametrosConexao ParametrosDaPasta(const std::string& pasta) {
  // The first section is used whatever its name; Preparar writes a single section named after the
  // program.
  const TMemIniFile ini(pasta + "BancoDados.ini");
  const auto secoes = ini.ReadSections();
  if (secoes.empty()) throw std::runtime_error("BancoDados.ini sem seção em " + pasta);
  TFbParametrosConexao p;
  p.Caminho = ini.ReadString(secoes[0], "Arquivo", "");
  p.Usuario = ini.ReadString(secoes[0], "Usuario", "SYSDBA");
  p.Senha = ini.ReadString(secoes[0], "Senha", "");
  return p;
}

int Preparar(const std::string& pasta, const std::string& programa, const std::string& porta,
             const std::string& serie, const std::string& schemas, int retidas) {
  namespace fs = std::filesystem;
  const TFbParametrosConexao p = [&] {
    // The sales go in through the test rows' own writer; its database is
    // dropped with it, so the finished file is copied out first.
    teste::TPastaTemporaria temporaria;
    teste::TBancoTeste banco(temporaria.Caminho());
    teste::InserirVenda(banco, {.id = 1, .itens = 2});
    // A card sale with several items: five items come to 67.00.
    teste::InserirVenda(banco, {.id = 2, .itens = 5, .pagamentos = {{3, 67.00, "01", 0}}});
    teste::InserirVenda(banco, {.id = 3, .itens = 3, .consumidor = true});
    teste::InserirVenda(banco, {.id = kCancelar, .itens = 1});
    teste::InserirVenda(banco, {.id = kInutilizar, .itens = 1});
    // Sale 5 gets status 4, sending state 0 and a reason in INUTILIZACAO_MOTIVO; EstadoEsperado
    // counts it right only once it reaches 12.
    banco.Executar("update NFCE set STATUS_NFCE = 4, STATUS_ENVIO = 0, INUTILIZACAO_MOTIVO = "
                   "'Numero pulado pelo caixa 1' where ID = " +
                   std::to_string(kInutilizar));
    // Held sales take IDs 6 to 5+RETIDAS, and then every row above 5 gets the held sending state;
    // RETIDAS 3 holds 6, 7 and 8.
    for (int64_t id = kInutilizar + 1; id <= kInutilizar + retidas; ++id)
      teste::InserirVenda(banco, {.id = id, .itens = 3});
    if (retidas > 0)
      banco.Executar("update NFCE set STATUS_ENVIO = " + std::to_string(kEnvioRetido) +
                     " where ID > " + std::to_string(kInutilizar));
    TFbParametrosConexao destino = banco.Parametros;
    // The connection is closed before the copy. The copy overwrites any database left by an
    // earlier run.
    banco.Conexao.Disconnect();
    destino.Caminho = pasta + "nfce.fdb";
    fs::copy_file(banco.Parametros.Caminho, destino.Caminho, fs::copy_options::overwrite_existing);
    return destino;
  }();

  TMemIniFile banco;
  // One section named after the program; ParametrosDaPasta reads it back from the first section.
  banco.WriteInteger(programa, "Servidor", 0);
  banco.WriteString(programa, "Arquivo", p.Caminho);
  banco.WriteString(programa, "Usuario", p.Usuario);
  banco.WriteString(programa, "Senha", p.Senha);
  GravarEmArquivo(pasta + "BancoDados.ini", banco.GetText());

  const std::string base = "https://127.0.0.1:" + porta + "/ws/";
  std::vector<std::string> servicos = {"[NFCe_SP_H]"};
  for (const auto& [chave, operacao] : std::vector<std::pair<std::string, std::string>>{
           {"NfeStatusServico_4.00", "NFeStatusServico4"},
           {"NfeAutorizacao_4.00", "NFeAutorizacao4"},
           {"NfeRetAutorizacao_4.00", "NFeRetAutorizacao4"},
           {"NfeConsultaProtocolo_4.00", "NFeConsultaProtocolo4"},
           {"NfeInutilizacao_4.00", "NFeInutilizacao4"},
           {"RecepcaoEvento_1.00", "NFeRecepcaoEvento4"}})
    servicos.push_back(chave + "=" + base + operacao + ".asmx");
  servicos.push_back("URL-QRCode_2.00=" + authority::EnderecoQrCode(35, 2));
  servicos.push_back("URL-ConsultaNFCe_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
  // Lines are joined and the file ends with CRLF.
  GravarEmArquivo(pasta + "VEVuNFeServicos.ini", JoinLines(servicos) + "\r\n");

  fs::create_directories(pasta + "NFCe/Schemas");
  // Any earlier link is removed first because create_directory_symlink fails when the path exists;
  // the schemas folder is linked, not copied.
  fs::remove(pasta + "NFCe/Schemas/400");
  fs::create_directory_symlink(schemas, pasta + "NFCe/Schemas/400");
  fs::create_directories(pasta + "xml");

  const authority::TAuthorityOptions padrao;
  TConfiguracaoMonitor cfg;
  // Intervals of 1 make the monitor check status, look for new sales and send as often as these
  // settings allow, keeping the demo short.
  cfg.IntervaloStatus_ON = 1;
  cfg.INTERV_VERIF_NOVA_NFCE = 1;
  cfg.INTERV_ENVIO_NFCE = 1;
  cfg.CNPJCPF = "11222333000181";
  cfg.IdToken = padrao.idCsc;
  cfg.TokenHomologacao = TBytesSeguros(padrao.csc);
  cfg.PathSalvar = pasta + "xml";
  cfg.SSLLib = 6;  // the certificate store
  cfg.NumSerie = serie;
  cfg.Ambiente = 1;
  cfg.UF = "SP";
  cfg.TimeOut = 5;
  cfg.PastaCertificadosConfiaveis = pasta + "confianca";
  GravarConfiguracaoMonitor(ArquivoConfiguracaoMonitor(pasta + programa), cfg);
  return 0;
}

// One NFCE row as Linhas reads it: codigo holds ULTIMO_STATUS_SEFAZ and erro holds ULTIMA_MSGERRO.
struct TLinha {
  int64_t id = 0;
  int numero = 0, statusNfce = 0, statusEnvio = 0, codigo = 0;
  std::string protocolo, protocoloCancelamento, qrCode, erro;
};

std::vector<TLinha> Linhas(TFbAttachment& conexao) {
  // Each call opens a new transaction and query; rows come ordered by ID.
  TFbTransaction t(conexao, true);
  TFbQuery q(conexao, t,
             "select ID, NUMERO_NF, STATUS_NFCE, STATUS_ENVIO, ULTIMO_STATUS_SEFAZ, "
             "NUMERO_PROTOCOLO, CANCELAMENTO_PROTOCOLO, QRCODE_NORMAL, ULTIMA_MSGERRO "
             "from NFCE order by ID");
  q.Open();
  std::vector<TLinha> r;
  for (; !q.Eof(); q.Next()) {
    TLinha l;
    l.id = q.FieldByName("ID").AsInt64();
    l.numero = static_cast<int>(q.FieldByName("NUMERO_NF").AsInt64());
    l.statusNfce = static_cast<int>(q.FieldByName("STATUS_NFCE").AsInt64());
    l.statusEnvio = static_cast<int>(q.FieldByName("STATUS_ENVIO").AsInt64());
    l.codigo = static_cast<int>(q.FieldByName("ULTIMO_STATUS_SEFAZ").AsInt64());
    l.protocolo = q.FieldByName("NUMERO_PROTOCOLO").AsString();
    l.protocoloCancelamento = q.FieldByName("CANCELAMENTO_PROTOCOLO").AsString();
    l.qrCode = q.FieldByName("QRCODE_NORMAL").AsString();
    l.erro = q.FieldByName("ULTIMA_MSGERRO").AsString();
    r.push_back(l);
  }
  return r;
}

void Executar(TFbAttachment& conexao, const std::string& sql) {
  TFbTransaction t(conexao, true);
  TFbQuery q(conexao, t, sql);
  q.ExecSQL();
}

// Polls every 250 ms until each row is final or held, or until the deadline passes. The
// cancellation is requested once per run, the first time sale 4 shows status 10. Writing status 3
// with sending state 0 hands it back to the monitor.
int Aguardar(const std::string& pasta, int segundos) {
  TFbAttachment conexao;
  conexao.Parametros = ParametrosDaPasta(pasta);
  conexao.Connect();
  bool cancelamentoPedido = false;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  while (std::chrono::steady_clock::now() < limite) {
    bool todas = true;
    for (const TLinha& l : Linhas(conexao)) {
      if (l.id == kCancelar && l.statusNfce == 10 && !cancelamentoPedido) {
        // The point of sale asks for the cancellation of an authorised sale.
        Executar(conexao, std::string("update NFCE set STATUS_NFCE = 3, STATUS_ENVIO = 0, "
                                      "CANCELAMENTO_MOTIVO = '") +
                              kMotivoCancelamento + "' where ID = " + std::to_string(l.id));
        cancelamentoPedido = true;
        std::cout << "demo: cancelamento da venda " << l.id << " pedido pelo caixa" << std::endl;
      }
      // A row counts as done when held or at its expected state; sale 4 is done only at 11, so the
      // loop waits through its cancellation.
      todas = todas && (l.statusEnvio == kEnvioRetido || l.statusNfce == EstadoEsperado(l.id));
    }
    if (todas) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return 1;
}

int Liberar(const std::string& pasta) {
  TFbAttachment conexao;
  conexao.Parametros = ParametrosDaPasta(pasta);
  conexao.Connect();
  // Held rows go back to sending state 0, which puts them in the monitor's queue.
  Executar(conexao,
           "update NFCE set STATUS_ENVIO = 0 where STATUS_ENVIO = " + std::to_string(kEnvioRetido));
  return 0;
}

int Comando(const std::string& pasta, const std::string& codigo) {
  int64_t n = 0;
  // The command word must be an integer. The update has no where clause, so every row of
  // NFCE_CONFIGURACAO gets it.
  if (!TryStrToInt(codigo, n)) throw std::runtime_error("comando inválido: " + codigo);
  TFbAttachment conexao;
  conexao.Parametros = ParametrosDaPasta(pasta);
  conexao.Connect();
  Executar(conexao, "update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = " + std::to_string(n));
  return 0;
}

// Each row's history as the monitor wrote it, one line an entry.
void GravarHistorico(TFbAttachment& conexao, const std::string& arquivo) {
  TFbTransaction t(conexao, true);
  TFbQuery q(conexao, t,
             "select h.ID_NFCE, n.NUMERO_NF, h.DATA_HORA, h.STATUS, h.DESCRICAO, h.LOG_EVENTO "
             "from NFCE_HISTORICO h join NFCE n on n.ID = h.ID_NFCE order by h.ID");
  q.Open();
  std::string texto;
  // Each entry is one line with note number, time, status and description. A non-empty LOG_EVENTO
  // follows, trimmed, with every line indented four spaces.
  for (; !q.Eof(); q.Next())
    texto += "NFC-e " + q.FieldByName("NUMERO_NF").AsString() + "  " +
             q.FieldByName("DATA_HORA").AsString() + "  [" + q.FieldByName("STATUS").AsString() +
             "] " + q.FieldByName("DESCRICAO").AsString() + "\n" +
             (q.FieldByName("LOG_EVENTO").AsString().empty()
                  ? ""
                  : "    " + StringReplace(Trim(q.FieldByName("LOG_EVENTO").AsString()), "\n",
                                           "\n    ") +
                        "\n");
  GravarEmArquivo(arquivo, texto);
}

int Tabela(const std::string& pasta) {
  TFbAttachment conexao;
  conexao.Parametros = ParametrosDaPasta(pasta);
  conexao.Connect();
  GravarHistorico(conexao, pasta + "historico.txt");
  int falhas = 0;
  std::printf("%-6s %-22s %-6s %-16s %s\n", "Número", "Situação", "cStat", "Protocolo",
              "QR-Code");
  for (const TLinha& l : Linhas(conexao)) {
    // A row off its expected state is marked "(!)", its last error is printed and it is counted;
    // any such row makes the exit code 1.
    const bool ok = l.statusNfce == EstadoEsperado(l.id);
    falhas += ok ? 0 : 1;
    // Cancelled rows show the cancellation protocol instead of the authorisation one.
    const std::string protocolo =
        l.statusNfce == 11 ? l.protocoloCancelamento : l.protocolo;
    std::printf("%-6d %-22s %-6d %-16s %s\n", l.numero,
                (TextoStatusNFCe(l.statusNfce) + (ok ? "" : " (!)")).c_str(), l.codigo,
                protocolo.empty() ? "-" : protocolo.c_str(),
                l.qrCode.empty() ? "-" : l.qrCode.c_str());
    if (!ok && !l.erro.empty()) std::printf("       erro: %s\n", l.erro.c_str());
  }
  return falhas ? 1 : 0;
}

}  // namespace

// Dispatches on the verb and the argument count. A thrown exception from std::stoi, the database
// or the file calls ends with code 2. A call matching no form prints the usage and also ends with
// 2.
int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if ((a.size() == 6 || a.size() == 7) && a[0] == "preparar")
      return Preparar(ComBarra(a[1]), a[2], a[3], a[4], a[5], a.size() == 7 ? std::stoi(a[6]) : 0);
    if (a.size() == 2 && a[0] == "liberar") return Liberar(ComBarra(a[1]));
    if (a.size() == 3 && a[0] == "aguardar") return Aguardar(ComBarra(a[1]), std::stoi(a[2]));
    if (a.size() == 3 && a[0] == "comando") return Comando(ComBarra(a[1]), a[2]);
    if (a.size() == 2 && a[0] == "tabela") return Tabela(ComBarra(a[1]));
  } catch (const std::exception& e) {
    std::cerr << "nfe_demo: " << e.what() << "\n";
    return 2;
  }
  std::cerr << "uso: nfe_demo preparar PASTA PROGRAMA PORTA SERIE SCHEMAS [RETIDAS] | liberar "
               "PASTA | aguardar PASTA SEGUNDOS | comando PASTA N | tabela PASTA\n";
  return 2;
}
