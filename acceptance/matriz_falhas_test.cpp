// Nothing lost, nothing issued twice: for each way the authority's side, the
// shop's database server, the disk or the point of sale can get in the way,
// the send tick is driven with the real procedures until every sale is
// settled, and then each row is held against what the authority recorded.
// Each case prints its line of the matrix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "platform/text.h"
#include "platform/xml_text.h"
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

void DirigirTicks(TAgendadorEnvio& agendador, TDMPrincipal& dm, teste::TBancoTeste& banco,
                  TPercurso& percurso, const std::function<void()>& entreTicks = {}) {
  for (int ate = percurso.ticks + kMaximoTicks; percurso.ticks < ate && !TodasFinais(banco);
       ++percurso.ticks) {
    try {
      agendador.CheckNovaNFCeTimer();
    } catch (const std::exception&) {
      ++percurso.falhasDeTick;
    }
    dm.FecharTabelas();
    percurso.venda1.push_back(banco.Texto("select STATUS_NFCE from NFCE where ID = 1"));
    if (entreTicks) entreTicks();
    // The follow-up of an unanswered invoice waits ten minutes after the
    // last query, a claim left by a stopped monitor as long; that time
    // passes between two ticks here.
    banco.Executar(
        "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to "
        "current_timestamp) where HORARIO_ULTIMA_CONSULTA_NFCE is not null");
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

// --- the database server stopped, the monitor killed, several tills ---------------

// The monitor on a shop's Firebird server over TCP. Its parts are made anew
// on each start, as a restarted program makes them.
class MatrizServidorTest : public testing::AutoridadeTest {
 protected:
  static constexpr char kSenha[] = "segredo";

  void SetUp() override {
    if (const std::string motivo = teste::TServidorFirebird::MotivoIndisponivel(); !motivo.empty())
      GTEST_SKIP() << motivo;
    autoridade.Options().stateFile = estado.Caminho() + "autoridade.estado";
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
  TAuthorityState Registro() { return RegistroDaAutoridade(autoridade.Options().stateFile); }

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
  int estadoFilho = 0;
  ASSERT_EQ(waitpid(filho, &estadoFilho, 0), filho);
  const bool morto = WIFSIGNALED(estadoFilho) && WTERMSIG(estadoFilho) == SIGKILL;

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
  TPercurso percurso;
  ConferirComAutoridade(*banco, Registro(), kVendasDaLoja,
                        std::to_string(monitores) + "_monitores_" + std::to_string(kVendasDaLoja) +
                            "_vendas (" + std::to_string(static_cast<int>(segundos)) + " s)",
                        percurso, 0);
}

INSTANTIATE_TEST_SUITE_P(Monitores, MatrizVariosMonitoresTest, ::testing::Values(2, 3));

}  // namespace
}  // namespace nfe
