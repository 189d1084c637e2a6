#include "monitor/dialogo_conexao_partida.h"

#include "controls/dialogs.h"
#include "database/dm_principal.h"
#include "monitor/frm_conexao.h"
#include "monitor/sinais_encerramento.h"

namespace nfe {

void AbrirDialogoConexaoNaPartida(TDMPrincipal& dm, const std::string& caminhoExecutavel,
                                  TSinaisEncerramento& sinais,
                                  const std::function<bool()>& encerrando) {
  // The failed attempt has loaded the database engine, which sets its own
  // handlers of these signals; the dialog's own test may load it again.
  sinais.Retomar();
  if (encerrando && encerrando()) return;
  TfrmConexao conexao(dm, caminhoExecutavel);
  conexao.NomeBancoDadosPadrao = NomeBancoDadosPadrao;
  conexao.ErroConexao = dm.UltimoErroConexao;
  ExecutarDialogo(conexao);
  sinais.Retomar();
}

}  // namespace nfe
