/*
 * These tests drive a TVEVuIntegrador against a simulated integrator. The simulator watches the
 * input folder, answers each command it sees through a callback by writing a reply into the output
 * folder, and reports the time elapsed since a fixed start. Cenario gives each test fresh
 * temporary folders and collects every log line the component emits. Tests can then check command
 * file names, the bytes written in the code page, what stays in each folder, and what reached the
 * log. The integrator is configured before the simulator is built from its command object, and
 * Enviar then runs the write, wait and read cycle that the simulator answers.
 */
#include "security/integrador.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "security/testing/integrador_simulado.h"
#include "security/testing/test_certificates.h"

namespace nfe {
namespace {

using testing::RespostaDoIntegrador;
using testing::SessaoDoComando;
using testing::TIntegradorSimulado;
using testing::TPastaTemporaria;

// Fixed start instant given to the simulator; its date and time show up in the expected command
// file names as a block of fourteen digits, year first, and in the backup day folder as eight
// digits.
const TDateTime kInicio = EncodeDateTime(2026, 12, 12, 15, 30, 45, 0);

// An integrator on fresh folders whose log lines are kept.
struct Cenario {
  // Separate temporary folders per scenario, so files left by one test never match another's
  // session.
  TPastaTemporaria input, output, backup, logs;
  TVEVuIntegrador integrador;
  std::vector<std::string> log;

  Cenario() {
    integrador.PastaInput(input.Caminho());
    integrador.PastaOutput(output.Caminho());
    // The handler only records the line and leaves the handled flag as passed in; no log file is
    // set here, so only this vector sees the lines.
    integrador.OnGravarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
  }
  // Counts lines that contain the fragment anywhere, not lines equal to it; tests use it to assert
  // that an event was logged exactly once or once per renewal.
  size_t LinhasCom(const std::string& trecho) const {
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
      return l.find(trecho) != std::string::npos;
    }));
  }
};

TEST(Integrador, GenericCommandRoundTrip) {
  Cenario c;
  // Left alone: another session's reply and a file that is no command.
  testing::GravarArquivoTeste(c.output.Caminho() + "outra.xml", RespostaDoIntegrador(1, "AP", ""));
  testing::GravarArquivoTeste(c.input.Caminho() + "leia-me.txt", "x");

  // Clear comes before the settings so that the parameters below are the only ones besides the
  // session number the component adds itself.
  c.integrador.Clear();
  c.integrador.NomeComponente = "NFCE";
  // With true, the expected command carries the method as HNfeStatusServico2Soap12 and the file
  // name starts with hnfestatusservico2soap12, so the flag adds a leading H and the file name is
  // lowercased.
  c.integrador.SetNomeMetodo("NfeStatusServico2Soap12", true);
  c.integrador.Parametro("versaoDados", "3.10");
  c.integrador.Parametro("cUF", "35");
  // The expected command shows this parameter under the new spelling with value 4.00, still ahead
  // of cUF, so parameter names are matched without regard to case.
  c.integrador.Parametro("VERSAODADOS", "4.00");  // replaces, keeps its place
  // The CDATA value reaches the command verbatim, but its accented letters are written as single
  // code-page bytes, as checked below.
  c.integrador.Parametro("obs", "<![CDATA[ação]]>");
  TIntegradorSimulado simulado(
      c.integrador.ComandoIntegrador(),
      [](const std::string& comando) {
        // The retorno text starts with a backslash-escaped quote; Enviar's result starts at "a",
        // so that escaped quote is stripped from the returned text.
        return RespostaDoIntegrador(SessaoDoComando(comando), "AP",
                                    "<Resposta><retorno>\\\"a|b|c|d|e|f|PHJldC8+</retorno>"
                                    "</Resposta>");
      },
      kInicio);

  const std::string resultado = c.integrador.Enviar(true);
  const int sessao = c.integrador.NumeroSessao();

  // Respostas is the returned text split at each "|": seven fields here, the base64 tail kept
  // whole.
  EXPECT_EQ(resultado, "a|b|c|d|e|f|PHJldC8+");
  EXPECT_EQ(c.integrador.Respostas(),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "PHJldC8+"}));
  // The parsed reply's Identificador equals the session number Enviar generated; that number is
  // how the reply file was matched to this command.
  EXPECT_EQ(c.integrador.ComandoIntegrador().IntegradorResposta().Identificador, sessao);
  EXPECT_EQ(c.integrador.ComandoIntegrador().IntegradorResposta().Codigo, "AP");
  EXPECT_NE(c.integrador.UltimaResposta().find("<IntegradorResposta>"), std::string::npos);
  EXPECT_FALSE(c.integrador.ErroTimeout());

  ASSERT_EQ(simulado.ComandosVistos().size(), 1u);
  // Command name: lowercased method, the start instant's fourteen digits, then the session number,
  // each joined by a dash.
  EXPECT_EQ(simulado.ComandosVistos()[0],
            "hnfestatusservico2soap12-20261212153045-" + std::to_string(sessao) + ".xml");
  // Written in the code page, as the integrator reads it.
  const std::string bytes = simulado.ComandosRespondidos().at(0);
  // The two accented letters appear as the single bytes E7 and E3, not as UTF-8 pairs.
  EXPECT_NE(bytes.find("<![CDATA[a\xE7\xE3o]]>"), std::string::npos);
  // Converted back, the whole command is shown: session, component, method, then numeroSessao as
  // the first parameter ahead of those the test set.
  EXPECT_EQ(AnsiParaUtf8(bytes),
            "<Integrador><Identificador><Valor>" + std::to_string(sessao) +
                "</Valor></Identificador><Componente Nome=\"NFCE\"><Metodo "
                "Nome=\"HNfeStatusServico2Soap12\"><Parametros>"
                "<Parametro><Nome>numeroSessao</Nome><Valor>" +
                std::to_string(sessao) +
                "</Valor></Parametro>"
                "<Parametro><Nome>VERSAODADOS</Nome><Valor>4.00</Valor></Parametro>"
                "<Parametro><Nome>cUF</Nome><Valor>35</Valor></Parametro>"
                "<Parametro><Nome>obs</Nome><Valor><![CDATA[ação]]></Valor></Parametro>"
                "</Parametros></Metodo></Componente></Integrador>");

  // The command was taken, the matching reply consumed, the rest untouched.
  EXPECT_EQ(c.input.Arquivos(), std::vector<std::string>{"leia-me.txt"});
  EXPECT_EQ(c.output.Arquivos(), std::vector<std::string>{"outra.xml"});
}

