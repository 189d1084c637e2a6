// Nothing lost, nothing issued twice: for each way the authority's side, the
// shop's database server, the disk or the point of sale can get in the way,
// the send tick is driven with the real procedures until every sale is
// settled, and then each row is held against what the authority recorded.
// Each case prints its line of the matrix.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "client/vevu_nfe.h"
#include "database/testing/firebird_server.h"
#include "monitor/agendador_envio.h"
#include "monitor/operacoes_nfce.h"
#include "monitor/testing/envio_teste.h"
#include "monitor/testing/janela_dos_procedimentos.h"
#include "monitor/testing/venda_teste.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/testing/relogio_fixo.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/testing/porta_loopback.h"
#include "security/testing/test_certificates.h"
#include "tools/authority/authority_state.h"

namespace nfe {
namespace {

namespace fs = std::filesystem;
using authority::TAuthorityState;
using authority::TFault;
using authority::TFaultKind;

constexpr int kVendas = 3;
constexpr int kMaximoTicks = 40;

// Nothing left to do: no row waiting, being sent or waiting for its
// follow-up.
bool TodasFinais(teste::TBancoTeste& banco) {
  return banco.Inteiro(
             "select count(*) from NFCE where STATUS_ENVIO not in (3, 4) or "
             "STATUS_NFCE = 13") == 0;
}

// The ticks of a running monitor, with the time between them.
struct TPercurso {
  int ticks = 0;
  int falhasDeTick = 0;
  std::vector<std::string> venda1;  // the first sale's state after each tick
};

// The follow-up's wait (ten minutes by the database's clock) has passed for
// every stamped row.
void PassarEspera(teste::TBancoTeste& banco) {
  banco.Executar(
      "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to "
      "current_timestamp) where HORARIO_ULTIMA_CONSULTA_NFCE is not null");
}

// One send tick, whatever is pending.
void UmTick(TAgendadorEnvio& agendador, TDMPrincipal& dm, teste::TBancoTeste& banco,
            TPercurso& percurso) {
  try {
    agendador.CheckNovaNFCeTimer();
  } catch (const std::exception&) {
    ++percurso.falhasDeTick;
  }
  dm.FecharTabelas();
  percurso.venda1.push_back(banco.Texto("select STATUS_NFCE from NFCE where ID = 1"));
}

void DirigirTicks(TAgendadorEnvio& agendador, TDMPrincipal& dm, teste::TBancoTeste& banco,
                  TPercurso& percurso, const std::function<void()>& entreTicks = {}) {
  for (int ate = percurso.ticks + kMaximoTicks; percurso.ticks < ate && !TodasFinais(banco);
       ++percurso.ticks) {
    UmTick(agendador, dm, banco, percurso);
    if (entreTicks) entreTicks();
    // The follow-up of an unanswered invoice waits ten minutes after the
    // last query, a claim left by a stopped monitor as long; that time
    // passes between two ticks here.
    PassarEspera(banco);
  }
}

// The authority's record of a stand-in that keeps it in a file.
TAuthorityState RegistroDaAutoridade(const std::string& arquivo) {
  return TAuthorityState(arquivo);
}

// The sales the point of sale asked to cancel: each must end cancelled (or,
// never authorised, voided).
using TCancelamentosPedidos = std::set<int>;

// Each row settled and in agreement with the authority's record: authorised
// once, under the protocol and the signed document (by its digest) the row
// holds; denied with the denial's protocol; cancelled with the event the
// authority registered; or voided only where the authority voided that
// number and authorised none. Prints the matrix line; a known fault of the
// program skips the case while it still shows.
void ConferirComAutoridade(teste::TBancoTeste& banco, const TAuthorityState& registro, int vendas,
                           const std::string& nome, const TPercurso& percurso, size_t mensagens,
                           const TCancelamentosPedidos& cancelar = {},
                           const char* falhaConhecida = nullptr) {
  const std::string cnpj = testing::CertificadosDeTeste().cnpj;
  std::ostringstream resultado;
  std::vector<std::string> problemas;
  // Every number issued at most once, under whatever key.
  std::map<int, int> usosDoNumero;
  for (const auto& [chave, n] : registro.Notas()) ++usosDoNumero[n.numero];
  for (const auto& [numero, usos] : usosDoNumero)
    if (usos > 1)
      problemas.push_back("número " + std::to_string(numero) + " emitido " + std::to_string(usos) +
                          " vezes");
  // No authorisation that no row holds: the shop would owe a sale it does
  // not know it made.
  for (const auto& [chave, n] : registro.Notas())
    if ((n.cStat == 100 || n.cStat == 150) &&
        banco.Inteiro("select count(*) from NFCE where CHAVE_NFCE = '" + chave +
                      "' and NUMERO_PROTOCOLO = '" + n.nProt + "'") != 1)
      problemas.push_back("autorização " + n.nProt + " (número " + std::to_string(n.numero) +
                          ") sem linha que a guarde");
  for (int id = 1; id <= vendas; ++id) {
    const std::string onde = " from NFCE where ID = " + std::to_string(id);
    const int estado = static_cast<int>(banco.Inteiro("select STATUS_NFCE" + onde));
    const int envio = static_cast<int>(banco.Inteiro("select STATUS_ENVIO" + onde));
    const int numero = static_cast<int>(banco.Inteiro("select NUMERO_NF" + onde));
    const int codigo = static_cast<int>(banco.Inteiro("select ULTIMO_STATUS_SEFAZ" + onde));
    const std::string chave = banco.Texto("select coalesce(CHAVE_NFCE, '')" + onde);
    const std::string protocolo = banco.Texto("select coalesce(NUMERO_PROTOCOLO, '')" + onde);
    const std::string digest =
        Trim(ConteudoDaTag(banco.Bytes("select XML_ORIGINAL" + onde), "DigestValue"));
    const auto nota = registro.Notas().find(chave);
    const bool temNota = nota != registro.Notas().end();
    const bool autorizada = temNota && (nota->second.cStat == 100 || nota->second.cStat == 150);
    const authority::TEventoRegistrado* cancelamento = registro.Cancelamento(chave);
    const std::string venda = "venda " + std::to_string(id) + ": ";
    auto documentoConfere = [&] {
      if (protocolo != nota->second.nProt)
        problemas.push_back(venda + "protocolo " + protocolo + " não é o do autorizador (" +
                            nota->second.nProt + ")");
      if (digest.empty() || digest != nota->second.digVal)
        problemas.push_back(venda + "documento guardado não é o que o autorizador registrou");
      if (banco.Texto("select coalesce(QRCODE_NORMAL, QRCODE_CONTINGENCIA, '')" + onde).empty())
        problemas.push_back(venda + "autorizada sem o QR code");
    };
    const bool pedido = cancelar.count(id) > 0;
    if ((estado == 10 || (estado == 14 && envio == 3)) && !pedido) {
      // 10: authorised on sending; 14/3: found authorised by the follow-up.
      if (!autorizada) {
        problemas.push_back(venda + "autorizada sem autorização do autorizador");
      } else {
        documentoConfere();
        if (cancelamento) problemas.push_back(venda + "cancelada no autorizador, não na linha");
      }
    } else if (estado == 11) {
      if (!autorizada || !cancelamento) {
        problemas.push_back(venda + "cancelada sem o cancelamento do autorizador");
      } else {
        if (banco.Texto("select coalesce(CANCELAMENTO_PROTOCOLO, '')" + onde) !=
            cancelamento->nProt)
          problemas.push_back(venda + "protocolo do cancelamento não é o do autorizador");
        // The cancelled sale keeps the document it was authorised with.
        documentoConfere();
      }
    } else if (estado == 12) {
      if (usosDoNumero.count(numero))
        problemas.push_back(venda + "inutilizada mas emitida no autorizador");
      if (!registro.InutilizacaoDe(cnpj, 65, 1, numero))
        problemas.push_back(venda + "inutilizada sem a inutilização do autorizador");
    } else if (estado == 1 && envio == 4 && (codigo == 110 || codigo == 301 || codigo == 302) &&
               !pedido) {
      if (!temNota || nota->second.cStat != codigo)
        problemas.push_back(venda + "denegada sem a denegação do autorizador");
      else if (protocolo != nota->second.nProt)
        problemas.push_back(venda + "protocolo da denegação não é o do autorizador");
    } else if (estado == 4 && envio == 4 && !temNota && usosDoNumero.count(numero) &&
               !registro.InutilizacaoDe(cnpj, 65, 1, numero)) {
      // Its key unknown and its number used under another one: left in
      // error for a person to look at, neither voided nor authorised.
    } else {
      problemas.push_back(venda + "parada em " + std::to_string(estado) + "/" +
                          std::to_string(envio) + (autorizada ? " (autorizada) " : " ") +
                          banco.Texto("select coalesce(ULTIMA_MSGERRO, '')" + onde));
    }
    resultado << " " << id << ":" << estado << "/" << (autorizada ? 1 : 0) << "x";
  }
  std::cout << "MATRIZ | " << nome << " | "
            << (problemas.empty() ? "ok"
                : falhaConhecida  ? "FALHA CONHECIDA"
                                  : "FALHOU")
            << " |"
            << (vendas <= kVendas ? resultado.str() : " " + std::to_string(vendas) + " vendas")
            << " | " << percurso.ticks << " ticks, " << percurso.falhasDeTick << " com erro, "
            << mensagens << " mensagens | venda 1: " << JoinLines(percurso.venda1, ">")
            << std::endl;
  if (falhaConhecida) {
    EXPECT_FALSE(problemas.empty()) << "no longer shows: " << falhaConhecida;
    if (!problemas.empty()) GTEST_SKIP() << falhaConhecida << "\n" << JoinLines(problemas, "\n");
  }
  EXPECT_TRUE(problemas.empty()) << JoinLines(problemas, "\n");
}

// A sale's row holds a document the authority authorised (on sending or by
// the follow-up), under whatever form of emission; none was voided.
void ConferirTodasComDocumento(teste::TBancoTeste& banco, int vendas);

// --- the authority's faults, the disk and the point of sale ---------------------

// What the sales are when the fault comes: new, in offline contingency, or
// authorised and then to be cancelled.
enum class TInicio { Venda, Contingencia, Cancelamento };

// Something besides the authority that gets in the way of the first send.
enum class TInterferencia {
  Nenhuma,
  DiscoCheioAntesDoEnvio,     // the XML folder unusable before anything leaves
  DiscoCheioAposRecibo,       // ... once the batch was answered with a receipt
  DiscoCheioAposAutorizacao,  // ... once the authorisation was read
  CancelamentoDuranteEnvio,   // the point of sale asks to cancel while it is sent
  DiscoCheioNaInutilizacao,   // the XML folder unusable when the first voiding starts
  // Sale 1's stored offline document reached the authority once before,
  // and neither the answer nor any write of it reached the row (a database
  // restored from a backup, say): sending it again is answered 204.
  ContingenciaJaRecebida,
};

struct TCasoFalha {
  const char* nome;
  // Each service's first call (after the start) with its fault.
  std::vector<std::pair<const char*, TFaultKind>> falhas;
  TInicio inicio = TInicio::Venda;
  TInterferencia interferencia = TInterferencia::Nenhuma;
  bool portaFechada = false;  // the authority unreachable during the first tick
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
    autoridade.Options().stateFile = estado.Caminho() + "autoridade.estado";
    EnvioComAutoridadeTest::SetUp();
    // A reply held back counts as lost well before a person would notice.
    componente.Configuracoes().WebServices().TimeOut(400);
    // The files where the monitor keeps them, saved once answered as it does.
    pastaXml = pasta + "xml";
    TArquivosConfNFe& arquivos = componente.Configuracoes().Arquivos();
    arquivos.PathSalvar(pastaXml);
    arquivos.PathNFe(pastaXml + "/NFe");
    arquivos.SalvarApenasNFeProcessadas(true);
    CriarPastas(pastaXml);
    janela.agendador = &agendador;
    agendador.Esperar = [](int) {};
    agendador.ComInternet = true;
    envio.iniciaProcessoEnvio = [this] { janela.iniciaProcessoEnvio(); };
    janela.AoMostrarErro = [this](const std::string& texto) { mensagens.push_back(texto); };
    componente.OnGerarLog = [this](const std::string& l, bool& tratado) {
      if (aoRegistrar) aoRegistrar(l);
      envio.VEVuNFCe1rGerarLog(l, tratado);
    };
    componente.OnStatusChange = [this](TVEVuDFe&) {
      if (aoMudarStatus) aoMudarStatus(componente.Status());
      envio.VEVuNFCe1rStatusChange();
    };
  }
  void TearDown() override {
    DiscoDeVolta();
    EnvioComAutoridadeTest::TearDown();
  }

