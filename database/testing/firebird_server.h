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

  // minutosDeRelogio: the server's clock that many minutes ahead of this
  // computer's (behind when negative), as a shop's server whose clock is off.
  explicit TServidorFirebird(const std::string& senhaSysdba, int minutosDeRelogio = 0);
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

 private:
  // Starts the server on porta_: false when it ended without listening.
  bool Ligar();

  TPastaTemporaria pasta_;
  int porta_ = 0;
  pid_t pid_ = -1;
  std::string fusoDoRelogio_;  // the server's TZ
};

// A new shared database "nfce.fdb" on the server, and a till's program at exe
// whose BancoDados.ini reaches it: the server, the file on it, the scrambled
// password.
std::unique_ptr<TBancoTeste> BancoNoServidor(const TServidorFirebird& servidor,
                                             const std::string& senha, const std::string& exe);

}  // namespace nfe::teste
