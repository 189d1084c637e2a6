#include "database/connection_helpers.h"

#include <unistd.h>

#include <exception>
#include <utility>

#include "platform/code_page.h"
#include "platform/text.h"

namespace nfe {

std::string RetornaNomeComputador() {
  char nome[255] = {};
  if (gethostname(nome, sizeof nome - 1) != 0) return "";
  return std::string(nome);  // cut at the first NUL
}

std::string EmbaralhaSenha(std::string_view Texto, uint16_t Chave) {
  std::string r(Texto);
  for (char& c : r)
    c = static_cast<char>(static_cast<uint8_t>(Chave - static_cast<uint8_t>(c) - 1));
  return r;
}

namespace {

TAbrirSenhaSelada& AberturaSenhaSelada() {
  static TAbrirSenhaSelada abrir;
  return abrir;
}

}  // namespace

void DefinirAberturaSenhaSelada(TAbrirSenhaSelada abrir) {
  AberturaSenhaSelada() = std::move(abrir);
}

bool EhSenhaSelada(std::string_view armazenada) { return armazenada.starts_with("$VEVu1$"); }

std::string SenhaDoArquivo(std::string_view armazenada, std::string_view senhaPadrao) {
  if (SameText(armazenada, senhaPadrao)) return std::string(armazenada);
  if (EhSenhaSelada(armazenada)) {
    // A password that cannot be opened is no password: the connect fails
    // and the connection dialog asks for it again.
    try {
      if (AberturaSenhaSelada()) return AberturaSenhaSelada()(armazenada);
    } catch (const std::exception&) {
    }
    return "";
  }
  // The INI reader hands the file's 8-bit bytes over as UTF-8 text.
  return AnsiParaUtf8(EmbaralhaSenha(Utf8ParaAnsi(armazenada), ChaveSenhaBancoDados));
}

std::string SenhaParaArquivo(std::string_view senha) {
  return EmbaralhaSenha(Utf8ParaAnsi(senha), ChaveSenhaBancoDados);
}

}  // namespace nfe
