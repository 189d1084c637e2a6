/*
 * Builds and keeps the principal and secondary database connections from BancoDados.ini beside the
 * executable. DataModuleCreate runs the start-up steps in order: the build's version, the
 * program's directory, a copy of the default settings section under the executable's stem, then
 * both connects. Each connect reads that section (writing a fresh file when there is none), tries
 * once, and on failure shows the connection dialog and tries again with a fallback file; a
 * connection still closed sets Sair instead of throwing. When an open connection is lost, the
 * operator is told once and the process ends.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "database/dm_principal.h"
#include "database/please_wait.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr const char* kConexaoPerdidaPrincipal =
    "Perda de conexão ao banco de dados Principal.\r\rSerá necessário reiniciar a aplicação.";
constexpr const char* kConexaoPerdidaSecundario =
    "Perda de conexão ao banco de dados Secundario.\r\rSerá necessário reiniciar a aplicação.";

std::string StemDoArquivo(const std::string& caminho) {
  return std::filesystem::path(caminho).stem().string();
}

}  // namespace

// The order matters: VerificaDiretorio fills DiretorioExe, which ArquivoConfiguracao needs before
// CopiaConfiguracaoBanco and the connects run. A failed connect does not throw here (it sets
// Sair); any exception is announced and passed on.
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
  // With an error code, a path that cannot be compared counts as not ours and gets "".
  const bool nosso = Caminho == caminhoExecutavel_ ||
                     std::filesystem::equivalent(Caminho, CaminhoDoPrograma(), ec);
  if (!nosso) return "";
  std::vector<std::string> partes = Split(NFE_VERSION, '.');
  while (partes.size() < 4) partes.push_back("0");
  partes.resize(4);
  return partes[0] + "." + partes[1] + "." + partes[2] + "." + partes[3];
}

void TDMPrincipal::VerificaDiretorio() {
  // File names are appended to DiretorioExe directly (see ArquivoConfiguracao), so it keeps its
  // trailing separator.
  DiretorioExe = ComBarraFinal(std::filesystem::path(caminhoExecutavel_).parent_path().string());
}

std::string TDMPrincipal::ArquivoConfiguracao() const { return DiretorioExe + "BancoDados.ini"; }

// Runs only when the file exists and has no section named after the executable's stem. It then
// appends that section, filled with the Quelvane400 section's values, and leaves the existing
// lines unchanged.
void TDMPrincipal::CopiaConfiguracaoBanco() {
  const std::string arquivo = ArquivoConfiguracao();
  if (!ArquivoExiste(arquivo)) return;
  TMemIniFile ini(arquivo);
  const std::string secao = SecaoPrincipal();
  if (ini.SectionExists(secao)) return;
  std::vector<std::string> linhas = SplitLines(LerArquivo(arquivo));
  linhas.push_back("[" + secao + "]");
  for (const std::string& l : ini.ReadSectionValues(SecaoConfiguracaoPadrao)) linhas.push_back(l);
  // The file holds the database password: only its owner may read it.
  GravarArquivoAtomico(arquivo, JoinLines(linhas) + "\r\n", 0600);
}

std::string TDMPrincipal::SecaoPrincipal() const { return StemDoArquivo(caminhoExecutavel_); }

void TDMPrincipal::RestringirConfiguracao(const std::string& arquivo) {
  struct stat st {};
  // Group and other permission bits are tested with 077; a file that cannot be stat'ed or has none
  // of those bits is left alone. For example, 0644 is narrowed to 0600 and logged as "0644".
  if (::stat(arquivo.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return;
  // When chmod fails, nothing is logged.
  if (::chmod(arquivo.c_str(), 0600) != 0) return;
  char modo[8];
  std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  Avisar(RegistrarLog, "BancoDados.ini estava acessível a outros usuários (permissões " +
                           std::string(modo) + "): permissões alteradas para 0600.");
}

// False only when the file is missing; absent keys fall back to defaults (the given file, SYSDBA,
// SenhaPadrao). With Servidor other than 1, the protocol and server keep TFbParametrosConexao's
// defaults.
bool TDMPrincipal::LerParametros(TFbAttachment& conexao, const std::string& arquivoPadrao,
                                 const std::string& secao) {
  const std::string arquivo = ArquivoConfiguracao();
  if (!ArquivoExiste(arquivo)) return false;
  RestringirConfiguracao(arquivo);
  TMemIniFile ini(arquivo);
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
  // Without a settings file, one is written holding only this section with default values and
  // owner-only rights, then read again.
  if (!LerParametros(conexao, DiretorioExe + arquivoPadrao, SecaoPrincipal())) {
    TMemIniFile ini;
    const std::string secao = SecaoPrincipal();
    ini.WriteInteger(secao, "Servidor", 0);
    ini.WriteString(secao, "NomeServidor", "");
    ini.WriteString(secao, "Arquivo", DiretorioExe + ArquivoPrincipalPadrao);
    ini.WriteString(secao, "Usuario", "SYSDBA");
    ini.WriteString(secao, "Senha", SenhaPadrao);
    GravarArquivoAtomico(ArquivoConfiguracao(), ini.GetText(), 0600);
    LerParametros(conexao, DiretorioExe + arquivoPadrao, SecaoPrincipal());
  }
  const std::vector<std::string> aguarde = {
      "Conectando ao Servidor...",
      "Se esta operação demorar muito tempo, verifique se o servidor está ligado."};
  try {
    // The wait notice is shown only for a TCP/IP server, where a connect can hang.
    if (conexao.Parametros.Protocolo == TFbProtocolo::TcpIp) MostrarAguardeLinhas(aguarde, false);
    conexao.Connect();
    FecharAguarde();
    UltimoErroConexao.clear();
  } catch (const std::exception& e) {
    FecharAguarde();
    UltimoErroConexao = e.what();
    if (MostrarDialogoConexao) MostrarDialogoConexao();
    conexao.Disconnect();
    if (!LerParametros(conexao, DiretorioExe + "Banco/" + NomeBancoDadosPadrao + ".FDB",
                       SecaoPrincipal())) {
      conexao.Parametros.Protocolo = TFbProtocolo::Local;
      conexao.Parametros.Servidor.clear();
      conexao.Parametros.Caminho.clear();
    }
    try {
      if (conexao.Parametros.Protocolo == TFbProtocolo::TcpIp) MostrarAguardeLinhas(aguarde, false);
      conexao.Connect();
      UltimoErroConexao.clear();
    } catch (const std::exception& e) {
      UltimoErroConexao = e.what();
    }
    FecharAguarde();
  }
  // The caller must check Sair: a connection still closed here is not reported by an exception.
  if (!conexao.Connected()) Sair = true;
}

void TDMPrincipal::ConectarBancoDados() { ConectarConexao(ib_Conexao, ArquivoPrincipalPadrao); }

void TDMPrincipal::ConectarBancoDados1() {
  ConectarConexao(ib_Conexao1, ArquivoSecundarioPadrao);
  // Another server keeps another clock.
  relogioBancoLidoEm_.reset();
}

// Pending work on both secondary transactions is rolled back with the transactions kept open, and
// the datasets are closed. Both connections then lose their server and path, so the next connect
// must read them from the file again.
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

// Always true. A failed connect shows only through Sair, while errors from the disconnect pass to
// the caller.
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
  // One notice: while it is open, the other connection's failure (the server
  // that went away holds both) adds nothing.
  if (perdaDeConexaoAvisada_) return;
  // Cleared by the guard's destructor when this function leaves by return or exception, so a later
  // loss can be reported again if EncerrarProcesso returns.
  perdaDeConexaoAvisada_ = true;
  struct TAvisoEncerrado {
    bool& avisando;
    ~TAvisoEncerrado() { avisando = false; }
  } avisoEncerrado{perdaDeConexaoAvisada_};
  // Never retried silently: the operator is told and the program ends.
  if (AoPerderConexao) AoPerderConexao(texto);
  Avisar(MostrarErro, texto);
  // A restart needs both hooks and a Yes; either way the process then ends with code 0. Without
  // EncerrarProcesso, std::_Exit ends it at once, without destructors or atexit handlers.
  if (PerguntarSimNao && PerguntarSimNao("Deseja reiniciar a aplicação?") && ReiniciarAplicacao)
    ReiniciarAplicacao();
  if (EncerrarProcesso)
    EncerrarProcesso(0);
  else
    std::_Exit(0);
}

// Each connection's error goes through the same handling, with that connection's own message.
void TDMPrincipal::ib_ConexaoError(const EFbError& erro) {
  TratarPerdaDeConexao(ib_Conexao, erro, kConexaoPerdidaPrincipal);
}

void TDMPrincipal::ib_Conexao1Error(const EFbError& erro) {
  TratarPerdaDeConexao(ib_Conexao1, erro, kConexaoPerdidaSecundario);
}

}  // namespace nfe
