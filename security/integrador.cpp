/*
 * Sends commands to an external integrator process through files and waits for its XML reply.
 * TVEVuIntegrador draws a session number, builds the command XML with the shared TGerador (FMetodo
 * and FParametro write into it) and passes it to its TComandoIntegrador. TComandoIntegrador writes
 * a .tmp file, renames it to .xml, then polls the output folder for a reply whose Identificador
 * Valor equals the session number, rewriting an unread command every 5 seconds. It deletes the
 * matched reply and any leftover command. Every log line passes through DoLog, which masks card
 * fields and the validator key before the callback or the log file gets it.
 */
#include "security/integrador.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "platform/code_page.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr size_t npos = std::string::npos;

// Values that never reach a log in clear: the card data of the payment
// commands and replies, and the validator's access key.
constexpr std::string_view kCamposSigilosos[] = {
    "chaveAcessoValidador", "CodigoAutorizacao", "Bin", "DonoCartao", "DataExpiracao",
    "UltimosQuatroDigitos", "NumerodeAprovacao"};
constexpr std::string_view kMascara = "****";

// Trimmed, case-insensitive match against the list, so " bin " counts as Bin.
bool Sigiloso(std::string_view nome) {
  const std::string n = Trim(nome);
  for (std::string_view campo : kCamposSigilosos)
    if (SameText(n, campo)) return true;
  return false;
}

// Returns the first case-insensitive match at or after de, or npos when there is none or de is
// past the end; an empty padrao matches at de itself.
size_t AcharSemCaixa(std::string_view texto, std::string_view padrao, size_t de) {
  for (size_t i = de; i + padrao.size() <= texto.size(); ++i)
    if (SameText(texto.substr(i, padrao.size()), padrao)) return i;
  return npos;
}

// Masks the content of every element named after a confidential field, and
// the "Valor" that follows a "Nome" holding such a name (the command
// envelope), with tags delimited by `abre` and `fecha` ("<" ">", or their
// escaped forms inside a reply's text).
void Mascarar(std::string& texto, std::string_view abre, std::string_view fecha) {
  // Up to the closing tag, or to the end of a cut-off text.
  auto trocarConteudo = [&](std::string_view tag, size_t de) -> size_t {
    // The closing tag is built from the name as found: "Bin" with "<" ">" gives "</Bin>", and with
    // the escaped forms gives "&lt;/Bin&gt;".
    const std::string fechamento = std::string(abre) + "/" + std::string(tag) + std::string(fecha);
    const size_t fim = AcharSemCaixa(texto, fechamento, de);
    if (fim == npos) {
      // Returning the new size makes the outer find fail, which ends the scan.
      texto.replace(de, npos, kMascara);
      return texto.size();
    }
    texto.replace(de, fim - de, kMascara);
    // Resumes just past the closing tag: with de 5, a mask of 4 and "</Bin>" of 6, the scan
    // continues at 15.
    return de + kMascara.size() + fechamento.size();
  };
  size_t p = 0;
  while ((p = texto.find(abre, p)) != npos) {
    const size_t inicioNome = p + abre.size();
    const size_t fimTag = texto.find(fecha, inicioNome);
    // An opening delimiter with no closing one ends the scan, leaving the rest untouched.
    if (fimTag == npos) break;
    std::string_view tag = std::string_view(texto).substr(inicioNome, fimTag - inicioNome);
    // Attributes are dropped: "Bin x=\"1\"" is treated as "Bin".
    tag = tag.substr(0, tag.find(' '));
    const size_t conteudo = fimTag + fecha.size();
    p = conteudo;
    // Closing tags and empty names carry no content to mask.
    if (tag.empty() || tag.front() == '/') continue;
    if (Sigiloso(tag)) {
      p = trocarConteudo(std::string(tag), conteudo);
    } else if (SameText(tag, "Nome")) {
      // For "<Nome>Bin</Nome><Valor>123</Valor>", the Nome content is confidential, so the first
      // Valor tag after "</Nome>" has its content replaced: "<Valor>****</Valor>".
      const size_t fimNome =
          AcharSemCaixa(texto, std::string(abre) + "/Nome" + std::string(fecha), conteudo);
      if (fimNome == npos ||
          !Sigiloso(std::string_view(texto).substr(conteudo, fimNome - conteudo)))
        continue;
      const std::string abreValor = std::string(abre) + "Valor" + std::string(fecha);
      const size_t valor = AcharSemCaixa(texto, abreValor, fimNome);
      if (valor == npos) continue;
      p = trocarConteudo("Valor", valor + abreValor.size());
    }
  }
}