  // The folder of the XML files can no longer be written (a file stands where
  // it was, as good as a full disk), and later comes back.
  void DiscoCheio() {
    if (cheio) return;
    fs::rename(pastaXml, pastaXml + ".guardada");
    GravarEmArquivo(pastaXml, "");
    cheio = true;
  }
  void DiscoDeVolta() {
    if (!cheio) return;
    fs::remove(pastaXml);
    fs::rename(pastaXml + ".guardada", pastaXml);
    cheio = false;
  }

  teste::TPastaTemporaria estado;
  std::string pastaXml;
  bool cheio = false;
  TOperacoesNFCe operacoes{envio, programa.dm, componente};
  teste::TJanelaDosProcedimentos janela{envio, operacoes};
  TAgendadorEnvio agendador{&programa.dm, janela};
  std::vector<std::string> mensagens;  // message boxes the operator would see
  std::function<void(const std::string&)> aoRegistrar;
  std::function<void(TStatusVEVuNFe)> aoMudarStatus;
};

TEST_P(MatrizFalhasTest, EverySaleIsSettledOnceAndTheRowAgreesWithTheAuthority) {
  const TCasoFalha& caso = GetParam();
  // A reply the stand-in holds (an hour) counts as lost after this; every
  // other answer comes well within it however loaded the machine, so no
  // outcome hangs on how fast an answer came.
  componente.Configuracoes().WebServices().TimeOut(20000);
  TPercurso percurso;
  TCancelamentosPedidos cancelar;
  for (int id = 1; id <= kVendas; ++id) teste::InserirVenda(programa.banco, {.id = id});
  if (caso.inicio == TInicio::Contingencia) {
    for (int id = 1; id <= kVendas; ++id) {
      ASSERT_TRUE(
          programa.dm.AlterarStatusNFCeContingencia(id, 5, "Computador sem conexão com internet"));
    }
  }
  if (caso.inicio == TInicio::Cancelamento) {
    DirigirTicks(agendador, programa.dm, programa.banco, percurso);
    for (int id = 1; id <= kVendas; ++id) {
      // Authorised on sending, or (a reply that came too late under load)
      // found authorised by the follow-up.
      const std::string onde = " from NFCE where ID = " + std::to_string(id);
      const int64_t estado = programa.banco.Inteiro("select STATUS_NFCE" + onde);
      ASSERT_TRUE(estado == 10 ||
                  (estado == 14 && programa.banco.Inteiro("select STATUS_ENVIO" + onde) == 3))
          << estado;
      programa.dm.SetarManualNFCeParaEnvio(id, 3);
      cancelar.insert(id);
    }
  }
  for (const auto& [servico, falha] : caso.falhas) autoridade.SetFault(servico, TFault{falha, 1});
  if (caso.portaFechada) autoridade.Stop();

  switch (caso.interferencia) {
    case TInterferencia::DiscoCheioAntesDoEnvio:
      DiscoCheio();
      break;
    case TInterferencia::DiscoCheioAposRecibo:
      aoMudarStatus = [this](TStatusVEVuNFe s) {
        if (s == TStatusVEVuNFe::stNFeRetRecepcao) DiscoCheio();
      };
      break;
    case TInterferencia::DiscoCheioAposAutorizacao:
      aoRegistrar = [this](const std::string& linha) {
        if (linha.find("Status Código: 100") != std::string::npos) DiscoCheio();
      };
      break;
    case TInterferencia::CancelamentoDuranteEnvio:
      aoMudarStatus = [this, &cancelar](TStatusVEVuNFe s) {
        if (s != TStatusVEVuNFe::stNFeRecepcao || !cancelar.empty()) return;
        programa.banco.Executar("update NFCE set STATUS_NFCE = 3, STATUS_ENVIO = 0 where ID = 1");
        cancelar.insert(1);
      };
      break;
    case TInterferencia::DiscoCheioNaInutilizacao:
      // Kept past the first tick: the voiding comes after the follow-up.
      componente.OnStatusChange = [this, feito = false](TVEVuDFe&) mutable {
        if (!feito && componente.Status() == TStatusVEVuNFe::stNFeInutilizacao) {
          DiscoCheio();
          feito = true;
        }
        envio.VEVuNFCe1rStatusChange();
      };
      break;
    case TInterferencia::ContingenciaJaRecebida: {
      ASSERT_EQ(operacoes.executeOffLine(1, 1, TpcnTipoEmissao::teOffLine), 0);
      programa.dm.FecharTabelas();
      programa.dm.EncerrarReserva();
      const auto gerarLog = componente.OnGerarLog;
      const auto mudarStatus = componente.OnStatusChange;
      componente.OnGerarLog = {};
      componente.OnStatusChange = {};
      componente.NotasFiscais().Clear();
      componente.NotasFiscais().Add().LerXML(
          programa.banco.Bytes("select CONTINGENCIA_XML from NFCE where ID = 1"));
      ASSERT_TRUE(componente.Enviar("1", false, true, false));
      componente.NotasFiscais().Clear();
      componente.OnGerarLog = gerarLog;
      componente.OnStatusChange = mudarStatus;
      break;
    }
    case TInterferencia::Nenhuma:
      break;
  }

  DirigirTicks(agendador, programa.dm, programa.banco, percurso, [&] {
    if (caso.portaFechada && !autoridade.Running()) autoridade.Start();
    // Space is back after the first faulted tick.
    DiscoDeVolta();
    aoMudarStatus = {};
    aoRegistrar = {};
  });
  ConferirComAutoridade(programa.banco, RegistroDaAutoridade(autoridade.Options().stateFile),
                        kVendas, caso.nome, percurso, mensagens.size(), cancelar,
                        caso.falhaConhecida);
  // An offline document is in the consumer's hands: never voided, always
  // transmitted, and still an offline document.
  if (caso.inicio == TInicio::Contingencia) {
    ConferirTodasComDocumento(programa.banco, kVendas);
    EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE where TIPO_EMISSAO <> 9"), 0);
  }
  // A send that failed on the disk before anything left says so in its
  // history and is not an error of the sale.
  if (caso.interferencia == TInterferencia::DiscoCheioAntesDoEnvio ||
      caso.interferencia == TInterferencia::DiscoCheioNaInutilizacao) {
    EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE_HISTORICO where ID_NFCE = 1 and "
                                     "DESCRICAO starting with 'Falha ao gravar arquivo'"),
              1);
  }
  // No signed document the authority did not answer lies under the
  // processed document's name: each such file is an authorised (or denied)
  // invoice of the shop.
  for (const auto& f : fs::recursive_directory_iterator(pastaXml)) {
    const std::string nomeArquivo = f.path().filename().string();
    if (!nomeArquivo.ends_with("-nfe.xml")) continue;
    const std::string chave = nomeArquivo.substr(0, 44);
    EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE where CHAVE_NFCE = '" + chave +
                                     "' and (STATUS_NFCE in (10, 11, 14) or "
                                     "ULTIMO_STATUS_SEFAZ in (110, 301, 302))"),
              1)
        << nomeArquivo;
  }
}

