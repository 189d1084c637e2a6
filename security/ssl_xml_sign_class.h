#pragma once
// Base of the XML signers, and the signature-template routines they share.
#include <string>

#include "security/ssl_types.h"

namespace nfe {

class TDFeSSL;

class TDFeSSLXmlSignClass {
 public:
  explicit TDFeSSLXmlSignClass(TDFeSSL& aDFeSSL) : FpDFeSSL(&aDFeSSL) {}
  virtual ~TDFeSSLXmlSignClass() = default;
  TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
  TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

  virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                              const std::string& infElement, const std::string& SignatureNode,
                              const std::string& SelectionNamespaces,
                              const std::string& IdSignature, const std::string& IdAttr);
  virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                       std::string& MsgErro);
  virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                   const std::string& infElement, const std::string& SignatureNode,
                                   const std::string& SelectionNamespaces,
                                   const std::string& IdSignature, const std::string& IdAttr);
  virtual std::string ClassName() const { return "TDFeSSLXmlSignClass"; }

 protected:
  std::string InserirModeloAssinatura(const std::string& ConteudoXML, bool AddX509Data,
                                      const std::string& docElement, const std::string& IdAttr,
                                      const std::string& IdSignature);
  TSSLDgst DigestDaAssinatura(const std::string& XML);
  // Tidies a signature written by another signer: a declaration other than
  // UTF-8 dropped, line breaks and the blanks of the signature value and
  // key information taken out, and the certificate given (or, with none
  // given, the last one written) left alone in KeyInfo.
  std::string AjustarXMLAssinado(const std::string& ConteudoXML, const std::string& X509DER = "");

  TDFeSSL* FpDFeSSL;
};

bool XmlContemAssinatura(const std::string& XML);
std::string ObterIdReferencia(const std::string& XML, const std::string& docElement,
                              const std::string& IdAttr);
std::string MontarModeloAssinatura(const std::string& URI, bool AddX509Data,
                                   const std::string& IdSignature, TSSLDgst Digest);
// For a document whose Signature declares the only namespace in scope of its
// SignedInfo: the canonical form of SignedInfo, and the whole Signature as
// the signer writes it (every element with an end tag, X509Data included).
std::string SignedInfoCanonico(const std::string& URI, TSSLDgst Digest,
                               const std::string& DigestValue);
std::string AssinaturaCompleta(const std::string& URI, TSSLDgst Digest,
                               const std::string& DigestValue, const std::string& SignatureValue,
                               const std::string& X509Certificate);

}  // namespace nfe
