// Offline contingency: the invoice issued and stored without the authority
// (kind 1 of the send tick), and its later transmission once the authority
// answers again (kind 4), decided by a query of its key.
#include "client/vevu_nfe.h"
#include "database/dm_principal.h"
#include "monitor/operacoes_nfce.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

// Records a failed step of the offline issue in the screen log, the invoice's history and its
// error row, then clears EnviandoNFCe. With codigo "-1" (the filling failure) it logs the fill
// messages in place of logTitulo, which that caller passes empty. stNfce and stEnvio go straight
// into the error row. In this file only the generation failure passes a stEnvio of 0, and only
// then is the query time also stamped, so the row is looked at again after a wait.
void TOperacoesNFCe::FalhaOffLine(const std::string& codigo, const std::string& logTitulo,
                                  const std::string& historico, const std::string& textoErro,
                                  const std::string& mensagem, int stNfce, int stEnvio) {
  TEnvioNFCe& e = envio_;
  if (codigo == "-1") {
    e.Log("*** ERRO -> Falha no Preenchimento do VEVu.");
    if (!e.fMsgERRO.empty()) e.Log("Descrição Erro: " + e.fMsgERRO);
    e.Log("Bloco com problema: " + e.MsgErroPreenchimentoVEVu);
  } else {
    e.Log(logTitulo);
  }
  e.Log(">> ERRO OCORRIDO -> " + mensagem);
  e.Historico(historico, 2, {"ERRO OCORRIDO -> " + mensagem}, {" "});
  dm_.GravaRetornoSEFAZ_ERRO(codigo, textoErro + " -> " + mensagem, e.PROX_ID_NFCE, stNfce, stEnvio,
                             "", "");
  // Kept for a later tick: after the wait, not on every tick.
  if (stEnvio == 0) dm_.GravaHorarioRetornoConsulta(e.PROX_ID_NFCE);
  e.EnviandoNFCe = false;
}