using K = TFaultKind;

INSTANTIATE_TEST_SUITE_P(
    Falhas, MatrizFalhasTest,
    ::testing::Values(
        // The first authorisation of a new sale.
        TCasoFalha{"sem_falha", {}},
        TCasoFalha{"atraso_alem_do_tempo", {{"NFeAutorizacao4", K::Delay}}},
        TCasoFalha{"queda_no_meio_da_resposta", {{"NFeAutorizacao4", K::DropMidReply}}},
        TCasoFalha{"http_500", {{"NFeAutorizacao4", K::Http500SoapFault}}},
        TCasoFalha{"corpo_vazio", {{"NFeAutorizacao4", K::EmptyBody200}}},
        TCasoFalha{"lixo", {{"NFeAutorizacao4", K::NonXmlResult}}},
        TCasoFalha{"lote_103_em_envio_sincrono", {{"NFeAutorizacao4", K::Async103}}},
        TCasoFalha{"autorizada_resposta_perdida", {{"NFeAutorizacao4", K::AuthorisedReplyLost}}},
        TCasoFalha{"porta_fechada", {}, TInicio::Venda, TInterferencia::Nenhuma, true},
        // The authority's own denials are final and recorded as such.
        TCasoFalha{"denegada_110", {{"NFeAutorizacao4", K::Denied110}}},
        TCasoFalha{"denegada_301", {{"NFeAutorizacao4", K::Denied301}}},
        TCasoFalha{"denegada_302", {{"NFeAutorizacao4", K::Denied302}}},
        // The disk fills before, or after, the authority answered.
        TCasoFalha{"disco_cheio_antes_do_envio",
                   {},
                   TInicio::Venda,
                   TInterferencia::DiscoCheioAntesDoEnvio},
        TCasoFalha{"disco_cheio_apos_recibo",
                   {{"NFeAutorizacao4", K::Async103}},
                   TInicio::Venda,
                   TInterferencia::DiscoCheioAposRecibo},
        TCasoFalha{"disco_cheio_apos_autorizacao",
                   {},
                   TInicio::Venda,
                   TInterferencia::DiscoCheioAposAutorizacao},
        // The point of sale asks for a cancellation while the sale is sent.
        TCasoFalha{"cancelamento_durante_envio",
                   {},
                   TInicio::Venda,
                   TInterferencia::CancelamentoDuranteEnvio},
        TCasoFalha{"cancelamento_durante_envio_resposta_perdida",
                   {{"NFeAutorizacao4", K::AuthorisedReplyLost}},
                   TInicio::Venda,
                   TInterferencia::CancelamentoDuranteEnvio},
        TCasoFalha{"cancelamento_durante_envio_nunca_recebida",
                   {{"NFeAutorizacao4", K::Http500SoapFault}},
                   TInicio::Venda,
                   TInterferencia::CancelamentoDuranteEnvio},
        // The follow-up's own query faults.
        TCasoFalha{
            "consulta_atraso",
            {{"NFeAutorizacao4", K::AuthorisedReplyLost}, {"NFeConsultaProtocolo4", K::Delay}}},
        TCasoFalha{"consulta_queda_no_meio",
                   {{"NFeAutorizacao4", K::AuthorisedReplyLost},
                    {"NFeConsultaProtocolo4", K::DropMidReply}}},
        TCasoFalha{"consulta_http_500",
                   {{"NFeAutorizacao4", K::AuthorisedReplyLost},
                    {"NFeConsultaProtocolo4", K::Http500SoapFault}}},
        TCasoFalha{"consulta_lixo",
                   {{"NFeAutorizacao4", K::AuthorisedReplyLost},
                    {"NFeConsultaProtocolo4", K::NonXmlResult}}},
        // The voiding of a number the authority never received.
        TCasoFalha{
            "inutilizacao_queda_no_meio",
            {{"NFeAutorizacao4", K::Http500SoapFault}, {"NFeInutilizacao4", K::DropMidReply}}},
        TCasoFalha{
            "inutilizacao_http_500",
            {{"NFeAutorizacao4", K::Http500SoapFault}, {"NFeInutilizacao4", K::Http500SoapFault}}},
        TCasoFalha{"inutilizacao_disco_cheio",
                   {{"NFeAutorizacao4", K::Http500SoapFault}},
                   TInicio::Venda,
                   TInterferencia::DiscoCheioNaInutilizacao},
        // Offline contingency: the later transmission of the stored invoice.
        TCasoFalha{"contingencia_sem_falha", {}, TInicio::Contingencia},
        TCasoFalha{"contingencia_atraso", {{"NFeAutorizacao4", K::Delay}}, TInicio::Contingencia},
        TCasoFalha{"contingencia_queda_no_meio",
                   {{"NFeAutorizacao4", K::DropMidReply}},
                   TInicio::Contingencia},
        TCasoFalha{"contingencia_conexao_fechada",
                   {{"NFeAutorizacao4", K::CloseBeforeAnswer}},
                   TInicio::Contingencia},
        TCasoFalha{"contingencia_http_500",
                   {{"NFeAutorizacao4", K::Http500SoapFault}},
                   TInicio::Contingencia},
        TCasoFalha{"contingencia_corpo_vazio",
                   {{"NFeAutorizacao4", K::EmptyBody200}},
                   TInicio::Contingencia},
        TCasoFalha{
            "contingencia_lixo", {{"NFeAutorizacao4", K::NonXmlResult}}, TInicio::Contingencia},
        TCasoFalha{"contingencia_autorizada_resposta_perdida",
                   {{"NFeAutorizacao4", K::AuthorisedReplyLost}},
                   TInicio::Contingencia},
        TCasoFalha{"contingencia_consulta_da_chave_falha",
                   {{"NFeConsultaProtocolo4", K::Http500SoapFault}},
                   TInicio::Contingencia},
        // Sent again without the key query's word: the duplicate (204) says
        // it is authorised, which the follow-up then records.
        TCasoFalha{"contingencia_ja_recebida_204",
                   {{"NFeConsultaProtocolo4", K::Http500SoapFault}},
                   TInicio::Contingencia,
                   TInterferencia::ContingenciaJaRecebida},
        // Cancellation of authorised sales.
        TCasoFalha{"cancelamento_sem_falha", {}, TInicio::Cancelamento},
        TCasoFalha{
            "cancelamento_atraso", {{"NFeRecepcaoEvento4", K::Delay}}, TInicio::Cancelamento},
        TCasoFalha{"cancelamento_queda_no_meio",
                   {{"NFeRecepcaoEvento4", K::DropMidReply}},
                   TInicio::Cancelamento},
        TCasoFalha{"cancelamento_conexao_fechada",
                   {{"NFeRecepcaoEvento4", K::CloseBeforeAnswer}},
                   TInicio::Cancelamento},
        TCasoFalha{"cancelamento_http_500",
                   {{"NFeRecepcaoEvento4", K::Http500SoapFault}},
                   TInicio::Cancelamento},
        TCasoFalha{"cancelamento_corpo_vazio",
                   {{"NFeRecepcaoEvento4", K::EmptyBody200}},
                   TInicio::Cancelamento},
        TCasoFalha{
            "cancelamento_lixo", {{"NFeRecepcaoEvento4", K::NonXmlResult}}, TInicio::Cancelamento}),
    [](const ::testing::TestParamInfo<TCasoFalha>& i) { return std::string(i.param.nome); });

