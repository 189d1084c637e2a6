#pragma once
// Secrets of the settings file (certificate password, CSC, proxy password)
// are stored encrypted with a key of this installation, kept in a file only
// the owner can read. A value without the marker is an older file's clear
// text and is read as it stands.
#include <string>

#include "platform/secure_bytes.h"

namespace nfe {

inline constexpr char MarcaSegredoCifrado[] = "cifrado:";

class TCofreSegredos {
 public:
  // arquivoChave: the key file, created with owner-only access on first use.
  explicit TCofreSegredos(std::string arquivoChave);

  // "cifrado:" + Base64 of nonce, ciphertext and tag; empty stays empty.
  std::string Cifrar(const std::string& texto);
  // Throws EVEVuException when the value cannot be decrypted (wrong key,
  // damaged text, missing key file).
  TBytesSeguros Decifrar(const std::string& valor) const;
  static bool EstaCifrado(const std::string& valor);

  const std::string& ArquivoChave() const { return arquivoChave_; }

 private:
  TBytesSeguros Chave(bool criar) const;
  std::string arquivoChave_;
};

}  // namespace nfe
