/*
 * Implements the security facade: it holds one crypt, one HTTP and one signer provider, built by
 * factory functions from the chosen library, and forwards certificate, XML, HTTP and hash calls to
 * them. The certificate sources exclude each other, so setting a nonempty one clears the others
 * and unloads a loaded certificate, as does a new password, which is stored masked under a freshly
 * drawn key. Enviar either sends on the calling thread under the shared send lock or, with
 * TimeOutPorThread, starts a TDFeSendThread and polls it until it ends or the deadline passes. The
 * destructor waits for every send thread still running before it frees the providers.
 */
#include "security/dfe_ssl.h"

#include <openssl/rand.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "model/document_validator.h"
#include "platform/date_time.h"
#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/capicom.h"
#include "security/http_indy.h"
#include "security/http_open_ssl.h"
#include "security/http_win_http.h"
#include "security/open_ssl.h"
#include "security/win_crypt.h"
#include "security/xml_sign_libxml2.h"
#include "security/xml_sign_ms_xml.h"

namespace nfe {

namespace {

// outBase64 trims whitespace around the encoded text; a mode not listed falls through to the raw
// bytes.
std::string SaidaDoHash(const std::string& raw, TSSLHashOutput modo) {
  switch (modo) {
    case TSSLHashOutput::outHexa:
      return BytesParaHex(raw);
    case TSSLHashOutput::outBase64:
      return Trim(CodificarBase64(raw));
    case TSSLHashOutput::outBinary:
      return raw;
  }
  return raw;
}

// Every line, the last included, gets CRLF after it, so {"a","b"} gives "a\r\nb\r\n". An empty
// list gives an empty string, which CalcHash then refuses as an empty stream.
std::string TextoDaLista(const std::vector<std::string>& lista) {
  std::string out;
  for (const auto& l : lista) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// Block length of the digest's compression function, as HMAC requires.
size_t BlocoDoDigest(TSSLDgst d) { return d == TSSLDgst::dgstSHA512 ? 128 : 64; }

}  // namespace

TDFeSSL::TDFeSSL()
    : Pausar([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {
  // Clear builds the base providers, so every provider pointer is set from construction on.
  Clear();
}

TDFeSSL::~TDFeSSL() {
  // A send given up at its deadline may still be reading the settings and
  // the certificate; it was told to stop, so it ends soon.
  FEnviosEmCurso->AguardarTodos();
  // Reached only after AguardarTodos, so no send thread can still be reading the certificate that
  // is unloaded here.
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  FSSLCryptClass.reset();
  FSSLHttpClass.reset();
  FSSLXmlSignClass.reset();
}

void TDFeSSL::Clear() {
  FURLPFX.clear();
  FArquivoPFX.clear();
  FDadosPFX.clear();
  FNameSpaceURI.clear();
  FNumeroSerie.clear();
  FProxyHost.clear();
  FProxyPass.clear();
  FProxyPort.clear();
  FProxyUser.clear();
  FPastaCertificadosConfiaveis.clear();
  FTamanhoMaximoResposta = kTamanhoMaximoRespostaPadrao;
  FSenha.Limpar();
  // The key is dropped together with the password, so the next Senha call skips the comparison and
  // draws a new key.
  FK.clear();
  FSSLCryptLib = TSSLCryptLib::cryNone;
  FSSLHttpLib = TSSLHttpLib::httpNone;
  FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
  // Time-out in milliseconds; see Enviar for what 0 or less means.
  FTimeOut = 5000;
  FTimeOutPorThread = false;
  FSSLType = TSSLType::LT_TLSv1_2;
  FSSLDgst = TSSLDgst::dgstSHA1;
  FStoreLocation = TSSLStoreLocation::slCurrentUser;
  FStoreName = "My";
  FUseCertificateHTTP = true;
  AntesDeAssinar = nullptr;
  FSSLCryptClass.reset();
  FSSLHttpClass.reset();
  FSSLXmlSignClass.reset();
  // The base providers match the None choices just stored, so a later SSLCryptLib(cryNone) and the
  // like return early without rebuilding.
  FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
  FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(*this);
  FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
}

// --- provider choices ---------------------------------------------------------

std::unique_ptr<TDFeSSLCryptClass> TDFeSSL::CriarCryptClass(TSSLCryptLib v) {
  // cryNone and any value not listed fall back to the base provider.
  switch (v) {
    case TSSLCryptLib::cryWinCrypt:
      return std::make_unique<TDFeWinCrypt>(*this);
    case TSSLCryptLib::cryOpenSSL:
      return std::make_unique<TDFeOpenSSL>(*this);
    case TSSLCryptLib::cryCapicom:
      return std::make_unique<TDFeCapicom>(*this);
    case TSSLCryptLib::cryNone:
      break;
  }
  return std::make_unique<TDFeSSLCryptClass>(*this);
}

std::unique_ptr<TDFeSSLHttpClass> TDFeSSL::CriarHttpClass(TSSLHttpLib v) {
  switch (v) {
    case TSSLHttpLib::httpWinHttp:
    // WinINet is served by the WinHttp transport.
    case TSSLHttpLib::httpWinINet:
      return std::make_unique<TDFeHttpWinHttp>(*this);
    case TSSLHttpLib::httpOpenSSL:
      return std::make_unique<TDFeHttpOpenSSL>(*this);
    case TSSLHttpLib::httpIndy:
      return std::make_unique<TDFeHttpIndy>(*this);
    case TSSLHttpLib::httpNone:
      break;
  }
  return std::make_unique<TDFeSSLHttpClass>(*this);
}

std::unique_ptr<TDFeSSLXmlSignClass> TDFeSSL::CriarXmlSignClass(TSSLXmlSignLib v) {
  switch (v) {
    case TSSLXmlSignLib::xsLibXml2:
      return std::make_unique<TDFeSSLXmlSignLibXml2>(*this);
    case TSSLXmlSignLib::xsMsXml:
      return std::make_unique<TDFeSSLXmlSignMsXml>(*this);
    case TSSLXmlSignLib::xsMsXmlCapicom:
      return std::make_unique<TDFeSSLXmlSignMsXmlCapicom>(*this);
    case TSSLXmlSignLib::xsNone:
    // xsXmlSec lands on the base signer here, but SSLXmlSignLib refuses it before calling this.
    case TSSLXmlSignLib::xsXmlSec:
      break;
  }
  return std::make_unique<TDFeSSLXmlSignClass>(*this);
}

void TDFeSSL::SSLCryptLib(TSSLCryptLib v) {
  // Choosing the library already in use does nothing, so a loaded certificate stays loaded.
  if (v == FSSLCryptLib) return;
  // The certificate is unloaded through the provider that loaded it, before that provider is
  // replaced.
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  FSSLCryptClass.reset();
  FSSLCryptClass = CriarCryptClass(v);
  FSSLCryptLib = v;
}

void TDFeSSL::SSLHttpLib(TSSLHttpLib v) {
  if (v == FSSLHttpLib) return;
  FSSLHttpClass.reset();
  FSSLHttpLib = v;  // stored first: the transport reads it when created
  FSSLHttpClass = CriarHttpClass(v);
}

void TDFeSSL::SSLXmlSignLib(TSSLXmlSignLib v) {
  if (v == FSSLXmlSignLib) return;
  if (v == TSSLXmlSignLib::xsXmlSec) {
    // Refused before anything is freed: the signer in place stays, and so
    // stays in step with the choice the facade reports.
    throw RUROdUZiZarivadev(
        "Suporte a \"xsXmlSec\" foi desativado por compilação. Verifique as diretivas "
        "\"DFE_SEM_OPENSSL\" ou \"DFE_SEM_XMLSEC\"");
  }
  FSSLXmlSignClass.reset();
  FSSLXmlSignClass = CriarXmlSignClass(v);
  FSSLXmlSignLib = v;
}

TDFeSSLXmlSignClass& TDFeSSL::SSLXmlSignClass() {
  // Builds a base signer when none is held, so callers always get an object.
  if (!FSSLXmlSignClass) FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
  return *FSSLXmlSignClass;
}

void TDFeSSL::SSLLib(TSSLLib v) {
  TSSLLibEscolhas e{};
  // When the preset gives no choices (libCustom), nothing changes. Otherwise a throw from
  // SSLXmlSignLib comes after crypt and HTTP have already been switched.
  if (!EscolhasDoSSLLib(v, e)) return;
  SSLCryptLib(e.Crypt);
  SSLHttpLib(e.Http);
  SSLXmlSignLib(e.XmlSign);
}

// --- certificate sources --------------------------------------------------------

void TDFeSSL::DescarregarSeLido() {
  // Unloads only a certificate that was read; with none read, nothing happens.
  if (FSSLCryptClass && FSSLCryptClass->CertificadoLido()) FSSLCryptClass->DescarregarCertificado();
}

void TDFeSSL::ArquivoPFX(const std::string& v) {
  if (v == FArquivoPFX) return;
  FArquivoPFX = v;
  // Setting an empty path clears nothing else. A nonempty path clears the serial number and the
  // data, but URLPFX is kept.
  if (!FArquivoPFX.empty()) {
    FNumeroSerie.clear();
    FDadosPFX.clear();
    DescarregarSeLido();
  }
}

void TDFeSSL::DadosPFX(const std::string& v) {
  if (v == FDadosPFX) return;
  FDadosPFX = v;
  if (!FDadosPFX.empty()) {
    FArquivoPFX.clear();
    FURLPFX.clear();
    FNumeroSerie.clear();
    DescarregarSeLido();
  }
}

void TDFeSSL::URLPFX(const std::string& v) {
  if (v == FURLPFX) return;
  FURLPFX = v;
  if (!FURLPFX.empty()) {
    FNumeroSerie.clear();
    FDadosPFX.clear();
    DescarregarSeLido();
  }
}

void TDFeSSL::NumeroSerie(const std::string& v) {
  if (v == FNumeroSerie) return;
  std::string s;
  for (char c : v)
    if (c != ' ') s.push_back(c);
  FNumeroSerie = Trim(UpperCase(s));
  if (!FNumeroSerie.empty()) {
    FArquivoPFX.clear();
    FDadosPFX.clear();
    FURLPFX.clear();
    DescarregarSeLido();
  }
}

// The stored value is masked again with the same key; as the header states, this gives the plain
// bytes.
TBytesSeguros TDFeSSL::Senha() const { return TBytesSeguros(EmbaralharComChave(FSenha.str(), FK)); }

void TDFeSSL::Senha(const std::string& v) {
  // With a key already drawn, the new value is masked and compared with the stored one, and an
  // equal password returns with key and certificate untouched. With no key, for example after
  // Clear, it always goes on.
  if (!FK.empty()) {
    TBytesSeguros mascarada(EmbaralharComChave(v, FK));
    if (mascarada.str() == FSenha.str()) return;
  }
  // A fresh nine-digit key from the system's generator for every new value.
  unsigned char aleatorio[9];
  // RAND_bytes returns 1 on success. On failure the throw comes before anything is changed, so the
  // old password and key remain.
  if (RAND_bytes(aleatorio, sizeof aleatorio) != 1)
    throw RUROdUZiZarivadev("Falha ao gerar a chave de proteção da senha");
  FK.clear();
  // Each random byte becomes one decimal digit through b % 10: byte 42 gives '2'.
  for (unsigned char b : aleatorio) FK.push_back(static_cast<char>('0' + b % 10));
  FSenha = TBytesSeguros(EmbaralharComChave(v, FK));
  // A certificate read with the old password is unloaded.
  DescarregarSeLido();
}

// --- certificate ----------------------------------------------------------------

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
void TDFeSSL::CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNaoLido(); }
void TDFeSSL::DescarregarCertificado() {
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}
void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

std::string TDFeSSL::SelecionarCertificado() {
  std::string serie = FSSLCryptClass->SelecionarCertificado();
  // An empty serial means nothing was chosen, so nothing is loaded.
  if (!serie.empty()) FSSLCryptClass->CarregarCertificado();
  return serie;
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  // The certificate is unloaded first, so even an empty input, which returns false, leaves none
  // loaded.
  DescarregarCertificado();
  if (DadosX509Base64.empty()) return false;
  return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::ValidarCNPJCertificado(const std::string& CNPJDocumento) {
  std::string doc = SoDigitos(CNPJDocumento);
  // The check runs only when both the document and the certificate give 14 digits; an 11-digit
  // document is not checked.
  if (doc.size() != 14) return;
  std::string cert = SoDigitos(CertCNPJ());
  if (cert.size() != 14) return;
  // Only the document's CNPJ is checked for validity; the certificate's is only compared.
  const std::string erro = MensagemValidacaoCNPJ(doc);
  if (!erro.empty()) throw RUROdUZiZarivadev("Erro CNPJ Documento: " + erro);
  // Only the first eight digits are compared, so "12345678000190" and "12345678000270" match.
  if (doc.substr(0, 8) != cert.substr(0, 8))
    throw RUROdUZiZarivadev("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

bool TDFeSSL::CertificadoLido() const {
  return FSSLCryptClass && FSSLCryptClass->CertificadoLido();
}

TCertContext* TDFeSSL::CertContextWinApi() {
  // Unlike the Cert getters below, this loads the certificate when it has not been read.
  FSSLCryptClass->CarregarCertificadoSeNaoLido();
  return FSSLCryptClass->CertContextWinApi();
}

std::string TDFeSSL::CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
std::string TDFeSSL::CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
std::string TDFeSSL::CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
TDateTime TDFeSSL::CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
std::string TDFeSSL::CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
std::string TDFeSSL::CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
std::string TDFeSSL::CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
TSSLTipoCertificado TDFeSSL::CertTipo() { return FSSLCryptClass->CertTipo(); }

// --- XML --------------------------------------------------------------------------

std::string TDFeSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces, const std::string& IdSignature,
                             const std::string& IdAttr) {
  std::string declaracao;
  // The declaration is remembered only when it declares UTF-8, so only such documents get it
  // restored after signing.
  if (XmlDeclaraUTF8(ConteudoXML)) declaracao = DeclaracaoDoXml(ConteudoXML);

  if (AntesDeAssinar) {
    std::string copia = ConteudoXML;
    AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
    // A hook that changes the copy replaces signing: its text is returned as it stands, without
    // the provider and without restoring the declaration.
    if (copia != ConteudoXML) return copia;
  }
  std::string assinado = SSLXmlSignClass().Assinar(
      ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature, IdAttr);
  // Restores the original declaration: it is put in front when the signer dropped it, or swapped
  // in at its first occurrence when the signer changed it.
  if (!declaracao.empty()) {
    std::string atual = DeclaracaoDoXml(assinado);
    if (atual.empty()) {
      assinado = declaracao + assinado;
    } else if (atual != declaracao) {
      size_t p = assinado.find(atual);
      assinado.replace(p, atual.size(), declaracao);
    }
  }
  return assinado;
}

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                      std::string& MsgErro) {
  // These throws come before MsgErro is cleared, so it keeps whatever it held.
  if (ArqSchema.empty()) throw RUROdUZiZarivadev("Arquivo de Schema não especificado");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ArqSchema, ec))
    throw RUROdUZiZarivadev("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
  MsgErro.clear();
  return SSLXmlSignClass().Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                  const std::string& infElement, const std::string& SignatureNode,
                                  const std::string& SelectionNamespaces,
                                  const std::string& IdSignature, const std::string& IdAttr) {
  // Cleared so that only this call's messages are returned.
  MsgErro.clear();
  return SSLXmlSignClass().VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                               SelectionNamespaces, IdSignature, IdAttr);
}

// --- HTTP -------------------------------------------------------------------------

std::string TDFeSSL::Enviar(std::string& ConteudoXML, const std::string& AURL,
                            const std::string& ASoapAction, std::string AMimeType,
                            const std::string& AAuthorizationHeader, bool AValidateReturnCode) {
  std::string resultado;
  // Reset before anything else, so a throw from loading the certificate leaves both false.
  FRequisicaoEnviada = false;
  FSemConexao = false;
  if (FUseCertificateHTTP) CarregarCertificadoSeNecessario();
  if (AMimeType.empty()) AMimeType = "application/soap+xml; charset=utf-8";

  if (!FTimeOutPorThread) {
    // The same mutex is taken by the send threads, so exchanges on the facade's transport and on
    // theirs never overlap.
    std::lock_guard<std::mutex> lock(*FHttpSendCriticalSection);
    try {
      resultado = FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, AMimeType,
                                        AAuthorizationHeader, AValidateReturnCode);
    } catch (...) {
      // After a failure, the transport tells whether the request left and whether the connection
      // was missing; a success sets RequisicaoEnviada at 597.
      FRequisicaoEnviada = FSSLHttpClass->RequisicaoEnviada();
      FSemConexao = FSSLHttpClass->SemConexao();
      throw;
    }
    FRequisicaoEnviada = true;
    return resultado;
  }