// The wait is never under 25 seconds; an unanswered command is written again
// under a new name every 5 seconds and removed at the end.
TEST(Integrador, TimeOutWaitsAndRenewsTheCommand) {
  // Each pair is the configured timeout and the expected wait in seconds: 10 is raised to 25, and
  // 60 is kept.
  for (const auto& [timeout, segundos] : {std::pair{10, 25}, std::pair{60, 60}}) {
    Cenario c;
    c.integrador.Timeout(timeout);
    c.integrador.NomeMetodo = "Metodo";
    TIntegradorSimulado simulado(
        c.integrador.ComandoIntegrador(), [](const std::string&) { return std::nullopt; }, kInicio);
    try {
      c.integrador.Enviar(false);
      ADD_FAILURE() << "no time-out";
    } catch (const EComandoIntegradorException& e) {
      EXPECT_STREQ(e.what(), "Sem Resposta do Integrador");
    }
    EXPECT_TRUE(c.integrador.ErroTimeout());
    // The simulated elapsed time must land within 300 ms after the wait, for example between 25000
    // and 25300 ms when the timeout is 10.
    EXPECT_GE(simulado.Decorrido(), segundos * 1000);
    EXPECT_LT(simulado.Decorrido(), segundos * 1000 + 300);

    const std::vector<std::string> vistos = simulado.ComandosVistos();
    const std::string sessao = std::to_string(c.integrador.NumeroSessao());
    // Renewal every 5 seconds gives at least segundos / 5 - 1 names: 4 for the 25-second wait and
    // 11 for the 60-second one.
    ASSERT_GE(vistos.size(), static_cast<size_t>(segundos / 5 - 1)) << timeout;
    EXPECT_EQ(vistos[0], "metodo-20261212153045-" + sessao + ".xml");
    // A renewed name adds a dash and six digits, of which only the first three are pinned to the
    // start instant.
    const std::regex renovado("metodo-20261212153045-" + sessao + "-153[0-9]{3}\\.xml");
    for (size_t i = 1; i < vistos.size(); ++i) EXPECT_TRUE(std::regex_match(vistos[i], renovado));
    // Each renewal deletes the previous untaken file and logs it, so there is one deletion line
    // per name after the first.
    EXPECT_EQ(c.LinhasCom("Apagando arquivo não processado: "), vistos.size() - 1);
    EXPECT_EQ(c.LinhasCom("EComandoIntegradorException: Sem Resposta do Integrador"), 1u);
    // The last renewed command is removed as well when the wait ends.
    EXPECT_TRUE(c.input.Arquivos().empty());
  }
}

