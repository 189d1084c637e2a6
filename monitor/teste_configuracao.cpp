/*
 * Tells whether the NFC-e component can send and, if not, why, in texts for the status panel.
 * FalhaConfiguracaoInicial returns the first failing check among UF, certificate and CSC. When
 * loading the certificate throws, FalhaCertificado looks at the configured file, the inline PFX
 * data and the serial number to name the cause. FalhaTesteSimplificado and RelatorioTestesFalhas
 * call the status service and a receipt query through the given TConsultaRecibo, and the
 * please-wait window stays open while they run. Certificate failures start with one of two fixed
 * prefixes, which EhFalhaCertificado recognises.
 */
#include "monitor/teste_configuracao.h"

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>
#include <random>

#include "client/nfe_ret_recepcao.h"
#include "client/vevu_nfe.h"
#include "client/web_services.h"
#include "database/please_wait.h"
#include "platform/date_time.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nfe {

namespace {

// A receipt number nobody holds: the call proves the service answers, not
// what it answers.
std::string ReciboAleatorio() {
  // Any number from 0 to 99998 inclusive, written without leading zeros.
  std::random_device gerador;
  return std::to_string(std::uniform_int_distribution<int>(0, 99998)(gerador));
}

// Shows the please-wait window for a scope and closes it in the destructor, so every return,
// including those from the catch blocks, closes it.
class TAguardeAberto {
 public:
  explicit TAguardeAberto(const std::string& texto) { MostrarAguarde(texto); }
  ~TAguardeAberto() { FecharAguarde(); }
};

}  // namespace

namespace {

constexpr char kErroLeitura[] = "Erro ao ler certificado.";
constexpr char kErroValidade[] = "Verifique a data de validade do certificado.";
constexpr char kOutroCnpj[] = "Certificado digital de outro CNPJ: ";

// The two texts the gate has always shown, each followed by the cause.
std::string ErroLeitura(const std::string& causa) {
  // sizeof counts the terminating NUL, so minus 2 also drops the final period: "Erro ao ler
  // certificado." (24 characters, sizeof 25) keeps 23, and the result reads "Erro ao ler
  // certificado: " followed by the cause.
  return std::string(kErroLeitura, sizeof kErroLeitura - 2) + ": " + causa;
}
std::string ErroValidade(const std::string& causa) {
  return std::string(kErroValidade, sizeof kErroValidade - 2) + ": " + causa;
}

// Why a PFX could not be opened: not a PFX at all, or the password.
std::string CausaPFX(const std::string& dados, const std::string& senha) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.data());
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> pfx(
      d2i_PKCS12(nullptr, &p, static_cast<long>(dados.size())), PKCS12_free);
  if (!pfx) return "o arquivo não é um certificado digital PFX válido.";
  if (PKCS12_verify_mac(pfx.get(), senha.c_str(), static_cast<int>(senha.size())) != 1)
    return "senha do certificado digital incorreta.";
  return "";
}

// When the loaded certificate starts to be valid; 0 when it cannot be read.
// The gate asks at every start of sending, each send tick: a certificate is
// decoded once.
TDateTime InicioValidade(TVEVuNFe& componente) {
  // A one-entry cache shared by every call: the base64 DER last decoded and its start, replaced
  // when another certificate is loaded.
  static std::string derLido;
  static TDateTime inicioLido = 0;
  const std::string& base64 = componente.SSL().DadosCertificado().DERBase64();
  if (!derLido.empty() && base64 == derLido) return inicioLido;
  const std::string der = DecodificarBase64(base64);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<X509, decltype(&X509_free)> cert(
      d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
  struct tm t {};
  TDateTime inicio = 0;
  // The certificate's time is UTC; the program's clock is local time.
  if (cert && ASN1_TIME_to_tm(X509_get0_notBefore(cert.get()), &t) == 1)
    inicio = DataHoraLocalDeUnix(static_cast<int64_t>(timegm(&t)));
  // The result is cached even when it is 0, so an unreadable certificate is not decoded again on
  // the next tick.
  derLido = base64;
  inicioLido = inicio;
  return inicio;
}

}  // namespace

