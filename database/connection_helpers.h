#pragma once
// Small routines of the connection code: the host name and the byte-wise
// scrambler of the stored database password.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nfe {

// The local host name; empty when it cannot be read.
std::string RetornaNomeComputador();
// Each byte c becomes (Chave - c - 1) mod 256: applying it twice with the
// same key gives the text back. Works on 8-bit (Windows-1252) text.
std::string EmbaralhaSenha(std::string_view Texto, uint16_t Chave);

// The key every caller uses for the Senha of the connection files.
inline constexpr uint16_t ChaveSenhaBancoDados = 3391;
// The default database password, shared with the point of sale.
inline constexpr char SenhaPadraoBancoDados[] = "tuvorpleb";

// Opens a sealed Senha; throws when it cannot (another user's key, altered).
using TAbrirSenhaSelada = std::function<std::string(std::string_view selada)>;
// Installed by the program at start-up: this library holds no cryptography.
void DefinirAberturaSenhaSelada(TAbrirSenhaSelada abrir);
// Whether a stored Senha is in the sealed form.
bool EhSenhaSelada(std::string_view armazenada);

// Senha as read from BancoDados.ini (UTF-8) -> the password (UTF-8): the
// default password in any letter case is stored plain, a sealed value is
// opened ('' when it cannot be), anything else is the older scrambled form.
std::string SenhaDoArquivo(std::string_view armazenada, std::string_view senhaPadrao);
// The password (UTF-8) -> Senha as the connection files hold it: scrambled
// Windows-1252 bytes, the default password included.
std::string SenhaParaArquivo(std::string_view senha);

}  // namespace nfe
