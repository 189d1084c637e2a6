// Voiding of single numbers (kind 3 of the send tick) and of the pending
// ranges of NFCE_INUTILIZA_FAIXA (command 7).
#include "client/vevu_nfe.h"
#include "database/dm_principal.h"
#include "monitor/operacoes_nfce.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

namespace {

// Numbers one voiding request may cover; a larger range is refused (201).
constexpr int MaximoNumerosPorInutilizacao = 10000;

// The authority's answer for a number it has voided already: the same range
// asked again (563), or a range holding it (256).
bool NumeroJaInutilizado(int cStat) { return cStat == 563 || cStat == 256; }

}  // namespace

// A request of ours that got no answer may have arrived after all, or the
// number was used under another key.
bool NumeroJaUtilizado(int cStat) { return cStat == 241; }

std::pair<int, std::string> ChecarFaixaInutilizacao(int Serie, int NumeroInicial, int NumeroFinal) {
  if (Serie < 0 || Serie > 899) return {554, "Rejeição: Série difere da faixa 0-899"};
  if (NumeroInicial < 1 || NumeroFinal > 999999999 || NumeroInicial > NumeroFinal)
    return {224, "Rejeição: A faixa inicial é maior que a faixa final"};
  if (NumeroFinal - NumeroInicial + 1 > MaximoNumerosPorInutilizacao)
    return {201, "Rejeição: Número máximo de numeração a inutilizar ultrapassou o limite"};
  return {0, ""};
}

void TOperacoesNFCe::DumpInutilizacao(const std::string& banner) {
  TNFeInutilizacao& s = componente_.WebServices().Inutilizacao();
  envio_.LogMemo(banner);
  envio_.LogMemo("Ambiente: " + TipoAmbienteToCode(s.TpAmb()));
  envio_.LogMemo("versao Aplic: " + s.verAplic());
  envio_.LogMemo("Cód. Status: " + std::to_string(s.cStat()));
  envio_.LogMemo("Motivo: " + s.xMotivo());
  envio_.LogMemo("UF: " + std::to_string(s.cUF()));
  envio_.LogMemo("Ano: " + std::to_string(s.Ano()));
  envio_.LogMemo("CNPJ: " + s.CNPJ());
  envio_.LogMemo("Modelo: " + std::to_string(s.Modelo()));
  envio_.LogMemo("Serie: " + std::to_string(s.Serie()));
  envio_.LogMemo("Numero Inicial: " + std::to_string(s.NumeroInicial()));
  envio_.LogMemo("Numero Final: " + std::to_string(s.NumeroFinal()));
  envio_.LogMemo("Data Receb.: " + FormatarDataHoraBr(s.dhRecbto()));
  envio_.LogMemo("Protocolo: " + s.Protocolo());
}

void TOperacoesNFCe::executeInutilizacao(int NOVO_ID, const std::string& Motivo) {
  Inutilizar(NOVO_ID, Motivo, false, 0);
}

int TOperacoesNFCe::ExecuteInutilizacaoTESTE(int NOVO_ID, int /*LOTE*/, int NUMERO_NF,
                                             TpcnTipoEmissao /*TipoEmissao*/) {
  return Inutilizar(NOVO_ID, "Falha no envio da NFCe para Servidor SEFAZ (TESTE).", true,
                    NUMERO_NF);
}