TEST(Integrador, ReplyOfAnotherSessionIsLeftWhereItIs) {
  Cenario c;
  c.integrador.NomeMetodo = "Metodo";
  // Forcing session 500 while every reply carries 501 means no reply ever matches this command.
  c.integrador.OnGetNumeroSessao = [](int& n) { n = 500; };
  TIntegradorSimulado simulado(
      c.integrador.ComandoIntegrador(),
      [](const std::string&) { return RespostaDoIntegrador(501, "AP", "<retorno>x</retorno>"); },
      kInicio);
  EXPECT_THROW(c.integrador.Enviar(false), EComandoIntegradorException);
  // The unmatched reply stays in the output folder under the simulator's name, and Enviar ends in
  // the no-reply exception.
  EXPECT_EQ(c.output.Arquivos(), std::vector<std::string>{"resposta-1.xml"});
}

TEST(Integrador, ReplyContentByCode) {
  const std::string ee = "<IntegradorResposta><Codigo>EE</Codigo></IntegradorResposta>";
  // An expected value of "*" stands for the full raw reply as the simulator wrote it.
  const struct {
    std::string codigo, conteudo, esperado;
  } casos[] = {
      // An error reply is handed over whole.
      {"EE", "<retorno>x</retorno>", "*"},
      {"AP", "<retorno>r</retorno>", "r"},
      {"AP", "<Resposta>s</Resposta>", "s"},
      // Neither: the whole reply.
      {"AP", "<Outro>t</Outro>", "*"},
  };
  for (const auto& caso : casos) {
    Cenario c;
    c.integrador.OnGetNumeroSessao = [](int& n) { n = 42; };
    std::string resposta;
    TIntegradorSimulado simulado(
        c.integrador.ComandoIntegrador(),
        [&](const std::string&) {
          resposta = RespostaDoIntegrador(42, caso.codigo, caso.conteudo);
          return resposta;
        },
        kInicio);
    // EnviaComando is called directly with session 42, matching the replies. Per the cases, an EE
    // code returns the whole reply; otherwise retorno is taken first, then Resposta, else the
    // whole reply.
    const std::string r = c.integrador.ComandoIntegrador().EnviaComando(42, "Cmd", "<x/>");
    EXPECT_EQ(r, caso.esperado == "*" ? resposta : caso.esperado) << caso.conteudo;
  }
}

TEST(Integrador, ErrorGroupIsRaised) {
  Cenario c;
  c.integrador.NomeMetodo = "Metodo";
  const std::string erro = "<Erro><Codigo>1</Codigo><Mensagem>Falhou</Mensagem></Erro>";
  TIntegradorSimulado simulado(
      c.integrador.ComandoIntegrador(),
      [&](const std::string& comando) {
        // An Erro group after an empty retorno makes Enviar throw EIntegradorException whose
        // message is exactly that group's text, which ErroResposta also keeps.
        return RespostaDoIntegrador(SessaoDoComando(comando), "AP", "<retorno></retorno>" + erro);
      },
      kInicio);
  try {
    c.integrador.Enviar(false);
    ADD_FAILURE() << "no error";
  } catch (const EIntegradorException& e) {
    EXPECT_EQ(e.what(), erro);
  }
  EXPECT_EQ(c.integrador.ErroResposta(), erro);
  EXPECT_EQ(c.LinhasCom("EIntegradorException: "), 1u);
}

