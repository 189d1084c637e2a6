#include "database/connection_helpers.h"

#include <unistd.h>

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

std::string SenhaDoArquivo(std::string_view armazenada, std::string_view senhaPadrao) {
  if (SameText(armazenada, senhaPadrao)) return std::string(armazenada);
  // The file holds the scrambled 8-bit bytes as they are.
  return AnsiParaUtf8(EmbaralhaSenha(armazenada, ChaveSenhaBancoDados));
}

}  // namespace nfe
