/*
 * Runs the homologation test that clears a point of sale for production, in four steps: a new
 * NFC-e is sent and then cancelled, the next number is sent in offline contingency, and the one
 * after that is voided. Before anything is sent, IniciarProcessoTesteParaProducao reads the test
 * rows from dm_.qryNFCeLista, links steps 3 and 4 by COD_NF with LocalizarCodNF and vets each row
 * with MotivoRecusaNota. Every stop past the environment check ends in FinalizaTesteComErro or
 * FinalizaTesteComSucesso. These log a banner and store the verdict, 2 or 1, through
 * dm_.GravarTesteProducao. Window actions go through optional function members.
 */
#include "monitor/teste_producao.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "database/dm_principal.h"
#include "model/document_codes.h"
#include "monitor/envio_nfce.h"
#include "monitor/operacoes_nfce.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"

namespace nfe {

namespace {

const char kTracos[] = "-------------------------------------------------------------";
const char kSemInternet[] = "< E R R O > Computador Sem Conexão Com Internet";
const char kNaoLocalizada[] = "< E R R O > Não Localizado a proxima NFCe para teste.";

// Turns a nonzero result of ExecuteContingenciaTESTE into the text logged with error code 10.
// Results 2 to 5 have their own texts; any other value gets the generic filling failure.
std::string DetalheContingencia(int resultado) {
  switch (resultado) {
    case 2: return "ERRO no preenchimento dos campos do VEVu";
    case 3: return "ERRO na geração dos arquivos XML em Contingência";
    case 4: return "ERRO ao Assinar os arquivos XML em Contingência";
    case 5: return "ERRO na Validação dos arquivos XML pelo VEVu utilizando os schemas.";
    default: return "Falha no preenchimento dos campos do VEVu";
  }
}

}  // namespace

TTesteProducao::TTesteProducao(TEnvioNFCe& envio, TOperacoesNFCe& operacoes, TDMPrincipal& dm)
    : envio_(envio), operacoes_(operacoes), dm_(dm) {}

// Test lines go to the sending log, so they appear among the send messages.
void TTesteProducao::Log(const std::string& txt) { envio_.Log(txt); }

// Five lines: a blank, a dash rule, the title, a dash rule and a blank.
void TTesteProducao::Banner(const std::string& titulo) {
  for (const std::string& l : {std::string(), std::string(kTracos), titulo, std::string(kTracos),
                               std::string()})
    Log(l);
}

// Logs entries 0 to 3, then 2, 1 and 0 again: seven lines mirrored around the fourth, between
// blank lines.
void TTesteProducao::BannerSucesso() {
  static const char* const kOk[] = {
      "                     ********   **   ** ", "            *        **    **   **  **  ",
      "             *       **    **   ** **   ", "  *************      **    **   ****    "};
  Log(" ");
  for (const char* l : kOk) Log(l);
  for (int i = 2; i >= 0; --i) Log(kOk[i]);
  Log(" ");
}

// Each part is skipped when its hook is unset. The message stays until FecharAguarde, which
// callers invoke themselves.
void TTesteProducao::Aguarde(const std::string& texto, int milissegundos) {
  if (UiHooks().MostrarAguarde) UiHooks().MostrarAguarde(texto);
  if (Esperar) Esperar(milissegundos);
}

// Reads the row under the query's cursor. NULL integer fields become 0 and the texts are trimmed,
// so a NULL or blank key or protocol counts as empty in MotivoRecusaNota.
TTesteProducao::TNotaTeste TTesteProducao::NotaDaLista() {
  TFbQuery& lista = dm_.qryNFCeLista;
  auto inteiro = [&](const char* campo) {
    const TFbField& f = lista.FieldByName(campo);
    return f.IsNull() ? 0 : f.AsInteger();
  };
  return {inteiro("ID"),
          inteiro("NUMERO_NF"),
          inteiro("COD_NF"),
          inteiro("TIPO_AMBIENTE"),
          inteiro("STATUS_NFCE"),
          inteiro("STATUS_ENVIO"),
          Trim(lista.FieldByName("CHAVE_NFCE").AsString()),
          Trim(lista.FieldByName("NUMERO_PROTOCOLO").AsString())};
}

// anteriores needs at least one entry: its last row is the one followed, and all its rows are
// already taken. A row belongs to the next step when its COD_NF is that row's NUMERO_NF + 1, so
// after number 12 the search wants COD_NF 13. No match, several matches, or a match already taken
// by an earlier step (same ID) each fill falha and return nothing. On success falha is left
// untouched.
std::optional<TTesteProducao::TNotaTeste> TTesteProducao::LocalizarCodNF(
    const std::vector<TNotaTeste>& notas, const char* passo,
    const std::vector<TNotaDoPasso>& anteriores, std::string& falha) {
  const TNotaTeste* anterior = anteriores.back().first;
  const int codNF = anterior->NUMERO_NF + 1;
  const auto descrever = [](const TNotaTeste& n) {
    return "número " + std::to_string(n.NUMERO_NF) + " (ID = " + std::to_string(n.ID) +
           ", COD_NF " + std::to_string(n.COD_NF) + ")";
  };
  const std::string procurado = "Passo " + std::string(passo) + ": ";
  const std::string relacao = "COD_NF " + std::to_string(codNF) + " (NUMERO_NF " +
                              std::to_string(anterior->NUMERO_NF) + " + 1)";
  std::vector<const TNotaTeste*> achadas;
  for (const TNotaTeste& n : notas)
    if (n.COD_NF == codNF) achadas.push_back(&n);
  if (achadas.empty()) {
    // What the list holds after that number tells the shop which row lost
    // its link.
    std::string seguintes;
    for (const TNotaTeste& n : notas)
      if (n.NUMERO_NF > anterior->NUMERO_NF)
        seguintes += (seguintes.empty() ? "" : ", ") + descrever(n);
    falha = procurado + "Não Localizado a proxima NFCe para teste. Procurado " + relacao +
            "; " +
            (seguintes.empty() ? "a lista não tem NFC-e de número maior que " +
                                     std::to_string(anterior->NUMERO_NF)
                               : "após a NFC-e número " + std::to_string(anterior->NUMERO_NF) +
                                     " a lista tem: " + seguintes) +
            ".";
    return std::nullopt;
  }
  if (achadas.size() > 1) {
    std::string todas;
    for (const TNotaTeste* n : achadas) todas += (todas.empty() ? "" : ", ") + descrever(*n);
    falha = procurado + relacao + " em mais de uma NFC-e da lista: " + todas + ".";
    return std::nullopt;
  }
  // A COD_NF pointing back to an earlier step's row would send that row twice.
  for (const auto& [usada, passoUsado] : anteriores)
    if (usada->ID == achadas[0]->ID) {
      falha = procurado + "a NFC-e de " + relacao + " é a de " + descrever(*usada) +
              ", já usada no passo " + passoUsado + ".";
      return std::nullopt;
    }
  return *achadas[0];
}

// Returns the first reason found, in this order. Returns '' for a homologation row (TIPO_AMBIENTE
// 1) with no protocol, no key and both statuses 0.
std::string TTesteProducao::MotivoRecusaNota(const TNotaTeste& nota) {
  if (nota.TIPO_AMBIENTE != 1)
    return "não é de homologação (TIPO_AMBIENTE " + std::to_string(nota.TIPO_AMBIENTE) + ").";
  if (!nota.NUMERO_PROTOCOLO.empty())
    return "já tem protocolo na SEFAZ (" + nota.NUMERO_PROTOCOLO + ").";
  if (!nota.CHAVE_NFCE.empty()) return "já tem chave de acesso (" + nota.CHAVE_NFCE + ").";
  if (nota.STATUS_NFCE != 0 || nota.STATUS_ENVIO != 0)
    return "não está aguardando envio como NFC-e nova (STATUS_NFCE " +
           std::to_string(nota.STATUS_NFCE) + ", STATUS_ENVIO " +
           std::to_string(nota.STATUS_ENVIO) + ").";
  return "";
}

// A result below 1 means the row has no batch yet, so one is created.
int TTesteProducao::LoteDe(int id) {
  int lote = dm_.RetornaLoteAtual(id);
  if (lote < 1) lote = dm_.NovoLote(id);
  return lote;
}

void TTesteProducao::IniciarProcessoTesteParaProducao() {
  // Does nothing unless the hook is set and reports a test in progress.
  if (!(TesteEmAndamento && TesteEmAndamento())) return;
  // 1: a verdict already stored is only shown again.
  const int veredito = dm_.LerTesteProducao();
  if (veredito == 1 || veredito == 2) {
    Aguarde(veredito == 1 ? "TESTE DE ENVIO DE NFC-e PARA PRODUÇÃO JÁ REALIZADO COM SUCESSO !!!"
                          : "Teste de envio de NFC-e para Produção já realizado e com *** ERROS "
                            "*** !!!",
            5000);
    if (UiHooks().FecharAguarde) UiHooks().FecharAguarde();
    return;
  }
  // 2-3
  if (envio_.LimparLogTela) envio_.LimparLogTela();
  Banner("********* INICIANDO PROCESSO DE TESTES PARA PRODUÇÃO ********");
  envio_.EnviandoNFCe = false;
  Log(">> 1) Abro janela, coloco na aba configurações...");
  if (ExpandirJanela) ExpandirJanela();
  if (RelerConfiguracao) RelerConfiguracao();

  // 4: never against production.
  Log(">> 2) Verifico configurações de Ambiente (Homologacao) e certificado...");
  // Stops here without storing a verdict, unlike every later stop.
  if (envio_.FAmbienteVar != 1) {
    if (MostrarAviso)
      MostrarAviso("ATENÇÃO",
                   "Para realizar os Testes de Produção é necessário configurar o programa para "
                   "envio em HOMOLOGAÇÃO.");
    return;
  }

  // 5: the point of sale's test rows. Each row a step would use, those that
  // steps 3 and 4 reach by COD_NF included, is checked before the first
  // step: a missing row, a broken link or a row that is not a test invoice
  // waiting to be sent (a sale of the shop, one sent already) fails the test
  // before anything is sent. The point of sale waits for a verdict, so a
  // refusal stores one as a failed step does.
  Log(">> 3) Atualizo filtro para buscar a ultima NFC-e salva para Teste...");
  // If the configuration already fails, the list is not read and the error code stays 1.
  std::string falta = FalhaConfiguracao ? FalhaConfiguracao() : std::string();
  if (FiltrarTodasNFCe) FiltrarTodasNFCe();
  TFbQuery& lista = dm_.qryNFCeLista;
  const char* const kPassos1e2 = "1 e 2 (envio e cancelamento)";
  const char* const kPasso3 = "3 (contingência)";
  const char* const kPasso4 = "4 (inutilização)";
  std::optional<TNotaTeste> passo1, passo3, passo4;
  std::string ligacao3, ligacao4;  // why the link to step 3's or 4's row is broken
  if (falta.empty() && lista.Active() && !lista.IsEmpty()) {
    // The list's rows in number order: the third from the end is the first
    // of the point of sale's three, whichever way the window orders its list.
    std::vector<TNotaTeste> notas;
    for (lista.First(); !lista.Eof(); lista.Next()) notas.push_back(NotaDaLista());
    // Rows with equal NUMERO_NF keep the query's order.
    std::stable_sort(notas.begin(), notas.end(), [](const TNotaTeste& a, const TNotaTeste& b) {
      return a.NUMERO_NF < b.NUMERO_NF;
    });
    // With fewer than three rows, step 1 takes the first. With rows numbered 10 to 14 it takes
    // index 2, number 12. Step 3 is then the row with COD_NF 13, and if that row is number 13,
    // step 4 is the one with COD_NF 14.
    passo1 = notas[notas.size() < 3 ? 0 : notas.size() - 3];
    // Steps 3 and 4 follow the numbers by COD_NF: each link is checked now,
    // so that a broken one stops the test before anything is sent.
    passo3 = LocalizarCodNF(notas, kPasso3, {{&*passo1, kPassos1e2}}, ligacao3);
    if (passo3)
      passo4 = LocalizarCodNF(notas, kPasso4, {{&*passo1, kPassos1e2}, {&*passo3, kPasso3}},
                              ligacao4);
    // The loop left the cursor at the end; this puts it back on step 1's row.
    lista.Locate("ID", passo1->ID);
  } else if (falta.empty()) {
    falta = "Nenhuma NFC-e de teste na lista do período.";
  }
  // Each step's label, its row and its link error. Step 1 has no link, hence nullptr.
  const std::tuple<const char*, const std::optional<TNotaTeste>*, const std::string*> usadas[] = {
      {kPassos1e2, &passo1, nullptr}, {kPasso3, &passo3, &ligacao3}, {kPasso4, &passo4, &ligacao4}};
  // The code of the first problem found: a broken link is the row that
  // step 3 or 4 would not find (7 or 12); anything else stops the test
  // before step 1 (1).
  int codigo = 1;
  const auto anotar = [&](const std::string& linha, int codigoLinha) {
    if (falta.empty()) codigo = codigoLinha;
    falta += (falta.empty() ? "" : "\r\n") + linha;
  };
  // A missing row adds its link error only when one was written: if step 3 is not found, step 4 is
  // never searched and adds nothing. A row that was found can still be refused, with code 1 if it
  // is the first problem.
  for (const auto& [passos, nota, ligacao] : usadas) {
    if (!*nota) {
      if (ligacao && !ligacao->empty()) anotar(*ligacao, ligacao == &ligacao3 ? 7 : 12);
      continue;
    }
    if (const std::string motivo = MotivoRecusaNota(**nota); !motivo.empty())
      anotar("NFC-e número " + std::to_string((*nota)->NUMERO_NF) +
                 " (ID = " + std::to_string((*nota)->ID) + "), passo " + passos + ": " + motivo,
             1);
  }
  if (!falta.empty()) {
    // The verdict first: the warning waits for the operator, the point of
    // sale should not.
    FinalizaTesteComErro(codigo, "< E R R O > Teste de produção não iniciado:\r\n" + falta);
    if (MostrarAviso) MostrarAviso("ATENÇÃO", "Teste de produção não iniciado:\r\n\r\n" + falta);
    return;
  }
  // passo1 is set here, because an empty falta means the list branch ran.
  const int id = passo1->ID, numero = passo1->NUMERO_NF;
  if (MostrarAbaLog) MostrarAbaLog();
  // Runs between steps: the success banner, the IntervaloStatusON pause, and the log line for the
  // next step's connection check.
  auto aposPasso = [&] {
    BannerSucesso();
    if (Esperar) Esperar(IntervaloStatusON);
    Log("Verificando Internet... ");
  };

  // 6: step 1, a new invoice.
  Banner("************* INICIANDO ENVIO NFC-e NOVA - TESTE ************");
  Log(">> 4) Inicio o envio da NFCe em modo normal para SEFAZ...");
  Log("      NFC-e número: " + std::to_string(numero) + " (ID = " + std::to_string(id) + ")");
  Log("Verificando Internet... ");
  // Each step checks the connection first and fails with its own code: 2, 4, 6 or 11.
  if (SemInternet()) return FinalizaTesteComErro(2, kSemInternet);
  int lote = LoteDe(id);
  envio_.fTipoNFCe = 0;
  Log("Enviando NFCe NOVA (TESTE): " + std::to_string(numero));
  // EnviandoNFCe is true only while the normal send runs.
  envio_.EnviandoNFCe = true;
  int r = envio_.ExecuteEnvioTESTE(id, lote, numero, TpcnTipoEmissao::teNormal);
  envio_.EnviandoNFCe = false;
  if (r != 0)
    return FinalizaTesteComErro(
        3, "< E R R O > Ocorreu uma falha no envio NORMAL da NFC-e (Passo 1)");
  aposPasso();

  // 8: step 2, its cancellation.
  if (SemInternet()) return FinalizaTesteComErro(4, kSemInternet);
  Banner("************ INICIANDO CANCELAMENTO NFC-e - TESTE ***********");
  // The row is prepared and its batch looked up again before the cancellation.
  if (PreparaNFCeParaEnvio) PreparaNFCeParaEnvio(id, 3);
  lote = LoteDe(id);
  envio_.fTipoNFCe = 2;
  Log("Cancelando NFCe NOVA (TESTE): " + std::to_string(numero));
  r = operacoes_.ExecuteCancelamentoTESTE(id, lote, numero, TpcnTipoEmissao::teNormal);
  if (r != 0)
    return FinalizaTesteComErro(
        5, "< E R R O > Ocorreu uma falha no Cancelamento NORMAL da NFC-e (Passo 2)");
  aposPasso();

  // 9: step 3, the next number issued offline.
  if (SemInternet()) return FinalizaTesteComErro(6, kSemInternet);
  Banner("************ INICIANDO CONTINGENCIA NFC-e - TESTE ***********");
  Log(">> 3) Atualizo filtro para buscar a ultima NFC-e salva para Teste...");
  // Uses the same code 7 as the pre-check for a step-3 row that is missing.
  if (!passo3) return FinalizaTesteComErro(7, kNaoLocalizada);
  const int idContingencia = passo3->ID, numeroContingencia = passo3->NUMERO_NF;
  // The hook, when set, replaces the direct dm_ call. Both mark the row with 5 and the no-internet
  // reason.
  if (AlterarStatusNFCeContingencia)
    AlterarStatusNFCeContingencia(idContingencia, 5, "Computador Sem Conexão Com Internet");
  else
    dm_.AlterarStatusNFCeContingencia(idContingencia, 5, "Computador Sem Conexão Com Internet");
  // A result above 0 is a failure, and dm_.MsgUltimoERRO carries its text. Step 4 uses the same
  // call with code 13.
  if (dm_.AbrirTabelaParaEnvioContingenciaOffLine(idContingencia) > 0)
    return FinalizaTesteComErro(8,
                                "< E R R O > Ocorreu uma falha na busca da NFC-e em CONTINGENCIA "
                                "(TESTE)(Passo 3)\r\n" +
                                    dm_.MsgUltimoERRO);
  lote = LoteDe(idContingencia);
  Log("Enviando NFCe CONTINGENCIA (TESTE): " + std::to_string(numeroContingencia));
  r = operacoes_.ExecuteContingenciaTESTE(idContingencia, lote, numeroContingencia,
                                          TpcnTipoEmissao::teOffLine);
  if (r != 0)
    return FinalizaTesteComErro(
        10, "< E R R O > Ocorreu uma falha no Envio em CONTINGENCIA da NFC-e (Passo 3)\r\n" +
                DetalheContingencia(r));
  aposPasso();

  // 10: step 4, the number after it voided.
  if (SemInternet()) return FinalizaTesteComErro(11, kSemInternet);
  Banner("************ INICIANDO INUTILIZAÇÃO NFC-e - TESTE ***********");
  Log(">> 4) Atualizo filtro para buscar a ultima NFC-e salva para Teste...");
  if (!passo4) return FinalizaTesteComErro(12, kNaoLocalizada);
  const int idInutilizar = passo4->ID, numeroInutilizar = passo4->NUMERO_NF;
  if (dm_.AbrirTabelaParaEnvioContingenciaOffLine(idInutilizar) > 0)
    return FinalizaTesteComErro(13,
                                "< E R R O > Ocorreu uma falha na busca da NFC-e para "
                                "INUTILIZAÇÃO (TESTE)(Passo 4)\r\n" +
                                    dm_.MsgUltimoERRO);
  lote = LoteDe(idInutilizar);
  envio_.fTipoNFCe = 3;
  Log("Inutilizando NFCe NOVA (TESTE): " + std::to_string(numeroInutilizar));
  r = operacoes_.ExecuteInutilizacaoTESTE(idInutilizar, lote, numeroInutilizar,
                                          TpcnTipoEmissao::teNormal);
  if (r != 0)
    return FinalizaTesteComErro(14,
                                "< E R R O > Ocorreu uma falha na INUTILIZAÇÃO da NFC-e (Passo 4)");
  BannerSucesso();
  FinalizaTesteComSucesso(idInutilizar, numeroInutilizar);
}

// Code 1 comes from before any send; codes 2 to 14 come from the steps. Logs the banner, the code
// and the reason, then stores verdict 2. Callers return as soon as this ends.
void TTesteProducao::FinalizaTesteComErro(int _ERRO_, const std::string& MsgErro) {
  const std::string tracos(72, '-');
  // The empty entry is logged as the 72-dash rule; the others are logged as written.
  for (const char* l :
       {" ", "", " ", " ****   ######   ######   ######   ######   **** ",
        " ****   ##       ##  ##   ##  ##   ##  ##   **** ",
        " ****   ####     #####    #####    ##  ##   **** ",
        " ****   ##       ## ##    ## ##    ##  ##   **** ",
        " ****   ######   ##  ##   ##  ##   ######   **** ", " "})
    Log(*l ? l : tracos);
  Log("< Ocorreu um erro nos Testes de envio da NFC-e para Liberar Produção. >");
  Log(" > Código do Erro: " + std::to_string(_ERRO_));
  Log(" > Motivo do Erro: " + MsgErro);
  Log(" ");
  Log(tracos);
  Log(" ");
  // A result above 0 means the verdict was not saved. That is shown for 5 seconds, then the
  // please-wait window is closed.
  if (dm_.GravarTesteProducao(2) > 0) {
    Aguarde(" *** ERRO *** Ocorreu uma falha ao tentar gravar o Status do TESTE no Banco de Dados.",
            5000);
    if (UiHooks().FecharAguarde) UiHooks().FecharAguarde();
  }
}

// The row and number are not used. Stores verdict 1, clears the test tables and refreshes the
// list. Each please-wait message stays for its wait, and the window is closed once, at the end.
void TTesteProducao::FinalizaTesteComSucesso(int /*ID_TESTE*/, int /*NUM_NF_TESTE*/) {
  const std::string iguais(72, '=');
  for (const char* l : {" ", "", " ", "   *****  *   *  *****  *****  *****  *****  ***** ",
                        "   *      *   *  *      *      *      *      *   * ",
                        "   *****  *   *  *      ***    *****  *****  *   * ",
                        "       *  *   *  *      *          *      *  *   * ",
                        "   *****  *****  *****  *****  *****  *****  ***** ", " "})
    Log(*l ? l : iguais);
  Log("< TESTE PARA INÍCIO DE PRODUÇÃO REALIZADOS COM SUCESSO !!! >");
  Log(" ");
  Log(iguais);
  Log(" ");
  if (dm_.GravarTesteProducao(1) > 0)
    Aguarde(" *** ERRO *** Ocorreu uma falha ao tentar gravar o Status do TESTE no Banco de Dados.",
            5000);
  // The homologation invoices go, by the shared database's own procedure.
  Aguarde(
      "Alguns arquivos de NFC-e em homologação foram criados para testes.\r\nAguarde alguns "
      "instantes até que as tabelas estejam limpas...",
      1500);
  // LimparTodasTabelas returning true is success. A failure is shown for longer: 3.5 seconds
  // against 1.5.
  if (dm_.LimparTodasTabelas())
    Aguarde("Arquivos de Testes (Homologação) excluídos com Sucesso !!!!", 1500);
  else
    Aguarde("*** ERRO ***\r\nOCORREU UMA FALHA AO TENTAR LIMPAR OS ARQUIVOS DE TESTES. !!!!", 3500);
  if (UiHooks().FecharAguarde) UiHooks().FecharAguarde();
  if (AtualizarLista) AtualizarLista();
}

}  // namespace nfe
