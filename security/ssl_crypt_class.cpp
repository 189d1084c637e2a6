/*
 * Base certificate handler that keeps the certificate's data and a certificate list, and reads its
 * settings (PFX data, file, URL, serial number, HTTP options) from the TDFeSSL it points to.
 * CarregarCertificado picks one source, reads the certificate data, then sets FpCertificadoLido.
 * The Cert* getters load on first use through CarregarDadosSeNecessario. In this class, parsing
 * PFX data, hashing, store access and selection throw a message naming ClassName, and
 * LerDadosDoCertificado does nothing.
 */
#include "security/ssl_crypt_class.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/date_time.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "security/dfe_ssl.h"
#include "security/ssl_util.h"

namespace nfe {

// Owns the data and list objects; FpDFeSSL is a non-owning pointer, so aDFeSSL must outlive this
// object.
TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& aDFeSSL)
    : FpDadosCertificado(std::make_unique<TDadosCertificado>()),
      FpListaCertificados(std::make_unique<TListaCertificados>()),
      FpDFeSSL(&aDFeSSL) {}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

// This class has no Windows API context, so callers always get nullptr.
TCertContext* TDFeSSLCryptClass::CertContextWinApi() { return nullptr; }

std::string TDFeSSLCryptClass::CertPFXData() { return FpDFeSSL->DadosPFX(); }

// The file is read whole in binary, stored as DadosPFX on TDFeSSL, then parsed from there. The
// error_code overload turns filesystem errors into false, so a missing or unreachable path gets
// the same message.
void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
  const std::string arquivo = FpDFeSSL->ArquivoPFX();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(arquivo, ec))
    throw RUROdUZiZarivadev("Arquivo: " + arquivo + " não encontrado");
  std::ifstream f(arquivo, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  // The stream state is checked after the copy so that a failed read is not stored as empty PFX
  // data.
  if (!f) throw RUROdUZiZarivadev("Arquivo: " + arquivo + " não encontrado");
  FpDFeSSL->DadosPFX(ss.str());
  CarregarCertificadoDeDadosPFX();
}

