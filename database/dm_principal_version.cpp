/*
 * Brings the shared database up to date from a second, version database whose rows each hold a
 * version number, a script and a flag that says whether the script runs. ConectarVersao finds that
 * database beside the principal one, or falls back to BancoVersao. VerificarVersaoBancoDados reads
 * the principal database's current version and walks the rows the version query returns. After
 * each row it writes that row's number into NFCE_CONFIGURACAO, so a later start resumes after it.
 * A failing script may raise a control word that skips rows, reopens a row as a query or ends the
 * run; any other failure shows the error, closes the connections and asks the application to
 * close.
 */
#include <string>

#include "database/dm_principal.h"
#include "database/please_wait.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"

namespace nfe {

namespace {

// Each control word is compared with the upper-cased error text, so a script may raise it in any
// case.
constexpr const char* kPularProximaVersao = "PULAR_PROXIMA_VERSAO";
constexpr const char* kAbrirProximaVersao = "ABRIR_PROXIMA_VERSAO";
constexpr const char* kReconectarBancoDados = "RECONECTAR_BANCO_DADOS";
constexpr const char* kRecriarBancoDados = "RECRIAR_BANCO_DADOS";

// What the operator reads of an error. A script steers the upgrade by raising
// an exception whose message is the control word: that message alone, as the
// script wrote it, not the engine's wrapping around it.
std::string TextoDoErro(const std::exception& e) {
  // A database error with its own exception message, as raised by EXCEPTION in a script, yields
  // that message, or the engine's text when it has none; any other exception gives what().
  if (const auto* fb = dynamic_cast<const EFbError*>(&e))
    return fb->MensagemExcecao().empty() ? fb->Texto() : fb->MensagemExcecao();
  return e.what();
}

// The folder part of a database path, with its separator; a server on
// Windows writes backslashes.
std::string PastaDoCaminho(const std::string& caminho) {
  const size_t p = caminho.find_last_of("/\\");
  return p == std::string::npos ? "" : caminho.substr(0, p + 1);
}

}  // namespace

void TDMPrincipal::MensagemVersao(TIconeMensagem icone, const std::string& texto,
                                  bool tituloDaAplicacao) {
  // Without a hook the message is dropped; the tests set it to record the icon, text and title
  // flag.
  if (MostrarMensagemVersao) MostrarMensagemVersao(icone, texto, tituloDaAplicacao);
}

void TDMPrincipal::PedirFechamento() {
  // This only asks to close and does not stop anything, so each caller returns right after it.
  if (FecharAplicacao) FecharAplicacao();
}

void TDMPrincipal::FecharConexoes() {
  DesconectarBancoDados();
  DesconectarVersao();
}

void TDMPrincipal::DesconectarVersao() {
  curVersaoPublica.Close();
  qryVersao.Close();
  ib_ConexaoVersao.Disconnect();
}

bool TDMPrincipal::ConectarVersao() {
  // Each call starts from a closed attachment and rebuilds the parameters.
  DesconectarVersao();
  VerificaDiretorio();
  // The version database sits beside the principal one: same server, same
  // folder, same login, under its own fixed name.
  const std::string secao =
      NomeConfiguracaoBancoDados.empty() ? SecaoPrincipal() : NomeConfiguracaoBancoDados;
  const std::string padrao = DiretorioExe + "Banco/" + ArquivoVersao;
  // When the configuration has no entry for the section, the default path under the program folder
  // and the default password are used.
  if (!LerParametros(ib_ConexaoVersao, padrao, secao)) {
    TFbParametrosConexao p;
    p.Caminho = padrao;
    p.Senha = SenhaPadrao;
    ib_ConexaoVersao.Parametros = p;
  }
  // Only the folder of whatever path was read is kept, with the version file name put after it, so
  // the principal database's own file is not the one opened here.
  ib_ConexaoVersao.Parametros.Caminho =
      PastaDoCaminho(ib_ConexaoVersao.Parametros.Caminho) + ArquivoVersao;
  try {
    ib_ConexaoVersao.Connect();
    return true;
  } catch (const EFbError&) {
    DesconectarVersao();
  }
  // When no alternative is configured this returns false, and the caller skips the upgrade without
  // a message.
  if (Trim(BancoVersao).empty()) return false;
  ib_ConexaoVersao.Parametros.Caminho = BancoVersao;
  try {
    ib_ConexaoVersao.Connect();
    return true;
  } catch (const EFbError&) {
    // If the alternative fails too, every connection is closed, the operator is told and EAbort
    // leaves the caller.
    FecharConexoes();
    MensagemVersao(TIconeMensagem::Erro, "Erro na conexão ao versão.");
    throw EAbort();
  }
}

void TDMPrincipal::VerificarVersaoBancoDados() {
  // A missing version database means there is nothing to apply, and the check returns without an
  // error.
  if (!ConectarVersao()) return;

  // A database without its version or a version database without its table
  // cannot be upgraded safely: the operator is told and the program closes.
  const auto abandonar = [this](const std::string& texto) {
    FecharConexoes();
    MensagemVersao(TIconeMensagem::Erro, texto);
    PedirFechamento();
  };

  int64_t versaoAtual = 0;
  try {
    qryVersaoBancoDados.Close();
    qryVersaoBancoDados.Open();
    // An empty result or a null value leaves the version at 0.
    if (!qryVersaoBancoDados.IsEmpty() && !qryVersaoBancoDados.Fields(0).IsNull())
      versaoAtual = qryVersaoBancoDados.Fields(0).AsInt64();
    qryVersaoBancoDados.Close();
  } catch (const std::exception& e) {
    abandonar("Versão do banco de dados não encontrada.\r\r" + TextoDoErro(e));
    return;
  }

  // Grants read rights on VERSOES to every user. This runs outside any try, so an error here
  // reaches the caller.
  curVersaoPublica.SetSQL("GRANT SELECT ON VERSOES TO \"PUBLIC\"");
  curVersaoPublica.ExecSQL();
  curVersaoPublica.Close();

  try {
    qryVersao.Close();
    // The database's name and its current version are the only inputs of the version query; the
    // query itself decides which rows come back and in what order.
    qryVersao.ParamByName("PAR_ID_BANCO").SetString(NomeVersaoBancoDados);
    qryVersao.ParamByName("PAR_VERSAO").SetInt64(versaoAtual);
    qryVersao.Open();
  } catch (const std::exception& e) {
    abandonar("Atualização de versão não encontrada.\r\r" + TextoDoErro(e));
    return;
  }

  // Lets the interface repaint before the scripts start, since they may run for a long time.
  ProcessarMensagens();
  // pular skips rows up to and including the next row with FIREBIRD = 1. abrirComoConsulta turns
  // the next such row into a query. Only a control word from a failing script sets either flag.
  bool pular = false;
  bool abrirComoConsulta = false;
  for (qryVersao.First(); !qryVersao.Eof(); qryVersao.Next()) {
    const int64_t versao = qryVersao.FieldByName("VERSAO").AsInt64();
    const std::string textoVersao = std::to_string(versao);
    try {
      MostrarAguarde("Atualizando banco de dados versão " + textoVersao + " ...");
      // Only FIREBIRD = 1 runs a script. With null or any other value no script runs, but the
      // row's version is still recorded below.
      const bool firebird = !qryVersao.FieldByName("FIREBIRD").IsNull() &&
                            qryVersao.FieldByName("FIREBIRD").AsInt64() == 1;
      // A skipped row also skips the version update. Example: a skip word on row 5, then rows 6
      // (not Firebird), 7 and 8 gives no recorded version until 8.
      if (pular) {
        if (firebird) pular = false;
        continue;
      }
      if (firebird) {
        const std::string script = qryVersao.FieldByName("SCRIPT").AsString();
        // The flag is cleared first, so it covers one row only. The script stays open on
        // qryBancoDados after this.
        if (abrirComoConsulta) {
          abrirComoConsulta = false;
          qryBancoDados.Close();
          qryBancoDados.SetSQL(script);
          qryBancoDados.Open();
        } else {
          IB_Transaction1.StartTransaction();
          scriptBancoDados.SQL = script;
          scriptBancoDados.Execute();
          // The script's changes are committed before the version is written, and CommitRetaining
          // keeps the transaction open for that next step.
          IB_Transaction1.CommitRetaining();
        }
      }
      // Each row's number is committed right after its script. A failure on a later row therefore
      // leaves the earlier rows counted, and the next start resumes at the failing row.
      IB_Transaction1.StartTransaction();
      cur_aux.Close();
      cur_aux.SetSQL("update NFCE_CONFIGURACAO set VERSAO = :VERSAO where ID = 1");
      cur_aux.ParamByName("VERSAO").SetInt64(versao);
      cur_aux.ExecSQL();
      IB_Transaction1.CommitRetaining();
      cur_aux.Close();
    } catch (const std::exception& e) {
      cur_aux.Close();
      const std::string texto = TextoDoErro(e);
      const std::string generica =
          "Erro na atualização do banco de dados versão " + textoVersao + " ." + "\r\r" + texto +
          "\r\r" +
          "Clique em OK e tente entrar novamente, caso este erro persistir entre em contato com "
          "o suporte.";
      // This generic message is shown before the control word is checked, so a steering word also
      // reaches the operator once.
      MensagemVersao(TIconeMensagem::Erro, generica);
      const std::string palavra = UpperCase(texto);
      // After a skip or open word the loop keeps running with the wait window still shown;
      // FecharAguarde after the loop closes it.
      if (palavra == kPularProximaVersao) {
        pular = true;
        continue;
      }
      if (palavra == kAbrirProximaVersao) {
        abrirComoConsulta = true;
        continue;
      }
      if (palavra == kReconectarBancoDados) {
        // This row counts as applied: the next start goes on after it.
        std::string naoGravada;
        try {
          // The version is written through the principal connection and trPrincipal, not through
          // cur_aux.
          TFbQuery gravar(ib_Conexao, trPrincipal,
                          "UPDATE NFCE_CONFIGURACAO SET VERSAO = :VERSAO WHERE ID = 1");
          gravar.ParamByName("VERSAO").SetInt64(versao);
          gravar.ExecSQL();
        } catch (const std::exception& erroGravacao) {
          // The connections close below whatever happened; the next start
          // meets this row again, and the operator must know it will run again.
          naoGravada = "\r\rA versão " + textoVersao +
                       " não pôde ser registrada no banco de dados (" + TextoDoErro(erroGravacao) +
                       "): seu script será executado novamente na próxima inicialização.";
        }
        FecharAguarde();
        FecharConexoes();
        MensagemVersao(TIconeMensagem::Erro,
                       "ERRO ao Aplicar a Atualização.\r\r" + texto + naoGravada);
        PedirFechamento();
        return;
      }
      FecharAguarde();
      if (palavra == kRecriarBancoDados) {
        // The protocol is read before FecharConexoes. A TCP/IP connection adds "no servidor" to
        // the warning; any other connection ends it with a period.
        const bool servidor = ib_Conexao.Parametros.Protocolo == TFbProtocolo::TcpIp;
        FecharConexoes();
        MensagemVersao(TIconeMensagem::Aviso,
                       std::string("Para que a aplicação continue com as atualizações do banco "
                                   "de dados é necessário recriar o banco de dados") +
                           (servidor ? " no servidor" : "."),
                       true);
        PedirFechamento();
        return;
      }
      FecharConexoes();
      // This compares the raw text, not the upper-cased one, so only a message that is exactly @1
      // matches.
      if (texto == "@1") {
        MensagemVersao(TIconeMensagem::Aviso,
                       "É necessário reiniciar o Windows, caso esta mensagem persistir após "
                       "reiniciar o Windows entre em contato com o suporte.");
      } else if (palavra.find("IS IN USE") != std::string::npos) {
        MensagemVersao(TIconeMensagem::Aviso,
                       "O banco de dados está em uso, feche todas as aplicações que estiverem "
                       "conectadas ao banco de dados e tente entrar novamente.\r\rCaso esta "
                       "mensagem persistir após fechar as aplicações conectadas reinicie o "
                       "Windows.\r\rCaso esta mensagem persistir após reiniciar o Windows entre "
                       "em contato com o suporte.");
      } else {
        // Any other failure shows the generic text a second time.
        MensagemVersao(TIconeMensagem::Erro, generica);
      }
      // The failing row's version was never written, so the next start runs that row again.
      PedirFechamento();
      return;
    }
  }
  FecharAguarde();
}

}  // namespace nfe
