/*
 * The global data module plus a UTF-8 prefix helper and its constructor. The constructor binds
 * each query to a connection and transaction pair and its SQL. ib_Conexao with trPrincipal reads
 * an invoice and its child tables by :ID. ib_Conexao1 with IB_Transaction1 handles queue checks,
 * contingency status updates and history inserts, and uses IB_Transaction2 for the status ON/OFF
 * procedures. ib_ConexaoVersao with trVersao fetches the upgrade scripts newer than a given
 * version.
 */
#include "database/dm_principal.h"

#include "database/dm_principal_internal.h"

// The data module's members live in one source per concern: connections
// (dm_principal_connections.cpp), the schema upgrade
// (dm_principal_version.cpp), the queue and the open invoice
// (dm_principal_queue.cpp), invoice state (dm_principal_state.cpp), and the
// history, heartbeat and configuration row (dm_principal_history.cpp).

namespace nfe {

// Empty until the program creates the module; every use through it needs that to have happened.
std::unique_ptr<TDMPrincipal> DMPrincipal;

// Returns the bytes of the first n characters counted as UTF-8 code points, read from each lead
// byte: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx four, and anything else (a
// stray continuation byte) one. Example: "ação" with n = 2 takes 'a' (1 byte) and 'ç' (lead 0xC3,
// 2 bytes) and returns "aç"; n = 0 returns empty.
std::string PrimeirosCaracteres(const std::string& texto, size_t n) {
  size_t i = 0, contados = 0;
  while (i < texto.size() && contados < n) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    size_t tam = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    i += tam;
    ++contados;
  }
  // A multi-byte sequence cut short at the end of the text can push i past the size; min keeps
  // substr inside the string.
  return texto.substr(0, std::min(i, texto.size()));
}