// Issues invoice NOVO_ID in offline contingency without sending it: fill, generate, sign,
// validate, store. Returns 0 when stored. Returns 1 when the invoice cannot be taken, when the
// filling refuses or defers it, or when the issuer check refuses. Returns 2 to 5 for an exception
// in filling, generation, signing and validation. fStatusEnvio walks 0, 2, 8, 9, 10 as the steps
// pass. The third parameter is ignored because the emission type is fixed here.
int TOperacoesNFCe::executeOffLine(int NOVO_ID, int LOTE, TpcnTipoEmissao /*TipoEmissao*/) {
  TEnvioNFCe& e = envio_;
  e.PROX_ID_NFCE = NOVO_ID;
  // When the invoice cannot be taken, nothing is logged or written and the caller gets 1.
  if (!e.AssumirNota()) return 1;
  // 1-3
  if (!(e.TesteProducaoEmAndamento && e.TesteProducaoEmAndamento()) && e.LimparLogTela)
    e.LimparLogTela();
  // The previous invoice's history is cleared before this one's first entry.
  e.historico_.Limpar();
  e.fStatusEnvio = 0;
  e.fMsgStatusEnvio =
      "Processo de Envio da NFCe Contingencia OffLine sendo Iniciado. (Status Envio=0) (NFCe_ID=" +
      std::to_string(NOVO_ID) + " | NFC-e = " + std::to_string(e.NumeroNF()) + ")";
  e.PROX_ID_NFCE = NOVO_ID;
  e.Historico("Processo de Envio da NFCe Contingencia OffLine sendo Iniciado. (Status Envio=0)", 0,
              {" "}, {" "});
  e.fMsgERRO.clear();
  e.LOTE_NFCE = LOTE;
  e.Reportar();
  dm_.GravaLoteAtual(NOVO_ID, LOTE);
  TNotasFiscais& notas = componente_.NotasFiscais();
  // Emptied so that the single note filled below is notas[0], which every later step reads.
  notas.Clear();
  e.fStatusEnvio = 2;

  // 4: filling.
  try {
    e.fMsgERRO = "Contingencia OffLine";
    e.fMsgStatusEnvio = RetornaTextoStatusEnvio(e.fStatusEnvio, e.fMsgERRO);
    e.Reportar();
    e.MsgErroPreenchimentoVEVu.clear();
    // PreencheVEVu's result decides the path: 0, or any value not above 0, goes on. 3 releases the
    // row and keeps it for a later tick. Any other positive value refuses the row with statuses 5
    // and 4. Both exits return 1 without going through FalhaOffLine.
    const int preenchimento = e.PreencheVEVu(e.PROX_ID_NFCE, TpcnTipoEmissao::teContingencia);
    if (preenchimento == 3) {
      // The row could not be read: it stays in contingency for a later tick.
      dm_.LiberarNFCe(NOVO_ID, true);
      return 1;
    }
    if (preenchimento > 0) {
      // A row that cannot become a valid document is refused, not retried.
      dm_.GravaRetornoSEFAZ_ERRO("-1",
                                 "ERRO no Preenchimento do VEVu -> " + e.MsgErroPreenchimentoVEVu,
                                 NOVO_ID, 5, 4, "", "");
      return 1;
    }
    // A true answer ends the issue with 1; anything it writes is done inside
    // RecusarEmitenteDeOutroCertificado.
    if (e.RecusarEmitenteDeOutroCertificado()) return 1;
  } catch (const EVEVuException& erro) {
    // An exception while filling is handled apart from a refused result: it goes through
    // FalhaOffLine with code "-1" and statuses 5 and 4, and returns 2.
    FalhaOffLine("-1", "", "Falha no Preenchimento do VEVu", "ERRO no Preenchimento do VEVu",
                 erro.what(), 5, 4);
    return 2;
  }

  // 5: generation in the offline form.
  try {
    // The note was filled as teContingencia. Both the component's default and the note's own
    // tpEmis switch to teOffLine before GerarNFe, so generation works in the offline form.
    componente_.Configuracoes().Geral().FormaEmissao(TpcnTipoEmissao::teOffLine);
    notas[0].NFe().Ide.tpEmis = TpcnTipoEmissao::teOffLine;
    e.fStatusEnvio = 8;
    e.fMsgERRO.clear();
    e.fMsgStatusEnvio = "VEVu realizando a Geração da NFCe e seus arquivos XML.";
    e.Reportar();
    notas.GerarNFe();
    e.fStatusEnvio = 9;
  } catch (const EVEVuException& erro) {
    // Unlike the other failures, this one passes stEnvio 0, so FalhaOffLine also stamps the query
    // time.
    FalhaOffLine("-2", "--< ERRO na Geração da NFCe/XML pelo VEVu >--",
                 "ERRO na Geração da NFCe/XML pelo VEVu", "ERRO na Geração da NFCe/XML pelo VEVu",
                 erro.what(), 5, 0);
    return 3;
  }
  // 6: signing, which also writes the QR code.
  try {
    e.fMsgStatusEnvio =
        "VEVu realizando a Assinatura da NFCe e seus arquivos XML utilizando o certificado.";
    e.Reportar();
    notas.Assinar();
    e.fStatusEnvio = 10;
  } catch (const EVEVuException& erro) {
    // A write failure of the signed file returns the invoice to the queue and writes no error row.
    // Any other signing error is recorded with code "-3". Both paths return 4.
    if (EhFalhaDeGravacao(erro.what())) {
      // The signed document's file could not be written: nothing is lost,
      // the invoice is made again on a later tick.
      e.DevolverAFila(erro.what());
      return 4;
    }
    const std::string t = "ERRO na Assinatura com o Certificado da NFCe pelo VEVu";
    FalhaOffLine("-3", "--< " + t + " >--", t, t, erro.what(), 5, 4);
    return 4;
  }
  // 7
  try {
    e.fMsgStatusEnvio = "VEVu realizando a Validação da NFCe/XML com os Schemas.";
    e.Reportar();
    notas.Validar();
  } catch (const EVEVuException& erro) {
    // A schema validation failure is recorded with code "-4" and returns 5.
    FalhaOffLine("-4", "--< ERRO na Geração da NFCe pelo VEVu >--",
                 "ERRO na Validação da NFCe/XML pelo VEVu utilizando os schemas.",
                 "ERRO na Validação da NFCe/XML pelo VEVu utilizando os schemas", erro.what(), 5,
                 4);
    return 5;
  }

  // 8-11: stored, nothing sent.
  e.Log("-------------------------------------------------------------");
  e.Log(" *** NFCe em Contingencia OffLine gerada com Sucesso !!! *** ");
  e.Log("-------------------------------------------------------------");
  NotaFiscal& nota = notas[0];
  const std::string& id = nota.NFe().infNFe.ID;
  // The access key is the part of the note's ID after its three-character prefix. A 47-character
  // ID gives its last 44 characters, while an ID of three characters or fewer is used whole.
  const std::string chave = id.size() > 3 ? id.substr(3, 44) : id;
  const std::string xml = nota.XMLOriginal();
  TNFeRetRecepcao& retorno = componente_.WebServices().Retorno();
  TNFeRecepcao& autorizacao = componente_.WebServices().Enviar();
  // The document and its QR code are stored locally; nothing has been sent at this point.
  dm_.GravaXML_Contingencia(xml, nota.NFe().infNFeSupl.qrCode);
  // The row is written as a success with status 6 and send status 0, under the key derived above.
  // Receipt, protocol and answer are read from the web-service objects as they stand, since this
  // path calls no service.
  dm_.GravaRetornoSEFAZ_OK(retorno.Recibo(), retorno.Protocolo(), chave, "", NOVO_ID, 6, 0,
                           retorno.RetornoWS(), xml, false);

  // 12-13
  e.Historico("NFCe em Contingencia OffLine gerada com Sucesso !!!", retorno.cStat(),
              e.LogEmMemoria(), strtotstr(autorizacao.RetornoWS()));
  // A summary of the reception service's fields, recorded as a second history entry with code 1.
  std::vector<std::string> resumo = {"Envio NFCe",
                                     "tpAmb: " + TipoAmbienteToCode(retorno.NFeRetorno().tpAmb()),
                                     "verAplic: " + retorno.verAplic(),
                                     "cStat: " + std::to_string(retorno.cStat()),
                                     "cUF: " + std::to_string(retorno.NFeRetorno().cUF()),
                                     "xMotivo: " + retorno.xMotivo(),
                                     "cMsg: " + std::to_string(retorno.cMsg()),
                                     "xMsg: " + retorno.xMsg(),
                                     "Recibo: " + retorno.Recibo(),
                                     "Protocolo: " + retorno.Protocolo(),
                                     "-----------------------------------",
                                     retorno.ArqResp()};
  e.Historico("NFCe em Contingencia OffLine gerada com Sucesso !!!", 1, resumo, e.LogEmMemoria());
  // The reception service's cStat is kept as the last processing code.
  dm_.GravaUltimoCodigoProcessamentoSEFAZ(retorno.cStat());
  return 0;
}

