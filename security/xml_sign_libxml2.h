#pragma once
// The XML signer over libxml2: enveloped signatures with Canonical XML 1.0,
// schema validation and signature checks.
#include <libxml/tree.h>

#include <string>

#include "security/ssl_xml_sign_class.h"

namespace nfe {

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
 public:
  explicit TDFeSSLXmlSignLibXml2(TDFeSSL& aDFeSSL) : TDFeSSLXmlSignClass(aDFeSSL) {}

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
  virtual void AjustarNoAssinatura(std::string& nome, std::string& ns);
  std::string ClassName() const override { return "TDFeSSLXmlSignLibXml2"; }

 private:
  void Inicializar();
  // Signs a plain document straight from its text (see c14n_texto.h); false
  // when the text needs the parser.
  bool AssinarTextoSimples(const std::string& xml, bool declaraUTF8, const std::string& id,
                           const std::string& docElement, const std::string& infElement,
                           std::string& saida);
  xmlNode* LocalizarNoAssinatura(xmlDoc* doc, std::string nome, const std::string& infElement,
                                 std::string ns);
};

// Canonical XML 1.0 without comments of a node in its own document (its
// in-scope namespaces as the standard gives them), or of the whole document
// when node is null or the root.
std::string CanonizarNo(xmlDoc* doc, xmlNode* node);
// The first element of that name (prefix ignored) in document order from start.
xmlNode* LocalizarElemento(xmlNode* start, const std::string& nome);

}  // namespace nfe