// --- the authority out of reach, sales that waited --------------------------------

void ConferirTodasComDocumento(teste::TBancoTeste& banco, int vendas) {
  for (int id = 1; id <= vendas; ++id) {
    const std::string onde = " from NFCE where ID = " + std::to_string(id);
    const int estado = static_cast<int>(banco.Inteiro("select STATUS_NFCE" + onde));
    const int envio = static_cast<int>(banco.Inteiro("select STATUS_ENVIO" + onde));
    EXPECT_TRUE(envio == 3 && (estado == 10 || estado == 14))
        << "venda " << id << ": " << estado << "/" << envio << " "
        << banco.Texto("select coalesce(ULTIMA_MSGERRO, '')" + onde);
  }
}

// The send tick of one monitor on the program's clock, which moves two
// seconds a tick as the window's timer and heartbeats make it.
class MatrizSemAutoridadeTest : public MatrizFalhasTest {
 protected:
  static constexpr double kSegundo = 1.0 / 86400;

  void Avancar(int segundos) {
    agora += segundos * kSegundo;
    relogio.Fixar(agora);
  }
  // Ticks until every sale is settled, at most `limite` of them.
  void TicksAteOFim(TPercurso& percurso, int limite) {
    while (percurso.ticks < limite && !TodasFinais(programa.banco)) {
      const int antes = percurso.ticks;
      DirigirTicks(agendador, programa.dm, programa.banco, percurso, [this] { Avancar(2); });
      if (percurso.ticks == antes) break;
    }
  }
  int Offline() {
    return static_cast<int>(
        programa.banco.Inteiro("select count(*) from NFCE where TIPO_EMISSAO = 9"));
  }

  // For a minute (of the program's clock) the authority cannot be reached
  // while the point of sale writes a sale every ten seconds; then it is back.
  // The probe of the internet finds the network all along.
  void UmMinutoSemAutoridade(const std::string& nome, const std::function<void()>& falhar,
                             const std::function<void()>& voltar) {
    int vendas = 3;
    for (int id = 1; id <= vendas; ++id) teste::InserirVenda(programa.banco, {.id = id});
    falhar();
    TPercurso percurso;
    for (int segundo = 0; segundo < 60; segundo += 2) {
      if (segundo % 10 == 0) teste::InserirVenda(programa.banco, {.id = ++vendas});
      const int antes = percurso.ticks;
      // One tick, whatever is pending.
      try {
        agendador.CheckNovaNFCeTimer();
      } catch (const std::exception&) {
        ++percurso.falhasDeTick;
      }
      programa.dm.FecharTabelas();
      percurso.venda1.push_back(programa.banco.Texto("select STATUS_NFCE from NFCE where ID = 1"));
      percurso.ticks = antes + 1;
      Avancar(2);
    }
    // Nothing reached the authority, and no sale waits for a reply it never got.
    EXPECT_EQ(autoridade.CallCount("NFeAutorizacao4"), 0);
    EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE where STATUS_NFCE = 13"), 0);
    const int offlineNaFalha = Offline();
    EXPECT_GT(offlineNaFalha, 0) << "no sale was issued offline while the authority was away";
    voltar();
    TicksAteOFim(percurso, 200);
    ConferirComAutoridade(programa.banco, RegistroDaAutoridade(autoridade.Options().stateFile),
                          vendas, nome + " (" + std::to_string(offlineNaFalha) + " off-line)",
                          percurso, mensagens.size());
    ConferirTodasComDocumento(programa.banco, vendas);
    // Each sale sent back to the queue says why in its history.
    EXPECT_GT(programa.banco.Inteiro("select count(*) from NFCE_HISTORICO where DESCRICAO "
                                     "starting with 'Sem conexão com a SEFAZ'"),
              0);
  }

  TDateTime agora = Now();
  testing::TRelogioFixo relogio{agora};
};

TEST_F(MatrizSemAutoridadeTest, AnAuthorityRefusingConnectionsForAMinuteVoidsNoSale) {
  UmMinutoSemAutoridade(
      "autoridade_recusa_conexoes", [this] { autoridade.Stop(); }, [this] { autoridade.Start(); });
}

TEST_F(MatrizSemAutoridadeTest, AnAuthoritySilentInTheHandshakeForAMinuteVoidsNoSale) {
  UmMinutoSemAutoridade(
      "autoridade_muda_no_handshake",
      [this] {
        autoridade.Stop();
        autoridade.Options().silentHandshake = true;
        autoridade.Start();
      },
      [this] {
        autoridade.Stop();
        autoridade.Options().silentHandshake = false;
        autoridade.Start();
      });
}

TEST_F(MatrizSemAutoridadeTest, AnUntrustedAuthorityCertificateForAMinuteVoidsNoSale) {
  UmMinutoSemAutoridade(
      "certificado_nao_confiavel",
      [this] {
        autoridade.Stop();
        autoridade.Options().certificate = authority::TServerCertificate::UnknownCa;
        autoridade.Start();
      },
      [this] {
        autoridade.Stop();
        autoridade.Options().certificate = authority::TServerCertificate::Trusted;
        autoridade.Start();
      });
}

