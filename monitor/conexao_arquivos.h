#pragma once
// The files of the connection dialog: a connection's five keys in
// BancoDados.ini or a portable ".cfg" file, and the lists of servers and
// database files already used (Servidores.lst, Bancos.lst).
#include <string>
#include <vector>

#include "database/connection_helpers.h"

namespace nfe {

class TMemIniFile;

struct TDadosConexao {
  int Servidor = 0;  // 0 local, 1 remote
  std::string NomeServidor;
  std::string Arquivo;
  std::string Usuario = "SYSDBA";
  std::string Senha = SenhaPadraoBancoDados;  // plain, UTF-8
};

// The section's keys with their defaults; the password unscrambled unless it
// is the default password in any letter case.
TDadosConexao LerDadosConexao(const TMemIniFile& ini, const std::string& secao,
                              const std::string& arquivoPadrao);
// How the password is written: sealed for this installation's BancoDados.ini,
// scrambled for a portable ".cfg" file that other computers of the shop open.
enum class TFormaSenha { Selada, Embaralhada };
// Writes the five keys.
void EscreverDadosConexao(TMemIniFile& ini, const std::string& secao, const TDadosConexao& d,
                          TFormaSenha forma = TFormaSenha::Selada);

// Whether the password reads back the same once written scrambled: the
// scrambled bytes of some characters (digits at either end, "1", "4", ">")
// are line breaks or blanks the INI line cannot keep.
bool SenhaGravavel(const std::string& senha);

// Lets the data module open the sealed passwords of BancoDados.ini.
void InstalarAberturaSenhaSelada();

// The entries of a list file, sorted; empty when the file does not exist.
std::vector<std::string> LerListaConexao(const std::string& arquivo);
// Rewrites the list file whole, sorted. Throws EVEVuException on failure.
void GravarListaConexao(const std::string& arquivo, std::vector<std::string> itens);

// Writes an INI document to its file, readable by its owner only (it holds
// the database password). Throws EVEVuException on failure.
void GravarIniConexao(const TMemIniFile& ini, const std::string& arquivo);

}  // namespace nfe
