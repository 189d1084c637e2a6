/*
 * Signs XML documents with an enveloped XMLDSig signature, validates them against a schema, and
 * checks a signature already present, using libxml2 for parsing and C14N 1.0 and FpDFeSSL for
 * hashes, signing and the certificate. Assinar first tries a text-only path; otherwise it parses
 * the document, removes any old Signature, canonicalises the referenced element, inserts a
 * template, and then fills DigestValue, SignatureValue and X509Certificate in that order. Validar
 * streams the document through a schema validator that is kept per thread, and builds a tree only
 * when the document has a DOCTYPE or the fast path cannot run. VerificarAssinatura recomputes the
 * digest, then checks the signature over the canonical SignedInfo.
 */
#include "security/xml_sign_libxml2.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <cstring>

#include "platform/encoding.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "security/c14n_texto.h"
#include "security/dfe_ssl.h"
#include "security/libxml2_context.h"
#include "security/ssl_util.h"

namespace nfe {

namespace {

constexpr const char* NsXmlDsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* TextoFalhaParse = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";

// Keeps what follows the first colon: "ds:Signature" gives "Signature", and a name without a colon
// is returned whole.
std::string SemPrefixo(const std::string& nome) {
  size_t p = nome.find(':');
  return p == std::string::npos ? nome : nome.substr(p + 1);
}

// Compares an element's local name only; the namespace is ignored, and a null node or a
// non-element gives false.
bool NomeIgual(const xmlNode* n, const std::string& nome) {
  return n && n->type == XML_ELEMENT_NODE && n->name &&
         std::strcmp(reinterpret_cast<const char*>(n->name), nome.c_str()) == 0;
}

// An empty ns matches an element in any namespace, or in none. Otherwise the element's namespace
// URI must equal ns exactly.
bool NoCorresponde(const xmlNode* n, const std::string& nome, const std::string& ns) {
  if (!NomeIgual(n, nome)) return false;
  if (ns.empty()) return true;
  return n->ns && n->ns->href && ns == reinterpret_cast<const char*>(n->ns->href);
}

// Visibility of a node for the canonical form of one subtree.
struct TSubArvore {
  // The root of the subtree being canonicalised; a node is visible only if this is the node itself
  // or one of its ancestors.
  xmlNode* raiz;
};

// Visibility callback for xmlC14NExecute: returns 1 when raiz is on the node's ancestor chain,
// else 0.
int VisivelNaSubArvore(void* dados, xmlNodePtr node, xmlNodePtr parent) {
  xmlNode* raiz = static_cast<TSubArvore*>(dados)->raiz;
  // A namespace declaration has no parent link of its own, so the element that carries it, passed
  // as parent, is the one walked up from.
  xmlNode* n = (node && node->type != XML_NAMESPACE_DECL) ? node : parent;
  for (; n; n = n->parent)
    if (n == raiz) return 1;
  return 0;
}

// A null libxml2 string becomes "".
std::string TextoXml(const xmlChar* c) { return c ? reinterpret_cast<const char*>(c) : ""; }

// The text of the node and all its descendants, as a freshly allocated string that XmlCharPtr
// holds.
std::string ConteudoDoNo(xmlNode* n) { return TextoXml(XmlCharPtr(xmlNodeGetContent(n)).get()); }

// Takes a node out of its document while alive and puts it back in the same
// place on every way out, so the document still owns (and frees) it.
class TNoRetirado {
 public:
  // The parent and the next sibling are read before unlinking, because unlinking clears those
  // links.
  explicit TNoRetirado(xmlNode* no) : no_(no), pai_(no->parent), seguinte_(no->next) {
    xmlUnlinkNode(no_);
  }
  // Goes back before the saved next sibling. If there was none, the node was the last child and is
  // appended to its parent. A node with neither is freed here.
  ~TNoRetirado() {
    if (seguinte_)
      xmlAddPrevSibling(seguinte_, no_);
    else if (pai_)
      xmlAddChild(pai_, no_);
    else
      xmlFreeNode(no_);
  }
  TNoRetirado(const TNoRetirado&) = delete;
  TNoRetirado& operator=(const TNoRetirado&) = delete;

