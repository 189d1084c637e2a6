/*
 * Unwraps a SOAP 1.2 request the way the authority does, and offers the small libxml2 helpers the
 * services use on the message. LerMensagemSoap parses the envelope and walks Envelope, Body and
 * the optional wrapper down to nfeDadosMsg or nfeDadosMsgZip. It fills TSoapMessage with the
 * root's local name and namespace, the message text and a document parsed from that text alone.
 * Where it can, the text is cut byte for byte from the raw envelope, so later signature checks see
 * the client's bytes; XmlDoElemento is the fallback. ValidarEsquema, the finders and the raw and
 * formatting helpers then work on that text or document.
 */
#include "tools/authority/soap_message.h"

#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "platform/compression.h"
#include "platform/deleter_from_fn.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe::authority {

namespace {

// Namespace URI that Nome requires on Envelope, Header and Body, so an envelope in any other SOAP
// namespace fails the root check.
constexpr const char* kSoap12Ns = "http://www.w3.org/2003/05/soap-envelope";

// Adapter that lets a unique_ptr release strings allocated by libxml2, such as those from
// xmlNodeGetContent and xmlGetProp.
void LiberarXml(xmlChar* p) { xmlFree(p); }

// True for an element whose local name is `local`; the prefix is never compared. With `ns`, the
// element must also carry a namespace whose URI equals `ns`, so an unqualified element fails;
// without `ns`, any namespace or none matches.
bool Nome(const xmlNode* n, const char* local, const char* ns = nullptr) {
  if (!n || n->type != XML_ELEMENT_NODE ||
      std::strcmp(reinterpret_cast<const char*>(n->name), local) != 0)
    return false;
  if (!ns) return true;
  return n->ns && n->ns->href && std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0;
}

// First child that is an element, skipping text, comments and whitespace; null for a null node or
// one with no element child.
xmlNode* PrimeiroFilho(xmlNode* n) {
  for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

// Where the content of the element `local` starts and ends in the raw text:
// the message is taken as sent, byte for byte, so that its signature is
// checked on what the client signed.
bool ConteudoBruto(const std::string& texto, const std::string& local, std::string& conteudo) {
  // Each occurrence of the name is tested as an opening tag: it must be followed by '>',
  // whitespace or '/', so "nfeDadosMsgZip" is not taken for "nfeDadosMsg". A name at the very end
  // of the text stops the search.
  size_t inicio = std::string::npos;
  for (size_t p = texto.find(local); p != std::string::npos; p = texto.find(local, p + 1)) {
    const size_t fimNome = p + local.size();
    if (fimNome >= texto.size()) break;
    const char depois = texto[fimNome];
    if (depois != '>' && depois != ' ' && depois != '\t' && depois != '\r' && depois != '\n' &&
        depois != '/')
      continue;
    // Walks back over a prefix made of name characters to the '<': for "<soap:nfeDadosMsg" it
    // stops after "soap:". For "</nfeDadosMsg" it stops at the '/', and the check below skips that
    // occurrence as a closing tag.
    size_t lt = p;
    while (lt > 0 && texto[lt - 1] != '<' && texto[lt - 1] != '/' &&
           (std::isalnum(static_cast<unsigned char>(texto[lt - 1])) || texto[lt - 1] == '_' ||
            texto[lt - 1] == ':' || texto[lt - 1] == '-' || texto[lt - 1] == '.'))
      --lt;
    if (lt == 0 || texto[lt - 1] != '<') continue;  // a closing tag or a text
    const size_t gt = texto.find('>', fimNome);
    // A self-closing element has no content to cut, so the search fails rather than return an
    // empty slice.
    if (gt == std::string::npos || texto[gt - 1] == '/') return false;
    inicio = gt + 1;
    break;
  }
  if (inicio == std::string::npos) return false;
  // The end is the last occurrence of the name and the "</" just before it, which may carry a
  // prefix. For "<a:nfeDadosMsg><x/></a:nfeDadosMsg>", the content is "<x/>".
  const size_t fecha = texto.rfind(local);
  if (fecha == std::string::npos || fecha < inicio) return false;
  size_t lt = texto.rfind("</", fecha);
  if (lt == std::string::npos || lt < inicio) return false;
  conteudo = texto.substr(inicio, lt - inicio);
  return true;
}

}  // namespace

bool LerMensagemSoap(const std::string& envelope, const std::string& serviceNs,
                     const std::string& wrapper, TSoapMessage& msg, std::string& erro) {
  // Errors are captured for the whole call, so DescricaoUltimoErroLibXml2 can report the parser's
  // own message.
  InicializarLibXml2();
  TCapturaErrosLibXml2 captura;
  XmlDocPtr doc = LerXmlSeguro(envelope);
  if (!doc) {
    erro = DescricaoUltimoErroLibXml2("Envelope SOAP mal formado");
    return false;
  }
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  if (!Nome(raiz, "Envelope", kSoap12Ns)) {
    erro = "O elemento raiz não é um Envelope SOAP 1.2";
    return false;
  }
  xmlNode* corpo = nullptr;
  // Only Header elements may come before Body. When no Body is found, corpo stays null and the
  // nfeDadosMsg checks below fail with their own error.
  for (xmlNode* c = PrimeiroFilho(raiz); c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (Nome(c, "Body", kSoap12Ns)) {
      corpo = c;
      break;
    }
    if (!Nome(c, "Header", kSoap12Ns)) {
      erro = "Elemento inesperado no Envelope";
      return false;
    }
  }
  xmlNode* dados = PrimeiroFilho(corpo);
  // With a wrapper, it must be the Body's first element and hold nfeDadosMsg as its first element.
  // A Body without the wrapper still goes through the branches below.
  if (!wrapper.empty() && Nome(dados, wrapper.c_str(), serviceNs.c_str())) {
    dados = PrimeiroFilho(dados);
    if (!Nome(dados, "nfeDadosMsg", serviceNs.c_str())) {
      erro = "O elemento " + wrapper + " não traz nfeDadosMsg";
      return false;
    }
  } else if (Nome(dados, "nfeDadosMsgZip", serviceNs.c_str())) {
    // Text and CDATA children are joined before decoding, since the Base64 may arrive split over
    // several nodes.
    std::string texto;
    for (xmlNode* c = dados->children; c; c = c->next)
      if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
        texto += reinterpret_cast<const char*>(c->content);
    // If Base64 decoding, decompression or declaration stripping throws, the message is left
    // empty, and the parse below then reports it as not a compressed XML.
    try {
      msg.message = XmlSemDeclaracao(Descompactar(DecodificarBase64(Trim(texto))));
    } catch (const std::exception&) {
      msg.message.clear();
    }
    msg.zipped = true;
    msg.doc = LerXmlSeguro(msg.message);
    xmlNode* raizZip = msg.doc ? xmlDocGetRootElement(msg.doc.get()) : nullptr;
    if (!raizZip) {
      erro = "nfeDadosMsgZip não traz um XML compactado";
      return false;
    }
    // The zipped path returns here: its text came from decompression, so there is no slice of the
    // raw envelope to cut.
    msg.root = reinterpret_cast<const char*>(raizZip->name);
    msg.rootNs =
        raizZip->ns && raizZip->ns->href ? reinterpret_cast<const char*>(raizZip->ns->href) : "";
    return true;
  } else if (!Nome(dados, "nfeDadosMsg", serviceNs.c_str())) {
    erro = "O Body não traz nfeDadosMsg no namespace " + serviceNs;
    return false;
  }
  xmlNode* mensagem = PrimeiroFilho(dados);
  if (!mensagem) {
    erro = "nfeDadosMsg vazio";
    return false;
  }
  msg.root = reinterpret_cast<const char*>(mensagem->name);
  msg.rootNs =
      mensagem->ns && mensagem->ns->href ? reinterpret_cast<const char*>(mensagem->ns->href) : "";
  // The raw slice is preferred so the bytes match what was signed; the serialised element is used
  // when the raw search fails.
  if (!ConteudoBruto(envelope, "nfeDadosMsg", msg.message)) msg.message = XmlDoElemento(mensagem);
  msg.doc = LerXmlSeguro(msg.message);
  if (!msg.doc) {
    // A prefix declared on the envelope only: take the element with its
    // declarations instead.
    msg.message = XmlDoElemento(mensagem);
    msg.doc = LerXmlSeguro(msg.message);
  }
  if (!msg.doc) {
    erro = "Mensagem ilegível";
    return false;
  }
  return true;
}

bool ValidarEsquema(const std::string& schemasDir, const std::string& xml,
                    const std::string& schema, std::string& erro) {
  InicializarLibXml2();
  // An empty folder falls back to the build-time NFE_AUTHORITY_SCHEMAS_DIR.
  const std::string pasta =
      schemasDir.empty() ? std::string(NFE_AUTHORITY_SCHEMAS_DIR) : schemasDir;
  // The schema is taken by its full path through SchemaEmCache. On failure, the loader's text in
  // `erro` is kept and prefixed with the schema's name.
  std::shared_ptr<xmlSchema> s = SchemaEmCache(pasta + "/" + schema, erro);
  if (!s) {
    erro = "Esquema não carregado: " + schema + " " + erro;
    return false;
  }
  TCapturaErrosLibXml2 captura;
  XmlDocPtr doc = LerXmlSeguro(xml);
  if (!doc) {
    erro = DescricaoUltimoErroLibXml2("XML mal formado");
    return false;
  }
  std::unique_ptr<xmlSchemaValidCtxt, DeleterFromFn<xmlSchemaFreeValidCtxt>> ctx(
      xmlSchemaNewValidCtxt(s.get()));
  // A non-zero result covers both schema violations and internal errors; either way, the captured
  // libxml2 error becomes `erro`.
  if (!ctx || xmlSchemaValidateDoc(ctx.get(), doc.get()) != 0) {
    erro = DescricaoUltimoErroLibXml2("Falha no Schema XML");
    return false;
  }
  return true;
}

// Name matching ignores namespaces; a null node gives an empty list.
std::vector<xmlNode*> FilhosDe(xmlNode* node, const char* localName) {
  std::vector<xmlNode*> r;
  for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && (!localName || Nome(c, localName))) r.push_back(c);
  return r;
}

