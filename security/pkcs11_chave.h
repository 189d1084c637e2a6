#pragma once
// Private keys on PKCS#11 tokens and smart cards, reached through the
// OpenSSL PKCS#11 engine (Debian libengine-pkcs11-openssl).
#include <cstdint>
#include <string>
#include <string_view>

#include "security/ssl_util.h"

namespace nfe {

// Logs in with the PIN and returns the key named by the PKCS#11 address;
// null with erro set (PinErrado, KeysetNaoAbre, ProvedorNaoEncontrado).
EvpPkeyPtr CarregarChavePkcs11(const std::string& modulo, const std::string& uri,
                               std::string_view pin, uint32_t& erro);

}  // namespace nfe
