#include "monitor/dialogo_conexao_partida.h"

#include "database/dm_principal.h"
#include "monitor/frm_conexao.h"
#include "monitor/sinais_encerramento.h"

namespace nfe {

void AbrirDialogoConexaoNaPartida(TDMPrincipal& dm, const std::string& caminhoExecutavel,
                                  TSinaisEncerramento& sinais,
                                  const std::function<bool()>& encerrando) {
  sinais.Retomar();
  if (encerrando && encerrando()) return;
  TfrmConexao conexao(dm, caminhoExecutavel);
  conexao.NomeBancoDadosPadrao = NomeBancoDadosPadrao;
  conexao.ErroConexao = dm.UltimoErroConexao;
  conexao.exec();
  sinais.Retomar();
}

}  // namespace nfe