  // The deadline keeps the milliseconds of TimeOut: a time-out under a
  // second still gives the exchange its time. 0 or less sets none, as it
  // sets none for the transports.
  const bool comPrazo = FTimeOut > 0;
  const TDateTime prazo = IncMilliSecond(Now(), FTimeOut);
  // The thread starts sending at construction, on a new transport of FSSLHttpLib, not on
  // FSSLHttpClass.
  TDFeSendThread envio(this, FSSLHttpLib, ConteudoXML, AURL, ASoapAction, AMimeType);
  try {
    // Polls every 50 ms: with TimeOut 5000, about 100 pauses before the deadline. With no deadline
    // it waits until Done.
    while (!envio.Done() && (!comPrazo || Now() <= prazo))
      if (Pausar) Pausar(50);
  } catch (...) {
    // If Pausar throws, the send is abandoned first, so envio's destructor does not wait for the
    // exchange.
    envio.Abort();
    throw;
  }
  const bool terminado = envio.Done();
  resultado = envio.Response();
  const std::string erro = envio.ExceptMessage();
  if (terminado) {
    // The send ended, so its own account of the request and the connection is taken.
    FRequisicaoEnviada = envio.RequisicaoEnviada();
    FSemConexao = envio.SemConexao();
  } else {
    // Given up while the exchange still runs: its request may be out.
    envio.Abort();
    FRequisicaoEnviada = true;
  }
  // The error is checked first. A thread that ended with neither reply nor error, such as a
  // failure that is not a std::exception, is reported as a timeout.
  if (!erro.empty()) throw RUROdUZiZarivadev("Erro na thread de envio: " + erro);
  if (resultado.empty())
    throw RUROdUZiZarivadev("Timeout - Não foi possível obter a resposta do servidor");
  return resultado;
}

void TDFeSSL::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
  FSSLHttpClass->HTTPMethod(AMethod, AURL);
}

