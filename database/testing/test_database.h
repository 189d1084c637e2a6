#pragma once
// Test helpers: a fresh database file built from the shared-database
// fixture in its own temporary folder, dropped at the end, and row factories
// for invoices with their detail rows.
#include <cstdint>
#include <string>

#include "database/fb_attachment.h"
#include "database/fb_query.h"
#include "database/fb_transaction.h"

namespace nfe::teste {

// A temporary folder removed with everything in it.
class TPastaTemporaria {
 public:
  TPastaTemporaria();
  ~TPastaTemporaria();
  const std::string& Caminho() const { return caminho_; }  // with trailing "/"

 private:
  std::string caminho_;
};

// Creates the database at parametros and runs the fixture script(s) on it.
void CriarBancoCompartilhado(const TFbParametrosConexao& parametros);
void CriarBancoVersao(const TFbParametrosConexao& parametros);

class TBancoTeste {
 public:
  // A new shared database "<folder>/<nome>" with the fixture applied.
  explicit TBancoTeste(const std::string& pasta, const std::string& nome = "nfce.fdb");
  // A new shared database at these settings (a server's, for instance).
  explicit TBancoTeste(const TFbParametrosConexao& parametros);
  ~TBancoTeste();

  TFbParametrosConexao Parametros;
  TFbAttachment Conexao;
  TFbTransaction Transacao{Conexao, true};

  void Executar(const std::string& sql);
  int64_t Inteiro(const std::string& sql);
  std::string Texto(const std::string& sql);     // UTF-8
  std::string Bytes(const std::string& sql);     // as stored
  bool EhNulo(const std::string& sql);
};

// An (empty) program file at exe with its BancoDados.ini beside it, in the
// section named after the program, pointing at the database.
void PrepararProgramaTeste(const std::string& exe, const TBancoTeste& banco);

struct TNotaTeste {
  int64_t Id = 1;
  int StatusNfce = 0;
  int StatusEnvio = 0;
  int CodNf = 0;          // 0: the same as Id
  int TipoAmbiente = 1;  // homologation
  int Itens = 1;
  std::string Emitente = "Padaria São João Ltda";
};

// The invoice row with issuer, recipient, items (with taxes), payment and totals.
void InserirNota(TBancoTeste& banco, const TNotaTeste& nota);

}  // namespace nfe::teste
