#pragma once
// A connection to one database: the embedded engine for a local file, or a
// Firebird server over TCP ("host/port:path"). Character set WIN1252, SQL
// dialect 3. Every error of the connection passes through OnError before it
// is thrown.
#include <functional>
#include <string>
#include <vector>

#include "database/fb_error.h"

namespace Firebird {
class IAttachment;
class FbException;
}  // namespace Firebird

namespace nfe {

enum class TFbProtocolo { Local, TcpIp };

struct TFbParametrosConexao {
  TFbProtocolo Protocolo = TFbProtocolo::Local;
  std::string Servidor;  // host, optionally "/port"; used only over TCP
  std::string Caminho;   // database file (on the server for TCP)
  std::string Usuario = "SYSDBA";
  std::string Senha;     // never logged nor shown
};

// Something that holds engine handles of a connection and must drop them
// before the connection goes away.
class TFbDependente {
 public:
  virtual void LiberarRecursos() noexcept = 0;

 protected:
  ~TFbDependente() = default;
};

class TFbAttachment {
 public:
  explicit TFbAttachment(std::string nome = "");
  ~TFbAttachment();
  TFbAttachment(const TFbAttachment&) = delete;
  TFbAttachment& operator=(const TFbAttachment&) = delete;

  const std::string& Nome() const { return nome_; }
  TFbParametrosConexao Parametros;

  void Connect();
  void Disconnect() noexcept;
  bool Connected() const { return handle_ != nullptr; }
  // "host/port:path" over TCP, else the path.
  std::string DatabaseName() const;

  // Creates a new database file (WIN1252, dialect 3) with these settings.
  static void CriarBancoDeDados(const TFbParametrosConexao& parametros, bool forcedWrites = true);
  // Drops the database of these settings; errors are ignored.
  static void ApagarBancoDeDados(const TFbParametrosConexao& parametros) noexcept;

  // Called with every error of this connection before it is thrown.
  std::function<void(const EFbError&)> OnError;

  // Access layer use.
  Firebird::IAttachment* Handle() const { return handle_; }
  [[noreturn]] void Falhar(const Firebird::FbException& e);
  [[noreturn]] void Falhar(const EFbError& e);
  void Registrar(TFbDependente* d);
  void Desregistrar(TFbDependente* d) noexcept;

 private:
  std::string nome_;
  Firebird::IAttachment* handle_ = nullptr;
  std::vector<TFbDependente*> dependentes_;
};

}  // namespace nfe
