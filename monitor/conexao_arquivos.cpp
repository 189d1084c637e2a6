/*
 * Reads and writes a database connection's five INI keys, the sorted list files of servers and
 * database files, and whole INI documents. Each write goes through an atomic file replacement.
 */
#include "monitor/conexao_arquivos.h"

#include <algorithm>

#include "client/ini_secrets.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace nfe {

TDadosConexao LerDadosConexao(const TMemIniFile& ini, const std::string& secao,
                              const std::string& arquivoPadrao) {
  TDadosConexao d;
  d.Servidor = static_cast<int>(ini.ReadInteger(secao, "Servidor", 0));
  d.NomeServidor = ini.ReadString(secao, "NomeServidor", "");
  d.Arquivo = ini.ReadString(secao, "Arquivo", arquivoPadrao);
  d.Usuario = ini.ReadString(secao, "Usuario", "SYSDBA");
  // A missing key falls back to the default password, and that default is passed on to
  // SenhaDoArquivo as well.
  d.Senha =
      SenhaDoArquivo(ini.ReadString(secao, "Senha", SenhaPadraoBancoDados), SenhaPadraoBancoDados);
  return d;
}

void EscreverDadosConexao(TMemIniFile& ini, const std::string& secao, const TDadosConexao& d,
                          TFormaSenha forma) {
  ini.WriteInteger(secao, "Servidor", d.Servidor);
  ini.WriteString(secao, "NomeServidor", d.NomeServidor);
  ini.WriteString(secao, "Arquivo", d.Arquivo);
  ini.WriteString(secao, "Usuario", d.Usuario);
  // The sealed form uses an empty second argument, the same one InstalarAberturaSenhaSelada gives
  // AbrirSegredo. The two must stay alike for the data module to open what is written here.
  ini.WriteString(
      secao, "Senha",
      forma == TFormaSenha::Selada ? SelarSegredo(d.Senha, "") : SenhaParaArquivo(d.Senha));
}

void InstalarAberturaSenhaSelada() {
  DefinirAberturaSenhaSelada([](std::string_view selada) { return AbrirSegredo(selada, ""); });
}

bool SenhaGravavel(const std::string& senha) {
  TMemIniFile escrito;
  escrito.WriteString("S", "Senha", SenhaParaArquivo(senha));
  // Read back the way a file is loaded.
  TMemIniFile lido;
  // The round trip goes through the whole INI text and the same UTF-8 repair a loaded file gets,
  // so any byte the line loses makes the comparison false.
  lido.SetText(CorrigirUtf8(escrito.GetText()));
  return SenhaDoArquivo(lido.ReadString("S", "Senha", ""), SenhaPadraoBancoDados) == senha;
}

std::vector<std::string> LerListaConexao(const std::string& arquivo) {
  std::vector<std::string> itens;
  if (!ArquivoExiste(arquivo)) return itens;
  // Empty lines are dropped; duplicates are kept.
  for (const std::string& linha : SplitLines(CorrigirUtf8(LerArquivo(arquivo))))
    if (!linha.empty()) itens.push_back(linha);
  std::sort(itens.begin(), itens.end());
  return itens;
}

// The list is taken by value, so sorting it leaves the caller's copy as it was. Each entry ends
// with CRLF.
void GravarListaConexao(const std::string& arquivo, std::vector<std::string> itens) {
  std::sort(itens.begin(), itens.end());
  std::string texto;
  for (const std::string& i : itens) texto += i + "\r\n";
  GravarArquivoAtomico(arquivo, texto);
}

void GravarIniConexao(const TMemIniFile& ini, const std::string& arquivo) {
  GravarArquivoAtomico(arquivo, ini.GetText(), 0600);
}

}  // namespace nfe
