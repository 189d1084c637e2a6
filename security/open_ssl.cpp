/*
 * Reads the merchant's certificate and private key from PFX bytes with OpenSSL, fills the shared
 * certificate data from the X509, and digests, signs or verifies a stream read in blocks. CalcHash
 * and ValidarHash load the certificate when it is needed, make sure the library's providers are
 * loaded, and pass the stream through AlimentarDigest before finishing with a digest, an RSA
 * signature or a verification. The library version is worked out once and kept in FVersion and
 * FOldVersion. FPrivKey, FCert and the store context that CertContextWinApi builds later are all
 * released together by DescarregarCertificado.
 */
#include "security/open_ssl.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <algorithm>
#include <istream>
#include <vector>

#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "security/dfe_ssl.h"
#include "security/openssl_init.h"
#include "security/win_crypt.h"

namespace nfe {

namespace {

// Versao also returns this text as the version when set-up fails.
constexpr const char* kErroBibliotecas = "Erro ao carregar bibliotecas do OpenSSL";
constexpr size_t kBloco = 32768;

void GarantirOpenSSL() {
  // An EVEVuException from set-up is raised again as RUROdUZiZarivadev with the library-loading
  // message.
  try {
    GarantirOpenSSLInicializado();
  } catch (const EVEVuException&) {
    throw RUROdUZiZarivadev(kErroBibliotecas);
  }
}

// Part by part, numerically where both parts are numbers.
int CompararVersoes(const std::string& a, const std::string& b) {
  // A missing part counts as "0". Parts that are both numbers are compared as numbers, and any
  // other part as text. For example, "1.0.2u" against "1.1.0" stops at the second part, where 0 <
  // 1, so the result is -1.
  const auto pa = Split(a, '.'), pb = Split(b, '.');
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const std::string x = i < pa.size() ? pa[i] : "0", y = i < pb.size() ? pb[i] : "0";
    const int64_t nx = StrToIntDef(x, -1), ny = StrToIntDef(y, -1);
    if (nx >= 0 && ny >= 0) {
      if (nx != ny) return nx < ny ? -1 : 1;
    } else if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  return 0;
}

}  // namespace

std::string NomeDigestOpenSSL(TSSLDgst d) {
  switch (d) {
    case TSSLDgst::dgstMD2:
      return "md2";
    case TSSLDgst::dgstMD4:
      return "md4";
    case TSSLDgst::dgstMD5:
      return "md5";
    case TSSLDgst::dgstRMD160:
      return "rmd160";
    case TSSLDgst::dgstSHA:
      return "sha";
    case TSSLDgst::dgstSHA1:
      return "sha1";
    case TSSLDgst::dgstSHA256:
      return "sha256";
    case TSSLDgst::dgstSHA512:
      return "sha512";
  }
  return "";
}

std::string VersaoOpenSSLDoNumero(unsigned long numero, const std::string& texto) {
  // A number of 0 falls back to the second blank-separated word of the text: "OpenSSL 1.0.2u  20
  // Dec 2019" gives "1.0.2u".
  if (numero == 0) {
    const size_t a = texto.find(' ');
    if (a == std::string::npos) return "";
    const size_t b = texto.find(' ', a + 1);
    return Trim(texto.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
  }
  std::string hex =
      BytesParaHex(std::string{static_cast<char>(numero >> 24), static_cast<char>(numero >> 16),
                               static_cast<char>(numero >> 8), static_cast<char>(numero)});
  while (hex.size() < 9) hex.insert(hex.begin(), '0');
  return hex.substr(0, 2) + "." + hex.substr(2, 2) + "." + hex.substr(4, 2) + "." + hex.substr(6);
}

bool VersaoOpenSSLAntiga(const std::string& versao) { return CompararVersoes(versao, "1.1.0") < 0; }

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL& aDFeSSL) : TDFeSSLCryptClass(aDFeSSL) { Clear(); }

TDFeOpenSSL::~TDFeOpenSSL() { DescarregarCertificado(); }

void TDFeOpenSSL::Clear() {
  TDFeSSLCryptClass::Clear();
  FVersion.clear();
  FOldVersion = false;
}

std::string TDFeOpenSSL::OpenSSLVersion() {
  OpenSSLOldVersion();
  return OpenSSL_version(OPENSSL_VERSION);
}

bool TDFeOpenSSL::OpenSSLOldVersion() {
  // An empty FVersion means it has not been worked out yet; Clear empties it again.
  if (FVersion.empty()) {
    FVersion = VersaoOpenSSLDoNumero(OpenSSL_version_num(), OpenSSL_version(OPENSSL_VERSION));
    FOldVersion = VersaoOpenSSLAntiga(FVersion);
  }
  return FOldVersion;
}

std::string TDFeOpenSSL::Versao() {
  try {
    GarantirOpenSSLInicializado();
  } catch (const EVEVuException&) {
    return kErroBibliotecas;
  }
  return OpenSSLVersion();
}

TCertContext* TDFeOpenSSL::CertContextWinApi() {
  CarregarCertificadoSeNaoLido();
  // The PFX is imported into a store only once and reused until DescarregarCertificado.
  if (!FCertContextWinApi)
    ImportarPFX(FpDFeSSL->DadosPFX(), FpDFeSSL->Senha().str(), FStoreWinApi, FCertContextWinApi);
  return FCertContextWinApi.get();
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX() {
  GarantirOpenSSL();
  if (!CarregarPFXOpenSSL(FpDFeSSL->DadosPFX()))
    throw RUROdUZiZarivadev(
        "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
}

bool TDFeOpenSSL::CarregarPFXOpenSSL(const std::string& dados) {
  FPrivKey.reset();
  BioPtr bio(BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size())));
  Pkcs12Ptr p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
  // Bytes that are not a PKCS#12 structure give false with the error queue cleared, and the caller
  // reports a probable wrong password.
  if (!p12) {
    ERR_clear_error();
    return false;
  }
  FCert.reset();
  FPrivKey.reset();
  EVP_PKEY* chave = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* cadeia = nullptr;
  const TBytesSeguros senha = FpDFeSSL->Senha();
  const int ok = PKCS12_parse(p12.get(), senha.str().c_str(), &chave, &cert, &cadeia);
  // The chain is not kept, but wrapping it frees it.
  X509StackPtr cadeiaPtr(cadeia);
  FPrivKey.reset(chave);
  FCert.reset(cert);
  ERR_clear_error();
  // A bad password, or a PFX with no key to match a certificate, leaves ok != 1 or no FCert.
  if (ok != 1 || !FCert) return false;
  PreencherDadosX509(FCert.get());
  return true;
}

void TDFeOpenSSL::PreencherDadosX509(X509* cert) {
  TDadosCertificado& d = *FpDadosCertificado;
  d.Clear();
  d.NumeroSerie(NumeroSerieX509(cert));
  d.ThumbPrint(ThumbPrintX509(cert));
  d.SubjectName(NomeX509NaOrdem(X509_get_subject_name(cert)));
  // The CNPJ is read from the certificate only if setting the subject name did not already provide
  // one.
  if (d.CNPJ().empty()) d.CNPJ(CNPJDoX509(cert));
  d.DataVenc(DataVencX509(cert));
  d.IssuerName(NomeX509NaOrdem(X509_get_issuer_name(cert)));
  d.DERBase64(CodificarBase64(DERX509(cert)));
  d.Tipo(TSSLTipoCertificado::tpcA1);
}

void TDFeOpenSSL::AlimentarDigest(EVP_MD_CTX* ctx, std::istream& AStream, TSSLDgst Digest) {
  const std::string nome = NomeDigestOpenSSL(Digest);
  const EVP_MD* md = EVP_get_digestbyname(nome.c_str());
  // A digest the library names but cannot run (no provider offers it) is
  // just as unavailable.
  if (!md || EVP_DigestInit(ctx, md) != 1) {
    ERR_clear_error();
    throw RUROdUZiZarivadev("Erro ao carregar Digest: " + nome);
  }
  // The stream is reset and rewound, so a stream that was already read or is at its end is still
  // digested from the start.
  AStream.clear();
  AStream.seekg(0, std::ios::beg);
  std::string bloco(kBloco, '\0');
  while (AStream) {
    AStream.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
    // gcount handles the last, partly filled block; 0 means the end of the stream.
    const std::streamsize n = AStream.gcount();
    if (n <= 0) break;
    EVP_DigestUpdate(ctx, bloco.data(), static_cast<size_t>(n));
  }
}

std::string TDFeOpenSSL::CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) {
  // Signing needs the private key, so the certificate is loaded first if no key is held.
  if (Assina && !FPrivKey) {
    CarregarCertificado();
    // A PFX may carry the certificate alone.
    if (!FPrivKey) throw RUROdUZiZarivadevNoPrivateKey("Certificado não possui Chave Privada");
  }
  GarantirOpenSSL();
  EvpMdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx) throw RUROdUZiZarivadev(kErroBibliotecas);
  AlimentarDigest(ctx.get(), AStream, Digest);
  std::string r;
  unsigned int n = 0;
  if (Assina) {
    // EVP_PKEY_get_size is the largest possible signature; r is trimmed to n afterwards.
    r.resize(static_cast<size_t>(EVP_PKEY_get_size(FPrivKey.get())));
    if (EVP_SignFinal(ctx.get(), reinterpret_cast<unsigned char*>(r.data()), &n, FPrivKey.get()) !=
        1) {
      // The error text is captured before building the exception message.
      const std::string erro = seg::ErroOpenSSL();
      throw RUROdUZiZarivadev("Erro ao assinar com a chave privada do Certificado: " + erro);
    }
  } else {
    r.resize(EVP_MAX_MD_SIZE);
    EVP_DigestFinal(ctx.get(), reinterpret_cast<unsigned char*>(r.data()), &n);
  }
  r.resize(n);
  return r;
}

