#pragma once
// Shared by the data module's own sources: the column lists of NFCE and the
// one way a read or write runs on a query.
#include <type_traits>
#include <utility>

#include "database/fb_query.h"
#include "database/fb_transaction.h"

namespace nfe::dm {

// Columns of NFCE in the contract's order; the open row reads all.
inline constexpr const char* kColunasNFCeAteMsgErro =
    "ID, MODELO_DF, VERSAO_DF, COD_NF, NAT_OPERACAO, IND_PAGAMENTO, COD_MODELO_DF, SERIE_DF, "
    "NUMERO_NF, LOTE_NF, NUMERO_RECIBO, NUMERO_PROTOCOLO, DATA_EMISSAO, DATA_SAIDA_ENTRADA, "
    "HORA_SAIDA_ENTRADA, TIPO_NF, TIPO_EMISSAO, TIPO_AMBIENTE, COD_UF, COD_MUNICIPIO_FG, "
    "FINALIDADE_NFE, TIPO_IMPRESSAO, CONSUMIDOR_FINAL, INDICADOR_PRESENCA, ARQUIVO_XML, "
    "CONTINGENCIA_DATA, CONTINGENCIA_MOTIVO, CONTINGENCIA_XML, CANCELAMENTO_DATAHORA, "
    "CANCELAMENTO_PROTOCOLO, CANCELAMENTO_XML, INFO_CPL, ID_SAT, DESCRICAO_SAT, "
    "TRANSPORTE_MODFRETE, STATUS_ENVIO, STATUS_NFCE, CHAVE_NFCE, XML_SEFAZ_OK, XML_ORIGINAL, "
    "ULTIMA_MSGERRO";
// The invoice list: the columns the window shows in its grid and detail pane,
// and COD_NF, by which the production test finds its next row; no others. The stored documents (the XML columns) are read one invoice
// at a time when the window shows them: with them, each refresh read every
// document of the period again and each listed row held them all.
inline constexpr const char* kSelectListaNFCe =
    "select ID, DATA_EMISSAO, NUMERO_NF, STATUS_ENVIO, STATUS_NFCE, CHAVE_NFCE, SERIE_DF, "
    "VERSAO_DF, LOTE_NF, TIPO_AMBIENTE, NUMERO_RECIBO, NUMERO_PROTOCOLO, "
    "HORARIO_ULTIMA_CONSULTA_NFCE, CANCELAMENTO_PROTOCOLO, CANCELAMENTO_DATAHORA, "
    "CONTINGENCIA_DATA, CONTINGENCIA_MOTIVO, ULTIMA_MSGERRO, FINALIDADE_NFE, COD_NF from NFCE";
inline constexpr const char* kColunasNFCeResto =
    ", FINALIZADA, ULTIMO_STATUS_SEFAZ, CANCELAMENTO_MOTIVO, INUTILIZACAO_MOTIVO, "
    "INUTILIZACAO_DATA, QRCODE_NORMAL, QRCODE_CONTINGENCIA, ID_VENDA_PDV";

// A row whose HORARIO_ULTIMA_CONSULTA_NFCE lies ten changes of minute or more
// back on the database's clock, so 9 to 10 minutes (never stamped counts as
// old): the follow-up's wait, and the age at which a claim counts as left by
// a monitor that stopped.
inline constexpr const char* kCarimboVencido =
    "coalesce(DATEDIFF(MINUTE FROM CAST(HORARIO_ULTIMA_CONSULTA_NFCE AS TIMESTAMP) TO "
    "CAST('NOW' AS TIMESTAMP)),10) >= 10";

// A claim (STATUS_ENVIO 1 or 2) older than the wait: a live monitor stamps
// its claim when it takes the row and again at every call to the authority,
// so only a monitor that stopped leaves one this old. A row at 1 or 2 that
// was never stamped was left so by someone else and counts as old as well.
inline constexpr const char* kReservaAbandonada =
    "STATUS_ENVIO in (1, 2) and coalesce(DATEDIFF(MINUTE FROM "
    "CAST(HORARIO_ULTIMA_CONSULTA_NFCE AS TIMESTAMP) TO CAST('NOW' AS TIMESTAMP)), 10) >= 10";

// One step on a query: the query is closed before and after it, on every way
// out. With a transaction, the step is committed (retaining) when it succeeds
// and rolled back when it fails. A failure is passed on.
template <class Passo>
auto ExecutarPasso(TFbQuery& consulta, TFbTransaction* transacao, Passo&& passo)
    -> decltype(passo()) {
  try {
    consulta.Close();
    if (transacao) transacao->StartTransaction();
    if constexpr (std::is_void_v<decltype(passo())>) {
      passo();
      if (transacao) transacao->CommitRetaining();
      consulta.Close();
    } else {
      auto resultado = passo();
      if (transacao) transacao->CommitRetaining();
      consulta.Close();
      return resultado;
    }
  } catch (...) {
    consulta.Close();
    if (transacao) {
      try {
        transacao->RollbackRetaining();
      } catch (...) {
      }
    }
    throw;
  }
}

// The same for the calls that report by result: a failure gives `falha`.
template <class R, class Passo>
R ResultadoDoPasso(TFbQuery& consulta, TFbTransaction* transacao, R falha, Passo&& passo) {
  try {
    return ExecutarPasso(consulta, transacao, std::forward<Passo>(passo));
  } catch (...) {
    return falha;
  }
}

}  // namespace nfe::dm