// Test entry. It issues the invoice offline as type 1 and, once stored, sends it at once as type 4
// through Execute. EnviandoNFCe is held true only around the offline issue. Returns the offline
// result, so a stored invoice gives 0 whatever the send's outcome, which Execute records itself.
int TOperacoesNFCe::ExecuteContingenciaTESTE(int NOVO_ID, int LOTE, int NUMERO_NF,
                                             TpcnTipoEmissao TipoEmissao) {
  TEnvioNFCe& e = envio_;
  e.fTipoNFCe = 1;
  e.Log("Criando NFCe CONTINGENCIA OffLine: " + std::to_string(NUMERO_NF));
  e.EnviandoNFCe = true;
  const int resultado = executeOffLine(NOVO_ID, LOTE, TipoEmissao);
  e.EnviandoNFCe = false;
  if (resultado == 0) {
    // Stored: the step has passed; the immediate send records its own outcome.
    for (const char* l : {"", "-------------------------------------------------------------",
                          "******** INICIANDO CONTINGENCIA NFC-e OFFLINE- TESTE ********",
                          "-------------------------------------------------------------", ""})
      e.Log(l);
    e.fTipoNFCe = 4;
    e.Log("Enviando NFCe CONTINGENCIA OFFLINE para SEFAZ (TESTE): " + std::to_string(NUMERO_NF));
    e.Execute(NOVO_ID, LOTE, TpcnTipoEmissao::teOffLine);
    return 0;
  }
  TNFeRecepcao& autorizacao = componente_.WebServices().Enviar();
  e.Log(
      "Erro no envio da NFCe em Contingência (TESTE)...\r\n - - - - - - - - - - - - \r\n"
      "motivo : -> " +
      autorizacao.Msg() + "\r\n=========================\r\nXml\r\n" + autorizacao.RetWS() +
      " | Envio XML ao SEFAZ");
  // Nothing was sent: the row keeps the local failure's own code (filling,
  // generation, signing, validation), never an earlier exchange's status.
  const char* const kCodigos[] = {"-1", "-1", "-1", "-2", "-3", "-4"};
  // Maps the offline result to the failing step's code; index 0 is never read because 0 returned
  // above. For example, a signing failure returns 4, giving "-3". Results 1 and 2 both give "-1",
  // and anything outside 1 to 5 falls back to "-1".
  const std::string codigo = resultado >= 1 && resultado <= 5 ? kCodigos[resultado] : "-1";
  // The fill message, when a step left one, becomes the row's reason; otherwise a generic text is
  // used.
  const std::string motivo = e.MsgErroPreenchimentoVEVu.empty()
                                 ? "Falha na geração da NFCe em Contingência OffLine (TESTE)"
                                 : e.MsgErroPreenchimentoVEVu;
  // Written with statuses 1 and 4, after any row the failed step already wrote itself.
  dm_.GravaRetornoSEFAZ_ERRO(codigo, motivo, NOVO_ID, 1, 4, "", "");
  e.Historico("ERRO no Envio da NFCe.", 2, e.LogEmMemoria(), {});
  return resultado;
}

