#pragma once
// The connection dialog the program opens when it cannot reach its database
// at start, before there is a window.
#include <functional>
#include <string>

namespace nfe {

class TDMPrincipal;
class TSinaisEncerramento;

// Shows the dialog unless the program is already ending (`encerrando`). Each
// connection attempt may load the database engine, which then sets its own
// handlers of SIGTERM and SIGINT: they run before ours and shut the engine
// down, cutting every connection while the program still closes in order.
// Ours are taken back after the failed attempt and again after the dialog,
// whose own check ("Verificar Conexão") connects too.
void AbrirDialogoConexaoNaPartida(TDMPrincipal& dm, const std::string& caminhoExecutavel,
                                  TSinaisEncerramento& sinais,
                                  const std::function<bool()>& encerrando);

}  // namespace nfe
