#pragma once
// The security facade: the one object through which the fiscal component
// reaches certificates, hashing, XML signatures, schema validation and HTTPS.
// It holds one provider of each family and forwards to it.
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "security/dados_certificado.h"
#include "security/dfe_send_thread.h"
#include "security/ssl_crypt_class.h"
#include "security/ssl_http_class.h"
#include "security/ssl_types.h"
#include "security/ssl_util.h"
#include "security/ssl_xml_sign_class.h"

namespace nfe {

using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& ConteudoXML, const std::string& docElement,
                       const std::string& infElement, const std::string& SignatureNode,
                       const std::string& SelectionNamespaces, const std::string& IdSignature)>;

class TDFeSSL {
 public:
  TDFeSSL();
  ~TDFeSSL();
  TDFeSSL(const TDFeSSL&) = delete;
  TDFeSSL& operator=(const TDFeSSL&) = delete;

  void Clear();

  // --- provider choices
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SSLCryptLib(TSSLCryptLib v);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SSLHttpLib(TSSLHttpLib v);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SSLXmlSignLib(TSSLXmlSignLib v);
  // Applies a preset in the order crypt, HTTP, signer (libCustom: nothing).
  void SSLLib(TSSLLib v);

  TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
  TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
  TDFeSSLXmlSignClass& SSLXmlSignClass();

  // --- plain settings
  TSSLType SSLType() const { return FSSLType; }
  void SSLType(TSSLType v) { FSSLType = v; }
  TSSLDgst SSLDgst() const { return FSSLDgst; }
  void SSLDgst(TSSLDgst v) { FSSLDgst = v; }
  TSSLStoreLocation StoreLocation() const { return FStoreLocation; }
  void StoreLocation(TSSLStoreLocation v) { FStoreLocation = v; }
  const std::string& StoreName() const { return FStoreName; }
  void StoreName(const std::string& v) { FStoreName = v; }
  const std::string& ProxyHost() const { return FProxyHost; }
  void ProxyHost(const std::string& v) { FProxyHost = v; }
  const std::string& ProxyPort() const { return FProxyPort; }
  void ProxyPort(const std::string& v) { FProxyPort = v; }
  const std::string& ProxyUser() const { return FProxyUser; }
  void ProxyUser(const std::string& v) { FProxyUser = v; }
  const std::string& ProxyPass() const { return FProxyPass; }
  void ProxyPass(const std::string& v) { FProxyPass = v; }
  int TimeOut() const { return FTimeOut; }
  void TimeOut(int v) { FTimeOut = v; }
  bool TimeOutPorThread() const { return FTimeOutPorThread; }
  void TimeOutPorThread(bool v) { FTimeOutPorThread = v; }
  const std::string& NameSpaceURI() const { return FNameSpaceURI; }
  void NameSpaceURI(const std::string& v) { FNameSpaceURI = v; }
  bool UseCertificateHTTP() const { return FUseCertificateHTTP; }
  void UseCertificateHTTP(bool v) { FUseCertificateHTTP = v; }
  // Folder of further trusted certificates for HTTPS servers, besides the
  // system's and the program's own ICP-Brasil roots.
  const std::string& PastaCertificadosConfiaveis() const { return FPastaCertificadosConfiaveis; }
  void PastaCertificadosConfiaveis(const std::string& v) { FPastaCertificadosConfiaveis = v; }
  // The most bytes a reply body may hold: a larger one is refused with an
  // error before it fills the memory. 0 lifts the limit.
  size_t TamanhoMaximoResposta() const { return FTamanhoMaximoResposta; }
  void TamanhoMaximoResposta(size_t v) { FTamanhoMaximoResposta = v; }
  TDFeSSLAntesDeAssinar AntesDeAssinar;
  // Every pause while a send through its own thread is awaited, in
  // milliseconds. Sleeps the calling thread unless replaced (tests move the
  // clock here).
  std::function<void(int milissegundos)> Pausar;

  // --- certificate sources
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void ArquivoPFX(const std::string& v);
  const std::string& DadosPFX() const { return FDadosPFX; }
  void DadosPFX(const std::string& v);
  const std::string& URLPFX() const { return FURLPFX; }
  void URLPFX(const std::string& v);
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  void NumeroSerie(const std::string& v);
  // The password is held masked; reading it gives the plain bytes in a
  // holder that wipes them, for the moment a provider needs them.
  TBytesSeguros Senha() const;
  void Senha(const std::string& v);

