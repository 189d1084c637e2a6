/*
 * These types provide an MSXML-like API over libxml2 and libxmlsec1. DOMDocument50 loads XML
 * through the restricted parser, selects nodes by XPath with prefixes set through setProperty,
 * writes itself back out, and validates against the schemas of an XMLSchemaCache50.
 * XMLSchemaCache50 takes its schemas from the process-wide cache after checking their target
 * namespace. MXDigitalSignature50 builds keys from a key container or a base64 certificate node,
 * and signs or verifies its signature_ node. libxmlsec1 is set up once per process by
 * GarantirXmlSecInicializado, and its errors are kept per thread in ultimoErroXmlSec, which sign
 * and verify clear before each run.
 */
#include "security/ms_xml.h"

#include <libxml/schemasInternals.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/deleter_from_fn.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "security/cert_store.h"
#include "security/com.h"
#include "security/openssl_init.h"

namespace nfe {

namespace {

using XPathCtxPtr = std::unique_ptr<xmlXPathContext, DeleterFromFn<xmlXPathFreeContext>>;
using XPathObjPtr = std::unique_ptr<xmlXPathObject, DeleterFromFn<xmlXPathFreeObject>>;
using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, DeleterFromFn<xmlSecDSigCtxDestroy>>;
using XmlSecKeyPtr = std::unique_ptr<xmlSecKey, DeleterFromFn<xmlSecKeyDestroy>>;
using SchemaValidCtxtPtr =
    std::unique_ptr<xmlSchemaValidCtxt, DeleterFromFn<xmlSchemaFreeValidCtxt>>;

// Per thread, so that signings running at the same time never mix their messages.
thread_local std::string ultimoErroXmlSec;

// Installed as libxmlsec1's error callback; it builds "func subject: msg", leaving out any part
// that is null.
void GuardarErroXmlSec(const char*, int, const char* func, const char*, const char* subject, int,
                       const char* msg) {
  // The first error is the cause; the later ones only say where it passed.
  if (!ultimoErroXmlSec.empty()) return;
  ultimoErroXmlSec = std::string(func ? func : "") + (subject ? std::string(" ") + subject : "") +
                     (msg ? std::string(": ") + msg : "");
}

// Turns a null libxml2 string into an empty one so it can be compared and concatenated.
std::string Texto(const xmlChar* t) { return t ? reinterpret_cast<const char*>(t) : ""; }

// The first error of a validation, as the parse-error object reports it.
void PrimeiroErro(void* dados, xmlErrorPtr e) {
  auto* r = static_cast<TParseError*>(dados);
  // Once an error is recorded, later ones are ignored; a library code of 0 is stored as -1 so the
  // result still reads as a failure.
  if (!e || r->errorCode != 0) return;
  r->errorCode = e->code != 0 ? e->code : -1;
  r->reason = Trim(e->message ? e->message : "");
  r->line = e->line;
  r->linepos = e->int2;
}

// Declares every Id attribute as an XML ID, so that a signature reference such as URI="#x" can
// find its element.
void RegistrarIds(xmlDoc* doc) {
  static const xmlChar* ids[] = {BAD_CAST "Id", nullptr};
  xmlSecAddIDs(doc, xmlDocGetRootElement(doc), ids);
}

// The signing or verifying key in libxmlsec1's form, with the certificate
// to write when asked.
XmlSecKeyPtr ChaveXmlSec(const IXMLDSigKey& k, bool comCertificado) {
  // Adopting the key takes over one reference, so an extra one is taken first; if adoption fails,
  // that extra reference is released by hand and the IXMLDSigKey keeps its own.
  if (EVP_PKEY_up_ref(k.chave.get()) != 1) return nullptr;
  xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(k.chave.get());
  if (!valor) {
    EVP_PKEY_free(k.chave.get());
    return nullptr;
  }
  XmlSecKeyPtr chave(xmlSecKeyCreate());
  if (!chave || xmlSecKeySetValue(chave.get(), valor) < 0) {
    xmlSecKeyDataDestroy(valor);
    return nullptr;
  }
  if (comCertificado && k.certificado) {
    xmlSecKeyDataPtr x509 = xmlSecKeyDataCreate(xmlSecOpenSSLKeyDataX509Id);
    if (!x509) return nullptr;
    // There are two copies because each adoption call takes ownership of its certificate; a copy
    // that was not adopted is freed here.
    X509* deChave = X509_dup(k.certificado.get());
    X509* escrito = X509_dup(k.certificado.get());
    if (xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, deChave) < 0) X509_free(deChave);
    if (xmlSecOpenSSLKeyDataX509AdoptCert(x509, escrito) < 0) X509_free(escrito);
    if (xmlSecKeyAdoptData(chave.get(), x509) < 0) {
      xmlSecKeyDataDestroy(x509);
      return nullptr;
    }
  }
  return chave;
}

// Matches direct child elements by local name only, whatever their namespace.
xmlNode* FilhoDsig(xmlNode* pai, const char* nome) {
  for (xmlNode* c = pai ? pai->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE &&
        std::strcmp(reinterpret_cast<const char*>(c->name), nome) == 0)
      return c;
  return nullptr;
}

}  // namespace