void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
  // The setters below empty the sources, so both are kept from the start.
  const std::string url = FpDFeSSL->URLPFX();
  const std::string cache = FpDFeSSL->ArquivoPFX();
  std::string cnpjAnterior;
  std::error_code ec;
  if (!cache.empty() && std::filesystem::is_regular_file(cache, ec)) {
    CarregarCertificadoDeArquivoPFX();
    LerDadosDoCertificado();
    cnpjAnterior = FpDadosCertificado->CNPJ();
    // Whole days left before expiry: DataVenc is truncated to its day, then Today is subtracted.
    // For example, expiry 20 days ahead gives 20.
    double dias =
        static_cast<double>(static_cast<int64_t>(FpDadosCertificado->DataVenc())) - Today();
    bool deHoje = false;
    struct stat st {};
    // If stat fails, deHoje stays false and only the days rule decides.
    if (stat(cache.c_str(), &st) == 0) {
      double diaArquivo =
          static_cast<double>(static_cast<int64_t>(DataHoraLocalDeUnix(st.st_mtime)));
      deHoje = diaArquivo == Today();
    }
    // The cache is kept if more than 15 days remain or it was written today. With 10 days left and
    // a file from yesterday, the certificate is downloaded again; exactly 15 days also downloads.
    if (dias > 15 || deHoje) return;
  }

  // The PFX is a secret: it is fetched only over HTTPS, and the transport
  // verifies the server.
  if (LowerCase(url.substr(0, 8)) != "https://")
    throw RUROdUZiZarivadev("Certificado obtido de " + url + " é inválido");
  std::string dados;
  // The client certificate is switched off for this GET and restored on both the success and the
  // exception path.
  const bool usarCert = FpDFeSSL->UseCertificateHTTP();
  FpDFeSSL->UseCertificateHTTP(false);
  try {
    dados = FpDFeSSL->HTTPGet(url);
    FpDFeSSL->UseCertificateHTTP(usarCert);
  } catch (...) {
    FpDFeSSL->UseCertificateHTTP(usarCert);
    throw;
  }
  int codigo = FpDFeSSL->HTTPResultCode();
  // Only status codes 200 to 202 are accepted.
  if (codigo < 200 || codigo > 202)
    throw RUROdUZiZarivadev("Http erro " + std::to_string(codigo) + ", baixando Certificado de " +
                            url);
  if (dados.empty()) throw RUROdUZiZarivadev("Certificado obtido de " + url + " é inválido");
  // The old certificate is unloaded first. Any std::exception while parsing is reported as an
  // invalid certificate from the URL.
  try {
    FpDFeSSL->DadosPFX(dados);
    DescarregarCertificado();
    CarregarCertificadoDeDadosPFX();
  } catch (const std::exception&) {
    throw RUROdUZiZarivadev("Certificado obtido de " + url + " é inválido");
  }
  // cnpjAnterior is set only when a cache was loaded, so a download that belongs to another CNPJ
  // is refused instead of replacing it.
  if (!cnpjAnterior.empty()) {
    LerDadosDoCertificado();
    if (FpDadosCertificado->CNPJ() != cnpjAnterior)
      throw RUROdUZiZarivadev("CNPJ do Certificado obtido de " + url +
                              " é diferente do CNPJ atual");
  }
  if (!cache.empty()) {
    // The cache holds the private key: created readable by the owner only
    // (no window in which another user could open it) and replaced whole.
    // A cache that cannot be written leaves the loaded certificate in use.
    try {
      GravarArquivoAtomico(cache, dados, 0600);
    } catch (const EVEVuException&) {
    }
  }
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() {
  throw RUROdUZiZarivadev("\"CarregarCertificadoDeDadosPFX\" não implementado em: " + ClassName());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() {
  throw RUROdUZiZarivadev("\"CarregarCertificadoDeNumeroSerie\" não suportado em: " + ClassName());
}

// Does nothing here, so the Cert* getters return whatever FpDadosCertificado already holds.
void TDFeSSLCryptClass::LerDadosDoCertificado() {}

void TDFeSSLCryptClass::Clear() {
  FpDadosCertificado->Clear();
  FpListaCertificados->Clear();
}

std::string TDFeSSLCryptClass::Versao() { return {}; }

std::string TDFeSSLCryptClass::CalcHash(std::istream&, TSSLDgst, bool) {
  throw RUROdUZiZarivadev("\"CalcHash\" não suportado em: " + ClassName());
}

bool TDFeSSLCryptClass::ValidarHash(std::istream&, TSSLDgst, const std::string&, bool) {
  throw RUROdUZiZarivadev("\"ValidarHash\" não suportado em: " + ClassName());
}

// Clearing FpCertificadoLido makes the next CarregarCertificadoSeNaoLido load again.
void TDFeSSLCryptClass::DescarregarCertificado() {
  Clear();
  FpCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() {
  throw RUROdUZiZarivadev("\"SelecionarCertificado\" não suportado em: " + ClassName());
}

void TDFeSSLCryptClass::LerCertificadosStore() {
  throw RUROdUZiZarivadev("\"LerCertificadosStore\" não suportado em: " + ClassName());
}

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&) {
  throw RUROdUZiZarivadev("\"CarregarCertificadoPublico\" não suportado em: " + ClassName());
}

void TDFeSSLCryptClass::CarregarCertificado() {
  DescarregarCertificado();
  Clear();
  // The first non-empty source wins: URL, then data, file, serial number. With both URLPFX and
  // ArquivoPFX set, the URL path runs and the file serves as its cache.
  if (!FpDFeSSL->URLPFX().empty())
    CarregarCertificadoDeURLPFX();
  else if (!FpDFeSSL->DadosPFX().empty())
    CarregarCertificadoDeDadosPFX();
  else if (!FpDFeSSL->ArquivoPFX().empty())
    CarregarCertificadoDeArquivoPFX();
  else if (!FpDFeSSL->NumeroSerie().empty())
    CarregarCertificadoDeNumeroSerie();
  else
    throw RUROdUZiZarivadev("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
  LerDadosDoCertificado();
  // Set only after every step succeeds; an exception leaves it false, so the next lazy call
  // retries.
  FpCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNaoLido() {
  if (!FpCertificadoLido) CarregarCertificado();
}

// An empty serial number counts as no data. Loading still runs at most once while
// FpCertificadoLido stays true.
void TDFeSSLCryptClass::CarregarDadosSeNecessario() {
  if (FpDadosCertificado->NumeroSerie().empty()) CarregarCertificadoSeNaoLido();
}

// Each getter may trigger the first load, so any of them can throw the loading errors.
std::string TDFeSSLCryptClass::CertNumeroSerie() {
  CarregarDadosSeNecessario();
  return FpDadosCertificado->NumeroSerie();
}
std::string TDFeSSLCryptClass::CertIssuerName() {
  CarregarDadosSeNecessario();
  return FpDadosCertificado->IssuerName();
}
std::string TDFeSSLCryptClass::CertCertificadora() {
  CarregarDadosSeNecessario();
  return FpDadosCertificado->Certificadora();
}
TDateTime TDFeSSLCryptClass::CertDataVenc() {
  CarregarDadosSeNecessario();
  return FpDadosCertificado->DataVenc();
}
std::string TDFeSSLCryptClass::CertSubjectName() {
  CarregarDadosSeNecessario();
  return FpDadosCertificado->SubjectName();
}
std::string TDFeSSLCryptClass::CertRazaoSocial() {
  CarregarDadosSeNecessario();
  return FpDadosCertificado->RazaoSocial();
}
std::string TDFeSSLCryptClass::CertCNPJ() {
  CarregarDadosSeNecessario();
  return FpDadosCertificado->CNPJ();
}
TSSLTipoCertificado TDFeSSLCryptClass::CertTipo() {
  CarregarDadosSeNecessario();
  return FpDadosCertificado->Tipo();
}

}  // namespace nfe