// Masks plain tags first, then the escaped ones of XML carried as text inside a reply.
std::string MascararDadosSigilosos(const std::string& linha) {
  std::string r = linha;
  Mascarar(r, "<", ">");
  Mascarar(r, "&lt;", "&gt;");
  return r;
}

// The file name with its extension replaced (or appended when it has none).
std::string TrocarExtensao(const std::string& arquivo, std::string_view extensao) {
  const size_t barra = arquivo.find_last_of("/\\");
  const size_t ponto = arquivo.rfind('.');
  // A dot counts only after the last separator: "/a.b/c" has none and becomes "/a.b/c.xml", while
  // "x-1.tmp" becomes "x-1.xml".
  const bool temExtensao = ponto != npos && (barra == npos || ponto > barra);
  return (temExtensao ? arquivo.substr(0, ponto) : arquivo) + std::string(extensao);
}

std::string NomeSemPasta(const std::string& arquivo) {
  const size_t barra = arquivo.find_last_of("/\\");
  return barra == npos ? arquivo : arquivo.substr(barra + 1);
}

// Renames without replacing: a command file of the same name that the
// integrator has not taken yet is never overwritten.
bool RenomearSemSubstituir(const std::string& de, const std::string& para) {
  // RENAME_NOREPLACE makes the call fail with EEXIST when the target exists, so that case returns
  // false here.
  if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL and ENOSYS mean the flag or the call itself is not available; any other error is a real
  // failure.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that option.
  return !ArquivoExiste(para) && std::rename(de.c_str(), para.c_str()) == 0;
}

int SortearNumeroSessao() {
  // One generator per thread, seeded once from random_device on first use.
  thread_local std::mt19937 gerador{std::random_device{}()};
  // 0 is what a reply without a readable number reads as: never a session.
  return std::uniform_int_distribution<int>(1, 999998)(gerador);
}

}  // namespace

// --- TComandoIntegrador ----------------------------------------------------