std::string FalhaCertificado(TVEVuNFe& componente) {
  TDFeSSL& ssl = componente.SSL();
  TDateTime vencimento = 0;
  try {
    // If CertDataVenc throws, the certificate is taken as not loaded. The catch then tests in turn
    // for nothing configured, a missing file, a bad PFX or password, and a serial number not
    // found.
    vencimento = ssl.CertDataVenc();
  } catch (const std::exception& e) {
    const std::string arquivo = ssl.ArquivoPFX();
    const std::string serie = ssl.NumeroSerie();
    if (arquivo.empty() && ssl.DadosPFX().empty() && serie.empty())
      return ErroLeitura("nenhum certificado digital configurado.");
    if (!arquivo.empty() && ssl.DadosPFX().empty() && serie.empty() && !ArquivoExiste(arquivo))
      return ErroLeitura("arquivo do certificado digital não encontrado (" + arquivo + ").");
    if (serie.empty()) {
      std::string dados = ssl.DadosPFX();
      if (dados.empty() && ArquivoExiste(arquivo)) dados = LerArquivo(arquivo);
      if (const std::string causa = CausaPFX(dados, ssl.Senha().str()); !causa.empty())
        return ErroLeitura(causa);
    } else if (Pos("não encontrado", e.what()) > 0) {
      return ErroLeitura("certificado digital de número de série " + serie +
                         " não encontrado no repositório de certificados.");
    }
    return ErroLeitura(e.what());
  }
  // Dates only, with no time of day. On the expiry day both sides are equal, so the certificate
  // passes; from the next day it fails.
  if (DateOf(Now()) > DateOf(vencimento))
    return ErroValidade("vencido em " + FormatDateTime("dd/mm/yyyy", vencimento) + ".");
  // Reached only with a loaded, unexpired certificate. A start that cannot be read is 0, which is
  // never later than Now(), so it does not fail here.
  if (const TDateTime inicio = InicioValidade(componente); inicio > Now())
    return ErroValidade("válido somente a partir de " + FormatDateTime("dd/mm/yyyy hh:nn", inicio) +
                        ".");
  return "";
}

std::string FalhaEmitenteDoCertificado(TVEVuNFe& componente, const std::string& cnpjEmitente) {
  // A company signs with its own certificate: the CNPJ root must match.
  const std::string emitente = SoDigitos(cnpjEmitente);
  if (emitente.size() != 14) return "";
  std::string certificado;
  try {
    certificado = SoDigitos(componente.SSL().CertCNPJ());
  } catch (const std::exception&) {
    // A certificate that cannot be read is the gate's to tell.
    return "";
  }
  // The first 8 digits are the CNPJ root, so another branch of the same company passes. A
  // certificate whose digits are not 14 long also passes.
  if (certificado.size() == 14 && emitente.substr(0, 8) != certificado.substr(0, 8))
    return kOutroCnpj + std::string("o certificado é do CNPJ ") + certificado +
           " e as NFC-e a enviar são do emitente " + emitente + ".";
  return "";
}

// Matches the two prefixes that ErroLeitura and ErroValidade build. The kOutroCnpj text does not
// start with either, so it is not counted.
bool EhFalhaCertificado(const std::string& falha) {
  return falha.starts_with(std::string(kErroLeitura, sizeof kErroLeitura - 2)) ||
         falha.starts_with(std::string(kErroValidade, sizeof kErroValidade - 2));
}

std::string FalhaConfiguracaoInicial(const std::string& uf, TVEVuNFe& componente) {
  const TConfiguracoesNFe& c = componente.Configuracoes();
  if (uf.empty()) return "Necessário preencher o campo UF da Empresa Emitente (Webservice).";
  if (std::string falha = FalhaCertificado(componente); !falha.empty()) return falha;
  if (Trim(c.Geral().CSC()).empty())
    return "Necessário preencher o campo código de seguraça do contribuinte(token).";
  if (Trim(c.Geral().IdCSC()).empty())
    return "Necessário preencher o campo código de seguraça do contribuinte(Id token).";
  return "";
}