// 200 sales released at once to one monitor: those whose turn comes after
// the window of a normal emission are issued offline, none ends refused.
TEST_F(MatrizSemAutoridadeTest, TwoHundredSalesAtOnceAllEndWithADocument) {
  constexpr int kVendasDeUmaVez = 200;
  for (int id = 1; id <= kVendasDeUmaVez; ++id) teste::InserirVenda(programa.banco, {.id = id});
  TPercurso percurso;
  TicksAteOFim(percurso, 3 * kVendasDeUmaVez);
  percurso.venda1.resize(std::min<size_t>(percurso.venda1.size(), 5));  // the line stays short
  const int offline = Offline();
  ConferirComAutoridade(programa.banco, RegistroDaAutoridade(autoridade.Options().stateFile),
                        kVendasDeUmaVez,
                        "200_vendas_de_uma_vez (" + std::to_string(offline) + " off-line)",
                        percurso, mensagens.size());
  ConferirTodasComDocumento(programa.banco, kVendasDeUmaVez);
  EXPECT_GT(offline, 0);
  EXPECT_LT(offline, kVendasDeUmaVez);
  int recusadasPorAtraso = 0;
  for (const auto& x : autoridade.Exchanges())
    if (x.cStat == "704" || x.reply.find("<cStat>704</cStat>") != std::string::npos)
      ++recusadasPorAtraso;
  EXPECT_EQ(recusadasPorAtraso, 0);
}

// --- a request the authority acts on late, or never -------------------------------

// What happens to the request held on its way to the authority.
enum class TDestinoRetido {
  // Reaches the authority after the monitor's time-out, before the wait of
  // the follow-up has passed.
  AutorizadoAntesDaEspera,
  // The same, and denied (110): the follow-up finds a denial.
  DenegadoAntesDaEspera,
  // Reaches it only once the follow-up has asked about the key (217) and
  // before the number is voided: the voiding is refused 241.
  AutorizadoAposConsulta,
  // Never reaches it.
  Perdido,
};

// What the point of sale asks for the held sale while its row waits.
enum class TPedidoNoMeio { Nenhum, Cancelamento, Inutilizacao };

struct TCasoRetido {
  const char* nome;
  TInicio inicio;
  TDestinoRetido destino;
  TPedidoNoMeio pedidoNoMeio = TPedidoNoMeio::Nenhum;
  // The point of sale gave sale 2 the held sale's number: the number is
  // used under another key, the held sale's own never arrives.
  bool numeroDeOutraChave = false;
};

// The first authorisation request is held in the network past the monitor's
// time-out and released by the test, never by the clock: the monitor's
// rhythm is the ticks, and the follow-up's wait passes only when the test
// ages the stamps.
class MatrizPedidoRetidoTest : public MatrizFalhasTest {
 protected:
  void Tick(TPercurso& percurso) {
    UmTick(agendador, programa.dm, programa.banco, percurso);
    ++percurso.ticks;
  }
  // The key queries of this key the authority received.
  int ConsultasDaChave(const std::string& chave) {
    int n = 0;
    for (const auto& x : autoridade.Exchanges())
      if (x.service == "NFeConsultaProtocolo4" && x.request.find(chave) != std::string::npos) ++n;
    return n;
  }
  // The voiding requests the authority received.
  int Inutilizacoes() {
    int n = 0;
    for (const auto& x : autoridade.Exchanges())
      if (x.service == "NFeInutilizacao4") ++n;
    return n;
  }
  int HistoricoComecaPor(int id, const std::string& prefixo) {
    return static_cast<int>(programa.banco.Inteiro(
        "select count(*) from NFCE_HISTORICO where ID_NFCE = " + std::to_string(id) +
        " and DESCRICAO starting with '" + prefixo + "'"));
  }
  // Sale 1 (or, offline, its first transmission) held; each sale settled and
  // held against the authority's record.
  void Retido(const TCasoRetido& caso);
};

void MatrizPedidoRetidoTest::Retido(const TCasoRetido& caso) {
  TPercurso percurso;
  TCancelamentosPedidos cancelar;
  for (int id = 1; id <= kVendas; ++id) teste::InserirVenda(programa.banco, {.id = id});
  if (caso.numeroDeOutraChave)
    programa.banco.Executar("update NFCE set NUMERO_NF = 1 where ID = 2");
  if (caso.inicio == TInicio::Contingencia) {
    for (int id = 1; id <= kVendas; ++id)
      ASSERT_TRUE(
          programa.dm.AlterarStatusNFCeContingencia(id, 5, "Computador sem conexão com internet"));
  }
  autoridade.SetFault("NFeAutorizacao4", TFault{TFaultKind::Hold, 1});

  // The send whose request is held ends without an answer. A try that did
  // not connect at all (a loaded machine) sends nothing and comes again.
  int retida = 0;
  while (percurso.ticks < kMaximoTicks && retida == 0) {
    Tick(percurso);
    retida = static_cast<int>(programa.banco.Inteiro(
        "select coalesce(min(ID), 0) from NFCE where STATUS_NFCE = 13 and STATUS_ENVIO = 4"));
  }
  ASSERT_GT(retida, 0) << "no send ended without an answer";
  ASSERT_TRUE(autoridade.WaitHeld(1, std::chrono::minutes(1)));
  const std::string onde = " from NFCE where ID = " + std::to_string(retida);
  EXPECT_FALSE(programa.banco.EhNulo("select HORARIO_ULTIMA_CONSULTA_NFCE" + onde))
      << "sent without an answer, but not stamped for the follow-up's wait";
  const std::string chave = programa.banco.Texto("select CHAVE_NFCE" + onde);
  const int consultasAntes = ConsultasDaChave(chave);
  if (caso.numeroDeOutraChave) {
    ASSERT_EQ(retida, 1);
  }
  int estadoNaEspera = 13;
  if (caso.pedidoNoMeio == TPedidoNoMeio::Cancelamento) {
    programa.banco.Executar("update NFCE set STATUS_NFCE = 3, STATUS_ENVIO = 0 where ID = " +
                            std::to_string(retida));
    cancelar.insert(retida);
    estadoNaEspera = 3;
  } else if (caso.pedidoNoMeio == TPedidoNoMeio::Inutilizacao) {
    programa.banco.Executar("update NFCE set STATUS_NFCE = 4, STATUS_ENVIO = 0 where ID = " +
                            std::to_string(retida));
    estadoNaEspera = 4;
  }

  // Within the wait the other sales are worked, and the held one's key is
  // not asked about, whatever the point of sale asked for it.
  for (int i = 0;
       i < kMaximoTicks &&
       programa.banco.Inteiro("select count(*) from NFCE where ID <> " + std::to_string(retida) +
                              " and (STATUS_ENVIO not in (3, 4) or STATUS_NFCE = 13)") > 0;
       ++i)
    Tick(percurso);
  Tick(percurso);
  EXPECT_EQ(ConsultasDaChave(chave), consultasAntes) << "key asked about within the wait";
  EXPECT_EQ(programa.banco.Inteiro("select STATUS_NFCE" + onde), estadoNaEspera);

  switch (caso.destino) {
    case TDestinoRetido::AutorizadoAntesDaEspera:
      autoridade.ReleaseHeld(true);
      break;
    case TDestinoRetido::DenegadoAntesDaEspera:
      autoridade.ReleaseHeld(true, TFaultKind::Denied110);
      break;
    case TDestinoRetido::Perdido:
      autoridade.ReleaseHeld(false);
      break;
    case TDestinoRetido::AutorizadoAposConsulta:
      // The wait passes; the key is unknown, and the number is to be voided
      // when the request arrives at last.
      PassarEspera(programa.banco);
      Tick(percurso);
      EXPECT_EQ(ConsultasDaChave(chave), consultasAntes + 1);
      EXPECT_EQ(programa.banco.Inteiro("select STATUS_NFCE" + onde), 4);
      autoridade.ReleaseHeld(true);
      break;
  }
  EXPECT_EQ(autoridade.HeldCount(), 0);
  DirigirTicks(agendador, programa.dm, programa.banco, percurso);
  ConferirComAutoridade(programa.banco, RegistroDaAutoridade(autoridade.Options().stateFile),
                        kVendas, caso.nome, percurso, mensagens.size(), cancelar);
  if (caso.inicio == TInicio::Contingencia) {
    // Each sale holds the offline document the consumer took home.
    ConferirTodasComDocumento(programa.banco, kVendas);
    EXPECT_EQ(programa.banco.Inteiro("select count(*) from NFCE where TIPO_EMISSAO <> 9"), 0);
  }
  if (caso.destino == TDestinoRetido::AutorizadoAposConsulta) {
    int recusas241 = 0;
    for (const auto& x : autoridade.Exchanges())
      if (x.service == "NFeInutilizacao4" && x.cStat == "241") ++recusas241;
    EXPECT_EQ(recusas241, 1);
    EXPECT_EQ(programa.banco.Inteiro(
                  "select count(*) from NFCE_HISTORICO where ID_NFCE = " + std::to_string(retida) +
                  " and DESCRICAO starting with 'Número já utilizado'"),
              1);
  }
  if (caso.pedidoNoMeio == TPedidoNoMeio::Inutilizacao) {
    // Asked about by its key once the wait had passed, before any voiding.
    EXPECT_EQ(ConsultasDaChave(chave), consultasAntes + 1);
    if (caso.destino == TDestinoRetido::AutorizadoAntesDaEspera) {
      EXPECT_EQ(Inutilizacoes(), 0) << "the number of an authorised sale was sent to be voided";
      EXPECT_EQ(programa.banco.Texto("select STATUS_NFCE || '/' || STATUS_ENVIO" + onde), "14/3");
      EXPECT_EQ(HistoricoComecaPor(retida,
                                   "NFCe autorizada pela SEFAZ: o número não pode ser "
                                   "inutilizado"),
                1);
      EXPECT_EQ(programa.banco.Texto("select ULTIMA_MSGERRO" + onde),
                "(100) NFCe autorizada pela SEFAZ: o número não pode ser inutilizado; para "
                "desfazer a venda, cancele a NFCe.");
    } else {
      EXPECT_EQ(Inutilizacoes(), 1);
      EXPECT_EQ(programa.banco.Inteiro("select STATUS_NFCE" + onde), 12);
    }
  }
  if (caso.numeroDeOutraChave) {
    // One voiding, refused 241; the key asked about again after the wait,
    // still unknown: the row ends in error, and no round follows.
    const int consultas = ConsultasDaChave(chave);
    EXPECT_EQ(consultas, consultasAntes + 2);
    EXPECT_EQ(Inutilizacoes(), 1);
    EXPECT_EQ(programa.banco.Texto("select STATUS_NFCE || '/' || STATUS_ENVIO" + onde), "4/4");
    EXPECT_EQ(programa.banco.Texto("select ULTIMA_MSGERRO" + onde),
              "(217) Rejeição: NF-e não consta na base de dados da SEFAZ");
    EXPECT_EQ(HistoricoComecaPor(retida, "Número utilizado por outra chave na SEFAZ"), 1);
    for (int i = 0; i < 3; ++i) {
      Tick(percurso);
      PassarEspera(programa.banco);
    }
    EXPECT_EQ(ConsultasDaChave(chave), consultas);
    EXPECT_EQ(Inutilizacoes(), 1);
  }
}