TEST(Integrador, MalformedReplies) {
  Cenario c;
  c.integrador.NomeMetodo = "Metodo";
  // Unreadable as a reply: no number to match, so never taken.
  testing::GravarArquivoTeste(c.output.Caminho() + "lixo.xml", std::string("\0\x01<<>>", 6));
  std::string truncada;
  TIntegradorSimulado simulado(
      c.integrador.ComandoIntegrador(),
      [&](const std::string& comando) {
        // The reply has a matching session number but stops mid-element; Enviar returns it raw,
        // and Respostas holds it as one field since it has no "|".
        truncada = "<Integrador><Identificador><Valor>" + std::to_string(SessaoDoComando(comando)) +
                   "</Valor></Identificador><IntegradorResposta><Codigo>A";
        return truncada;
      },
      kInicio);
  EXPECT_EQ(c.integrador.Enviar(false), truncada);
  EXPECT_EQ(c.integrador.Respostas().size(), 1u);
  // The truncated reply was consumed, while the unreadable file was left alone.
  EXPECT_EQ(c.output.Arquivos(), std::vector<std::string>{"lixo.xml"});
}

TEST(Integrador, NoMethodNameWritesNothing) {
  Cenario c;
  try {
    // Without a method name, Enviar throws before writing, so the input folder stays empty and the
    // error is logged once.
    c.integrador.Enviar(true);
    ADD_FAILURE() << "sent without a method";
  } catch (const EIntegradorException& e) {
    EXPECT_STREQ(e.what(), "NomeMetodo não definido");
  }
  EXPECT_TRUE(c.input.Arquivos().empty());
  EXPECT_EQ(c.LinhasCom("EIntegradorException: NomeMetodo não definido"), 1u);
}

TEST(Integrador, FileErrors) {
  {
    // Command files never create folders: the file error passes unchanged.
    Cenario c;
    c.integrador.PastaInput(c.input.Caminho() + "nao-existe");
    try {
      // The file error must pass through as EVEVuException; catching the derived exception first
      // makes a wrapped error fail the test.
      c.integrador.ComandoIntegrador().EnviaComando(1, "Cmd", "<x/>");
      ADD_FAILURE() << "wrote into a missing folder";
    } catch (const EComandoIntegradorException&) {
      ADD_FAILURE() << "wrapped";
    } catch (const EVEVuException&) {
    }
  }
  {
    // A command of that name not yet taken is not overwritten.
    Cenario c;
    // A command file with the name that session 7 and "Cmd" produce is already waiting in the
    // input folder.
    testing::GravarArquivoTeste(c.input.Caminho() + "cmd-7.xml", "anterior");
    try {
      c.integrador.ComandoIntegrador().EnviaComando(7, "Cmd", "<x/>");
      ADD_FAILURE() << "renamed over";
    } catch (const EComandoIntegradorException& e) {
      // Commands are written as .tmp and then renamed to .xml; with the target present, the rename
      // fails and the message names both paths.
      EXPECT_EQ(std::string(e.what()), "Erro ao renomear o arquivo: " + c.input.Caminho() +
                                           "cmd-7.tmp para: " + c.input.Caminho() + "cmd-7.xml");
    }
    // The earlier command keeps its content.
    EXPECT_EQ(testing::LerArquivoTeste(c.input.Caminho() + "cmd-7.xml"), "anterior");
  }
}

TEST(Integrador, SessionNumber) {
  // The handler sees the proposed number and may replace it: 777 is kept, while 0 and -3 are
  // refused and the proposed number is used, between 1 and 999998.
  const struct {
    int escolhido;
    bool aceito;
  } casos[] = {{777, true}, {0, false}, {-3, false}};
  for (const auto& caso : casos) {
    TVEVuIntegrador i;
    int visto = -1;
    i.OnGetNumeroSessao = [&](int& n) {
      visto = n;
      n = caso.escolhido;
    };
    const int n = i.GerarNumeroSessao();
    EXPECT_EQ(i.NumeroSessao(), n);
    if (caso.aceito) {
      EXPECT_EQ(n, caso.escolhido);
    } else {
      EXPECT_EQ(n, visto);
      EXPECT_GE(n, 1);
      EXPECT_LE(n, 999998);
    }
  }
}

