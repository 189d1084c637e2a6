#pragma once
// Error of the database access layer: the engine's code, its status codes and
// text. The message begins "ISC ERROR CODE:" and the nine-digit code, which is
// what RetornaCodigoErroISC reads back.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace nfe {

// The engine's "connection lost to database".
inline constexpr int64_t isc_lost_db_connection_code = 335544741;

class EFbError : public EVEVuException {
 public:
  EFbError(std::vector<int64_t> codigos, std::string texto, std::string mensagemExcecao);

  // The first engine code of the status (0 when there is none).
  int64_t Codigo() const { return codigos_.empty() ? 0 : codigos_.front(); }
  const std::vector<int64_t>& Codigos() const { return codigos_; }
  bool Contem(int64_t codigo) const;
  // The engine's own text, without the code prefix.
  const std::string& Texto() const { return texto_; }
  // A user exception's own message ("exception X 'text'"); empty for other errors.
  const std::string& MensagemExcecao() const { return mensagemExcecao_; }

 private:
  std::vector<int64_t> codigos_;
  std::string texto_;
  std::string mensagemExcecao_;
};

// True for the codes by which a connection that was open reports that its
// database is gone: "connection lost to database" and, from the client
// library over TCP, the network read, write and request errors and the
// attachment shut down.
bool EhConexaoPerdida(const EFbError& erro);

// True when another transaction held or changed the same row: a deadlock,
// an update or lock conflict, or a lock wait that timed out. Several tills
// writing one database meet these in normal work.
bool EhConflitoDeAtualizacao(const EFbError& erro);

// The nine characters from position 16 of a database error message as a
// number; 0 when they are not one.
int RetornaCodigoErroISC(const std::string& Msg);
// The engine's own text of such a message, its lines joined by spaces;
// a message of another form as it is, trimmed.
std::string TextoErroISC(const std::string& Msg);

}  // namespace nfe
