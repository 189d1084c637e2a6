#pragma once
// Small helpers private to the security library: RAII holders for OpenSSL
// objects and the few text routines the providers need.
// The text routines stand in until the platform library's equivalents land.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/date_time.h"

namespace nfe {

template <auto Fn>
struct DeleterFromFn {
  template <class T>
  void operator()(T* p) const noexcept {
    if (p) Fn(p);
  }
};

using X509Ptr = std::unique_ptr<X509, DeleterFromFn<X509_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, DeleterFromFn<EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, DeleterFromFn<BIO_free_all>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, DeleterFromFn<PKCS12_free>>;
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, DeleterFromFn<EVP_MD_CTX_free>>;
using EvpMdPtr = std::unique_ptr<EVP_MD, DeleterFromFn<EVP_MD_free>>;
using EvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, DeleterFromFn<EVP_PKEY_CTX_free>>;
using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, DeleterFromFn<GENERAL_NAMES_free>>;

struct X509StackDeleter {
  void operator()(STACK_OF(X509) * s) const noexcept { sk_X509_pop_free(s, X509_free); }
};
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackDeleter>;

// A byte string that is wiped when it goes away (passwords, PINs, keys).
class TBytesSeguros {
 public:
  TBytesSeguros() = default;
  explicit TBytesSeguros(std::string v) : valor_(std::move(v)) {}
  TBytesSeguros(const TBytesSeguros&) = default;
  TBytesSeguros& operator=(const TBytesSeguros& o) {
    if (this != &o) { Limpar(); valor_ = o.valor_; }
    return *this;
  }
  ~TBytesSeguros() { Limpar(); }
  const std::string& str() const { return valor_; }
  std::string& str() { return valor_; }
  bool empty() const { return valor_.empty(); }
  void Limpar();

 private:
  std::string valor_;
};

namespace seg {

std::string Base64(std::string_view bytes);           // standard, "=" padded, no line breaks
std::string DeBase64(std::string_view text);          // blanks and line breaks ignored
std::string Hex(std::string_view bytes);              // upper case
std::string Digitos(std::string_view s);
std::string Aparar(std::string_view s);               // bytes <= ' ' removed at both ends
std::string Maiusculas(std::string_view s);
std::string Minusculas(std::string_view s);
// 1-based position of sub in s from offset, 0 when absent (as Delphi's Pos).
size_t Pos(std::string_view sub, std::string_view s, size_t offset = 1);
// Each byte XORed with the key byte at the same position (key repeated); a
// byte equal to its key byte stays as it is, so no zero byte is made.
std::string Embaralhar(std::string_view s, std::string_view key);
// Digest check of a CNPJ (14 digits) and a CPF (11 digits).
bool CNPJValido(std::string_view digitos);
bool CPFValido(std::string_view digitos);
// Local date-time of a UTC instant.
TDateTime DataHoraLocalDeUnix(int64_t unixSeconds);
// The OpenSSL error queue as text (emptied); "" when empty.
std::string ErroOpenSSL();

}  // namespace seg
}  // namespace nfe

namespace nfe::seg {
// XML declaration helpers (first 50 characters say UTF-8; the declaration
// from "<?" to "?>"; the text without its first declaration).
bool XmlDeclaraUTF8(std::string_view xml);
std::string DeclaracaoDoXml(std::string_view xml);
std::string XmlSemDeclaracao(std::string_view xml);
// Today's local date as a TDateTime (whole days).
TDateTime Hoje();
}  // namespace nfe::seg