TEST_F(MatrizPedidoRetidoTest, ARequestAuthorisedAfterTheTimeOutIsFoundByTheKeyAfterTheWait) {
  Retido({"pedido_retido_autorizado_apos_o_tempo", TInicio::Venda,
          TDestinoRetido::AutorizadoAntesDaEspera});
}

TEST_F(MatrizPedidoRetidoTest, ARequestDeniedAfterTheTimeOutIsRecordedAsDeniedByTheFollowUp) {
  Retido({"pedido_retido_denegado_apos_o_tempo", TInicio::Venda,
          TDestinoRetido::DenegadoAntesDaEspera});
}

TEST_F(MatrizPedidoRetidoTest, ACancellationAskedMeanwhileIsMadeOnceTheAuthorisationIsFound) {
  Retido({"pedido_retido_com_cancelamento_no_meio", TInicio::Venda,
          TDestinoRetido::AutorizadoAntesDaEspera, TPedidoNoMeio::Cancelamento});
}

TEST_F(MatrizPedidoRetidoTest, AVoidingAskedMeanwhileStoresTheAuthorisationFoundAndVoidsNothing) {
  Retido({"pedido_retido_com_inutilizacao_no_meio_autorizado", TInicio::Venda,
          TDestinoRetido::AutorizadoAntesDaEspera, TPedidoNoMeio::Inutilizacao});
}

TEST_F(MatrizPedidoRetidoTest, AVoidingAskedMeanwhileVoidsTheNumberOnceTheKeyIsUnknown) {
  Retido({"pedido_retido_com_inutilizacao_no_meio_perdido", TInicio::Venda, TDestinoRetido::Perdido,
          TPedidoNoMeio::Inutilizacao});
}

TEST_F(MatrizPedidoRetidoTest, AVoidingRefused241GoesBackToTheKeyAndItsAuthorisationIsStored) {
  Retido({"pedido_retido_inutilizacao_recusada_241", TInicio::Venda,
          TDestinoRetido::AutorizadoAposConsulta});
}

TEST_F(MatrizPedidoRetidoTest, ANumberUsedUnderAnotherKeyEndsInErrorAfterOne241) {
  Retido({"pedido_perdido_numero_de_outra_chave", TInicio::Venda, TDestinoRetido::Perdido,
          TPedidoNoMeio::Nenhum, true});
}

TEST_F(MatrizPedidoRetidoTest, AnOfflineTransmissionSwallowedOnceIsSentAgainNeverVoided) {
  Retido({"contingencia_transmissao_engolida", TInicio::Contingencia, TDestinoRetido::Perdido});
}

// --- the database server stopped, the monitor killed, several tills ---------------

// The monitor on a shop's Firebird server over TCP. Its parts are made anew
// on each start, as a restarted program makes them.
class MatrizServidorTest : public testing::AutoridadeTest {
 protected:
  static constexpr char kSenha[] = "segredo";
  static constexpr int kSemTempoEsgotado = 10 * 60 * 1000;