// Asks the authority about the stored key of invoice IDNFCe, and Status tells how far it got. 0
// means it answered and the answer's fields were copied. 1 means the row could not be opened, and
// 2 means no key was stored. 3 means an EVEVuException was raised, and its text becomes MsgErro.
// DhRecibo starts at Now(), so it is set even when no answer came.
TRetornoConsulta TOperacoesNFCe::ConsultaChaveContingencia(int IDNFCe) {
  TRetornoConsulta r;
  r.DhRecibo = Now();
  try {
    // Any positive result counts as failure, and the data module's last error becomes the message.
    if (dm_.AbrirTabelaParaEnvioContingenciaOffLine(IDNFCe) > 0) {
      r.Status = 1;
      r.MsgErro = dm_.MsgUltimoERRO;
      envio_.Log(r.MsgErro);
      return r;
    }
    const std::string chave = dm_.qryNFCe.FieldByName("CHAVE_NFCE").AsString();
    if (chave.empty()) {
      r.Status = 2;
      r.MsgErro = "Não foi localizada a Chave da NFC-e no Banco de Dados.";
      envio_.Log(r.MsgErro);
      return r;
    }
    componente_.NotasFiscais().Clear();
    TNFeConsulta& c = componente_.WebServices().Consulta();
    c.Clear();
    c.NFeChave(chave);
    // The connection is recorded on failure too, with the error text. The exception is then
    // rethrown to the outer catch, which turns it into Status 3.
    try {
      c.Executar();
    } catch (const EVEVuException& erro) {
      envio_.RegistrarConexao(c, erro.what());
      throw;
    }
    envio_.RegistrarConexao(c);
    TProcNFe& p = c.protNFe();
    TRetCancNFe& canc = c.retCancNFe();
    envio_.Log(
        "------------------ CONSULTA ONLINE SEFAZ ------------------------\r\n"
        "cStat = " +
        std::to_string(c.cStat()) + "\r\n" + "DhRecibo = " + FormatarDataHoraBr(c.DhRecbto()) +
        "\r\n" + "cUF = " + std::to_string(c.cUF()) + "\r\n" + "NFeChave  = " + c.NFeChave() +
        "\r\n" + "Protocolo  = " + c.Protocolo() + "\r\n" + "chNFe  = " + p.chNFe + "\r\n" +
        "nProt  = " + p.nProt + "\r\n" + "Msg  = " + c.Msg() + "\r\n" + "retCancNFe.cStat  = " +
        std::to_string(canc.cStat) + "\r\n" + "retCancNFe.xMotivo  = " + canc.xMotivo + "\r\n" +
        "retCancNFe.dhRecbto  = " + FormatarDataHoraBr(canc.dhRecbto) + "\r\n" + "XMotivo  = " +
        c.XMotivo() + "\r\n" + "-----------------------------------------------------------------");
    r.cStat = c.cStat();
    r.DhRecibo = c.DhRecbto();
    r.cUF = c.cUF();
    r.NFeChave = c.NFeChave();
    r.Protocolo = c.Protocolo();
    r.nProt = p.nProt;
    r.digVal = p.digVal;
    r.Msg = c.Msg();
    r.XMotivo = c.XMotivo();
  } catch (const EVEVuException& erro) {
    r.Status = 3;
    r.MsgErro = erro.what();
  }
  return r;
}