bool GarantirXmlSecInicializado() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    if (!InicializarLibXml2()) return;
    try {
      GarantirOpenSSLInicializado();
    } catch (const EVEVuException&) {
      return;
    }
    // Another part of the process may have set the library up already; a
    // second set-up would lose the first. The list of transforms is made by
    // the set-up: asking its size before would be an error of the library's
    // own (printed on the console), so only whether it exists is asked.
    const bool pronto = xmlSecPtrListIsValid(xmlSecTransformIdsGet()) &&
                        xmlSecPtrListGetSize(xmlSecTransformIdsGet()) > 0;
    // Either the existing set-up is kept, or each step must succeed in order: core init, version
    // check, crypto app, then crypto.
    ok = pronto || (xmlSecInit() == 0 && xmlSecCheckVersion() == 1 &&
                    xmlSecCryptoAppInit(nullptr) == 0 && xmlSecCryptoInit() == 0);
    // Values go in one line each: a line break added inside a digest of the
    // signed part would be taken out later and break the signature. (Some
    // writers refuse a length of 0, so the line is just never full.)
    xmlSecBase64SetDefaultLineSize(1 << 20);
    xmlSecErrorsSetCallback(GuardarErroXmlSec);
  });
  return ok;
}

// --- XMLSchemaCache50 ---------------------------------------------------------

void XMLSchemaCache50::add(const std::string& namespaceURI, const std::string& location) {
  std::string msg;
  std::shared_ptr<xmlSchema> schema = SchemaEmCache(location, msg);
  if (!schema) throw EOleException(msg);
  // A schema with no target namespace yields "", so only an empty namespaceURI matches it.
  const std::string alvo = Texto(schema->targetNamespace);
  if (alvo != namespaceURI)
    throw EOleException("O namespace \"" + namespaceURI +
                        "\" não corresponde ao namespace do schema " + location + " (\"" + alvo +
                        "\")");
  // Schemas are kept in the order added, which is also the order validate tries them.
  schemas_.emplace_back(namespaceURI, std::move(schema));
}

// --- DOMDocument50 --------------------------------------------------------------

bool DOMDocument50::loadXML(const std::string& xml) {
  if (!InicializarLibXml2()) throw EOleException("Erro ao inicializar a Biblioteca LibXML2");
  TCapturaErrosLibXml2 captura;
  // Clears any error left by an earlier load, so that a successful load reports none.
  parseError_ = TParseError{};
  doc_ = LerXmlSeguro(xml, !preserveWhiteSpace);
  // A document without a root element is a failure as well; without a libxml2 error, it gets code
  // -1 and the reason "Documento vazio".
  if (!doc_ || !xmlDocGetRootElement(doc_.get())) {
    doc_.reset();
    xmlErrorPtr e = xmlGetLastError();
    parseError_.errorCode = e && e->code != 0 ? e->code : -1;
    parseError_.reason = Trim(e && e->message ? e->message : "Documento vazio");
    parseError_.line = e ? e->line : 0;
    parseError_.linepos = e ? e->int2 : 0;
    return false;
  }
  // Only the presence of a declaration is kept; xml() writes a fixed one back, not the original's
  // attributes.
  temDeclaracao_ = xml.compare(0, 5, "<?xml") == 0;
  return true;
}

