#pragma once
// What the monitor's benchmark programs share: the Qt application, offscreen,
// and a program folder whose data module is connected to a fresh database
// with invoices. Each program includes it once.
#include <QApplication>
#include <cstdlib>
#include <string>

#include "database/dm_principal.h"
#include "database/testing/test_database.cpp"  // test-only helpers, not in the library
#include "monitor/janela_aguarde.h"

namespace nfe::bench {

inline QApplication& Aplicacao() {
  static int argc = 1;
  static char nome[] = "monitor_bench";
  static char* argv[] = {nome, nullptr};
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* a = new QApplication(argc, argv);
    InstalarGanchosInterface();
    return a;
  }();
  return *app;
}

// A program folder whose data module is connected to a fresh database.
struct Programa {
  Programa() {
    teste::PrepararProgramaTeste(exe, banco);
    dm.DataModuleCreate();
  }
  // n invoices in every state, each with its five stored documents when comXml.
  void Notas(int n, bool comXml) {
    TFbQuery q(banco.Conexao, banco.Transacao,
               "insert into NFCE (ID, MODELO_DF, VERSAO_DF, COD_NF, NAT_OPERACAO, IND_PAGAMENTO, "
               "COD_MODELO_DF, SERIE_DF, NUMERO_NF, LOTE_NF, DATA_EMISSAO, TIPO_NF, TIPO_EMISSAO, "
               "TIPO_AMBIENTE, COD_UF, COD_MUNICIPIO_FG, FINALIDADE_NFE, TIPO_IMPRESSAO, "
               "CONSUMIDOR_FINAL, INDICADOR_PRESENCA, STATUS_ENVIO, STATUS_NFCE, "
               "ULTIMO_STATUS_SEFAZ, CHAVE_NFCE, XML_ORIGINAL, XML_SEFAZ_OK, ARQUIVO_XML, "
               "CONTINGENCIA_XML, CANCELAMENTO_XML) values (:ID, 65, 4.00, :ID, 'VENDA', "
               "0, 65, 1, :ID, 0, CURRENT_TIMESTAMP, 1, 1, 2, 35, 3550308, 1, 4, 1, 1, :ENVIO, "
               ":NFCE, 0, '35260311222333000181650010000000011000000019', :XML, :XML, :XML, :XML, "
               ":XML)");
    const std::string xml = "<nfeProc>" + std::string(6000, 'x') + "</nfeProc>";
    for (int i = 1; i <= n; ++i) {
      q.ParamByName("ID").SetInt64(i);
      q.ParamByName("ENVIO").SetInt64(i % 5);
      q.ParamByName("NFCE").SetInt64(i % 16);
      if (comXml)
        q.ParamByName("XML").SetBytes(xml);
      else
        q.ParamByName("XML").Clear();
      q.ExecSQL();
    }
    banco.Transacao.Commit();
  }
  teste::TPastaTemporaria pasta;
  teste::TBancoTeste banco{pasta.Caminho()};
  std::string exe = pasta.Caminho() + "Quelvane";
  TDMPrincipal dm{exe};
};

}  // namespace nfe::bench