// Transmits a stored offline invoice after first asking the authority whether it already knows the
// key. If the query failed or returned cStat 217, the stored document is sent through Execute. If
// it came back authorised with a matching digest, the row is marked authorised with statuses 10
// and 3. Any other answer writes an error row with the cStat as code. Each path past AssumirNota
// clears EnviandoNFCe.
void TOperacoesNFCe::TransmitirContingenciaOffLine(int ID, int LOTE) {
  TEnvioNFCe& e = envio_;
  const int id = ID;
  const int lote = LOTE;
  // The key query's log lines must not read the last send's authorisation
  // into this invoice's history.
  EsquecerEnvioAnterior();
  e.PROX_ID_NFCE = id;
  if (!e.AssumirNota()) return;

  // 2-3: unknown to the authority (or not asked): the stored document goes.
  const TRetornoConsulta r = ConsultaChaveContingencia(id);
  if (r.Status != 0 || r.cStat == 217) {
    e.Execute(id, lote, TpcnTipoEmissao::teOffLine);
    e.EnviandoNFCe = false;
    return;
  }
  // 4: already authorised, but only this very document's authorisation counts.
  const std::string xml = dm_.RetornaXMLParaEnvioOffLine(id);
  // Only these two codes are taken as an authorisation.
  const bool autorizada = r.cStat == 100 || r.cStat == 150;
  // DigestConfere checks the authority's digVal against the stored XML, so an authorisation under
  // the same key for a different document is not recorded as this one's.
  if (autorizada && DigestConfere(r.digVal, xml)) {
    dm_.GravaRetornoSEFAZ_OK_Contingencia(r.Protocolo, r.cStat, 10, 3, xml);
    e.Historico("NFCe AUTORIZADA pelo SEFAZ", r.cStat, e.LogEmMemoria(), {});
    e.EnviandoNFCe = false;
    return;
  }
  // 5: any other answer, or an authorisation of another version.
  const std::string motivo = autorizada ? AutorizacaoDeOutroDocumento(r.Protocolo) : r.XMotivo;
  // When the code said authorised but the digest differed, the reason names the other document's
  // protocol through AutorizacaoDeOutroDocumento. Otherwise it is the authority's XMotivo.
  e.LogMemo(
      ">>> Ocorreu um ERRO no envio da NFC-e em Contingência OFFLINE <<<\r\n"
      "Código Status SEFAz: " +
      std::to_string(r.cStat) +
      "\r\n - - - - - - - - - - - - \r\n"
      "Motivo: -> " +
      motivo + "\r\n\r\n");
  // The authority's cStat becomes the error code, with statuses 1 and 4.
  dm_.GravaRetornoSEFAZ_ERRO(std::to_string(r.cStat), motivo, id, 1, 4, "", "");
  e.Historico(">>> Ocorreu um ERRO no envio da NFC-e em Contingência OFFLINE <<<", r.cStat, {},
              e.LogEmMemoria());
  dm_.GravaUltimoCodigoProcessamentoSEFAZ(r.cStat);
  e.EnviandoNFCe = false;
}

}  // namespace nfe