 private:
  xmlNode* no_;
  xmlNode* pai_;
  xmlNode* seguinte_;
};

// Built from the buffer's length rather than a terminator, so the whole content is kept.
std::string TextoDoBuffer(xmlBuffer* buf) {
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                     static_cast<size_t>(xmlBufferLength(buf)));
}

// The template is built as its own small document and its Signature moved
// under the target; returns the Signature element now in doc.
xmlNode* InserirNoAssinatura(xmlDoc* doc, const std::string& modelo,
                             const std::string& docElement) {
  // The wrapper lets the template hold several top-level nodes and still parse as one document.
  const std::string texto = "<a>" + modelo + "</a>";
  XmlDocPtr tmp(xmlReadMemory(texto.data(), static_cast<int>(texto.size()), nullptr, nullptr,
                              XML_PARSE_NONET));
  xmlNode* raiz = xmlDocGetRootElement(doc);
  if (!tmp || !xmlDocGetRootElement(tmp.get()))
    throw RUROdUZiZarivadev("Nenhum elemento encontrado");
  xmlNode* alvo = raiz;
  std::string nome = SemPrefixo(docElement);
  // An empty docElement, or one that is only a prefix, puts the signature under the document's
  // root.
  if (!nome.empty()) alvo = LocalizarElemento(raiz, nome);
  if (!alvo) throw RUROdUZiZarivadev("Nenhum elemento encontrado");
  xmlNode* assinatura = nullptr;
  // Each top-level node of the template is deep-copied into doc and appended as the target's last
  // child. The first element copied is the one returned.
  for (xmlNode* c = xmlDocGetRootElement(tmp.get())->children; c; c = c->next) {
    xmlNode* copia = xmlDocCopyNode(c, doc, 1);
    if (!copia) throw RUROdUZiZarivadev("Nenhum elemento encontrado");
    xmlAddChild(alvo, copia);
    if (!assinatura && copia->type == XML_ELEMENT_NODE) assinatura = copia;
  }
  if (!assinatura) throw RUROdUZiZarivadev("Nenhum elemento encontrado");
  return assinatura;
}

// An empty name canonicalises the whole document; otherwise the first element with that local
// name, searched from the root.
std::string CanonizarElemento(xmlDoc* doc, const std::string& nomeQualificado) {
  std::string nome = SemPrefixo(nomeQualificado);
  if (nome.empty()) return CanonizarNo(doc, nullptr);
  xmlNode* raiz = xmlDocGetRootElement(doc);
  if (!raiz) throw RUROdUZiZarivadev("Erro: Falha ao localizar o nó Raiz");
  xmlNode* n = LocalizarElemento(raiz, nome);
  if (!n) throw RUROdUZiZarivadev("Erro: Falha ao localizar o nó de Assinatura");
  return CanonizarNo(doc, n);
}

// The document's text: every top-level node in turn, empty elements with an
// end tag, no line breaks of our own.
std::string SalvarDocumento(xmlDoc* doc) {
  XmlBufferPtr buf(xmlBufferCreate());
  {
    XmlSaveCtxtPtr ctx(xmlSaveToBuffer(buf.get(), "UTF-8",
                                       XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL | XML_SAVE_AS_XML));
    if (!ctx) throw RUROdUZiZarivadev("Erro ao salvar o XML");
    // Walking the document's children also keeps comments and processing instructions that sit
    // outside the root.
    for (xmlNode* n = doc->children; n; n = n->next) xmlSaveTree(ctx.get(), n);
  }  // closing the context flushes it into the buffer
  return TextoDoBuffer(buf.get());
}

}  // namespace

// Depth-first, in document order, from start itself; returns the first element whose local name
// matches, in any namespace, or nullptr.
xmlNode* LocalizarElemento(xmlNode* start, const std::string& nome) {
  if (!start) return nullptr;
  if (NomeIgual(start, nome)) return start;
  for (xmlNode* c = start->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (xmlNode* achado = LocalizarElemento(c, nome)) return achado;
  }
  return nullptr;
}

