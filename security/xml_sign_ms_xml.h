#pragma once
// The XML signers of the MSXML family: the DOM document signs, validates and
// verifies; the key comes from the certificate's key container, or (with
// CAPICOM) from the CAPICOM provider's certificate.
#include <string>

#include "security/ssl_xml_sign_class.h"

namespace nfe {

class DOMDocument50;

class TDFeSSLXmlSignMsXml : public TDFeSSLXmlSignClass {
 public:
  using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;

  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& SignatureNode,
                      const std::string& SelectionNamespaces, const std::string& IdSignature,
                      const std::string& IdAttr) override;
  bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
               std::string& MsgErro) override;
  bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                           const std::string& infElement, const std::string& SignatureNode,
                           const std::string& SelectionNamespaces, const std::string& IdSignature,
                           const std::string& IdAttr) override;
  std::string ClassName() const override { return "TDFeSSLXmlSignMsXml"; }

  // Empty node path: ".//ds:Signature"; namespaces: the "ds" declaration in
  // front unless they begin with it.
  static void AjustarNoEPrefixo(std::string& SignatureNode, std::string& SelectionNamespaces);

 protected:
  // Steps shared by both signers: the certificate loaded, the text decoded,
  // the template inserted when needed and the document loaded with the
  // selection namespaces; answers the node path of the signature.
  std::string CarregarParaAssinar(DOMDocument50& doc, const std::string& ConteudoXML,
                                  const std::string& docElement, const std::string& SignatureNode,
                                  const std::string& SelectionNamespaces,
                                  const std::string& IdSignature, const std::string& IdAttr);
};

class TDFeSSLXmlSignMsXmlCapicom : public TDFeSSLXmlSignMsXml {
 public:
  using TDFeSSLXmlSignMsXml::TDFeSSLXmlSignMsXml;

  std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                      const std::string& infElement, const std::string& SignatureNode,
                      const std::string& SelectionNamespaces, const std::string& IdSignature,
                      const std::string& IdAttr) override;
  std::string ClassName() const override { return "TDFeSSLXmlSignMsXmlCapicom"; }
};

}  // namespace nfe