void DOMDocument50::setProperty(const std::string& nome, const std::string& valor) {
  if (nome != "SelectionNamespaces") throw EOleException("Propriedade desconhecida: " + nome);
  namespaces_.clear();
  size_t p = 0;
  // For example, "xmlns:a='u' xmlns:b=\"v\"" yields the pairs (a, u) and (b, v). A missing "="
  // stops parsing quietly, while an unquoted or unclosed value throws.
  while ((p = valor.find("xmlns:", p)) != std::string::npos) {
    p += 6;
    const size_t igual = valor.find('=', p);
    if (igual == std::string::npos || igual + 1 >= valor.size()) break;
    const char aspas = valor[igual + 1];
    const size_t fim = valor.find(aspas, igual + 2);
    if ((aspas != '"' && aspas != '\'') || fim == std::string::npos)
      throw EOleException("SelectionNamespaces inválido: " + valor);
    namespaces_.emplace_back(Trim(valor.substr(p, igual - p)),
                             valor.substr(igual + 2, fim - igual - 2));
    p = fim + 1;
  }
}

xmlNode* DOMDocument50::selectSingleNode(const std::string& xpath, xmlNode* contexto) {
  if (!doc_) return nullptr;
  XPathCtxPtr ctx(xmlXPathNewContext(doc_.get()));
  if (!ctx) throw EOleException("Erro ao criar o contexto XPath");
  for (const auto& [prefixo, uri] : namespaces_)
    xmlXPathRegisterNs(ctx.get(), BAD_CAST prefixo.c_str(), BAD_CAST uri.c_str());
  // Without a context node, the expression is evaluated from the document itself.
  ctx->node = contexto ? contexto : reinterpret_cast<xmlNode*>(doc_.get());
  TCapturaErrosLibXml2 captura;
  XPathObjPtr r(xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx.get()));
  if (!r) throw EOleException("Expressão XPath inválida: " + xpath);
  // A result that is not a node set, or is an empty set, gives null; otherwise only the first node
  // in document order is returned.
  if (r->type != XPATH_NODESET || !r->nodesetval || r->nodesetval->nodeNr == 0) return nullptr;
  return r->nodesetval->nodeTab[0];
}

