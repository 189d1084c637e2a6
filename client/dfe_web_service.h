#pragma once
// TDFeWebService: one call to a tax-authority web service. Executar runs the
// steps in a fixed order (prepare, build the message, wrap it in a SOAP 1.2
// envelope, save the request, transmit, read the reply, log a summary, save
// the reply, finish); each service class says which service it calls, what
// it sends and how it reads the answer. TNFeWebService adds what every NF-e
// service shares: the address from the services table, the component's
// status and the header version.
#include <exception>
#include <string>
#include <vector>

#include "client/configuracoes.h"
#include "model/document_codes.h"
#include "model/layout_codes.h"
#include "model/leitor_xml.h"
#include "platform/date_time.h"

namespace nfe {

class TGerador;
class TVEVuDFe;
class TVEVuNFe;

class TDFeWebService {
 public:
  explicit TDFeWebService(TVEVuDFe& AOwner);
  virtual ~TDFeWebService() = default;
  TDFeWebService(const TDFeWebService&) = delete;
  TDFeWebService& operator=(const TDFeWebService&) = delete;

  // One call: True when the reply carries the service's success code, False
  // with Msg set otherwise. Failures inside the call are raised as
  // RUROdUZiZarivadev with the service's error text and the cause.
  virtual bool Executar();
  // Resets the call's texts (each service also its results).
  virtual void Clear();
  // The service's class name, as the log and the error texts show it.
  virtual std::string ClassName() const { return "TDFeWebService"; }

  // True when the owner sends through a fiscal integrator.
  bool UsaIntegrador() const;
  // Gives a message writer the component's formatting settings.
  void AplicarOpcoesGerador(TGerador& Gerador);

  const std::string& SoapVersion() const { return FPSoapVersion; }
  const std::string& SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
  const std::string& HeaderElement() const { return FPHeaderElement; }
  const std::string& BodyElement() const { return FPBodyElement; }
  const std::string& CabMsg() const { return FPCabMsg; }
  const std::string& DadosMsg() const { return FPDadosMsg; }
  const std::string& EnvelopeSoap() const { return FPEnvelopeSoap; }
  const std::string& RetornoWS() const { return FPRetornoWS; }
  const std::string& RetWS() const { return FPRetWS; }
  const std::string& Msg() const { return FPMsg; }
  const std::string& URL() const { return FPURL; }
  const std::string& VersaoServico() const { return FPVersaoServico; }
  const std::string& ArqEnv() const { return FPArqEnv; }
  const std::string& ArqResp() const { return FPArqResp; }
  const std::string& Servico() const { return FPServico; }
  const std::string& SoapAction() const { return FPSoapAction; }
  const std::string& MimeType() const { return FPMimeType; }
  const std::string& AuthorizationHeader() const { return FPAuthorizationHeader; }
  bool ValidateReturnCode() const { return FPValidateReturnCode; }
  // True once this call's request may have reached the server: it went out
  // on an established connection. A failure before that point sent nothing.
  bool Transmitido() const { return FPTransmitido; }
  // True when the call failed before anything was sent because the server
  // could not be reached (no connection, a TLS handshake that failed or was
  // refused); a local failure, such as an expired certificate, is not.
  bool SemConexao() const { return FPSemConexao; }

