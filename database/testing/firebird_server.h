#pragma once
// A Firebird server of its own for a test: started on 127.0.0.1 on a free
// port with its own configuration and security database in a temporary
// folder, and stopped when the object goes away.
#include <sys/types.h>

#include <memory>
#include <string>

#include "database/testing/test_database.h"

namespace nfe::teste {

class TServidorFirebird {
 public:
  // Why the server cannot run here; empty when it can.
  static std::string MotivoIndisponivel();
  // Why a running server's clock cannot be moved here; empty when it can.
  static std::string MotivoRelogioFixo();

  // minutosDeRelogio: the server's clock that many minutes ahead of this
  // computer's (behind when negative), as a shop's server whose clock is off.
  // relogioMovel: the server runs under libfaketime, so that AcertarRelogio
  // can move its clock while it runs (see MotivoRelogioFixo).
  explicit TServidorFirebird(const std::string& senhaSysdba, int minutosDeRelogio = 0,
                             bool relogioMovel = false);
  ~TServidorFirebird();
  TServidorFirebird(const TServidorFirebird&) = delete;
  TServidorFirebird& operator=(const TServidorFirebird&) = delete;

  int Porta() const { return porta_; }
  std::string Host() const { return "127.0.0.1/" + std::to_string(porta_); }
  const std::string& Pasta() const { return pasta_.Caminho(); }
  // Ends the server at once, as a crash or a power cut would.
  void Derrubar();
  // Starts it again on the same port with the same files, as after a reboot.
  void Religar();
  // The same, with its clock minutosDeRelogio ahead of this computer's.
  void Religar(int minutosDeRelogio);
  // Sets the running server's clock minutosDeRelogio ahead of this
  // computer's, as an administrator who corrects the server's clock while
  // the tills work: the connections stay open and the next reading of the
  // server's time has it. Needs a server started with relogioMovel.
  void AcertarRelogio(int minutosDeRelogio);

 private:
  // Starts the server on porta_: false when it ended without listening.
  bool Ligar();
  std::string ArquivoDoRelogio() const { return pasta_.Caminho() + "relogio"; }

  TPastaTemporaria pasta_;
  int porta_ = 0;
  pid_t pid_ = -1;
  int minutosDeRelogio_ = 0;   // what the server's TZ puts it ahead by
  std::string fusoDoRelogio_;  // the server's TZ
  bool relogioMovel_ = false;
};

// A new shared database "nfce.fdb" on the server, and a till's program at exe
// whose BancoDados.ini reaches it: the server, the file on it, the scrambled
// password.
std::unique_ptr<TBancoTeste> BancoNoServidor(const TServidorFirebird& servidor,
                                             const std::string& senha, const std::string& exe);

}  // namespace nfe::teste
