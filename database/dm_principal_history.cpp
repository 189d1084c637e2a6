/*
 * Writes invoice history lines, reads and writes the NFCE_CONFIGURACAO row, and keeps the STATUS
 * heartbeat rows and table clean-up. Each operation runs as a step through dm::ResultadoDoPasso,
 * or dm::ExecutarPasso for the heartbeat. The step gets a dataset, the transaction to use (or
 * none), the value returned when the step fails, and a lambda with the work. Time values come from
 * AgoraDoBanco, so tills on one server stamp alike.
 */
#include <string>
#include <vector>

#include "database/dm_principal.h"
#include "database/dm_principal_internal.h"
#include "platform/ui_hooks.h"

namespace nfe {

namespace {

// Every line gets CR LF, the last included: {"a","b"} becomes "a\r\nb\r\n", and an empty list
// becomes "".
std::string TextoDaLista(const std::vector<std::string>& linhas) {
  std::string r;
  for (const std::string& l : linhas) r += l + "\r\n";
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// History

bool TDMPrincipal::GravaHistorico(int IDNFCE, const std::string& Descricao, int STatus,
                                  const std::vector<std::string>& Log_Evento,
                                  const std::vector<std::string>& Log_Xml) {
  // Read before the step starts, so the stamp is the database server's time.
  const TDateTime momento = AgoraDoBanco();
  return dm::ResultadoDoPasso(cur_Insert_Historico, &IB_Transaction1, false, [&] {
    cur_Insert_Historico.ParamByName("ID_NFCE").SetInt64(IDNFCE);
    // Cut by characters, not bytes, so a multibyte UTF-8 character is never split at 249.
    cur_Insert_Historico.ParamByName("DESCRICAO").SetString(PrimeirosCaracteres(Descricao, 249));
    cur_Insert_Historico.ParamByName("DATA_HORA").SetDateTime(momento);
    cur_Insert_Historico.ParamByName("STATUS").SetInt64(STatus);
    cur_Insert_Historico.ParamByName("LOG_EVENTO").SetString(TextoDaLista(Log_Evento));
    // LOG_XML is bound as bytes, while LOG_EVENTO is bound as text.
    cur_Insert_Historico.ParamByName("LOG_XML").SetBytes(TextoDaLista(Log_Xml));
    cur_Insert_Historico.ExecSQL();
    return true;
  });
}

// ---------------------------------------------------------------------------
// The configuration row

int TDMPrincipal::LerComandoExecutar(bool Start) {
  // A missing row reads as 0, and a failure returns -1. With Start false, commands 0 and 1 are
  // returned and left in place, and any other value is returned and reset to 0 so it is acted on
  // once (stored 5 gives 5, row now 0). With Start true, the row is reset and 0 returned.
  return dm::ResultadoDoPasso(cur_aux, &IB_Transaction1, -1, [&] {
    ProcessarMensagens();
    cur_aux.SetSQL("select COMANDO_EXECUTAR from NFCE_CONFIGURACAO");
    cur_aux.Open();
    const int comando = cur_aux.IsEmpty() ? 0 : cur_aux.FieldByName("COMANDO_EXECUTAR").AsInteger();
    cur_aux.Close();
    ProcessarMensagens();
    if (!Start && (comando == 0 || comando == 1)) return comando;
    ProcessarMensagens();
    cur_aux.SetSQL("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = 0");
    cur_aux.ExecSQL();
    ProcessarMensagens();
    return Start ? 0 : comando;
  });
}

bool TDMPrincipal::AtualizarConfiguracao(const std::string& sql, const std::string& param,
                                         int64_t valor) {
  // No where clause: every row of NFCE_CONFIGURACAO gets the value. True only when the statement
  // ran.
  return dm::ResultadoDoPasso(cur_aux, nullptr, false, [&] {
    ProcessarMensagens();
    cur_aux.SetSQL(sql);
    cur_aux.ParamByName(param).SetInt64(valor);
    cur_aux.ExecSQL();
    return true;
  });
}

int TDMPrincipal::GravarComandoExecutar(int cmd) {
  // 0 on success, -1 on failure.
  return AtualizarConfiguracao("update NFCE_CONFIGURACAO set COMANDO_EXECUTAR = :CMD", "CMD", cmd)
             ? 0
             : -1;
}

int TDMPrincipal::LerTesteProducao() {
  // -1 when there is no row, -2 when the read fails.
  return dm::ResultadoDoPasso(cur_aux, nullptr, -2, [&] {
    ProcessarMensagens();
    cur_aux.SetSQL("select TESTE_PRODUCAO from NFCE_CONFIGURACAO");
    cur_aux.Open();
    return cur_aux.IsEmpty() ? -1 : cur_aux.FieldByName("TESTE_PRODUCAO").AsInteger();
  });
}

int TDMPrincipal::GravarTesteProducao(int cmd) {
  // Unlike GravarComandoExecutar, failure here returns 1.
  return AtualizarConfiguracao("update NFCE_CONFIGURACAO set TESTE_PRODUCAO = :CMD", "CMD", cmd)
             ? 0
             : 1;
}

bool TDMPrincipal::preencheAmbienteSEFAZ(int16_t valor) {
  // Only 0 and 1 are written; any other value returns false without touching the row.
  if (valor != 0 && valor != 1) return false;
  return AtualizarConfiguracao("update NFCE_CONFIGURACAO set AMBIENTE_SEFAZ = :AMBIENTE_SEFAZ",
                               "AMBIENTE_SEFAZ", valor);
}

bool TDMPrincipal::preencheSeJaFoiRealizadoTesteDeConfiguracao(int16_t valor) {
  if (valor != 0 && valor != 1) return false;
  return AtualizarConfiguracao("update NFCE_CONFIGURACAO set TESTE_REALIZADO = :TESTE_REALIZADO",
                               "TESTE_REALIZADO", valor);
}

bool TDMPrincipal::verificaSeJaFoiRealizadoTesteDeConfiguracao() {
  return dm::ResultadoDoPasso(cur_aux, nullptr, false, [&] {
    ProcessarMensagens();
    // A null TESTE_REALIZADO reads as 0; a missing row or a failure gives false.
    cur_aux.SetSQL("select coalesce(TESTE_REALIZADO,0) as TESTE_REALIZADO from NFCE_CONFIGURACAO");
    cur_aux.Open();
    return !cur_aux.IsEmpty() && cur_aux.FieldByName("TESTE_REALIZADO").AsInt64() != 0;
  });
}

bool TDMPrincipal::SalvarDadosCertificado(TDateTime Validade, const std::string& CNPJ) {
  // Only the row with ID 1 is updated, and the validity is stored as a date without its time.
  if (!ib_Conexao1.Connected()) return false;
  return dm::ResultadoDoPasso(cur_aux, nullptr, false, [&] {
    cur_aux.SetSQL(
        "update NFCE_CONFIGURACAO set CERTIFICADO_CNPJ = :CNPJ, CERTIFICADO_VALIDADE = :DATA "
        "where ID = 1");
    cur_aux.ParamByName("CNPJ").SetString(CNPJ);
    cur_aux.ParamByName("DATA").SetDateTime(DateOf(Validade));
    cur_aux.ExecSQL();
    return true;
  });
}

// ---------------------------------------------------------------------------
// Heartbeat and housekeeping

void TDMPrincipal::SalvarStatusExecucaoON() {
  // Skipped silently without the secondary connection. The write runs in IB_Transaction2, apart
  // from the work in IB_Transaction1.
  if (!ib_Conexao1.Connected()) return;
  try {
    dm::ExecutarPasso(SetStatusON, &IB_Transaction2, [&] { SetStatusON.ExecSQL(); });
  } catch (const EFbError& e) {
    // Another till wrote the same heartbeat row at this instant: the row
    // says the monitor runs, which is all it is for.
    if (!EhConflitoDeAtualizacao(e)) throw;
  }
}

void TDMPrincipal::SalvarStatusExecucaoOFF() {
  // Here an update conflict is not absorbed: every error passes to the caller.
  if (ib_Conexao1.Connected())
    dm::ExecutarPasso(SetStatusOFF, &IB_Transaction2, [&] { SetStatusOFF.ExecSQL(); });
}

int TDMPrincipal::ExcluirStatus() {
  // 1 without the connection or on failure, 0 when the delete ran.
  if (!ib_Conexao1.Connected()) return 1;
  // The server dates the row (CURRENT_DATE): its day, not this till's.
  const TDateTime hoje = DateOf(AgoraDoBanco());
  return dm::ResultadoDoPasso(cur_aux, nullptr, 1, [&] {
    cur_aux.SetSQL("delete from STATUS where DATA = :DTHOJE");
    cur_aux.ParamByName("DTHOJE").SetDateTime(hoje);
    cur_aux.ExecSQL();
    return 0;
  });
}

bool TDMPrincipal::LimparTodasTabelas() {
  if (!ib_Conexao1.Connected()) return false;
  // Needs the secondary connection and runs in IB_Transaction1, as LimparTodasTabelas.
  return dm::ResultadoDoPasso(cur_aux, &IB_Transaction1, false, [&] {
    ProcessarMensagens();
    cur_aux.SetSQL("execute procedure LIMPAR_TABELAS; ");
    cur_aux.ExecSQL();
    return true;
  });
}

bool TDMPrincipal::executaExcluiNFCsEmHomologacao() {
  // The same procedure, but with no connection check and no transaction of its own.
  return dm::ResultadoDoPasso(cur_aux, nullptr, false, [&] {
    cur_aux.SetSQL("execute procedure LIMPAR_TABELAS ");
    cur_aux.ExecSQL();
    return true;
  });
}

}  // namespace nfe
