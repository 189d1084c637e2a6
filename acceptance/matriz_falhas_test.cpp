// Nothing lost, nothing issued twice: for each way the authority's side or
// the shop's database server can fail, the send tick is driven with the real
// procedures until every sale is final, and then each row is held against
// what the authority recorded. Each case prints its line of the matrix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include "database/testing/firebird_server.h"
#include "monitor/agendador_envio.h"
#include "monitor/operacoes_nfce.h"
#include "monitor/testing/envio_teste.h"
#include "monitor/testing/janela_dos_procedimentos.h"
#include "monitor/testing/venda_teste.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {
namespace {

using authority::TFault;
using authority::TFaultKind;

constexpr int kVendas = 3;
constexpr int kMaximoTicks = 40;

// Authorised, cancelled or voided.
bool TodasFinais(teste::TBancoTeste& banco) {
  return banco.Inteiro("select count(*) from NFCE where STATUS_NFCE not between 10 and 12") == 0;
}

// The ticks of a running monitor, with the time between them.
struct TPercurso {
  int ticks = 0;
  int falhasDeTick = 0;
  std::vector<std::string> venda1;  // the first sale's state after each tick
};

void DirigirTicks(TAgendadorEnvio& agendador, TDMPrincipal& dm, teste::TBancoTeste& banco,
                  TPercurso& percurso, const std::function<void()>& entreTicks = {}) {
  for (; percurso.ticks < kMaximoTicks && !TodasFinais(banco); ++percurso.ticks) {
    try {
      agendador.CheckNovaNFCeTimer();
    } catch (const std::exception&) {
      ++percurso.falhasDeTick;
    }
    dm.FecharTabelas();
    percurso.venda1.push_back(banco.Texto("select STATUS_NFCE from NFCE where ID = 1"));
    if (entreTicks) entreTicks();
    // The follow-up of an unanswered invoice waits ten minutes after the
    // last query; that time passes between two ticks here.
    banco.Executar(
        "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to "
        "current_timestamp) where STATUS_NFCE in (13, 14)");
  }
}

// Each row final and in agreement with the authority's record: authorised
// once, under the protocol and document the row holds; or, when the
// authority never received it, its number voided. Prints the matrix line;
// a known fault of the program skips the case while it still shows.
void ConferirComAutoridade(teste::TBancoTeste& banco, const authority::AuthorityServer& autoridade,
                           const std::string& nome, const char* falhaConhecida,
                           const TPercurso& percurso, size_t mensagens) {
  std::ostringstream resultado;
  std::vector<std::string> problemas;
  for (int id = 1; id <= kVendas; ++id) {
    const std::string onde = " from NFCE where ID = " + std::to_string(id);
    const int estado = static_cast<int>(banco.Inteiro("select STATUS_NFCE" + onde));
    const std::string chave = banco.Texto("select coalesce(CHAVE_NFCE, '')" + onde);
    const std::string protocolo = banco.Texto("select coalesce(NUMERO_PROTOCOLO, '')" + onde);
    const std::string xml = banco.Bytes("select XML_SEFAZ_OK" + onde);
    const std::set<std::string> protocolos = teste::ProtocolosDaAutoridade(autoridade, chave);
    const std::string venda = "venda " + std::to_string(id) + ": ";
    if (protocolos.size() > 1) problemas.push_back(venda + "autorizada mais de uma vez");
    const int envio = static_cast<int>(banco.Inteiro("select STATUS_ENVIO" + onde));
    // 10: authorised on sending; 14/3: found authorised by the follow-up,
    // kept for the cancellation by substitution once the point of sale has
    // issued a substitute.
    if (estado == 10 || (estado == 14 && envio == 3)) {
      if (protocolos.size() != 1 || protocolo != *protocolos.begin())
        problemas.push_back(venda + "protocolo " + protocolo + " não é o do autorizador");
      if (xml.find("<nProt>" + protocolo + "</nProt>") == std::string::npos ||
          xml.find("<chNFe>" + chave + "</chNFe>") == std::string::npos)
        problemas.push_back(venda + "XML guardado sem o protocolo");
    } else if (estado == 12) {
      if (!protocolos.empty()) problemas.push_back(venda + "inutilizada mas autorizada");
    } else {
      problemas.push_back(venda + "parada em " + std::to_string(estado) + " (" +
                          std::to_string(protocolos.size()) + " autorização) " +
                          banco.Texto("select coalesce(ULTIMA_MSGERRO, '')" + onde));
    }
    resultado << " " << id << ":" << estado << "/" << protocolos.size() << "x";
  }
  std::cout << "MATRIZ | " << nome << " | "
            << (problemas.empty() ? "ok"
                : falhaConhecida  ? "FALHA CONHECIDA"
                                  : "FALHOU")
            << " |" << resultado.str() << " | " << percurso.ticks << " ticks, "
            << percurso.falhasDeTick << " com erro, " << mensagens
            << " mensagens | venda 1: " << JoinLines(percurso.venda1, ">") << std::endl;
  if (falhaConhecida) {
    EXPECT_FALSE(problemas.empty()) << "no longer shows: " << falhaConhecida;
    if (!problemas.empty()) GTEST_SKIP() << falhaConhecida << "\n" << JoinLines(problemas, "\n");
  }
  EXPECT_TRUE(problemas.empty()) << JoinLines(problemas, "\n");
}

// --- the authority's faults ------------------------------------------------------

struct TCasoFalha {
  const char* nome;
  TFaultKind falha;  // on the first authorisation call; None with porta fechada
  bool portaFechada = false;
  // A fault of the program this case still shows: the case is reported and
  // skipped while it does, and fails once it no longer does, so the note goes.
  const char* falhaConhecida = nullptr;
};

// Names the case in test listings, so they are the same in every build.
void PrintTo(const TCasoFalha& caso, std::ostream* saida) { *saida << caso.nome; }

class MatrizFalhasTest : public teste::EnvioComAutoridadeTest,
                         public ::testing::WithParamInterface<TCasoFalha> {
 protected:
  void SetUp() override {
    EnvioComAutoridadeTest::SetUp();
    // A reply held back counts as lost well before a person would notice.
    componente.Configuracoes().WebServices().TimeOut(400);
    janela.agendador = &agendador;
    agendador.Esperar = [](int) {};
    agendador.ComInternet = true;
    envio.iniciaProcessoEnvio = [this] { janela.iniciaProcessoEnvio(); };
    janela.AoMostrarErro = [this](const std::string& texto) { mensagens.push_back(texto); };
  }

  TOperacoesNFCe operacoes{envio, programa.dm, componente};
  teste::TJanelaDosProcedimentos janela{envio, operacoes};
  TAgendadorEnvio agendador{&programa.dm, janela};
  std::vector<std::string> mensagens;  // message boxes the operator would see
};

TEST_P(MatrizFalhasTest, EverySaleIsAuthorisedExactlyOnceAndTheRowAgreesWithTheAuthority) {
  const TCasoFalha& caso = GetParam();
  for (int id = 1; id <= kVendas; ++id) teste::InserirVenda(programa.banco, {.id = id});
  if (caso.portaFechada)
    autoridade.Stop();
  else
    autoridade.SetFault("NFeAutorizacao4", TFault{caso.falha, 1});

  TPercurso percurso;
  DirigirTicks(agendador, programa.dm, programa.banco, percurso, [&] {
    if (caso.portaFechada && !autoridade.Running()) autoridade.Start();
  });
  ConferirComAutoridade(programa.banco, autoridade, caso.nome, caso.falhaConhecida, percurso,
                        mensagens.size());
}

INSTANTIATE_TEST_SUITE_P(
    Falhas, MatrizFalhasTest,
    ::testing::Values(TCasoFalha{"sem_falha", TFaultKind::None},
                      TCasoFalha{"atraso_alem_do_tempo", TFaultKind::Delay},
                      TCasoFalha{"queda_no_meio_da_resposta", TFaultKind::DropMidReply},
                      TCasoFalha{"http_500", TFaultKind::Http500SoapFault},
                      TCasoFalha{"corpo_vazio", TFaultKind::EmptyBody200},
                      TCasoFalha{"lixo", TFaultKind::NonXmlResult},
                      TCasoFalha{"lote_103_em_envio_sincrono", TFaultKind::Async103},
                      TCasoFalha{"autorizada_resposta_perdida", TFaultKind::AuthorisedReplyLost},
                      TCasoFalha{"porta_fechada", TFaultKind::None, true}),
    [](const ::testing::TestParamInfo<TCasoFalha>& i) { return std::string(i.param.nome); });

// --- the database server stopped in the middle of a send ------------------------

// The monitor on a shop's Firebird server over TCP. Its parts are made anew
// on each start, as a restarted program makes them.
class MatrizServidorTest : public testing::AutoridadeTest {
 protected:
  static constexpr char kSenha[] = "segredo";

