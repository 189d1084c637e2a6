#pragma once
// Small helpers private to the security library: RAII holders for OpenSSL
// objects and the OpenSSL error text.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

#include "platform/deleter_from_fn.h"
#include "platform/secure_bytes.h"

namespace nfe {

using X509Ptr = std::unique_ptr<X509, DeleterFromFn<X509_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, DeleterFromFn<EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, DeleterFromFn<BIO_free_all>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, DeleterFromFn<PKCS12_free>>;
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, DeleterFromFn<EVP_MD_CTX_free>>;
using EvpMdPtr = std::unique_ptr<EVP_MD, DeleterFromFn<EVP_MD_free>>;
using EvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, DeleterFromFn<EVP_PKEY_CTX_free>>;
using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, DeleterFromFn<GENERAL_NAMES_free>>;

using Asn1ObjectPtr = std::unique_ptr<ASN1_OBJECT, DeleterFromFn<ASN1_OBJECT_free>>;

// OPENSSL_free is a macro.
struct OpenSslFreeDeleter {
  void operator()(void* p) const noexcept { OPENSSL_free(p); }
};
using OpenSslBytesPtr = std::unique_ptr<unsigned char, OpenSslFreeDeleter>;

// The DER bytes an i2d_ call writes: i2d(&der) allocates them, they are
// copied out and freed here; "" when it fails.
template <class I2d>
std::string DerDe(I2d&& i2d) {
  unsigned char* der = nullptr;
  const int n = i2d(&der);
  const OpenSslBytesPtr dono(der);
  return n > 0 ? std::string(reinterpret_cast<const char*>(der), static_cast<size_t>(n))
               : std::string();
}

struct X509StackDeleter {
  void operator()(STACK_OF(X509) * s) const noexcept { sk_X509_pop_free(s, X509_free); }
};
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackDeleter>;

namespace seg {

// The OpenSSL error queue as text (emptied); "" when empty.
std::string ErroOpenSSL();

}  // namespace seg
}  // namespace nfe