std::string TDFeSSL::HTTPGet(const std::string& AURL) {
  // HTTPGet and HTTPPost use the facade's transport on the calling thread, without the send lock
  // and without TimeOutPorThread.
  FSSLHttpClass->Clear();
  FSSLHttpClass->HTTPMethod("GET", AURL);
  return FSSLHttpClass->DataResp();
}

std::string TDFeSSL::HTTPPost(const std::string& ADataToSend, const std::string& AURL) {
  FSSLHttpClass->Clear();
  FSSLHttpClass->DataReq() = ADataToSend;
  FSSLHttpClass->HTTPMethod("POST", AURL);
  return FSSLHttpClass->DataResp();
}

// --- hashing ----------------------------------------------------------------------

std::string TDFeSSL::CalcHash(std::istream* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                              bool Assina) {
  if (!AStream) throw RUROdUZiZarivadev("Stream inválido");
  // The size is found by seeking to the end, and the stream is then rewound so the provider reads
  // from the start. A stream that cannot seek gives -1 from tellg and is refused as empty.
  AStream->seekg(0, std::ios::end);
  auto tamanho = AStream->tellg();
  AStream->seekg(0, std::ios::beg);
  if (tamanho <= 0) throw RUROdUZiZarivadev("Stream vazio");
  return SaidaDoHash(FSSLCryptClass->CalcHash(*AStream, Digest, Assina), ModoSaida);
}