bool TDFeOpenSSL::ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash,
                              bool Assinado) {
  if (Assinado && !FCert) CarregarCertificado();
  GarantirOpenSSL();
  EvpMdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx) throw RUROdUZiZarivadev(kErroBibliotecas);
  AlimentarDigest(ctx.get(), AStream, Digest);
  if (Assinado) {
    // The key is borrowed from FCert. Without a certificate or key, r stays 0 and the answer is
    // false.
    EVP_PKEY* publica = X509_get0_pubkey(FCert.get());
    const int r =
        publica ? EVP_VerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(Hash.data()),
                                  static_cast<unsigned int>(Hash.size()), publica)
                : 0;
    ERR_clear_error();
    return r == 1;
  }
  std::string valor(EVP_MAX_MD_SIZE, '\0');
  unsigned int n = 0;
  EVP_DigestFinal(ctx.get(), reinterpret_cast<unsigned char*>(valor.data()), &n);
  valor.resize(n);
  // The plain digest only has to appear somewhere in Hash, not equal it.
  return Hash.find(valor) != std::string::npos;
}

void TDFeOpenSSL::DescarregarCertificado() {
  FPrivKey.reset();
  FCert.reset();
  FCertContextWinApi.reset();
  FStoreWinApi.reset();
  TDFeSSLCryptClass::DescarregarCertificado();
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  // Only a certificate is held afterwards; signing then calls CarregarCertificado again.
  DescarregarCertificado();
  X509Ptr cert = X509DeDER(DecodificarBase64(DadosX509Base64));
  if (!cert) return false;
  FCert = std::move(cert);
  PreencherDadosX509(FCert.get());
  return true;
}

}  // namespace nfe