// Inclusive C14N 1.0 without comments. A null node, or the root itself, gives the whole document
// in one call. Any other node is canonicalised in place through VisivelNaSubArvore.
std::string CanonizarNo(xmlDoc* doc, xmlNode* node) {
  if (!node || node == xmlDocGetRootElement(doc)) {
    xmlChar* bruto = nullptr;
    const int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &bruto);
    XmlCharPtr saida(bruto);
    if (n < 0 || !saida) throw RUROdUZiZarivadev("Erro ao aplicar transformação C14N");
    return std::string(reinterpret_cast<const char*>(saida.get()), static_cast<size_t>(n));
  }
  // In place: the element keeps the namespaces it inherits, as the
  // standard's node-set form says; a detached copy would lose them.
  TSubArvore sub{node};
  XmlOutputBufferPtr out(xmlAllocOutputBuffer(nullptr));
  if (!out ||
      xmlC14NExecute(doc, VisivelNaSubArvore, &sub, XML_C14N_1_0, nullptr, 0, out.get()) < 0)
    throw RUROdUZiZarivadev("Erro ao aplicar transformação C14N");
  std::string r(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out.get())),
                xmlOutputBufferGetSize(out.get()));
  // An empty output is treated as a failure.
  if (r.empty()) throw RUROdUZiZarivadev("Erro ao aplicar transformação C14N");
  return r;
}

void TDFeSSLXmlSignLibXml2::Inicializar() {
  if (!InicializarLibXml2()) throw RUROdUZiZarivadev("Erro ao inicializar a Biblioteca LibXML2");
}

// Replaces whatever the caller passed: every search made through LocalizarNoAssinatura is for
// Signature in the XMLDSig namespace.
void TDFeSSLXmlSignLibXml2::AjustarNoAssinatura(std::string& nome, std::string& ns) {
  nome = "Signature";
  ns = NsXmlDsig;
}

// Search order: the siblings after the inf element, then the root's last child, then the nodes
// that follow the root at the top level. The first candidate that matches is returned, otherwise
// nullptr.
xmlNode* TDFeSSLXmlSignLibXml2::LocalizarNoAssinatura(xmlDoc* doc, std::string nome,
                                                      const std::string& infElement,
                                                      std::string ns) {
  AjustarNoAssinatura(nome, ns);
  xmlNode* raiz = xmlDocGetRootElement(doc);
  if (!raiz) return nullptr;
  xmlNode* inf = LocalizarElemento(raiz, SemPrefixo(infElement));
  if (inf) {
    // With a named parent, the siblings are scanned from the last one backwards to just after inf,
    // so the last matching Signature wins. When the parent has no name, only the forward scan
    // below runs.
    xmlNode* pai = (inf->parent && inf->parent->name) ? inf->parent : nullptr;
    if (pai) {
      for (xmlNode* c = pai->last; c && c != inf; c = c->prev)
        if (NoCorresponde(c, nome, ns)) return c;
    }
    for (xmlNode* c = inf->next; c; c = c->next)
      if (NoCorresponde(c, nome, ns)) return c;
  }
  if (NoCorresponde(raiz->last, nome, ns)) return raiz->last;
  for (xmlNode* c = raiz->next; c; c = c->next)
    if (NoCorresponde(c, nome, ns)) return c;
  return nullptr;
}