TEST(Integrador, SessionQuery) {
  Cenario c;
  // A parameter left from earlier must not reach the query: the expected command has numeroSessao
  // as its only parameter.
  c.integrador.Parametro("sobra", "1");
  TIntegradorSimulado simulado(
      c.integrador.ComandoIntegrador(),
      [](const std::string& comando) {
        return RespostaDoIntegrador(SessaoDoComando(comando), "AP", "<retorno>livre</retorno>");
      },
      kInicio);
  EXPECT_EQ(c.integrador.ConsultarNumeroSessaoIntegrador(4242), "livre");
  const std::string comando = simulado.ComandosRespondidos().at(0);
  EXPECT_NE(comando.find("<Componente Nome=\"ConsultaNumeroSessao\"><Metodo Nome=\"numeroSessao\">"
                         "<Parametros><Parametro><Nome>numeroSessao</Nome><Valor>4242</Valor>"
                         "</Parametro></Parametros></Metodo>"),
            std::string::npos);
  // The log line gives the number inside parentheses padded by a space on each side.
  EXPECT_EQ(c.LinhasCom("ConsultarNumeroSessaoIntegrador( 4242 )"), 1u);
}

// Card data travels in the files but never reaches a log line in clear; the
// copies are readable by the owner only.
TEST(Integrador, PaymentCommandsKeepCardDataOutOfTheLog) {
  Cenario c;
  c.integrador.OnGetNumeroSessao = [](int& n) { n = 31; };
  c.integrador.PastaBackup(c.backup.Caminho());
  c.integrador.ArqLOG = c.logs.Caminho() + "integrador.log";
  // Setting tratado to false lets each line also reach ArqLOG, so masking is checked both in the
  // file and in the handler's lines.
  c.integrador.OnGravarLog = [&c](const std::string& linha, bool& tratado) {
    c.log.push_back(linha);
    tratado = false;
  };
  const std::string dados =
      "<CodigoAutorizacao>AUT998877</CodigoAutorizacao><Bin>654321</Bin>"
      "<DonoCartao>JOSE DA SILVA</DonoCartao><DataExpiracao>1229</DataExpiracao>"
      "<UltimosQuatroDigitos>9876</UltimosQuatroDigitos><idFila>55</idFila>";
  TIntegradorSimulado simulado(
      c.integrador.ComandoIntegrador(),
      [&](const std::string& comando) {
        return RespostaDoIntegrador(
            SessaoDoComando(comando), "AP",
            "<Resposta>" + dados + "<retorno>&lt;Bin&gt;654321&lt;/Bin&gt;</retorno></Resposta>");
      },
      kInicio);

  TStatusPagamento status;
  status.ChaveAcessoValidador = "CHAVE-SECRETA-1";
  status.CodigoAutorizacao = "AUT998877";
  status.Bin = "654321";
  status.DonoCartao = "JOSE DA SILVA";
  status.DataExpiracao = "1229";
  status.UltimosQuatroDigitos = 9876;
  auto r1 = c.integrador.EnviarStatusPagamento(status);
  // EnviarStatusPagamento stores the session number it used in status.Identificador, and the reply
  // carries the same number.
  EXPECT_EQ(status.Identificador, c.integrador.NumeroSessao());
  EXPECT_EQ(r1->IntegradorResposta.Identificador, status.Identificador);

  TVerificarStatusValidador consulta;
  consulta.ChaveAcessoValidador = "CHAVE-SECRETA-1";
  // The reply's plain elements are read into typed fields, with UltimosQuatroDigitos and idFila as
  // integers.
  auto r2 = c.integrador.VerificarStatusValidador(consulta);
  EXPECT_EQ(r2->Bin, "654321");
  EXPECT_EQ(r2->DonoCartao, "JOSE DA SILVA");
  EXPECT_EQ(r2->UltimosQuatroDigitos, 9876);
  EXPECT_EQ(r2->IDFila, 55);

  // The integrator got the data in clear.
  EXPECT_NE(simulado.ComandosRespondidos().at(0).find("<Valor>654321</Valor>"), std::string::npos);

  std::string todoLog = testing::LerArquivoTeste(c.integrador.ArqLOG);
  // The file and the handler lines are joined so that a value leaking through either one fails the
  // test.
  for (const std::string& l : c.log) todoLog += l + "\n";
  EXPECT_NE(todoLog.find("EnviarStatusPagamento( "), std::string::npos);
  EXPECT_NE(todoLog.find("RespostaIntegrador: "), std::string::npos);
  // Parameter values are masked in the command as logged, and element values in the reply.
  EXPECT_NE(todoLog.find("<Nome>Bin</Nome><Valor>****</Valor>"), std::string::npos);
  EXPECT_NE(todoLog.find("<Bin>****</Bin>"), std::string::npos);
  // None of the raw values, the validator key included, may appear anywhere in the log.
  for (const char* dado : {"AUT998877", "654321", "JOSE DA SILVA", "1229", "9876", "CHAVE-SECRETA"})
    EXPECT_EQ(todoLog.find(dado), std::string::npos) << dado;

  // Backup copies go into a subfolder per day, named by the start date as eight digits.
  const std::string pastaDoDia = c.backup.Caminho() + "20261212/";
  const std::string sessao = std::to_string(status.Identificador);
  // The command copy uses the command's lowercase file name, while the reply copy uses the method
  // name followed by "-resposta".
  for (const std::string& nome : {"enviarstatuspagamento-" + sessao + ".xml",
                                  "EnviarStatusPagamento-resposta-" + sessao + ".xml"}) {
    struct stat st {};
    ASSERT_EQ(::stat((pastaDoDia + nome).c_str(), &st), 0) << nome;
    // Only the owner's read and write bits may be set on each copy.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << nome;
  }
  // The backup copy keeps the card values unmasked, unlike the log.
  EXPECT_NE(testing::LerArquivoTeste(pastaDoDia + "enviarstatuspagamento-" + sessao + ".xml")
                .find("<Valor>654321</Valor>"),
            std::string::npos);
}