std::string TDFeSSL::CalcHash(const std::string& AString, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                              bool Assina) {
  // An empty string is refused as an empty stream.
  std::istringstream s(AString);
  return CalcHash(&s, Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                              TSSLHashOutput ModoSaida, bool Assina) {
  return CalcHash(TextoDaLista(AStringList), Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest,
                                     TSSLHashOutput ModoSaida, bool Assina) {
  std::ifstream f(NomeArquivo, std::ios::binary);
  // Any failure to open is reported as "not found".
  if (!f) throw RUROdUZiZarivadev("Arquivo: " + NomeArquivo + " não encontrado");
  return CalcHash(&f, Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(std::istream* AStream, TSSLDgst Digest, const std::string& Hash,
                          bool Assinado) {
  if (!AStream) throw RUROdUZiZarivadev("Stream inválido");
  AStream->seekg(0, std::ios::end);
  auto tamanho = AStream->tellg();
  AStream->seekg(0, std::ios::beg);
  if (tamanho <= 0) throw RUROdUZiZarivadev("Stream vazio");
  // The hash is checked only after the stream has been found nonempty.
  if (Hash.empty()) throw RUROdUZiZarivadev("Hash vazio");
  return FSSLCryptClass->ValidarHash(*AStream, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const std::string& AString, TSSLDgst Digest, const std::string& Hash,
                          bool Assinado) {
  std::istringstream s(AString);
  return ValidarHash(&s, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                          const std::string& Hash, bool Assinado) {
  return ValidarHash(TextoDaLista(AStringList), Digest, Hash, Assinado);
}

std::string TDFeSSL::CalcHMAC(const std::string& BinaryString, const std::string& AKey,
                              TSSLDgst Digest) {
  // Standard HMAC (RFC 2104): the pads are one block of the digest long
  // (128 bytes for SHA-512), and a longer key is replaced by its digest.
  const size_t bloco = BlocoDoDigest(Digest);
  TBytesSeguros chave(AKey);
  // A key longer than a block is replaced by its digest: a 100-byte key with SHA-1 (64-byte block)
  // becomes 20 bytes.
  if (chave.str().size() > bloco)
    chave = TBytesSeguros(CalcHash(AKey, Digest, TSSLHashOutput::outBinary, false));
  TBytesSeguros ipad(std::string(bloco, '\x36')), opad(std::string(bloco, '\x5c'));
  // Pad bytes past the end of the key are left as they are, which equals XOR with a zero-padded
  // key.
  for (size_t i = 0; i < chave.str().size(); ++i) {
    ipad.str()[i] = static_cast<char>(ipad.str()[i] ^ chave.str()[i]);
    opad.str()[i] = static_cast<char>(opad.str()[i] ^ chave.str()[i]);
  }
  // Inner hash of (key XOR ipad) + message, then the outer hash of (key XOR opad) + inner, both as
  // raw bytes.
  std::string interno =
      CalcHash(ipad.str() + BinaryString, Digest, TSSLHashOutput::outBinary, false);
  return CalcHash(opad.str() + interno, Digest, TSSLHashOutput::outBinary, false);
}

}  // namespace nfe
