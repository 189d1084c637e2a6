#pragma once
// The XML objects the MSXML signers drive: a DOM document with XPath
// selection and a parse-error object, a schema cache, and the XML digital
// signature object (signing and verifying an enveloped signature with a key
// taken from a key container or from a certificate element). They sit on
// libxml2 and libxmlsec1.
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "security/libxml2_context.h"
#include "security/ssl_util.h"

namespace nfe {

struct TParseError {
  long errorCode = 0;  // 0: no error
  std::string reason;
  int line = 0;
  int linepos = 0;
};

class XMLSchemaCache50 {
 public:
  // Raises EOleException when the schema cannot be read or its target
  // namespace is not namespaceURI.
  void add(const std::string& namespaceURI, const std::string& location);
  const std::vector<std::pair<std::string, std::shared_ptr<xmlSchema>>>& Schemas() const {
    return schemas_;
  }

 private:
  std::vector<std::pair<std::string, std::shared_ptr<xmlSchema>>> schemas_;
};

class DOMDocument50 {
 public:
  bool async = true;
  bool validateOnParse = true;
  bool preserveWhiteSpace = false;
  bool resolveExternals = false;
  XMLSchemaCache50* schemas = nullptr;

  // False with parseError set when the text is not well-formed.
  bool loadXML(const std::string& xml);
  // "SelectionNamespaces": blank-separated xmlns:prefix="uri" declarations.
  void setProperty(const std::string& nome, const std::string& valor);
  // The first node the XPath selects from the document (or from contexto);
  // null when none.
  xmlNode* selectSingleNode(const std::string& xpath, xmlNode* contexto = nullptr);
  // The document's text: its declaration as it was given (without the
  // encoding), then every top-level node, each ended by CR LF.
  std::string xml() const;
  const TParseError& parseError() const { return parseError_; }
  // Validates against every schema of the cache; errorCode 0 when valid.
  TParseError validate();
  xmlDoc* Doc() const { return doc_.get(); }

 private:
  XmlDocPtr doc_;
  TParseError parseError_;
  std::vector<std::pair<std::string, std::string>> namespaces_;
  bool temDeclaracao_ = false;
};

// A signing or verifying key.
struct IXMLDSigKey {
  EvpPkeyPtr chave;
  X509Ptr certificado;  // written into KeyInfo; none for a bare public key
};
using IXMLDSigKeyPtr = std::shared_ptr<IXMLDSigKey>;

class TCapicomStore;

class MXDigitalSignature50 {
 public:
  // The Signature element to sign or verify; reads back null when none.
  void signature(xmlNode* no) { signature_ = no; }
  xmlNode* signature() const { return signature_; }
  void store(TCapicomStore* s) { store_ = s; }
  // The private key of a key container. Provider types other than 0 (token)
  // and 1 (RSA) raise EOleException "Provider type not supported."; a
  // container nobody holds raises EOleException "Keyset does not exist".
  IXMLDSigKeyPtr createKeyFromCSP(int tipo, const std::string& provedor,
                                  const std::string& container, int flags);
  // The public key of an X509Certificate element; null when unreadable.
  IXMLDSigKeyPtr createKeyFromNode(xmlNode* no);
  // Computes digest and signature in the Signature element; with modo 2 the
  // key's certificate is written into KeyInfo. Null when signing fails.
  IXMLDSigKeyPtr sign(const IXMLDSigKeyPtr& key, int modo);
  // The key when the signature and the digest hold, else null.
  IXMLDSigKeyPtr verify(const IXMLDSigKeyPtr& key);

 private:
  xmlNode* signature_ = nullptr;
  TCapicomStore* store_ = nullptr;
};

// libxmlsec1 set up once per process (Base64 written without line breaks);
// false when it cannot be.
bool GarantirXmlSecInicializado();

}  // namespace nfe