  void SetUp() override {
    if (const std::string motivo = teste::TServidorFirebird::MotivoIndisponivel(); !motivo.empty())
      GTEST_SKIP() << motivo;
    autoridade.Options().stateFile = estado.Caminho() + "autoridade.estado";
    AutoridadeTest::SetUp();
    EscreverArquivoServicos(teste::ServicosDoEnvio(ServicosDaAutoridade(), autoridade));
    // These cases are about processes, not the network: no answer of the
    // stand-in may count as lost, however loaded the machine (a child that
    // is to die on reading its answer would otherwise live on).
    componente.Configuracoes().WebServices().TimeOut(kSemTempoEsgotado);
    servidor = std::make_unique<teste::TServidorFirebird>(kSenha, minutosDoServidor);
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
  TAuthorityState Registro() { return RegistroDaAutoridade(autoridade.Options().stateFile); }
  // One send tick of a monitor in a process of its own, which `preparar`
  // sets up (to die at some step); true when it was killed (SIGKILL).
  bool TickNumProcessoMorto(const std::function<void()>& preparar) {
    const pid_t filho = fork();
    if (filho < 0) return false;
    if (filho == 0) {
      Iniciar();
      preparar();
      try {
        agendador->CheckNovaNFCeTimer();
      } catch (...) {
      }
      _exit(0);
    }
    int estadoFilho = 0;
    return waitpid(filho, &estadoFilho, 0) == filho && WIFSIGNALED(estadoFilho) &&
           WTERMSIG(estadoFilho) == SIGKILL;
  }

  int minutosDoServidor = 0;  // the server's clock against this till's
  teste::TPastaTemporaria estado;  // the stand-in's record, read by the end check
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
  ConferirComAutoridade(*banco, Registro(), kVendas, "firebird_parado_no_envio", percurso,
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
  // The monitor's process: dies at its step, or ends after the tick.
  int passos = 0;
  const auto contar = [&] {
    if (++passos == passo) raise(SIGKILL);
  };
  const bool morto = TickNumProcessoMorto([&] {
    envio->OnStatusEnvio = [&](const TStatusEnvioNFCe&) { contar(); };
    aoMudarStatus = contar;
    componente.OnGerarLog = [&](const std::string& l, bool& tratado) {
      contar();
      envio->VEVuNFCe1rGerarLog(l, tratado);
    };
  });

  TPercurso percurso;
  percurso.ticks = 1;
  Iniciar();
  DirigirTicks(*agendador, *dm, *banco, percurso);
  ASSERT_TRUE(morto) << "the send has fewer steps than " << passo;
  ConferirComAutoridade(*banco, Registro(), kVendas,
                        "monitor_morto_no_passo_" + std::to_string(passo), percurso,
                        mensagens.size());
}

INSTANTIATE_TEST_SUITE_P(Passos, MatrizMorteTest, ::testing::Range(1, 8));

// A monitor killed while it held the first sale, taken up by the next start
// more than five minutes later: a claim at 1 (nothing left) goes back to the
// queue and, past the window of a normal emission, is issued offline; a
// claim at 2 is asked about by its key first, whether the request reached
// the authority or not.
struct TReservaDeixada {
  const char* nome;
  int statusEnvio;      // the claim the killed monitor left
  bool requisicaoSaiu;  // its request reached the authority
};

void PrintTo(const TReservaDeixada& r, std::ostream* saida) { *saida << r.nome; }

class MatrizReservaDeixadaTest : public MatrizServidorTest,
                                 public ::testing::WithParamInterface<TReservaDeixada> {};

TEST_P(MatrizReservaDeixadaTest, AClaimLeftByAKilledMonitorIsSettledAfterTheEmissionWindow) {
  const TReservaDeixada& caso = GetParam();
  TDateTime agora = Now();
  testing::TRelogioFixo relogio(agora);
  for (int id = 1; id <= kVendas; ++id) teste::InserirVenda(*banco, {.id = id});
  ASSERT_TRUE(TickNumProcessoMorto([&] {
    const auto morrer = [] { raise(SIGKILL); };
    if (caso.statusEnvio == 1)
      envio->OnStatusEnvio = [=](const TStatusEnvioNFCe&) { morrer(); };
    else if (!caso.requisicaoSaiu)
      aoMudarStatus = [=, this] {
        if (componente.Status() == TStatusVEVuNFe::stNFeRecepcao) morrer();
      };
    else
      componente.OnGerarLog = [=](const std::string& l, bool&) {
        if (l.find("Status Código: 100") != std::string::npos) morrer();
      };
  }));
  ASSERT_EQ(banco->Inteiro("select STATUS_ENVIO from NFCE where ID = 1"), caso.statusEnvio);

  // Six minutes later another start takes the work up.
  agora += 6.0 / (24 * 60);
  relogio.Fixar(agora);
  TPercurso percurso;
  percurso.ticks = 1;
  Iniciar();
  for (int lote = 0; lote < 4 && !TodasFinais(*banco); ++lote)
    DirigirTicks(*agendador, *dm, *banco, percurso, [&] {
      agora += 2.0 / 86400;
      relogio.Fixar(agora);
    });
  ConferirComAutoridade(*banco, Registro(), kVendas, caso.nome, percurso, mensagens.size());
  // The sales nobody had sent, the one held at 1 among them, have their
  // document, issued offline; the one held at 2 was settled by its key.
  for (int id = caso.statusEnvio == 1 ? 1 : 2; id <= kVendas; ++id) {
    const std::string onde = " from NFCE where ID = " + std::to_string(id);
    EXPECT_EQ(banco->Inteiro("select STATUS_NFCE" + onde), 10) << id;
    EXPECT_EQ(banco->Inteiro("select TIPO_EMISSAO" + onde), 9) << id;
  }
  if (caso.statusEnvio == 2) {
    EXPECT_EQ(banco->Inteiro("select STATUS_NFCE from NFCE where ID = 1"),
              caso.requisicaoSaiu ? 14 : 12);
  }
  for (const auto& x : autoridade.Exchanges())
    EXPECT_EQ(x.reply.find("<cStat>704</cStat>"), std::string::npos) << "a sale refused as late";
}

INSTANTIATE_TEST_SUITE_P(
    Reservas, MatrizReservaDeixadaTest,
    ::testing::Values(TReservaDeixada{"reserva_1_apos_6_minutos", 1, false},
                      TReservaDeixada{"reserva_2_sem_envio_apos_6_minutos", 2, false},
                      TReservaDeixada{"reserva_2_autorizada_apos_6_minutos", 2, true}),
    [](const ::testing::TestParamInfo<TReservaDeixada>& i) { return std::string(i.param.nome); });

// A till whose clock is ten minutes off the server database's (ahead,
// behind), the authority's clock agreeing with the server's. The point of
// sale dates its sales by the server's clock; sales 1-3 were just made,
// sale 4 waited six minutes in the queue. The monitor tells a late sale and
// dates its contingency by the server's clock too: only sale 4 is issued
// offline, none is refused for its times (558, 569) or as late (704), and
// every stamp is the server's time.
struct TRelogioDoCaixa {
  const char* nome;
  int minutosDoCaixa;  // the till's clock against the server's
};

void PrintTo(const TRelogioDoCaixa& r, std::ostream* saida) { *saida << r.nome; }

class MatrizRelogioTest : public MatrizServidorTest,
                          public ::testing::WithParamInterface<TRelogioDoCaixa> {
 protected:
  MatrizRelogioTest() {
    minutosDoServidor = -GetParam().minutosDoCaixa;
    autoridade.Options().clock = [d = minutosDoServidor] { return IncMinute(Now(), d); };
  }
};

TEST_P(MatrizRelogioTest, ATillsOwnClockDecidesNothing) {
  constexpr int kVendasRelogio = 4;
  TDateTime agora = Now();
  testing::TRelogioFixo relogio(agora);
  for (int id = 1; id <= kVendasRelogio; ++id) teste::InserirVenda(*banco, {.id = id});
  banco->Executar("update NFCE set DATA_EMISSAO = cast('NOW' as timestamp)");
  banco->Executar("update NFCE set DATA_EMISSAO = dateadd(-6 minute to DATA_EMISSAO) where ID = 4");
  Iniciar();
  TPercurso percurso;
  DirigirTicks(*agendador, *dm, *banco, percurso, [&] {
    agora += 2.0 / 86400;
    relogio.Fixar(agora);
  });
  ConferirComAutoridade(*banco, Registro(), kVendasRelogio, GetParam().nome, percurso,
                        mensagens.size());
  for (int id = 1; id <= kVendasRelogio; ++id) {
    const std::string onde = " from NFCE where ID = " + std::to_string(id);
    EXPECT_EQ(banco->Inteiro("select STATUS_NFCE" + onde), 10)
        << id << " " << banco->Texto("select coalesce(ULTIMA_MSGERRO, '')" + onde);
    EXPECT_EQ(banco->Inteiro("select TIPO_EMISSAO" + onde), id == 4 ? 9 : 1) << id;
  }
  for (const auto& x : autoridade.Exchanges())
    for (const char* recusa : {"<cStat>558</cStat>", "<cStat>569</cStat>", "<cStat>704</cStat>"})
      EXPECT_EQ(x.reply.find(recusa), std::string::npos) << recusa;
  // The history and the contingency time in the server's time (the test's
  // ticks move the till's clock a few seconds).
  EXPECT_EQ(banco->Inteiro("select count(*) from NFCE_HISTORICO where abs(datediff(second from "
                           "DATA_HORA to cast('NOW' as timestamp))) > 120"),
            0);
  EXPECT_LE(std::abs(banco->Inteiro("select datediff(second from CONTINGENCIA_DATA to "
                                    "cast('NOW' as timestamp)) from NFCE where ID = 4")),
            120);
}

INSTANTIATE_TEST_SUITE_P(
    Relogio, MatrizRelogioTest,
    ::testing::Values(TRelogioDoCaixa{"caixa_10_minutos_adiantado", 10},
                      TRelogioDoCaixa{"caixa_10_minutos_atrasado", -10}),
    [](const ::testing::TestParamInfo<TRelogioDoCaixa>& i) { return std::string(i.param.nome); });

// Several tills run the monitor against one server database and work the
// point of sale's sales together, each monitor in a process of its own.
class MatrizVariosMonitoresTest : public MatrizServidorTest,
                                  public ::testing::WithParamInterface<int> {
 protected:
  static constexpr int kVendasDaLoja = 300;
};

TEST_P(MatrizVariosMonitoresTest, EachSaleIsAuthorisedExactlyOnceWithoutConflicts) {
  const int monitores = GetParam();
  for (int id = 1; id <= kVendasDaLoja; ++id) teste::InserirVenda(*banco, {.id = id});
  const auto inicio = std::chrono::steady_clock::now();
  std::vector<pid_t> filhos;
  for (int m = 0; m < monitores; ++m) {
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
      Iniciar();
      // The till's list shows nothing: reading 300 rows on each tick is the
      // window's cost, not the queue's.
      dm->AtualizaFiltroListagem(4, 0, "01/01/2000", "01/01/2000");
      int ociosos = 0;
      for (int tick = 0; tick < kVendasDaLoja && ociosos < 2; ++tick) {
        try {
          agendador->CheckNovaNFCeTimer();
        } catch (...) {
        }
        dm->FecharTabelas();
        ociosos = dm->TiposNfce.EXISTE_ENVIAR ? 0 : ociosos + 1;
      }
      _exit(mensagens.empty() ? 0 : 3);
    }
    filhos.push_back(filho);
  }
  for (pid_t filho : filhos) {
    int estadoFilho = 0;
    ASSERT_EQ(waitpid(filho, &estadoFilho, 0), filho);
    EXPECT_TRUE(WIFEXITED(estadoFilho) && WEXITSTATUS(estadoFilho) == 0)
        << "a monitor showed a message or died: " << estadoFilho;
  }
  const double segundos =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  // A send that timed out on a loaded machine waits out the follow-up's
  // wait; once it has passed, a till settles it by its key.
  TPercurso percurso;
  if (banco->Inteiro("select count(*) from NFCE where STATUS_NFCE = 13") > 0) {
    PassarEspera(*banco);
    Iniciar();
    DirigirTicks(*agendador, *dm, *banco, percurso);
  }

  int repetidas = 0;
  for (const auto& x : autoridade.Exchanges())
    if (x.service == "NFeAutorizacao4" &&
        (x.reply.find("<cStat>539</cStat>") != std::string::npos ||
         x.reply.find("<cStat>204</cStat>") != std::string::npos))
      ++repetidas;
  EXPECT_EQ(repetidas, 0) << "a number or a key sent twice";
  EXPECT_EQ(banco->Inteiro("select count(*) from NFCE_HISTORICO where DESCRICAO containing "
                           "'deadlock' or LOG_EVENTO containing 'deadlock' or DESCRICAO "
                           "containing 'conflict' or LOG_EVENTO containing 'conflict'"),
            0);
  // Authorised on sending, or (a send that timed out on a loaded machine)
  // found authorised by the follow-up.
  EXPECT_EQ(banco->Inteiro("select count(*) from NFCE where STATUS_NFCE = 10 or "
                           "(STATUS_NFCE = 14 and STATUS_ENVIO = 3)"),
            kVendasDaLoja);
  ConferirComAutoridade(*banco, Registro(), kVendasDaLoja,
                        std::to_string(monitores) + "_monitores_" + std::to_string(kVendasDaLoja) +
                            "_vendas (" + std::to_string(static_cast<int>(segundos)) + " s)",
                        percurso, 0);
}

INSTANTIATE_TEST_SUITE_P(Monitores, MatrizVariosMonitoresTest, ::testing::Values(2, 3));

// --- the program itself, ended in its connection dialog ---------------------------
#ifdef NFE_MONITOR_EXE

// The real program started without its database (the embedded file missing,
// or the server not answering): the connection dialog opens, and SIGTERM
// from the session ends the program within ten seconds, its lock released.
struct TDialogoSemBanco {
  const char* nome;
  bool servidor;  // the server not answering, else the embedded file missing
  int sinal;
};

void PrintTo(const TDialogoSemBanco& d, std::ostream* saida) { *saida << d.nome; }

class MatrizDialogoConexaoTest : public ::testing::TestWithParam<TDialogoSemBanco> {
 protected:
  void SetUp() override {
    exe = pasta.Caminho() + "Quelvane";
    fs::copy_file(NFE_MONITOR_EXE, exe);
    ::mkdir((pasta.Caminho() + "run").c_str(), 0700);
    TMemIniFile ini;
    if (GetParam().servidor) {
      ini.WriteInteger("Quelvane", "Servidor", 1);
      ini.WriteString("Quelvane", "NomeServidor", "127.0.0.1/" + std::to_string(fechada.porta));
      ini.WriteString("Quelvane", "Arquivo", "/var/lib/firebird/3.0/data/MORVANTO.FDB");
    } else {
      ini.WriteInteger("Quelvane", "Servidor", 0);
      ini.WriteString("Quelvane", "Arquivo", pasta.Caminho() + "Banco/NAO_EXISTE.FDB");
    }
    ini.WriteString("Quelvane", "Usuario", "SYSDBA");
    GravarEmArquivo(pasta.Caminho() + "BancoDados.ini", ini.GetText());
    // The dialog reads the lists of servers and databases as it opens.
    GravarEmArquivo(pasta.Caminho() + "Servidores.lst", "127.0.0.1\n");
    GravarEmArquivo(pasta.Caminho() + "Bancos.lst", pasta.Caminho() + "Banco/MORVANTO.FDB\n");
  }
  void TearDown() override {
    if (monitor.state() != QProcess::NotRunning) {
      monitor.kill();
      monitor.waitForFinished();
    }
  }