TComandoIntegrador::TComandoIntegrador(TVEVuIntegrador& AOwner)
    : Pausar([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      FOwner(AOwner),
      FPastaInput("/Integrador/Input/"),
      FPastaOutput("/Integrador/Output/") {}

void TComandoIntegrador::PastaInput(const std::string& Value) {
  if (Value != FPastaInput) FPastaInput = ComBarraFinal(Value);
}

void TComandoIntegrador::PastaOutput(const std::string& Value) {
  if (Value != FPastaOutput) FPastaOutput = ComBarraFinal(Value);
}

// Resets everything one exchange leaves behind, including the parsed code, so an "EE" from an
// earlier reply cannot affect the next one.
void TComandoIntegrador::Clear() {
  FErro.clear();
  FResposta.clear();
  FErroTimeout = false;
  FIntegradorResposta.Clear();
}

// Logs through the owner so the message is masked before it is written.
void TComandoIntegrador::GerarException(const std::string& Mensagem) {
  FOwner.DoLog("EComandoIntegradorException: " + Mensagem);
  throw EComandoIntegradorException(Mensagem);
}

std::string TComandoIntegrador::EnviaComando(int numeroSessao, const std::string& Nome,
                                             const std::string& Comando, int TimeOutComando) {
  // A failed exchange then leaves Erro and Resposta empty instead of holding the previous
  // exchange's values.
  Clear();
  // With Nome "EnviarPagamento" and session 42 this is "/Integrador/Input/enviarpagamento-42",
  // written first as ".tmp" and then renamed to ".xml".
  const std::string base = FPastaInput + LowerCase(Nome) + "-" + std::to_string(numeroSessao);
  std::string arquivo = GravarComando(base, Comando);

  const TDateTime inicio = Now();
  TDateTime renovar = IncSecond(inicio, 5);
  // With FTimeout 30 the wait is 30 s; a TimeOutComando of 10 is raised to 25.
  int espera = TimeOutComando > 0 ? TimeOutComando : FTimeout;
  if (espera < 25) espera = 25;
  const TDateTime limite = IncSecond(inicio, espera);

  // Checked once before any pause, so a reply already waiting is taken at once.
  std::string resposta = AguardaArqResposta(numeroSessao);
  TDateTime agora = inicio;
  while (resposta.empty() && agora < limite) {
    // Each round takes at least 100 ms, plus the 50 ms pause inside the poll and up to 2.5 s for
    // every unreadable file.
    Pausa(100);
    resposta = AguardaArqResposta(numeroSessao);
    agora = Now();
    if (agora > renovar) {
      renovar = IncSecond(agora, 5);
      // An integrator that missed the file sees it again under a new name.
      if (ExistemArquivos(arquivo)) {
        FOwner.DoLog("Apagando arquivo não processado: " + arquivo);
        std::remove(arquivo.c_str());
        // The hhnnss suffix gives a new name, e.g. "-42-153007", so the rewrite does not reuse the
        // deleted file's name.
        arquivo = GravarComando(base + "-" + FormatDateTime("hhnnss", agora), Comando);
      }
    }
  }

  // A command still sitting unread is removed whether or not a reply came.
  if (ArquivoExiste(arquivo)) {
    FOwner.DoLog("Apagando arquivo: " + arquivo);
    std::remove(arquivo.c_str());
  }

  if (resposta.empty()) {
    // Set before throwing so the caller can tell a timeout from other errors through ErroTimeout.
    FErroTimeout = true;
    GerarException("Sem Resposta do Integrador");
  }

  Backup(Nome + "-resposta-" + std::to_string(numeroSessao) + ".xml", resposta);
  FOwner.DoLog("RespostaIntegrador: " + resposta);
  FResposta = resposta;
  FIntegradorResposta.LerResposta(resposta);
  // An "EE" reply is returned whole; any other reply goes through ConteudoDaResposta, which also
  // records its Erro group.
  if (FIntegradorResposta.Codigo == "EE") return resposta;
  return ConteudoDaResposta(resposta);
}

std::string TComandoIntegrador::GravarComando(const std::string& Nome, const std::string& Comando) {
  // Written under a name the integrator ignores and renamed when complete,
  // so it never reads half a command.
  const std::string temporario = TrocarExtensao(Nome, ".tmp");
  FOwner.DoLog("Criando arquivo: " + temporario);
  // The file content is converted from UTF-8 before writing.
  GravarArquivo(temporario, Utf8ParaAnsi(Comando));
  // A temporary file missing after the write raises EComandoIntegradorException.
  if (!ArquivoExiste(temporario)) GerarException("Erro ao criar o arquivo: " + temporario);
  Backup(temporario, Comando);
  const std::string final = TrocarExtensao(temporario, ".xml");
  FOwner.DoLog("Renomeando arquivo: " + temporario + " para: " + final);
  // Fails when an .xml of that name is already waiting, rather than overwriting it.
  if (!RenomearSemSubstituir(temporario, final))
    GerarException("Erro ao renomear o arquivo: " + temporario + " para: " + final);
  return final;
}

std::string TComandoIntegrador::AguardaArqResposta(int numeroSessao) {
  FOwner.DoLog(FormatarDataHoraBr(Now()) +
               " - AguardaArqResposta, sessao: " + std::to_string(numeroSessao));
  // Lists every reply in the folder; replies for other sessions are left in place for their own
  // callers.
  const std::vector<std::string> arquivos = ListarArquivos(ComBarraFinal(FPastaOutput) + "*.xml");
  Pausa(50);
  for (const std::string& arquivo : arquivos) {
    // The integrator may still be writing it: a few more tries.
    for (int tentativa = 0;; ++tentativa) {
      try {
        FLeitor.CarregarArquivo(arquivo);
        break;
      } catch (const EVEVuException&) {
        // Six attempts with five 500 ms pauses; after that the reader is emptied, so the
        // Identificador check below fails and the file is skipped.
        if (tentativa == 5) {
          FLeitor.SetArquivo({});
          break;
        }
        Pausa(500);
      }
    }
    if (FLeitor.rExtrai(1, "Identificador").empty()) continue;
    // A Valor that cannot be read as a number gives 0, which no drawn session uses.
    if (FLeitor.rCampo(TpcnTipoCampo::tcInt, "Valor").AsInteger() != numeroSessao) continue;
    // Deleted before returning, so each reply is taken only once.
    std::remove(arquivo.c_str());
    return Trim(FLeitor.Arquivo());
  }
  return {};
}

void TComandoIntegrador::Backup(const std::string& NomeArquivo, const std::string& Texto) {
  if (FPastaBackup.empty()) return;
  // With FPastaBackup "/bk" and temporary file "/Integrador/Input/enviarpagamento-42.tmp", the
  // copy is "/bk/<yyyymmdd>/enviarpagamento-42.xml"; replies get names like
  // "EnviarPagamento-resposta-42.xml".
  const std::string arquivo = ComBarraFinal(FPastaBackup) + FormatDateTime("yyyymmdd", Now()) +
                              "/" + TrocarExtensao(NomeSemPasta(NomeArquivo), ".xml");
  // Payment commands and replies carry card data: readable by the owner only.
  GravarArquivoAtomico(arquivo, Utf8ParaAnsi(Texto), 0600);
}

std::string TComandoIntegrador::ConteudoDaResposta(const std::string& Resposta) {
  FLeitor.SetArquivo(Resposta);
  std::string conteudo;
  // "retorno" is preferred over "Resposta" when a reply holds both.
  if (!FLeitor.rExtrai(1, "retorno").empty())
    conteudo = FLeitor.rCampo(TpcnTipoCampo::tcStr, "retorno").AsString();
  else if (!FLeitor.rExtrai(1, "Resposta").empty())
    conteudo = FLeitor.rCampo(TpcnTipoCampo::tcStr, "Resposta").AsString();
  const std::string erro = FLeitor.rExtrai(1, "Erro");
  if (!erro.empty()) FErro = erro;
  // A reply with only an Erro group yields an empty string, which Enviar turns into an exception
  // carrying that error.
  if (conteudo.empty() && FErro.empty()) conteudo = Resposta;
  return conteudo;
}

// --- TVEVuIntegrador -------------------------------------------------------

TVEVuIntegrador::TVEVuIntegrador()
    : FComandoIntegrador(*this), FParametro(FGerador), FMetodo(FGerador) {
  // One generator for every command: keep its alert path from growing.
  FGerador.FecharGruposComAtributos = true;
  // Starts with no session, method, component or parameters.
  Clear();
}

TVEVuIntegrador::~TVEVuIntegrador() {
  // The components must not keep a link to an integrator that is gone.
  const auto ligados = std::move(FLigados);
  for (const auto& [componente, aoSair] : ligados) aoSair();
}

void TVEVuIntegrador::Ligar(const void* Componente, std::function<void()> AoSair) {
  // Keeps one entry per component: linking again replaces the earlier callback.
  Desligar(Componente);
  FLigados.emplace_back(Componente, std::move(AoSair));
}

void TVEVuIntegrador::Desligar(const void* Componente) {
  std::erase_if(FLigados, [&](const auto& l) { return l.first == Componente; });
}

// Leaves Respostas and the command's last reply untouched.
void TVEVuIntegrador::Clear() {
  FNumeroSessao = 0;
  NomeMetodo.clear();
  NomeComponente.clear();
  FParametros.clear();
}

void TVEVuIntegrador::Parametro(const std::string& Nome, const std::string& Valor) {
  const std::string linha = Nome + "=" + Valor;
  for (std::string& p : FParametros) {
    const size_t igual = p.find('=');
    // Only the text before the first "=" is compared, case-insensitively: Parametro("chave","x")
    // replaces "CHAVE=y" with "chave=x".
    if (SameText(std::string_view(p).substr(0, igual), Nome)) {
      p = linha;
      return;
    }
  }
  FParametros.push_back(linha);
}

void TVEVuIntegrador::DoLog(const std::string& AString) {
  // Masked first, so the callback and the file both get the masked line; only the file line gets a
  // timestamp.
  const std::string linha = MascararDadosSigilosos(AString);
  bool tratado = false;
  if (OnGravarLog) OnGravarLog(linha, tratado);
  if (tratado || ArqLOG.empty()) return;
  AnexarAoLog(ArqLOG, Utf8ParaAnsi(FormatDateTime("dd/mm/yy hh:nn:ss:zzz", Now()) + " - " + linha));
}

void TVEVuIntegrador::GerarException(const std::string& Mensagem) {
  DoLog("EIntegradorException: " + Mensagem);
  throw EIntegradorException(Mensagem);
}

int TVEVuIntegrador::GerarNumeroSessao() {
  const int sorteado = SortearNumeroSessao();
  FNumeroSessao = sorteado;
  if (OnGetNumeroSessao) {
    OnGetNumeroSessao(FNumeroSessao);
    // A callback that sets zero or less falls back to the drawn number.
    if (FNumeroSessao <= 0) FNumeroSessao = sorteado;
  }
  return FNumeroSessao;
}

void TVEVuIntegrador::SetNomeMetodo(const std::string& Nome, bool Homologacao) {
  NomeMetodo = Homologacao ? "H" + Nome : Nome;
}

std::string TVEVuIntegrador::GerarComando() {
  // The generator is shared across commands, so its buffers are emptied before each build.
  FGerador.LayoutArquivoTXT.clear();
  FGerador.ArquivoFormatoXML.clear();
  FGerador.ArquivoFormatoTXT.clear();
  // Nobody reads them here; a long-running program must not pile them up.
  FGerador.ListaDeAlertas.clear();
  FMetodo.GerarMetodo(FNumeroSessao, NomeComponente, NomeMetodo);
  for (const std::string& linha : FParametros) {
    const size_t igual = linha.find('=');
    const std::string nome = linha.substr(0, igual);
    // Splits at the first "=", so "a=b=c" gives name "a" and value "b=c"; a line without "=" gives
    // an empty value.
    const std::string valor = igual == npos ? std::string() : linha.substr(igual + 1);
    // The last argument is false only for values that hold a CDATA section.
    FParametro.GerarParametro(nome, valor, TpcnTipoCampo::tcStr, valor.find("<![CDATA[") == npos);
  }
  FMetodo.FinalizarMetodo();
  return FGerador.ArquivoFormatoXML;
}

std::string TVEVuIntegrador::Enviar(bool AdicionarNumeroSessao) {
  FRespostas.clear();
  FComandoIntegrador.Clear();
  const std::string sessao = std::to_string(GerarNumeroSessao());
  // The session line goes first, ahead of any parameter set by the caller.
  if (AdicionarNumeroSessao) FParametros.insert(FParametros.begin(), "numeroSessao=" + sessao);
  const std::string comando = GerarComando();
  if (NomeMetodo.empty()) GerarException("NomeMetodo não definido");

  // For example "numeroSessao-<yyyymmddhhnnss>"; EnviaComando lower-cases it for the file name.
  const std::string nome = NomeMetodo + "-" + FormatDateTime("yyyymmddhhnnss", Now());
  DoLog("Sessão: " + sessao + ", Dados: " + comando);
  std::string resultado = FComandoIntegrador.EnviaComando(FNumeroSessao, nome, comando, 0);
  DoLog("Sessão: " + sessao + ", Resposta: " + resultado);
  if (resultado.empty()) {
    const std::string& erro = FComandoIntegrador.Erro();
    GerarException(erro.empty() ? "Sem resposta do Integrador" : erro);
  }
  // Drops a leading backslash-quote pair before the reply is split at "|".
  if (resultado.starts_with("\\\"")) resultado.erase(0, 2);
  FRespostas = DividirTextoEmLista(resultado, '|');
  return resultado;
}

template <class TResposta, class TModelo>
std::unique_ptr<TResposta> TVEVuIntegrador::EnviarComandoValidador(TModelo& Modelo,
                                                                   const std::string& Metodo) {
  auto resposta = std::make_unique<TResposta>();
  // The reply is matched by this number, so it is written into the model before the XML is built.
  Modelo.Identificador = GerarNumeroSessao();
  // Converted to UTF-8 because GravarComando converts back before writing.
  const std::string comando = AnsiParaUtf8(Modelo.AsXMLString());
  DoLog(Metodo + "( " + comando + " )");
  FComandoIntegrador.EnviaComando(FNumeroSessao, Metodo, comando, 0);
  // The reply is parsed from the whole last reply rather than from EnviaComando's returned
  // content.
  resposta->XML(Utf8ParaAnsi(FComandoIntegrador.Resposta()));
  return resposta;
}

std::unique_ptr<TRespostaPagamento> TVEVuIntegrador::EnviarPagamento(TEnviarPagamento& Pagamento) {
  return EnviarComandoValidador<TRespostaPagamento>(Pagamento, "EnviarPagamento");
}

std::unique_ptr<TRespostaStatusPagamento> TVEVuIntegrador::EnviarStatusPagamento(
    TStatusPagamento& StatusPagamento) {
  return EnviarComandoValidador<TRespostaStatusPagamento>(StatusPagamento, "EnviarStatusPagamento");
}

std::unique_ptr<TRespostaVerificarStatusValidador> TVEVuIntegrador::VerificarStatusValidador(
    TVerificarStatusValidador& AVerificarStatusValidador) {
  return EnviarComandoValidador<TRespostaVerificarStatusValidador>(AVerificarStatusValidador,
                                                                   "VerificarStatusValidador");
}

std::unique_ptr<TRetornoRespostaFiscal> TVEVuIntegrador::RespostaFiscal(
    TRespostaFiscal& ARespostaFiscal) {
  return EnviarComandoValidador<TRetornoRespostaFiscal>(ARespostaFiscal, "RespostaFiscal");
}

std::string TVEVuIntegrador::ConsultarNumeroSessaoIntegrador(int ANumeroSessao) {
  DoLog("ConsultarNumeroSessaoIntegrador( " + std::to_string(ANumeroSessao) + " )");
  // Clear drops the caller's pending method and parameters; the session number is still drawn anew
  // in Enviar.
  Clear();
  NomeComponente = "ConsultaNumeroSessao";
  NomeMetodo = "numeroSessao";
  Parametro("numeroSessao", std::to_string(ANumeroSessao));
  // false because the numeroSessao parameter is already set above.
  return Enviar(false);
}

}  // namespace nfe