xmlNode* FilhoDe(xmlNode* node, const char* localName) {
  const auto filhos = FilhosDe(node, localName);
  return filhos.empty() ? nullptr : filhos.front();
}

// Depth-first in document order, checking `node` before its children, so the first match is the
// earliest in the text; namespaces are ignored.
xmlNode* ElementoDe(xmlNode* node, const char* localName) {
  if (!node) return nullptr;
  if (Nome(node, localName)) return node;
  for (xmlNode* c = node->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (xmlNode* achado = ElementoDe(c, localName)) return achado;
  }
  return nullptr;
}

std::string TextoDe(xmlNode* node, const char* localName) {
  xmlNode* e = ElementoDe(node, localName);
  if (!e) return "";
  // xmlNodeGetContent joins the text of every descendant, so an element with children yields all
  // their text run together.
  std::unique_ptr<xmlChar, DeleterFromFn<LiberarXml>> t(xmlNodeGetContent(e));
  return t ? reinterpret_cast<const char*>(t.get()) : "";
}

std::string AtributoDe(xmlNode* node, const char* name) {
  if (!node) return "";
  std::unique_ptr<xmlChar, DeleterFromFn<LiberarXml>> v(
      xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
  return v ? reinterpret_cast<const char*>(v.get()) : "";
}

std::string XmlDoElemento(xmlNode* node) {
  // A copy in a document of its own carries the declarations of the
  // namespaces it uses.
  XmlDocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  // Deep copy (recursive flag 1) into a fresh document. xmlReconciliateNs then declares on the
  // copy the namespaces it uses but inherited from ancestors, so the text parses on its own.
  xmlNode* copia = xmlDocCopyNode(node, doc.get(), 1);
  xmlDocSetRootElement(doc.get(), copia);
  xmlReconciliateNs(doc.get(), copia);
  std::unique_ptr<xmlBuffer, DeleterFromFn<xmlBufferFree>> buf(xmlBufferCreate());
  // Level 0 and no formatting, so the dump adds no indentation or line breaks.
  xmlNodeDump(buf.get(), doc.get(), copia, 0, 0);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buf.get())),
                     static_cast<size_t>(xmlBufferLength(buf.get())));
}