  void SetUp() override {
    if (const std::string motivo = teste::TServidorFirebird::MotivoIndisponivel(); !motivo.empty())
      GTEST_SKIP() << motivo;
    AutoridadeTest::SetUp();
    EscreverArquivoServicos(teste::ServicosDoEnvio(ServicosDaAutoridade(), autoridade));
    componente.Configuracoes().WebServices().TimeOut(400);
    servidor = std::make_unique<teste::TServidorFirebird>(kSenha);
    banco = teste::BancoNoServidor(*servidor, kSenha, programa.Caminho() + "Quelvane");
  }
  void TearDown() override {
    Parar();
    if (banco) banco->Conexao.Disconnect();
    banco.reset();
    AutoridadeTest::TearDown();
  }

  void Iniciar() {
    dm = std::make_unique<TDMPrincipal>(programa.Caminho() + "Quelvane");
    dm->MostrarErro = [this](const std::string& t) { mensagens.push_back(t); };
    dm->PerguntarSimNao = [](const std::string&) { return false; };
    dm->EncerrarProcesso = [](int) {};
    dm->DataModuleCreate();
    envio = std::make_unique<TEnvioNFCe>(*dm, componente, historico);
    operacoes = std::make_unique<TOperacoesNFCe>(*envio, *dm, componente);
    janela = std::make_unique<teste::TJanelaDosProcedimentos>(*envio, *operacoes);
    agendador = std::make_unique<TAgendadorEnvio>(dm.get(), *janela);
    janela->agendador = agendador.get();
    janela->AoMostrarErro = [this](const std::string& t) { mensagens.push_back(t); };
    agendador->Esperar = [](int) {};
    agendador->ComInternet = true;
    envio->iniciaProcessoEnvio = [this] { janela->iniciaProcessoEnvio(); };
    componente.OnGerarLog = [this](const std::string& l, bool& tratado) {
      envio->VEVuNFCe1rGerarLog(l, tratado);
    };
    componente.OnStatusChange = [this](TVEVuDFe&) {
      if (aoMudarStatus) aoMudarStatus();
      envio->VEVuNFCe1rStatusChange();
    };
  }
  void Parar() {
    componente.OnGerarLog = {};
    componente.OnStatusChange = {};
    agendador.reset();
    janela.reset();
    operacoes.reset();
    envio.reset();
    dm.reset();
  }