// Connections and transactions passed here must already be constructed when these query members
// are, since members are initialized in declaration order rather than list order.
TDMPrincipal::TDMPrincipal(std::string caminhoExecutavel)
    : qryNFCe(ib_Conexao, trPrincipal,
              std::string("select ") + dm::kColunasNFCeAteMsgErro + dm::kColunasNFCeResto +
                  " from NFCE WHERE ID = :ID"),
      qryEmitente(ib_Conexao, trPrincipal, "select * from NFCE_EMITENTE where ID_NFCE = :ID"),
      qryDestinatario(ib_Conexao, trPrincipal,
                      "select * from NFCE_DESTINATARIO where ID_NFCE = :ID"),
      qryProduto(ib_Conexao, trPrincipal,
                 "select * from NFCE_ITEM where ID_NFCE = :ID order by ITEM_SEQUENCIAL"),
      qryProdImposto(ib_Conexao, trPrincipal,
                     "select * from NFCE_ITEM_IMPOSTO where ID_ITEM = :ID"),
      qryPagamento(ib_Conexao, trPrincipal, "select * from NFCE_PAGAMENTO where ID_NFCE = :ID"),
      qryTotal(ib_Conexao, trPrincipal, "select * from NFCE_TOTAL where ID_NFCE = :ID"),
      qryInfoAdicionais(ib_Conexao, trPrincipal,
                        "select * from NFCE_INFOADICIONAIS where ID_NFCE = :ID"),
      qryHistorico(ib_Conexao, trPrincipal, "select * from NFCE_HISTORICO where ID_NFCE = :ID"),
      qryEntrega(ib_Conexao, trPrincipal, "select * from NFCE_ENTREGA where ID_NFCE = :ID"),
      qryRetirada(ib_Conexao, trPrincipal, "select * from NFCE_RETIRADA where ID_NFCE = :ID"),
      qryTransportadora(ib_Conexao, trPrincipal,
                        "select * from NFCE_TRANSPORTADORA where ID_NFCE = :ID"),
      qryCombustivel(ib_Conexao, trPrincipal, "select * from NFCE_COMBUSTIVEL where ID_ITEM = :ID"),
      qryNFCeLista(ib_Conexao, trPrincipal),
      qryProdutoLista(ib_Conexao, trPrincipal,
                      "select * from NFCE_ITEM where ID_NFCE = :ID order by ITEM_SEQUENCIAL"),
      qryHistoricoLista(ib_Conexao, trPrincipal,
                        "select * from NFCE_HISTORICO where ID_NFCE = :ID order by ID"),
      qryInutilizaFaixaNumeracao(ib_Conexao, trPrincipal,
                                 "Select * from NFCE_INUTILIZA_FAIXA where status = 0"),
      cur_aux(ib_Conexao1, IB_Transaction1),
      qryPesqNovaNFCe(ib_Conexao1, IB_Transaction1,
                      "select ENVIAR, CONTINGENCIA, INUTILIZAR, CANCELADA, CONTINGENCIA_OFFLINE, "
                      "EXISTE_ENVIAR, ENVIADA_SEM_RETORNO, RETORNO_SEFAZ_SUCESSO "
                      "from CHECAR_NFCE_ENVIAR (:STATUS_ENVIO)"),
      qryAlteraStatusContingencia(
          ib_Conexao1, IB_Transaction1,
          "Update NFCE set STATUS_NFCE = :STATUS, CONTINGENCIA_DATA = :DATA, "
          "CONTINGENCIA_MOTIVO = :MOTIVO, TIPO_EMISSAO = :TIPO_EMISSAO "
          "WHERE ID = :ID AND STATUS_ENVIO = 0"),
      cur_Insert_Historico(ib_Conexao1, IB_Transaction1,
                           "Insert into NFCE_HISTORICO (ID_NFCE, DESCRICAO, DATA_HORA, STATUS, "
                           "LOG_EVENTO, LOG_XML) values (:ID_NFCE, :DESCRICAO, :DATA_HORA, "
                           ":STATUS, :LOG_EVENTO, :LOG_XML)"),
      qry_Insert_Ultima_Consulta(ib_Conexao1, IB_Transaction1,
                                 "execute procedure SETA_HORARIO_CONSULTA_NFCE(:ID_NFCE);"),
      SetStatusON(ib_Conexao1, IB_Transaction2, "execute procedure SET_STATUS_ON;"),
      SetStatusOFF(ib_Conexao1, IB_Transaction2, "execute procedure SET_STATUS_OFF;"),
      qryCadRespTec(ib_Conexao1, IB_Transaction1,
                    "SELECT ID, IDCSRT, CSRT, CNPJ, CONTATO, EMAIL, TELEFONE, HASHCSRT "
                    "FROM NFCE_RESPTEC"),
      qryVersaoBancoDados(ib_Conexao, trPrincipal, "SELECT VERSAO FROM NFCE_CONFIGURACAO"),
      curVersaoPublica(ib_ConexaoVersao, trVersao),
      qryVersao(ib_ConexaoVersao, trVersao,
                "SELECT VERSAO, SCRIPT, FIREBIRD FROM VERSOES "
                "WHERE UPPER(ID_BANCO) = UPPER(:PAR_ID_BANCO) AND VERSAO > :PAR_VERSAO "
                "ORDER BY VERSAO"),
      qryBancoDados(ib_Conexao1, IB_Transaction1),
      caminhoExecutavel_(std::move(caminhoExecutavel)),
      qryGravaNota_(ib_Conexao, trPrincipal),
      qryXmlListado_(ib_Conexao, trPrincipal,
                     "select CHAVE_NFCE, XML_ORIGINAL from NFCE where ID = :ID"),
      qryRelogioBanco_(ib_Conexao1, trRelogioBanco_,
                       "select cast('NOW' as timestamp) as AGORA from RDB$DATABASE") {
  // Only these three queries are given a table and its ID key column.
  qryNFCe.SetTabelaAtualizacao("NFCE", "ID");
  qryInutilizaFaixaNumeracao.SetTabelaAtualizacao("NFCE_INUTILIZA_FAIXA", "ID");
  qryCadRespTec.SetTabelaAtualizacao("NFCE_RESPTEC", "ID");
  // The handlers capture this, so they are valid only while the module lives; the version
  // connection gets no handler here.
  ib_Conexao.OnError = [this](const EFbError& e) { ib_ConexaoError(e); };
  ib_Conexao1.OnError = [this](const EFbError& e) { ib_Conexao1Error(e); };
  // The list query is built without SQL and receives the shared list statement here.
  qryNFCeLista.SetSQL(dm::kSelectListaNFCe);
}

TDMPrincipal::~TDMPrincipal() = default;

// An empty callback silently drops the message, so callers may pass one that was never set.
void TDMPrincipal::Avisar(const std::function<void(const std::string&)>& onde,
                          const std::string& texto) {
  if (onde) onde(texto);
}

}  // namespace nfe