namespace {
// An Id that reads the same in the reference and in the element.
bool IdSimples(const std::string& id) {
  if (id.empty()) return false;
  for (char c : id)
    if (!(EhDigito(c) || EhLetra(c) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}
}  // namespace

// Signs over the text itself, without building a tree. A false result sends the caller to the
// parser path; this happens for an Id that is not simple, an infElement with an empty local name,
// any "<Signature" already in the text, or text that CanonizarTextoSimples cannot handle.
bool TDFeSSLXmlSignLibXml2::AssinarTextoSimples(const std::string& xml, bool declaraUTF8,
                                                const std::string& id,
                                                const std::string& docElement,
                                                const std::string& infElement, std::string& saida) {
  // A signature already there is replaced by the parser's path.
  if (!IdSimples(id) || SemPrefixo(infElement).empty() ||
      xml.find("<Signature") != std::string::npos)
    return false;
  TCanonicoDoTexto c;
  if (!CanonizarTextoSimples(xml, SemPrefixo(infElement), SemPrefixo(docElement), c)) return false;

  const TSSLDgst dgst = FpDFeSSL->SSLDgst();
  // The digest of the canonical referenced element. The next call, made with its last flag set,
  // computes the signature value over the canonical SignedInfo built around that digest.
  const std::string digest = FpDFeSSL->CalcHash(c.canonico, dgst, TSSLHashOutput::outBase64, false);
  const std::string valor = FpDFeSSL->CalcHash(SignedInfoCanonico(id, dgst, digest), dgst,
                                               TSSLHashOutput::outBase64, true);
  const std::string der = FpDFeSSL->DadosCertificado().DERBase64();

  // The document's own bytes around the signature: what was canonicalised
  // is what is sent.
  saida.clear();
  if (declaraUTF8) saida = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // The output keeps the input's own bytes: from the root's start to the target's closing tag,
  // then the Signature, then the rest up to the root's end. The signature therefore becomes the
  // target's last child, and anything outside the root is dropped.
  saida.append(xml, c.inicioRaiz, c.fechamentoAlvo - c.inicioRaiz);
  saida += AssinaturaCompleta(id, dgst, digest, valor, der);
  saida.append(xml, c.fechamentoAlvo, c.fimRaiz - c.fechamentoAlvo);
  return true;
}

// Both signing paths give the same layout. The declaration is present in the result only when the
// input declared UTF-8 itself.
std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string& ConteudoXML,
                                           const std::string& docElement,
                                           const std::string& infElement, const std::string&,
                                           const std::string&, const std::string& IdSignature,
                                           const std::string& IdAttr) {
  Inicializar();
  TCapturaErrosLibXml2 captura;
  const bool declaraUTF8 = XmlDeclaraUTF8(ConteudoXML);
  // An input without a UTF-8 declaration loses any declaration it had and gets a UTF-8 one, so the
  // parser reads it as UTF-8.
  std::string xml = declaraUTF8 ? ConteudoXML
                                : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                                      XmlSemDeclaracao(ConteudoXML, false);
  const std::string id = ObterIdReferencia(xml, docElement, IdAttr);

  std::string saida;
  // The text path is tried only when no Id for the Signature element is asked for.
  if (IdSignature.empty() &&
      AssinarTextoSimples(xml, declaraUTF8, id, docElement, infElement, saida))
    return saida;

  XmlDocPtr doc = LerXmlSeguro(xml);
  if (!doc || !xmlDocGetRootElement(doc.get()))
    throw RUROdUZiZarivadev(DescricaoUltimoErroLibXml2(TextoFalhaParse));

  // The old signature is dropped before canonicalising, so the new digest does not cover it. The
  // empty names are replaced by AjustarNoAssinatura.
  if (xmlNode* antiga = LocalizarNoAssinatura(doc.get(), "", infElement, "")) {
    xmlUnlinkNode(antiga);
    xmlFreeNode(antiga);
  }

  // An empty reference Id digests the whole document, before the new Signature is added. Otherwise
  // only the infElement subtree is digested.
  const std::string canonico =
      id.empty() ? CanonizarNo(doc.get(), nullptr) : CanonizarElemento(doc.get(), infElement);
  const TSSLDgst dgst = FpDFeSSL->SSLDgst();
  xmlNode* assinatura = InserirNoAssinatura(
      doc.get(), MontarModeloAssinatura(id, true, IdSignature, dgst), docElement);

  xmlNode* digestValue = LocalizarElemento(assinatura, "DigestValue");
  if (!digestValue) throw RUROdUZiZarivadev("Node DigestValue não encontrado");
  const std::string digest = FpDFeSSL->CalcHash(canonico, dgst, TSSLHashOutput::outBase64, false);
  xmlNodeSetContent(digestValue, reinterpret_cast<const xmlChar*>(digest.c_str()));

  // SignedInfo is canonicalised only after DigestValue is filled, because SignedInfo contains it
  // and the signature must cover the real digest.
  xmlNode* signedInfo = LocalizarElemento(assinatura, "SignedInfo");
  if (!signedInfo) throw RUROdUZiZarivadev("Node SignedInfo não encontrado");
  const std::string canonSignedInfo = CanonizarNo(doc.get(), signedInfo);

  xmlNode* signatureValue = LocalizarElemento(assinatura, "SignatureValue");
  if (!signatureValue) throw RUROdUZiZarivadev("Node SignatureValue não encontrado");
  const std::string valor =
      FpDFeSSL->CalcHash(canonSignedInfo, dgst, TSSLHashOutput::outBase64, true);
  xmlNodeSetContent(signatureValue, reinterpret_cast<const xmlChar*>(valor.c_str()));

  xmlNode* x509 = LocalizarElemento(assinatura, "X509Certificate");
  if (!x509) throw RUROdUZiZarivadev("Node X509Certificate não encontrado");
  const std::string der = FpDFeSSL->DadosCertificado().DERBase64();
  xmlNodeSetContent(x509, reinterpret_cast<const xmlChar*>(der.c_str()));

  // The text sent is exactly the text signed: no line break is taken out
  // afterwards, and the serialiser adds none of its own.
  saida = SalvarDocumento(doc.get());
  if (declaraUTF8) saida = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + saida;
  return saida;
}

namespace {

// A code of 0 gives the text alone; otherwise the result reads "<texto> --> <code> - <message>".
std::string DescricaoDoErro(const std::string& texto, const xmlError& e) {
  if (e.code == 0) return texto;
  return texto + " --> " + std::to_string(e.code) + " - " + (e.message ? e.message : "");
}

// Validation while parsing, without a tree. Only for a document without a
// DTD: then the parser has nothing to expand and the validator sees what it
// would see in the tree. Building and freeing the tree cost a third of the
// validation of an invoice.
// The validation context of a schema, kept per thread for the next
// document: making one costs a tenth of validating an invoice. Each run
// starts it afresh.
xmlSchemaValidCtxt* ContextoDeValidacao(const std::shared_ptr<xmlSchema>& schema) {
  struct TContexto {
    std::shared_ptr<xmlSchema> schema;  // outlives the context that uses it
    std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> ctxt{
        nullptr, xmlSchemaFreeValidCtxt};
  };
  // One context per thread, so no locking is needed. It is reused only while the same schema
  // object is passed; a different one rebuilds it.
  thread_local TContexto atual;
  if (atual.schema != schema || !atual.ctxt) {
    // The old context is freed before the schema it points to is replaced, so it never outlives
    // that schema.
    atual.ctxt.reset();
    atual.schema = schema;
    atual.ctxt.reset(xmlSchemaNewValidCtxt(schema.get()));
    // Structured errors on the context go to an empty handler; callers read the message through
    // the last-error functions instead.
    if (atual.ctxt)
      xmlSchemaSetValidStructuredErrors(
          atual.ctxt.get(), [](void*, xmlErrorPtr) {}, nullptr);
  }
  return atual.ctxt.get();
}

// A run that stopped inside an element (a document cut short) leaves that
// element's uniqueness matchers in the context's cache, and freeing the
// context does not release them: an empty run clears the cache, so the
// context kept for the thread holds nothing when it is dropped.
void EsvaziarContexto(xmlSchemaValidCtxt* vctx) {
  // Plugging into an empty SAX handler and unplugging straight away performs the empty run that
  // clears the cache.
  xmlSAXHandler nenhum{};
  nenhum.initialized = XML_SAX2_MAGIC;
  xmlSAXHandlerPtr sax = &nenhum;
  void* dados = nullptr;
  if (xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(vctx, &sax, &dados)) xmlSchemaSAXUnplug(plug);
}

bool ValidarSemArvore(const std::string& xml, const std::shared_ptr<xmlSchema>& schema,
                      std::string& MsgErro) {
  xmlSchemaValidCtxt* vctx = ContextoDeValidacao(schema);
  if (!vctx) {
    MsgErro = DescricaoUltimoErroLibXml2("Erro: Não foi possivel criar um contexto para o Schema");
    return false;
  }

  xmlSAXHandler nenhum{};  // no tree: the validator takes every event
  nenhum.initialized = XML_SAX2_MAGIC;
  // A push parser with no initial bytes; the whole document is pushed at once below.
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> pctx(
      xmlCreatePushParserCtxt(&nenhum, nullptr, nullptr, 0, nullptr), xmlFreeParserCtxt);
  if (!pctx) {
    MsgErro = DescricaoUltimoErroLibXml2(TextoFalhaParse);
    return false;
  }
  xmlCtxtUseOptions(pctx.get(), XML_PARSE_NONET);
  // The plug wraps the parser's own handler and user data and hands back replacements, which the
  // parser uses for the run.
  xmlSAXHandlerPtr saxOriginal = pctx->sax;
  void* dadosOriginais = pctx->userData;
  xmlSAXHandlerPtr sax = saxOriginal;
  void* dados = dadosOriginais;
  xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(vctx, &sax, &dados);
  if (!plug) {
    MsgErro = DescricaoUltimoErroLibXml2("Erro: Não foi possivel criar um contexto para o Schema");
    return false;
  }
  pctx->sax = sax;
  pctx->userData = dados;
  // Clears any earlier error, so a failure reported below comes from this run.
  xmlResetLastError();
  // The whole text is one chunk, with the terminate flag set to end the parse.
  xmlParseChunk(pctx.get(), xml.data(), static_cast<int>(xml.size()), 1);
  const bool bemFormado = pctx->wellFormed != 0;
  const bool valido = xmlSchemaIsValid(vctx) != 0;
  // The parser frees its own handler; the plug's goes with the plug.
  pctx->sax = saxOriginal;
  pctx->userData = dadosOriginais;
  xmlSchemaSAXUnplug(plug);
  if (!bemFormado || !valido) EsvaziarContexto(vctx);

  if (!bemFormado) {
    MsgErro = DescricaoDoErro(TextoFalhaParse, pctx->lastError);
    return false;
  }
  if (valido) return true;
  MsgErro = TemUltimoErroLibXml2() ? DescricaoUltimoErroLibXml2("")
                                   : "Erro indefinido, ao validar o Documento com o Schema";
  return false;
}

}  // namespace

// The tree-free path is taken only when the text has no DOCTYPE and the schema loads. Otherwise
// the document is parsed into a tree. A schema that failed on the fast path is loaded again here,
// and only then does its message reach MsgErro; a parse failure is reported before any schema
// error.
bool TDFeSSLXmlSignLibXml2::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                    std::string& MsgErro) {
  Inicializar();
  TCapturaErrosLibXml2 captura;
  MsgErro.clear();
  if (ConteudoXML.find("<!DOCTYPE") == std::string::npos) {
    std::string msgSchema;
    if (std::shared_ptr<xmlSchema> schema = SchemaEmCache(ArqSchema, msgSchema))
      return ValidarSemArvore(ConteudoXML, schema, MsgErro);
  }
  XmlDocPtr doc = LerXmlSeguro(ConteudoXML);
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    MsgErro = DescricaoUltimoErroLibXml2(TextoFalhaParse);
    return false;
  }
  std::shared_ptr<xmlSchema> schema = SchemaEmCache(ArqSchema, MsgErro);
  if (!schema) return false;
  XmlSchemaValidCtxtPtr vctx(xmlSchemaNewValidCtxt(schema.get()));
  if (!vctx) {
    MsgErro = DescricaoUltimoErroLibXml2("Erro: Não foi possivel criar um contexto para o Schema");
    return false;
  }
  xmlSchemaSetValidStructuredErrors(
      vctx.get(), [](void*, xmlErrorPtr) {}, nullptr);
  xmlResetLastError();
  // xmlSchemaValidateDoc returns 0 for a valid document; any other value, positive or negative, is
  // treated as invalid.
  int r = xmlSchemaValidateDoc(vctx.get(), doc.get());
  if (r == 0) return true;
  MsgErro = TemUltimoErroLibXml2() ? DescricaoUltimoErroLibXml2("")
                                   : "Erro indefinido, ao validar o Documento com o Schema";
  return false;
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string& ConteudoXML,
                                                std::string& MsgErro, const std::string& infElement,
                                                const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces,
                                                const std::string&, const std::string&) {
  Inicializar();
  TCapturaErrosLibXml2 captura;
  // Unloads the certificate on every way out, including a throw.
  struct Descarregar {
    TDFeSSL* ssl;
    ~Descarregar() { ssl->DescarregarCertificado(); }
  } descarregar{FpDFeSSL};

  XmlDocPtr doc = LerXmlSeguro(ConteudoXML);
  if (!doc) {
    MsgErro = DescricaoUltimoErroLibXml2(TextoFalhaParse);
    return false;
  }
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  if (!raiz) {
    MsgErro = "Erro: Falha ao localizar o nó Raiz";
    return false;
  }
  xmlNode* assinatura =
      LocalizarNoAssinatura(doc.get(), SignatureNode, infElement, SelectionNamespaces);
  if (!assinatura) {
    MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
    return false;
  }
  XmlBufferPtr buf(xmlBufferCreate());
  // The Signature's own text, used below to pick the digest algorithm it declares.
  xmlNodeDump(buf.get(), doc.get(), assinatura, 0, 0);
  const std::string textoAssinatura = TextoDoBuffer(buf.get());

  xmlNode* reference = LocalizarElemento(assinatura, "Reference");
  const std::string uri =
      reference ? TextoXml(XmlCharPtr(xmlGetProp(reference, BAD_CAST "URI")).get()) : "";
  xmlNode* dv = LocalizarElemento(assinatura, "DigestValue");
  // DigestValue is base64-decoded to raw bytes before it is compared; a missing node decodes "".
  const std::string digestValue = DecodificarBase64(dv ? ConteudoDoNo(dv) : "");
  const TSSLDgst dgst = DigestDaAssinatura(textoAssinatura);

  std::string canonico;
  // Only the presence of a URI is used here: a non-empty one digests the infElement subtree,
  // whatever the URI names. An empty one digests the whole document with the Signature taken out,
  // and it is put back when the block ends.
  if (!uri.empty()) {
    canonico = CanonizarElemento(doc.get(), infElement);
  } else {
    // The whole document without the signature (the enveloped transform).
    TNoRetirado semAssinatura(assinatura);
    canonico = CanonizarNo(doc.get(), nullptr);
  }

  if (!FpDFeSSL->ValidarHash(canonico, dgst, digestValue, false)) {
    MsgErro = "DigestValue não confere. Conteúdo de \"" + infElement + "\" foi alterado";
    return false;
  }

  xmlNode* x509 = LocalizarElemento(assinatura, "X509Certificate");
  // The public certificate comes from the Signature's X509Certificate, trimmed; a missing node
  // passes "".
  FpDFeSSL->CarregarCertificadoPublico(x509 ? Trim(ConteudoDoNo(x509)) : "");
  xmlNode* signedInfo = LocalizarElemento(assinatura, "SignedInfo");
  if (!signedInfo) throw RUROdUZiZarivadev("Erro: Falha ao localizar o nó de Assinatura");
  const std::string canonSignedInfo = CanonizarNo(doc.get(), signedInfo);
  xmlNode* sv = LocalizarElemento(assinatura, "SignatureValue");
  const std::string valor = DecodificarBase64(sv ? ConteudoDoNo(sv) : "");
  // The last flag set checks the signature value over the canonical SignedInfo with the loaded
  // certificate, rather than a plain digest.
  return FpDFeSSL->ValidarHash(canonSignedInfo, dgst, valor, true);
}

}  // namespace nfe