int TOperacoesNFCe::Inutilizar(int NOVO_ID, const std::string& Motivo, bool teste, int numeroNF) {
  TEnvioNFCe& e = envio_;
  // The production test's run carries "(TESTE)" in its texts.
  auto t = [teste](const std::string& normal, const std::string& doTeste) {
    return teste ? doTeste : normal;
  };
  // 1-2
  e.PROX_ID_NFCE = NOVO_ID;
  if ((teste || e.fTipoNFCe >= 0) && NOVO_ID > 0 && !e.AssumirNota()) return 1;
  componente_.NotasFiscais().Clear();
  // The production test goes on by itself and reads the result instead.
  auto fim = [&](int resultado) {
    if (!teste && e.iniciaProcessoEnvio) e.iniciaProcessoEnvio();
    return resultado;
  };
  auto painelErro = [&] {
    if (e.ShowPopUp) e.ShowPopUp("", "", 1, 1);
  };
  if (dm_.AbrirTabelaParaEnvioContingenciaOffLine(NOVO_ID) != 0) {
    painelErro();
    e.fStatusEnvio = 6;
    e.fMsgERRO =
        t("Ocorreu um erro na busca das informações no Banco de Dados. (Problemas na abertura da "
          "tabela)",
          "Ocorreu um erro na busca das informações no Banco de Dados (TESTE). (Problemas na "
          "abertura da tabela)");
    e.fMsgStatusEnvio = RetornaTextoStatusEnvio(e.fStatusEnvio, e.fMsgERRO);
    e.Reportar();
    e.Historico(e.fMsgERRO, 2, e.LogEmMemoria(), {});
    dm_.GravaRetornoSEFAZ_ERRO("0", "ERRO Interno.(Problemas na abertura da tabela)", NOVO_ID, 4, 4,
                               JoinLines(e.LogEmMemoria()), "");
    e.EnviandoNFCe = false;
    return fim(1);
  }

  // 3: the number and its issue year; the row's own reason wins.
  TFbQuery& q = dm_.qryNFCe;
  int ano = 0, mes = 0, dia = 0;
  DecodeDate(q.FieldByName("DATA_EMISSAO").AsDateTime(), ano, mes, dia);
  const int modelo = q.FieldByName("COD_MODELO_DF").AsInteger();
  const int serie = q.FieldByName("SERIE_DF").AsInteger();
  const int numero = q.FieldByName("NUMERO_NF").AsInteger();
  const std::string chave = Trim(q.FieldByName("CHAVE_NFCE").AsString());
  const std::string protocolo = Trim(q.FieldByName("NUMERO_PROTOCOLO").AsString());
  const int tipoEmissao = q.FieldByName("TIPO_EMISSAO").AsInteger();
  const int ultimoStatus = q.FieldByName("ULTIMO_STATUS_SEFAZ").AsInteger();
  std::string justificativa = Motivo;
  const std::string motivoDaNota = q.FieldByName("INUTILIZACAO_MOTIVO").AsString();
  if (!teste && !motivoDaNota.empty()) justificativa = motivoDaNota;

  // 4
  IniciarRelato(teste
                    ? "Processo de Inutilização Iniciado (TESTE). (Status Envio=0) (NFCe Numero=" +
                          std::to_string(numeroNF) + ")"
                    : "Processo de Inutilização Iniciado. (Status Envio=0)",
                NOVO_ID, justificativa);

  // 5: preconditions.
  auto recusar = [&](const std::string& erro, const std::string& historico) {
    e.fStatusEnvio = 6;
    e.fMsgERRO = erro;
    e.fMsgStatusEnvio = RetornaTextoStatusEnvio(e.fStatusEnvio, e.fMsgERRO);
    e.Reportar();
    e.Historico(historico, 2, e.LogEmMemoria(), {});
    e.EnviandoNFCe = false;
  };
  if (!teste && e.fTipoNFCe < 0) {
    recusar("Tipo da NFCe Inválido.(Tipo = " + std::to_string(e.fTipoNFCe) + ")",
            "Tipo da NFCe Inválido.");
    return fim(1);
  }
  if (!teste && e.PROX_ID_NFCE <= 0) {
    recusar("Código da NFCe Inválido.(ID = " + std::to_string(NOVO_ID) + ")",
            "Código da NFCe Inválido.");
    return fim(1);
  }
  if (!teste && Trim(justificativa).empty()) {
    painelErro();
    const std::string m =
        "A Inutilização de um numero da NFCe deverá ter um MOTIVO.(Campo Motivo vazio ou inválido)";
    recusar(m, m);
    dm_.GravaRetornoSEFAZ_ERRO("595",
                               "Rejeição: Obrigatória a informação da justificativa do evento.",
                               NOVO_ID, 4, 4, JoinLines(e.LogEmMemoria()), "");
    return fim(1);
  }
  const std::string cnpj = dm_.RetornaCPFCNPJ_Emitente(NOVO_ID);
  if (cnpj.empty()) {
    painelErro();
    recusar("CPF / CNPJ do Emitente inválido.(Campo CPF/CNPJ vazio ou inválido)",
            t("Para efetuar a Inutilização de um numero da NFCe deverá ter um CPF/CNPJ de "
              "Emitente válido.(Campo CPF/CNPJ vazio ou inválido)",
              "Para efetuar a Inutilização de um numero da NFCe deverá ter um CPF/CNPJ de "
              "Emitente válido (TESTE).(Campo CPF/CNPJ vazio ou inválido)"));
    dm_.GravaRetornoSEFAZ_ERRO("207",
                               t("Rejeição: CPF/CNPJ do Emitente inválido.",
                                 "Rejeição: CPF/CNPJ do Emitente inválido (TESTE)."),
                               NOVO_ID, 4, 4, JoinLines(e.LogEmMemoria()), "");
    dm_.GravaInutilizacaoERRO(NOVO_ID, 6, dm_.AgoraDoBanco(), e.fMsgERRO);
    return fim(2);
  }
  // The authority would refuse these; it is not asked.
  if (const auto [codigo, texto] = ChecarFaixaInutilizacao(serie, numero, numero); codigo != 0) {
    recusar(texto, texto);
    dm_.GravaInutilizacaoERRO(NOVO_ID, codigo, dm_.AgoraDoBanco(), texto);
    return fim(4);
  }

  // A sale whose send got no answer before the point of sale asked to void
  // its number is settled by its key first, as a cancellation is: the
  // request may have reached the authority after all. A number whose key
  // the authority was just found not to know (217) is voided as it stands;
  // so is an offline invoice, which the point of sale asked to void rather
  // than to transmit.
  if (!teste && protocolo.empty() && tipoEmissao != 9 && ultimoStatus != 217) {
    switch (AcertarPelaChave(NOVO_ID, 4, 1)) {
      case TAcertoPelaChave::SemResposta:
        e.Historico(
            "Situação da NFCe na SEFAZ não confirmada: a inutilização será tentada novamente.", 2,
            e.LogEmMemoria(), {});
        dm_.LiberarNFCe(NOVO_ID, true);
        e.EnviandoNFCe = false;
        return fim(4);
      case TAcertoPelaChave::Autorizada: {
        // The number is the sale's own: the sale stands authorised and is
        // undone by its cancellation, as any authorised sale.
        const int cStat = componente_.WebServices().Consulta().cStat();
        const std::string m =
            "NFCe autorizada pela SEFAZ: o número não pode ser inutilizado; para desfazer a "
            "venda, cancele a NFCe.";
        dm_.GravaRetornoSEFAZ_ERRO(std::to_string(cStat), m, NOVO_ID, 14, 3, "", "");
        recusar(m, m);
        return fim(4);
      }
      case TAcertoPelaChave::Registrado:
        e.EnviandoNFCe = false;
        return fim(4);
      case TAcertoPelaChave::SemChave:
      case TAcertoPelaChave::NaoConsta:
        break;  // the number is voided
    }
  }

  // 6-7
  TNFeInutilizacao& s = componente_.WebServices().Inutilizacao();
  s.Clear();  // no earlier answer may stand for this one
  int resultado = 0;
  // Before the request leaves, the row says an answer is awaited.
  if (!dm_.GravaAguardandoRetorno(NOVO_ID, "", "")) {
    e.EnviandoNFCe = false;
    return fim(4);
  }
  try {
    componente_.NotasFiscais().Clear();
    componente_.WebServices().Inutiliza(cnpj, justificativa, ano, modelo, serie, numero, numero);
    e.RegistrarConexao(s);
    DumpInutilizacao("####################  RETORNO INUTILIZACAO OK  ###################");
    dm_.GravaInutilizacaoOK(NOVO_ID, s.cStat(), s.dhRecbto(), s.xMotivo(), s.Protocolo());
    e.fStatusEnvio = 5;
  } catch (const EVEVuException& erro) {
    if (!s.Transmitido() && EhFalhaDeGravacao(erro.what())) {
      // The request's file could not be written and nothing left: the
      // number waits in the queue and is tried again after the wait.
      e.DevolverAFila(erro.what());
      return fim(4);
    }
    resultado = 4;
    e.RegistrarConexao(s, erro.what());
    DumpInutilizacao(
        t("####################  ERRO RETORNO INUTILIZACAO  ###################",
          "####################  ERRO RETORNO INUTILIZACAO (TESTE)  ###################"));
    if (s.cStat() == 102 || NumeroJaInutilizado(s.cStat())) {
      // Voided, though its file could not be written afterwards; or voided
      // by an earlier request whose answer was lost.
      dm_.GravaInutilizacaoOK(NOVO_ID, s.cStat(), s.dhRecbto(), s.xMotivo(), s.Protocolo());
      e.fStatusEnvio = 5;
      resultado = 0;
    } else if (NumeroJaUtilizado(s.cStat()) && !chave.empty()) {
      // The sale's own request may have arrived after its key was asked
      // about: the follow-up asks again once the wait has passed, stores
      // the authorisation it finds, or has the number voided again.
      dm_.GravaRetornoSEFAZ_ERRO(std::to_string(s.cStat()), s.xMotivo(), NOVO_ID, 13, 4, "", "");
      dm_.GravaUltimoCodigoProcessamentoSEFAZ(s.cStat());
      e.Historico(
          "Número já utilizado na SEFAZ: a NFCe será consultada pela chave após a espera do "
          "acompanhamento.",
          s.cStat(), {s.xMotivo()}, {});
      e.fStatusEnvio = 6;
    } else if (SemRespostaDaAutoridade(s, s.cStat())) {
      // The number may have been voided: the request is sent again after
      // the wait, and answered as voided if it was.
      dm_.GravaRetornoSEFAZ_ERRO("0", erro.what(), NOVO_ID, 4, 2, "", "");
      e.fStatusEnvio = 6;
    } else if (!teste && s.SemConexao()) {
      // It never reached the authority: the request stays in the queue.
      e.Historico("Sem conexão com a SEFAZ; nada foi enviado e a inutilização volta para a fila.",
                  2, {std::string("ERRO OCORRIDO -> ") + erro.what()}, {});
      dm_.LiberarNFCe(NOVO_ID, false);
      e.fStatusEnvio = 6;
    } else {
      dm_.GravaInutilizacaoERRO(NOVO_ID, s.cStat(), s.dhRecbto(),
                                s.xMotivo().empty() ? std::string(erro.what()) : s.xMotivo());
      e.fStatusEnvio = 6;
    }
  }
  // 8
  e.Historico(s.xMotivo(), s.cStat(), e.LogEmMemoria(), {});
  e.EnviandoNFCe = false;
  e.fMsgERRO = s.xMotivo();
  e.fMsgStatusEnvio = RetornaTextoStatusEnvio(e.fStatusEnvio, e.fMsgERRO);
  e.Reportar();
  return fim(resultado);
}