std::vector<std::string> ElementosBrutos(const std::string& texto, const std::string& nome) {
  std::vector<std::string> r;
  const std::string abre = "<" + nome, fecha = "</" + nome + ">";
  size_t p = 0;
  while ((p = texto.find(abre, p)) != std::string::npos) {
    const size_t depois = p + abre.size();
    // A match counts only when followed by a space or '>', so "<eventos" and "<evento/>" are
    // skipped. The search then resumes after the name.
    if (depois < texto.size() && texto[depois] != ' ' && texto[depois] != '>') {
      p = depois;
      continue;
    }
    // The element ends at the next closing tag of that name, which is why elements of the name
    // must not nest. With no closing tag left, the scan stops.
    const size_t fim = texto.find(fecha, depois);
    if (fim == std::string::npos) break;
    r.push_back(texto.substr(p, fim + fecha.size() - p));
    p = fim + fecha.size();
  }
  return r;
}

std::string FormatarXml(const std::string& xml, bool indent, bool declaration) {
  // Compact output is the input as given, never parsed, with only the declaration prepended when
  // asked.
  if (!indent) {
    return declaration ? "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + xml : xml;
  }
  InicializarLibXml2();
  TCapturaErrosLibXml2 captura;
  // NOBLANKS drops whitespace-only text so the saver can lay out its own indentation; NONET keeps
  // the parser off the network.
  XmlDocPtr doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOBLANKS));
  // Text that does not parse comes back unchanged.
  if (!doc) return xml;
  std::unique_ptr<xmlBuffer, DeleterFromFn<xmlBufferFree>> buf(xmlBufferCreate());
  int opcoes = XML_SAVE_FORMAT;
  if (!declaration) opcoes |= XML_SAVE_NO_DECL;
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf.get(), "utf-8", opcoes);
  xmlSaveDoc(ctx, doc.get());
  xmlSaveClose(ctx);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buf.get())),
                     static_cast<size_t>(xmlBufferLength(buf.get())));
}

}  // namespace nfe::authority
