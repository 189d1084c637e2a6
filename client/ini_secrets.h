#pragma once
// Secrets kept in a settings file (passwords, the CSC) are sealed with
// AES-256-GCM, never stored in the clear. The key is derived from the
// configured INI key when there is one, otherwise from a random key file of
// the user's own (readable by the user only), created on first use.
#include <string>
#include <string_view>

namespace nfe {

// "$VEVu1$" followed by Base64 of salt, nonce, sealed bytes and tag.
std::string SelarSegredo(std::string_view segredo, std::string_view chave);
// The plain secret; throws RUROdUZiZarivadev when the value is not sealed,
// was sealed under another key or was altered.
std::string AbrirSegredo(std::string_view valor, std::string_view chave);
bool EhSegredoSelado(std::string_view valor);

// The user's key file: $XDG_CONFIG_HOME (or ~/.config) + "/VEVuNFe/chave_segredos".
std::string ArquivoChaveSegredos();

}  // namespace nfe