TEST(Integrador, LogMasksCardData) {
  const struct {
    std::string linha, registrada;
  } casos[] = {
      {"<Parametro><Nome>NumerodeAprovacao</Nome><Valor>123</Valor></Parametro>",
       "<Parametro><Nome>NumerodeAprovacao</Nome><Valor>****</Valor></Parametro>"},
      {"<bin>1</bin><Tipo>2</Tipo><BIN>3</BIN>", "<bin>****</bin><Tipo>2</Tipo><BIN>****</BIN>"},
      {"&lt;DonoCartao&gt;A B&lt;/DonoCartao&gt;", "&lt;DonoCartao&gt;****&lt;/DonoCartao&gt;"},
      {"<Bin>123456 cortada", "<Bin>****"},
      // Nothing of a card.
      {"<Bin/><Parametro><Nome>Tipo</Nome><Valor>1</Valor></Parametro>",
       "<Bin/><Parametro><Nome>Tipo</Nome><Valor>1</Valor></Parametro>"},
  };
  // DoLog masks the line before handing it to the handler. The cases show tag names matched
  // without regard to case, the Parametro Nome/Valor form, the escaped form, and an unclosed value
  // masked to the line's end; a self-closing tag is left as it is.
  TVEVuIntegrador i;
  std::string registrada;
  i.OnGravarLog = [&](const std::string& linha, bool&) { registrada = linha; };
  for (const auto& c : casos) {
    i.DoLog(c.linha);
    EXPECT_EQ(registrada, c.registrada);
  }
}

TEST(Integrador, LogHandlerCanKeepLinesOutOfTheFile) {
  TPastaTemporaria pasta;
  TVEVuIntegrador i;
  i.ArqLOG = pasta.Caminho() + "log.txt";
  // A handler that sets tratado to true keeps that line out of the file.
  i.OnGravarLog = [](const std::string& linha, bool& tratado) { tratado = linha == "fica fora"; };
  // The fixed clock makes the timestamp predictable; it is reset before the assertion.
  SetClock([] { return kInicio; });
  i.DoLog("fica fora");
  i.DoLog("Sessão: 1");
  SetClock({});
  // Each file line is the date, the time with milliseconds, " - ", and the text in the code page,
  // ended by CR LF.
  EXPECT_EQ(testing::LerArquivoTeste(i.ArqLOG), "12/12/26 15:30:45:000 - Sess\xE3o: 1\r\n");
}

TEST(Integrador, FolderSettings) {
  TVEVuIntegrador i;
  i.PastaInput("  /tmp/entrada  ");
  i.PastaOutput("");
  i.PastaBackup("/tmp/copias");
  // PastaInput trims spaces and appends "/"; an empty folder stays empty, PastaBackup is kept as
  // given, and the default time-out is 30.
  EXPECT_EQ(i.PastaInput(), "/tmp/entrada/");
  EXPECT_EQ(i.PastaOutput(), "");
  EXPECT_EQ(i.PastaBackup(), "/tmp/copias");
  EXPECT_EQ(i.Timeout(), 30);
}

}  // namespace
}  // namespace nfe