  // --- certificate
  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  void DescarregarCertificado();
  void LerCertificadosStore();
  std::string SelecionarCertificado();
  bool CarregarCertificadoPublico(const std::string& DadosX509Base64);
  void ValidarCNPJCertificado(const std::string& CNPJDocumento);
  bool CertificadoLido() const;
  TCertContext* CertContextWinApi();
  std::string CertNumeroSerie();
  std::string CertIssuerName();
  std::string CertCertificadora();
  TDateTime CertDataVenc();
  std::string CertSubjectName();
  std::string CertRazaoSocial();
  std::string CertCNPJ();
  TSSLTipoCertificado CertTipo();
  TDadosCertificado& DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
  TListaCertificados& ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }

  // --- XML
  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& SignatureNode = "",
                      const std::string& SelectionNamespaces = "",
                      const std::string& IdSignature = "", const std::string& IdAttr = "");
  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                           const std::string& infElement = "",
                           const std::string& SignatureNode = "",
                           const std::string& SelectionNamespaces = "",
                           const std::string& IdSignature = "", const std::string& IdAttr = "");

  // --- HTTP
  std::string Enviar(std::string& ConteudoXML, const std::string& AURL,
                     const std::string& ASoapAction, std::string AMimeType = "",
                     const std::string& AAuthorizationHeader = "", bool AValidateReturnCode = true);
  void HTTPMethod(const std::string& AMethod, const std::string& AURL);
  std::string HTTPGet(const std::string& AURL);
  std::string HTTPPost(const std::string& ADataToSend, const std::string& AURL);
  int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
  int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }
  // After Enviar: whether its request may have reached the server (always
  // when it returned a reply), and, when it failed before any did, whether
  // that was for want of a connection to the server (a local failure, such
  // as an unreadable certificate, is not).
  bool RequisicaoEnviada() const { return FRequisicaoEnviada; }
  bool SemConexao() const { return FSemConexao; }

  // --- hashing
  std::string CalcHash(std::istream* AStream, TSSLDgst Digest,
                       TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
  std::string CalcHash(const std::string& AString, TSSLDgst Digest,
                       TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
  std::string CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                       TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
  std::string CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest,
                              TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa,
                              bool Assina = false);
  bool ValidarHash(std::istream* AStream, TSSLDgst Digest, const std::string& Hash,
                   bool Assinado = false);
  bool ValidarHash(const std::string& AString, TSSLDgst Digest, const std::string& Hash,
                   bool Assinado = false);
  bool ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                   const std::string& Hash, bool Assinado = false);
  std::string CalcHMAC(const std::string& BinaryString, const std::string& AKey, TSSLDgst Digest);

  std::mutex& HttpSendCriticalSection() { return *FHttpSendCriticalSection; }

 private:
  friend class TDFeSendThread;

  std::unique_ptr<TDFeSSLCryptClass> CriarCryptClass(TSSLCryptLib v);
  std::unique_ptr<TDFeSSLHttpClass> CriarHttpClass(TSSLHttpLib v);
  std::unique_ptr<TDFeSSLXmlSignClass> CriarXmlSignClass(TSSLXmlSignLib v);
  void DescarregarSeLido();

  std::string FURLPFX;
  std::string FArquivoPFX;
  std::string FDadosPFX;
  std::string FNameSpaceURI;
  std::string FNumeroSerie;
  std::string FProxyHost, FProxyPass, FProxyPort, FProxyUser;
  std::string FPastaCertificadosConfiaveis;
  size_t FTamanhoMaximoResposta = kTamanhoMaximoRespostaPadrao;
  TBytesSeguros FSenha;
  std::string FK;
  std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
  TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
  std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
  TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
  std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
  TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
  TSSLType FSSLType = TSSLType::LT_TLSv1_2;
  TSSLStoreLocation FStoreLocation = TSSLStoreLocation::slCurrentUser;
  std::string FStoreName;
  int FTimeOut = 5000;
  bool FTimeOutPorThread = false;
  bool FUseCertificateHTTP = true;
  bool FRequisicaoEnviada = false;
  bool FSemConexao = false;
  TSSLDgst FSSLDgst = TSSLDgst::dgstSHA1;
  // Shared with the send threads.
  std::shared_ptr<std::mutex> FHttpSendCriticalSection = std::make_shared<std::mutex>();
  std::shared_ptr<TEnviosEmCurso> FEnviosEmCurso = std::make_shared<TEnviosEmCurso>();
};

}  // namespace nfe