  teste::TPastaTemporaria programa;
  std::unique_ptr<teste::TServidorFirebird> servidor;
  std::unique_ptr<teste::TBancoTeste> banco;
  TRegistroLog historico;
  std::unique_ptr<TDMPrincipal> dm;
  std::unique_ptr<TEnvioNFCe> envio;
  std::unique_ptr<TOperacoesNFCe> operacoes;
  std::unique_ptr<teste::TJanelaDosProcedimentos> janela;
  std::unique_ptr<TAgendadorEnvio> agendador;
  std::function<void()> aoMudarStatus;
  std::vector<std::string> mensagens;
};

TEST_F(MatrizServidorTest, AServerStoppedWhileTheFirstSaleIsSentLosesNothingAfterARestart) {
  for (int id = 1; id <= kVendas; ++id) teste::InserirVenda(*banco, {.id = id});
  banco->Conexao.Disconnect();
  Iniciar();
  // The server goes as the first invoice leaves for the authority.
  bool derrubado = false;
  aoMudarStatus = [&] {
    if (derrubado || componente.Status() != TStatusVEVuNFe::stNFeRecepcao) return;
    servidor->Derrubar();
    derrubado = true;
  };
  TPercurso percurso;
  try {
    agendador->CheckNovaNFCeTimer();
  } catch (const std::exception&) {
    ++percurso.falhasDeTick;
  }
  ++percurso.ticks;
  ASSERT_TRUE(derrubado);
  aoMudarStatus = {};

  // The server and the monitor start again.
  Parar();
  servidor->Religar();
  banco->Conexao.Connect();
  Iniciar();
  DirigirTicks(*agendador, *dm, *banco, percurso);
  ConferirComAutoridade(*banco, autoridade, "firebird_parado_no_envio", nullptr, percurso,
                        mensagens.size());
}

// The monitor killed (SIGKILL) at the n-th step of its send, then started
// again on the same database. The steps are every report of the send, every
// change of the component's state (a request about to leave, among them) and
// every log line of the component (a reply just read, before it is written).
class MatrizMorteTest : public MatrizServidorTest, public ::testing::WithParamInterface<int> {};

TEST_P(MatrizMorteTest, AMonitorKilledInTheMiddleOfASendLosesNothingAfterARestart) {
  const int passo = GetParam();
  for (int id = 1; id <= kVendas; ++id) teste::InserirVenda(*banco, {.id = id});
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    // The monitor's process: dies at its step, or ends after the tick.
    Iniciar();
    int passos = 0;
    const auto contar = [&] {
      if (++passos == passo) raise(SIGKILL);
    };
    envio->OnStatusEnvio = [&](const TStatusEnvioNFCe&) { contar(); };
    aoMudarStatus = contar;
    componente.OnGerarLog = [&](const std::string& l, bool& tratado) {
      contar();
      envio->VEVuNFCe1rGerarLog(l, tratado);
    };
    try {
      agendador->CheckNovaNFCeTimer();
    } catch (...) {
    }
    _exit(0);
  }
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  const bool morto = WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;

  TPercurso percurso;
  percurso.ticks = 1;
  Iniciar();
  DirigirTicks(*agendador, *dm, *banco, percurso);
  ASSERT_TRUE(morto) << "the send has fewer steps than " << passo;
  // From the sixth step on, the authority has answered.
  ConferirComAutoridade(*banco, autoridade, "monitor_morto_no_passo_" + std::to_string(passo),
                        nullptr, percurso, mensagens.size());
}

INSTANTIATE_TEST_SUITE_P(Passos, MatrizMorteTest, ::testing::Range(1, 8));

}  // namespace
}  // namespace nfe
