// The production test's own invoices: made from a sale of the shop, used by
// the test alone and removed after it, so the shop's sales are never touched.
#include <map>

#include "database/dm_principal.h"
#include "database/dm_principal_internal.h"

namespace nfe {

namespace {

// Above the highest ID of a table: the point of sale goes on numbering its
// rows from where it is without meeting the test's.
constexpr int64_t kFolgaIds = 1000000;

// The detail tables of an invoice, and those of an item.
constexpr const char* kTabelasDaNota[] = {"NFCE_EMITENTE", "NFCE_DESTINATARIO",   "NFCE_PAGAMENTO",
                                          "NFCE_TOTAL",    "NFCE_INFOADICIONAIS", "NFCE_ENTREGA",
                                          "NFCE_RETIRADA", "NFCE_TRANSPORTADORA"};
constexpr const char* kTabelasDoItem[] = {"NFCE_ITEM_IMPOSTO", "NFCE_COMBUSTIVEL"};

// What the test's invoice takes instead of the sale's value.
const std::map<std::string, std::string>& ValoresDaNotaDeTeste() {
  static const std::map<std::string, std::string> v = {
      {"ID", ":NOVO_ID"},
      {"NUMERO_NF", ":NUMERO"},
      {"COD_NF", ":NUMERO"},
      {"LOTE_NF", "0"},
      {"DATA_EMISSAO", "current_timestamp"},
      {"TIPO_EMISSAO", "1"},
      {"TIPO_AMBIENTE", "1"},
      // Out of every queue: only the test's steps move it.
      {"STATUS_ENVIO", "1"},
      {"STATUS_NFCE", "0"},
      {"ULTIMO_STATUS_SEFAZ", "0"},
      {"NUMERO_RECIBO", "null"},
      {"NUMERO_PROTOCOLO", "null"},
      {"ARQUIVO_XML", "null"},
      {"CONTINGENCIA_DATA", "null"},
      {"CONTINGENCIA_MOTIVO", "null"},
      {"CONTINGENCIA_XML", "null"},
      {"CANCELAMENTO_DATAHORA", "null"},
      {"CANCELAMENTO_PROTOCOLO", "null"},
      {"CANCELAMENTO_XML", "null"},
      {"CANCELAMENTO_MOTIVO", "null"},
      {"CHAVE_NFCE", "null"},
      {"XML_SEFAZ_OK", "null"},
      {"XML_ORIGINAL", "null"},
      {"ULTIMA_MSGERRO", "null"},
      {"INUTILIZACAO_MOTIVO", "null"},
      {"INUTILIZACAO_DATA", "null"},
      {"QRCODE_NORMAL", "null"},
      {"QRCODE_CONTINGENCIA", "null"},
      {"HORARIO_ULTIMA_CONSULTA_NFCE", "null"},
      {"NFCE_SUBSTITUICAO", "null"},
      {"ID_NFCE_SUBSTITUICAO", "null"},
      {"ID_VENDA_PDV", "null"},
  };
  return v;
}

using TParametros = std::map<std::string, int64_t>;

void Vincular(TFbQuery& q, const TParametros& parametros) {
  for (const auto& [nome, valor] : parametros)
    if (q.TemParametro(nome)) q.ParamByName(nome).SetInt64(valor);
}

// The table's stored columns, from the database's own catalogue.
std::vector<std::string> ColunasDaTabela(TFbQuery& q, const std::string& tabela) {
  std::vector<std::string> colunas;
  q.SetSQL(
      "select trim(rf.RDB$FIELD_NAME) as NOME from RDB$RELATION_FIELDS rf join RDB$FIELDS f on "
      "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = :TABELA and "
      "f.RDB$COMPUTED_BLR is null order by rf.RDB$FIELD_POSITION");
  q.ParamByName("TABELA").SetString(tabela);
  q.Open();
  for (; !q.Eof(); q.Next()) colunas.push_back(q.FieldByName("NOME").AsString());
  q.Close();
  return colunas;
}

int64_t Escalar(TFbQuery& q, const std::string& sql, const TParametros& parametros = {}) {
  q.SetSQL("select (" + sql + ") as VALOR from RDB$DATABASE");
  Vincular(q, parametros);
  q.Open();
  const TFbField& valor = q.FieldByName("VALOR");
  const int64_t r = valor.IsNull() ? 0 : valor.AsInt64();
  q.Close();
  return r;
}

// Copies the rows of the filter, each column as it is unless `valores` says
// otherwise (names quoted: they come from the catalogue).
void CopiarLinhas(TFbQuery& q, const std::string& tabela, const std::string& filtro,
                  const std::map<std::string, std::string>& valores,
                  const TParametros& parametros) {
  std::string colunas, selecao;
  for (const std::string& c : ColunasDaTabela(q, tabela)) {
    colunas += (colunas.empty() ? "\"" : ", \"") + c + "\"";
    const auto it = valores.find(c);
    selecao += (selecao.empty() ? "" : ", ") + (it == valores.end() ? "\"" + c + "\"" : it->second);
  }
  q.SetSQL("insert into " + tabela + " (" + colunas + ") select " + selecao + " from " + tabela +
           " where " + filtro);
  Vincular(q, parametros);
  q.ExecSQL();
}

}  // namespace

std::vector<TNotaTesteProducao> TDMPrincipal::CriarNFCeTesteProducao(int quantidade,
                                                                     std::string& falta) {
  falta.clear();
  std::vector<TNotaTesteProducao> criadas;
  if (!ib_Conexao1.Connected()) {
    falta = "Sem conexão com o banco de dados.";
    return criadas;
  }
  // All of them or none.
  TFbTransaction transacao(ib_Conexao1);
  TFbQuery q(ib_Conexao1, transacao);
  try {
    // The model: the newest sale with an issuer, an item, a payment and totals.
    const int64_t modelo = Escalar(
        q,
        "select max(n.ID) from NFCE n where exists (select 1 from NFCE_EMITENTE e where "
        "e.ID_NFCE = n.ID) and exists (select 1 from NFCE_ITEM i where i.ID_NFCE = n.ID) and "
        "exists (select 1 from NFCE_PAGAMENTO p where p.ID_NFCE = n.ID) and exists (select 1 "
        "from NFCE_TOTAL t where t.ID_NFCE = n.ID)");
    if (modelo <= 0) {
      falta =
          "Nenhuma venda com emitente, itens, pagamento e totais no banco de dados para servir de "
          "modelo às NFC-e de teste. Registre uma venda no caixa e repita o teste.";
      return criadas;
    }
    // Numbered after every number of the model's series, so that no number
    // the authority knows is sent again.
    int64_t numero = Escalar(q,
                             "select max(NUMERO_NF) from NFCE where SERIE_DF = (select SERIE_DF "
                             "from NFCE where ID = :MODELO)",
                             {{"MODELO", modelo}});
    int64_t id = Escalar(q, "select max(ID) from NFCE") + kFolgaIds;
    // Each detail table's IDs move past its highest by the margin.
    const auto deslocamento = [&](const std::string& tabela, const std::string& filtro) {
      return Escalar(q, "select max(ID) from " + tabela) + kFolgaIds -
             Escalar(q, "select min(ID) from " + tabela + " where " + filtro, {{"MODELO", modelo}});
    };
    const std::string itensDoModelo =
        "ID_ITEM in (select ID from NFCE_ITEM where ID_NFCE = :MODELO)";
    for (int k = 0; k < quantidade; ++k) {
      ++numero;
      ++id;
      CopiarLinhas(q, "NFCE", "ID = :MODELO", ValoresDaNotaDeTeste(),
                   {{"MODELO", modelo}, {"NOVO_ID", id}, {"NUMERO", numero}});
      for (const char* tabela : kTabelasDaNota)
        CopiarLinhas(q, tabela, "ID_NFCE = :MODELO",
                     {{"ID", "\"ID\" + :DESLOCAMENTO"}, {"ID_NFCE", ":NOVO_ID"}},
                     {{"MODELO", modelo},
                      {"NOVO_ID", id},
                      {"DESLOCAMENTO", deslocamento(tabela, "ID_NFCE = :MODELO")}});
      const int64_t deslocamentoItem = deslocamento("NFCE_ITEM", "ID_NFCE = :MODELO");
      for (const char* tabela : kTabelasDoItem)
        CopiarLinhas(
            q, tabela, itensDoModelo,
            {{"ID", "\"ID\" + :DESLOCAMENTO"}, {"ID_ITEM", "\"ID_ITEM\" + :DESLOCAMENTO_ITEM"}},
            {{"MODELO", modelo},
             {"DESLOCAMENTO", deslocamento(tabela, itensDoModelo)},
             {"DESLOCAMENTO_ITEM", deslocamentoItem}});
      CopiarLinhas(q, "NFCE_ITEM", "ID_NFCE = :MODELO",
                   {{"ID", "\"ID\" + :DESLOCAMENTO"}, {"ID_NFCE", ":NOVO_ID"}},
                   {{"MODELO", modelo}, {"NOVO_ID", id}, {"DESLOCAMENTO", deslocamentoItem}});
      criadas.push_back({static_cast<int>(id), static_cast<int>(numero)});
    }
    transacao.Commit();
  } catch (const std::exception& e) {
    criadas.clear();
    falta = std::string("Falha ao criar as NFC-e de teste: ") + e.what();
    q.Close();
    try {
      transacao.Rollback();
    } catch (...) {
    }
  }
  return criadas;
}

bool TDMPrincipal::ExcluirNFCe(int ID) {
  return dm::ResultadoDoPasso(cur_aux, &IB_Transaction1, false, [&] {
    const std::string itens = "(select ID from NFCE_ITEM where ID_NFCE = :ID)";
    std::vector<std::string> comandos;
    for (const char* tabela : kTabelasDoItem)
      comandos.push_back(std::string("delete from ") + tabela + " where ID_ITEM in " + itens);
    comandos.push_back("delete from NFCE_ITEM where ID_NFCE = :ID");
    for (const char* tabela : kTabelasDaNota)
      comandos.push_back(std::string("delete from ") + tabela + " where ID_NFCE = :ID");
    comandos.push_back("delete from NFCE_HISTORICO where ID_NFCE = :ID");
    comandos.push_back("delete from NFCE where ID = :ID");
    for (const std::string& sql : comandos) {
      cur_aux.SetSQL(sql);
      cur_aux.ParamByName("ID").SetInt64(ID);
      cur_aux.ExecSQL();
    }
    return true;
  });
}

}  // namespace nfe
