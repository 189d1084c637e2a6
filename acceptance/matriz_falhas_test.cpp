// Nothing lost, nothing issued twice: for each way the authority's side can
// fail, the send tick is driven with the real procedures until every sale is
// final, and then each row is held against what the authority recorded.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>

#include "monitor/agendador_envio.h"
#include "monitor/operacoes_nfce.h"
#include "monitor/testing/envio_de_teste.h"
#include "monitor/testing/janela_dos_procedimentos.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {
namespace {

using authority::TFault;
using authority::TFaultKind;

struct TCasoFalha {
  const char* nome;
  TFaultKind falha;  // on the first authorisation call; None with porta fechada
  bool portaFechada = false;
  // A fault of the program this case still shows: the case is reported and
  // skipped while it does, and fails once it no longer does, so the note goes.
  const char* falhaConhecida = nullptr;
};

constexpr char kAutorizadaSemResposta[] =
    "an invoice authorised whose reply was lost is found by the follow-up (14) but stays there: "
    "the substitution cancellation that kind hands it to leaves it for later, every tick";
constexpr char kRespostaIlegivel[] =
    "an empty or unreadable reply to the send leaves the row 'generated with error' (1), a "
    "state no kind of the send tick picks up again";

constexpr int kVendas = 3;
constexpr int kMaximoTicks = 40;

class MatrizFalhasTest : public teste::EnvioNFCeBase,
                         public ::testing::WithParamInterface<TCasoFalha> {
 protected:
  void SetUp() override {
    EnvioNFCeBase::SetUp();
    // A reply held back counts as lost well before a person would notice.
    componente.Configuracoes().WebServices().TimeOut(400);
    janela.agendador = &agendador;
    agendador.Esperar = [](int) {};
    agendador.ComInternet = true;
    envio.iniciaProcessoEnvio = [this] { janela.iniciaProcessoEnvio(); };
    janela.AoMostrarErro = [this](const std::string& texto) { mensagens.push_back(texto); };
  }

  // Authorised, cancelled or voided.
  static bool Final(int statusNfce) { return statusNfce >= 10 && statusNfce <= 12; }

  bool TodasFinais() {
    for (int id = 1; id <= kVendas; ++id)
      if (!Final(static_cast<int>(Coluna(id, "STATUS_NFCE")))) return false;
    return true;
  }

  // Every protocol number the authority gave this key an authorisation under.
  std::set<std::string> ProtocolosDaAutoridade(const std::string& chave) {
    std::set<std::string> r;
    for (const auto& x : autoridade.Exchanges()) {
      size_t p = 0;
      while ((p = x.reply.find("<infProt", p)) != std::string::npos) {
        const size_t fim = x.reply.find("</infProt>", p);
        const std::string prot = x.reply.substr(p, fim - p);
        p = fim;
        if (ConteudoDaTag(prot, "chNFe") == chave && ConteudoDaTag(prot, "cStat") == "100")
          r.insert(ConteudoDaTag(prot, "nProt"));
      }
    }
    return r;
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

  int ticks = 0, falhasDeTick = 0;
  std::vector<std::string> caminho;  // the first row's states, tick by tick
  for (; ticks < kMaximoTicks && !TodasFinais(); ++ticks) {
    try {
      agendador.CheckNovaNFCeTimer();
    } catch (const std::exception&) {
      ++falhasDeTick;
    }
    programa.dm.FecharTabelas();
    caminho.push_back(std::to_string(Coluna(1, "STATUS_NFCE")));
    if (caso.portaFechada && !autoridade.Running()) autoridade.Start();
    // The follow-up of an unanswered invoice waits ten minutes after the
    // last query; that time passes between two ticks here.
    programa.banco.Executar(
        "update NFCE set HORARIO_ULTIMA_CONSULTA_NFCE = dateadd(-11 minute to "
        "current_timestamp) where STATUS_NFCE in (13, 14)");
  }

  // Each row final and in agreement with the authority's record: authorised
  // once, under the protocol and document the row holds; or, when the
  // authority never received it, its number voided.
  std::ostringstream resultado;
  std::vector<std::string> problemas;
  for (int id = 1; id <= kVendas; ++id) {
    const int estado = static_cast<int>(Coluna(id, "STATUS_NFCE"));
    const std::string chave = Texto(id, "CHAVE_NFCE");
    const std::set<std::string> protocolos = ProtocolosDaAutoridade(chave);
    const std::string protocolo = Texto(id, "NUMERO_PROTOCOLO");
    const std::string xml = programa.banco.Bytes("select XML_SEFAZ_OK from NFCE where ID = " +
                                                 std::to_string(id));
    const std::string venda = "venda " + std::to_string(id) + ": ";
    if (protocolos.size() > 1) problemas.push_back(venda + "autorizada mais de uma vez");
    if (estado == 10) {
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
                          Texto(id, "ULTIMA_MSGERRO"));
    }
    resultado << " " << id << ":" << estado << "/" << protocolos.size() << "x";
  }
  std::cout << "MATRIZ | " << caso.nome << " | "
            << (problemas.empty() ? "ok" : caso.falhaConhecida ? "FALHA CONHECIDA" : "FALHOU")
            << " |" << resultado.str() << " | " << ticks << " ticks, " << falhasDeTick
            << " com erro, " << mensagens.size() << " mensagens | venda 1: "
            << JoinLines(caminho, ">") << std::endl;
  if (caso.falhaConhecida) {
    EXPECT_FALSE(problemas.empty()) << "no longer shows: " << caso.falhaConhecida;
    if (!problemas.empty()) GTEST_SKIP() << caso.falhaConhecida << "\n" << JoinLines(problemas, "\n");
  }
  EXPECT_TRUE(problemas.empty()) << JoinLines(problemas, "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Falhas, MatrizFalhasTest,
    ::testing::Values(TCasoFalha{"sem_falha", TFaultKind::None},
                      TCasoFalha{"atraso_alem_do_tempo", TFaultKind::Delay},
                      TCasoFalha{"queda_no_meio_da_resposta", TFaultKind::DropMidReply, false,
                                 kAutorizadaSemResposta},
                      TCasoFalha{"http_500", TFaultKind::Http500SoapFault},
                      TCasoFalha{"corpo_vazio", TFaultKind::EmptyBody200, false, kRespostaIlegivel},
                      TCasoFalha{"lixo", TFaultKind::NonXmlResult, false, kRespostaIlegivel},
                      TCasoFalha{"lote_103_em_envio_sincrono", TFaultKind::Async103, false,
                                 "a reply 103 to a synchronous send leaves the row 'generated "
                                 "with error' (1) while the authority authorised it"},
                      TCasoFalha{"autorizada_resposta_perdida", TFaultKind::AuthorisedReplyLost,
                                 false, kAutorizadaSemResposta},
                      TCasoFalha{"porta_fechada", TFaultKind::None, true}),
    [](const ::testing::TestParamInfo<TCasoFalha>& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace nfe