 protected:
  virtual void FazerLog(const std::string& Msg, bool Exibir);
  // Logs "ERRO: " and the text and raises it with E's message on a new line,
  // unless the log handler took it as handled.
  virtual void GerarException(const std::string& Msg, const std::exception* E = nullptr);
  virtual void PrepararServico();
  virtual void DefinirServicoEAction();
  virtual void DefinirURL();
  virtual void DefinirDadosMsg();
  virtual void PrepararIntegrador();
  virtual void MontarEnvelopeSoap();
  virtual void GravarRequisicao();
  virtual void TransmitirEnvelope();
  virtual bool TratarResposta();
  virtual void GravarRetorno();
  virtual void EncerrarServico() {}
  // Raises "Erro ao obter resposta do webservice." with the raw reply when
  // no reply message was found.
  virtual void ExigirRetorno();
  // The reply message of RetornoWS, found in the parsed reply: the one
  // element of the SOAP Body that is one of the result elements (under any
  // prefix, in any letter case) or, as some older services answer, the
  // reply document itself (one of Raizes, in the NF-e namespace). Comments
  // and CDATA sections are never that element. The message is the result's
  // reply document (its one element, or its text when that is a document
  // of its own, escaped or in CDATA), as the authority wrote it (with the
  // declarations it uses from the envelope), and NoDoRetorno is that
  // document in the parsed reply, for the readers. "" when the reply cannot
  // be read, when the Body holds none or two such elements, when the result
  // holds two documents, or when its document is not of the NF-e namespace.
  std::string ExtrairRetorno(const std::vector<std::string>& Resultados,
                             const std::vector<std::string>& Raizes);
  // The reply document found by ExtrairRetorno, parsed once; null when
  // there is none (or it was text that is no XML as it stands).
  const xmlNode* NoDoRetorno() const { return FNoRetorno; }
  virtual std::string RaizServicoWsdl();
  virtual void AssinarDadosMsg(const std::string& ConteudoXML, const std::string& docElement,
                               const std::string& infElement, const std::string& MsgErro,
                               const std::string& SignatureNode = "",
                               const std::string& SelectionNamespaces = "",
                               const std::string& IdSignature = "");
  // The summary logged after a reply and the service's own error text.
  virtual std::string TextoResumo() { return ""; }
  virtual std::string TextoErro(const std::exception&) { return ""; }
  virtual std::string ConteudoCabecalho();
  virtual std::string GerarVersaoDadosSoap();
  virtual std::string TagUFSoap();
  // Start of the saved files' names: the moment the call started.
  virtual std::string PrefixoDosArquivos();

  // A reply message was found but cannot be read: raised like a missing one,
  // with the raw reply (or why it was not read), so the call never passes
  // for answered.
  [[noreturn]] void RespostaIlegivel();

  TVEVuDFe& Owner() const { return *FPDFeOwner; }

  std::string FPSoapVersion;
  std::string FPSoapEnvelopeAtributtes;
  std::string FPHeaderElement;
  std::string FPBodyElement;
  std::string FPCabMsg;
  std::string FPDadosMsg;
  std::string FPEnvelopeSoap;
  std::string FPRetornoWS;
  std::string FPRetWS;
  std::string FPMsg;
  std::string FPURL;
  std::string FPVersaoServico;
  TConfiguracoes* FPConfiguracoes;
  TVEVuDFe* FPDFeOwner;
  std::string FPArqEnv;
  std::string FPArqResp;
  std::string FPServico;
  std::string FPSoapAction;
  std::string FPMimeType;
  std::string FPAuthorizationHeader;
  bool FPValidateReturnCode = true;

 private:
  // Saves one request or reply file into the configured folder, readable by
  // its owner only: they can hold the CSC, card data and the merchant's data.
  void SalvarArquivo(const std::string& Sufixo, const std::string& Conteudo, bool EhUTF8);
  void Transmitir();

  TDateTime FInicioChamada = 0;
  // The reply as parsed, and the document inside it when the result carried
  // it as text; FNoRetorno points into one of them.
  TLeitorXml FLeitorRetorno;
  TLeitorXml FLeitorInterno;
  const xmlNode* FNoRetorno = nullptr;
  std::string FErroRetorno;
  bool FPTransmitido = false;
  bool FPSemConexao = false;
};

class TNFeWebService : public TDFeWebService {
 public:
  explicit TNFeWebService(TVEVuNFe& AOwner);

  void Clear() override;
  std::string ClassName() const override { return "TNFeWebService"; }

  TStatusVEVuNFe Status() const { return FPStatus; }
  TLayOut Layout() const { return FPLayout; }

  // The model of an access key (positions 21 and 22), or the configured one.
  TpcnModeloDF ModeloDaChaveOuPadrao(const std::string& AChave) const;

 protected:
  void PrepararServico() override;
  void DefinirURL() override;
  void PrepararIntegrador() override;
  void TransmitirEnvelope() override;
  void EncerrarServico() override;
  // Puts back the TLS version and the header element the call started with.
  void RestaurarTransporte();
  std::string GerarVersaoDadosSoap() override;

  TVEVuNFe& OwnerNFe() const;

  TStatusVEVuNFe FPStatus = TStatusVEVuNFe::stIdle;
  TLayOut FPLayout = TLayOut::LayNfeStatusServico;
  TConfiguracoesNFe* FPConfiguracoesNFe;

 private:
  TSSLType FOldSSLType = TSSLType::LT_TLSv1_2;
  std::string FOldHeaderElement;
};

}  // namespace nfe