void TOperacoesNFCe::InutilizarFaixasPendentes() {
  TFbQuery& q = dm_.qryInutilizaFaixaNumeracao;
  TNFeInutilizacao& s = componente_.WebServices().Inutilizacao();
  struct TFecharAoSair {
    TFbQuery& q;
    ~TFecharAoSair() {
      if (q.Active()) q.Close();
    }
  } fechar{q};
  auto gravar = [&](int status, const std::string& mensagem, bool doServico) {
    q.Edit();
    q.FieldByName("STATUS").SetInt64(status);
    if (doServico) {
      q.FieldByName("DATA_HORA_PROCESSAMENTO").SetDateTime(s.dhRecbto());
      q.FieldByName("PROTOCOLO").SetString(s.Protocolo());
      q.FieldByName("RETORNO_WS").SetString(s.RetornoWS());
      q.FieldByName("RET_WS").SetString(s.RetWS());
    }
    q.FieldByName("MENSAGEM_RETORNO").SetString(PrimeirosCaracteres(mensagem, 255));
    q.Post();
  };
  q.Open();
  q.First();
  const int n = q.RecordCount();
  for (int i = 0; i < n && !q.Eof(); ++i) {
    if (ctdCheckInternetAtiva >= NUM_REPET_CHEC_INTERNET) {
      gravar(-1, "Sem conexão com Internet", false);
      q.Next();
      continue;
    }
    const int serie = q.FieldByName("SERIE").AsInteger();
    const int inicial = q.FieldByName("NUMERO_INICIAL").AsInteger();
    const int final_ = q.FieldByName("NUMERO_FINAL").AsInteger();
    if (const auto [codigo, texto] = ChecarFaixaInutilizacao(serie, inicial, final_); codigo != 0) {
      // Refused here as the authority would: no request, and no stale
      // values of an earlier one.
      gravar(codigo, texto, false);
      q.Next();
      continue;
    }
    // A failed exchange must not leave the previous range's answer behind:
    // the row would read as voided.
    s.Clear();
    try {
      componente_.WebServices().Inutiliza(
          q.FieldByName("CNPJ").AsString(), q.FieldByName("JUSTIFICATIVA").AsString(),
          q.FieldByName("ANO").AsInteger(), q.FieldByName("MODELO").AsInteger(), serie, inicial,
          final_);
      gravar(s.cStat(), s.Msg(), true);
    } catch (const EVEVuException& erro) {
      // Without an answer the range stays pending (0) with the reason.
      gravar(s.cStat(), s.cStat() ? s.Msg() : std::string(erro.what()), true);
    }
    q.Next();
  }
}

}  // namespace nfe