  teste::TPastaTemporaria pasta;
  testing::TPortaFechada fechada;
  std::string exe;
  QProcess monitor;
};

TEST_P(MatrizDialogoConexaoTest, ASignalInTheConnectionDialogEndsTheProgram) {
  // Told when a file of the program's folder is opened.
  const int avisos = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(avisos, 0);
  ASSERT_GE(inotify_add_watch(avisos, pasta.Caminho().c_str(), IN_OPEN), 0);
  QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
  amb.insert("QT_QPA_PLATFORM", "offscreen");
  amb.insert("XDG_RUNTIME_DIR", QString::fromStdString(pasta.Caminho() + "run"));
  monitor.setProcessEnvironment(amb);
  monitor.setProcessChannelMode(QProcess::MergedChannels);
  monitor.start(QString::fromStdString(exe), {});
  ASSERT_TRUE(monitor.waitForStarted());

  // Until the dialog reads its lists (or the program ends, or a minute).
  bool aberto = false;
  QElapsedTimer espera;
  espera.start();
  while (!aberto && espera.elapsed() < 60000 && monitor.state() == QProcess::Running) {
    pollfd p{avisos, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = read(avisos, buffer, sizeof buffer);
    for (ssize_t i = 0; i < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buffer + i);
      if (ev->len && std::string(ev->name) == "Servidores.lst") aberto = true;
      i += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
  }
  close(avisos);
  ASSERT_TRUE(aberto) << monitor.readAll().toStdString();

  QElapsedTimer relogio;
  relogio.start();
  ::kill(static_cast<pid_t>(monitor.processId()), GetParam().sinal);
  const bool terminou = monitor.waitForFinished(10000);
  const qint64 ms = relogio.elapsed();
  std::cout << "MATRIZ | " << GetParam().nome << " | " << (terminou ? "ok" : "FALHOU") << " | "
            << ms << " ms" << std::endl;
  ASSERT_TRUE(terminou) << "still running 10 s after the signal";
  EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit) << monitor.readAll().toStdString();
  EXPECT_EQ(monitor.exitCode(), 0);
  EXPECT_TRUE(teste::LockLivre(pasta.Caminho() + "run"));
}

INSTANTIATE_TEST_SUITE_P(
    Dialogo, MatrizDialogoConexaoTest,
    ::testing::Values(TDialogoSemBanco{"sigterm_no_dialogo_embutido_sem_arquivo", false, SIGTERM},
                      TDialogoSemBanco{"sigterm_no_dialogo_servidor_inalcancavel", true, SIGTERM},
                      TDialogoSemBanco{"sigint_no_dialogo_servidor_inalcancavel", true, SIGINT},
                      TDialogoSemBanco{"sighup_no_dialogo_embutido_sem_arquivo", false, SIGHUP}),
    [](const ::testing::TestParamInfo<TDialogoSemBanco>& i) { return std::string(i.param.nome); });
#endif

}  // namespace
}  // namespace nfe