// Stops at the first exception: if the status service throws, the receipt query is never called.
// The value Executar returns is ignored.
std::string FalhaTesteSimplificado(TVEVuNFe& componente, const TConsultaRecibo& consultarRecibo) {
  TAguardeAberto aguarde("Verificando funcionamento...");
  try {
    componente.WebServices().StatusServico().Executar();
  } catch (const std::exception& e) {
    return std::string("Erro consulta webservice:") + e.what();
  }
  try {
    consultarRecibo(ReciboAleatorio());
  } catch (const std::exception& e) {
    return std::string("Erro consulta recibo: \r") + e.what();
  }
  return "";
}

// Unlike FalhaTesteSimplificado, every check runs whatever the earlier ones gave. Each exception
// text is kept for the details appended after the summary, in the order web service, certificate,
// receipt.
std::string RelatorioTestesFalhas(TVEVuNFe& componente, bool comInternet, int ambiente,
                                  const TConsultaRecibo& consultarRecibo) {
  TAguardeAberto aguarde("Verificando funcionamento...");
  const TConfiguracoesNFe& c = componente.Configuracoes();
  std::string detalheWebService, detalheCertificado, detalheRecibo;

  bool sefaz = false;
  try {
    sefaz = componente.WebServices().StatusServico().Executar();
  } catch (const std::exception& e) {
    detalheWebService = std::string("\rErro consulta webservice:\r") + e.what();
  }
  const bool idCsc = !Trim(c.Geral().IdCSC()).empty();
  // The CSC counts as filled only when ambiente is 0 or 1. Any other value reports it as not
  // filled even when it is set.
  const bool csc = (ambiente == 0 || ambiente == 1) && !Trim(c.Geral().CSC()).empty();
  bool certificado = false;
  std::string validade;
  try {
    // If reading fails, validade stays empty, so the summary reads "Certificado (validade : )
    // Falhou...".
    validade = FormatDateTime("dd/mm/yyyy", componente.SSL().CertDataVenc());
    certificado = true;
  } catch (const std::exception& e) {
    detalheCertificado = std::string("\r\rErro consulta certificado: \r") + e.what();
  }
  bool consulta = false;
  try {
    consultarRecibo(ReciboAleatorio());
    consulta = true;
  } catch (const std::exception& e) {
    detalheRecibo = std::string("\r\rErro consulta recibo: \r") + e.what();
  }

  std::string texto = comInternet ? "Internet OK...\r" : "Internet Falhou..\r";
  texto += sefaz ? "SEFAZ OK... " : "SEFAZ Falhou... ";
  texto +=
      "Certificado (validade : " + validade + (certificado ? ") OK... " : ") Falhou... ") + "\r";
  texto += consulta ? "Consulta OK... " : "Consulta Falhou... ";
  texto += idCsc ? "ID token(CSC) preenchido OK... " : "ID token(CSC) não foi preenchido ";
  texto += csc ? "Código de seguração do contribuinte(CSC) preenchido OK... "
               : "Código de seguração do contribuinte(CSC) não foi preenchido ";
  return texto + detalheWebService + detalheCertificado + detalheRecibo;
}

void ConsultaReciboIndisponivel(const std::string&) {
  throw EVEVuNFeException("Consulta de recibo não disponível neste programa.");
}

// The receipt number is set on the service before Executar sends it. Only an exception from
// Executar reaches the caller as a failure.
void ConsultaReciboPeloComponente(TVEVuNFe& componente, const std::string& recibo) {
  TNFeRecibo& servico = componente.WebServices().Recibo();
  servico.Recibo(recibo);
  servico.Executar();
}

}  // namespace nfe