std::string DOMDocument50::xml() const {
  if (!doc_) return {};
  std::string out = temDeclaracao_ ? "<?xml version=\"1.0\"?>\r\n" : "";
  // Each top-level node, including comments and processing instructions around the root, is
  // written separately and followed by CR LF.
  for (xmlNode* n = doc_->children; n; n = n->next) {
    std::unique_ptr<xmlBuffer, DeleterFromFn<xmlBufferFree>> buf(xmlBufferCreate());
    xmlSaveCtxtPtr s = xmlSaveToBuffer(buf.get(), "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (!s) throw EOleException("Erro ao salvar o XML");
    xmlSaveTree(s, n);
    xmlSaveClose(s);
    out.append(reinterpret_cast<const char*>(xmlBufferContent(buf.get())),
               static_cast<size_t>(xmlBufferLength(buf.get())));
    out += "\r\n";
  }
  return out;
}

TParseError DOMDocument50::validate() {
  TParseError r;
  if (!doc_ || !schemas || schemas->Schemas().empty()) {
    r.errorCode = -1;
    r.reason = !doc_ ? "Nenhum documento carregado" : "Nenhum schema para validar o documento";
    return r;
  }
  TCapturaErrosLibXml2 captura;
  // Schemas are tried in order, and the loop stops at the first one that reports an error.
  for (const auto& s : schemas->Schemas()) {
    SchemaValidCtxtPtr vctx(xmlSchemaNewValidCtxt(s.second.get()));
    if (!vctx) throw EOleException("Não foi possivel criar um contexto para o Schema");
    xmlSchemaSetValidStructuredErrors(vctx.get(), PrimeiroErro, &r);
    // A failed validation that reported no error is still marked with -1 and a generic reason.
    if (xmlSchemaValidateDoc(vctx.get(), doc_.get()) != 0 && r.errorCode == 0) {
      r.errorCode = -1;
      r.reason = "Erro indefinido, ao validar o Documento com o Schema";
    }
    if (r.errorCode != 0) break;
  }
  return r;
}

// --- MXDigitalSignature50 --------------------------------------------------------

IXMLDSigKeyPtr MXDigitalSignature50::createKeyFromCSP(int tipo, const std::string&,
                                                      const std::string& container, int) {
  // Only provider types 0 and 1 are accepted; the provider name and the last argument are ignored.
  if (tipo != 0 && tipo != 1) throw EOleException("Provider type not supported.");
  auto k = std::make_shared<IXMLDSigKey>();
  // ChaveDoContainer also fills in the key's certificate through the pointer.
  k->chave = ChaveDoContainer(container, &k->certificado);
  if (!k->chave) throw EOleException("Keyset does not exist");
  return k;
}

IXMLDSigKeyPtr MXDigitalSignature50::createKeyFromNode(xmlNode* no) {
  if (!no) return nullptr;
  xmlChar* c = xmlNodeGetContent(no);
  const std::string b64 = Texto(c);
  xmlFree(c);
  std::string limpo;
  // Line breaks and spaces inside the base64 text are removed before decoding.
  for (char ch : b64)
    if (!std::isspace(static_cast<unsigned char>(ch))) limpo.push_back(ch);
  X509Ptr cert = X509DeDER(DecodificarBase64(limpo));
  if (!cert) return nullptr;
  auto k = std::make_shared<IXMLDSigKey>();
  // The public key returned is a new reference, now owned by chave.
  k->chave.reset(X509_get_pubkey(cert.get()));
  if (!k->chave) return nullptr;
  k->certificado = std::move(cert);
  return k;
}

IXMLDSigKeyPtr MXDigitalSignature50::sign(const IXMLDSigKeyPtr& key, int modo) {
  if (!key || !key->chave || !signature_) return nullptr;
  if (!GarantirXmlSecInicializado())
    throw EOleException("Erro ao inicializar a biblioteca de assinatura XML");
  // Mode 2 empties KeyInfo and leaves an X509Data element that libxmlsec1 fills with the
  // certificate that ChaveXmlSec attaches.
  if (modo == 2) {
    // KeyInfo gets the certificate, whatever it held before.
    xmlNode* keyInfo = FilhoDsig(signature_, "KeyInfo");
    if (!keyInfo) keyInfo = xmlNewChild(signature_, signature_->ns, BAD_CAST "KeyInfo", nullptr);
    while (keyInfo->children) {
      xmlNode* c = keyInfo->children;
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    xmlNewChild(keyInfo, keyInfo->ns, BAD_CAST "X509Data", nullptr);
  }
  RegistrarIds(signature_->doc);
  DSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
  XmlSecKeyPtr chave = ChaveXmlSec(*key, modo == 2);
  if (!ctx || !chave) return nullptr;
  ctx->signKey = chave.release();  // the context frees it
  ultimoErroXmlSec.clear();
  // Signing writes the digest and signature values into signature_'s document in place; on
  // success, the same key is returned.
  if (xmlSecDSigCtxSign(ctx.get(), signature_) < 0) return nullptr;
  return key;
}

IXMLDSigKeyPtr MXDigitalSignature50::verify(const IXMLDSigKeyPtr& key) {
  if (!key || !key->chave || !signature_) return nullptr;
  if (!GarantirXmlSecInicializado())
    throw EOleException("Erro ao inicializar a biblioteca de assinatura XML");
  RegistrarIds(signature_->doc);
  DSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
  XmlSecKeyPtr chave = ChaveXmlSec(*key, false);
  if (!ctx || !chave) return nullptr;
  ctx->signKey = chave.release();
  ultimoErroXmlSec.clear();
  // A processing error throws with the first libxmlsec1 message, while a signature that checks out
  // as invalid returns null below.
  if (xmlSecDSigCtxVerify(ctx.get(), signature_) < 0)
    throw EOleException(ultimoErroXmlSec.empty() ? "falha na verificação" : ultimoErroXmlSec);
  return ctx->status == xmlSecDSigStatusSucceeded ? key : nullptr;
}

}  // namespace nfe
