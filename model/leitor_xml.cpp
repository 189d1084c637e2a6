#include "model/leitor_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <mutex>

#include "platform/deleter_from_fn.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, DeleterFromFn<xmlFreeParserCtxt>>;

std::string_view Nome(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// Marks a document that declares the NF-e namespace somewhere (kept in the
// document's application pointer, which libxml2 leaves alone).
char declaraNFe;

bool DeclaraNFe(const xmlNode* no) {
  for (; no; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    for (const xmlNs* d = no->nsDef; d; d = d->next)
      if (Nome(d->href) == kNamespaceNFe) return true;
    if (DeclaraNFe(no->children)) return true;
  }
  return false;
}

// A namespace as declared: the parser keeps an "&" of a declaration as the
// reference "&#38;" (and only that), so that is undone here.
std::string NomeDoNamespace(const xmlNs* ns) {
  if (!ns) return "";
  return StringReplace(Nome(ns->href), "&#38;", "&");
}

// The element's namespace as this program reads it: none stands for the
// NF-e's only in a document that never names the NF-e's namespace.
std::string_view NamespaceDe(const xmlNode* no) {
  const std::string_view ns = no->ns ? Nome(no->ns->href) : std::string_view();
  if (!ns.empty() || (no->doc && no->doc->_private == &declaraNFe)) return ns;
  return kNamespaceNFe;
}

// The element declares its own namespace itself (with or without prefix).
bool DeclaraNamespace(const xmlNode* no, std::string_view ns) {
  for (const xmlNs* d = no->nsDef; d; d = d->next)
    if (NomeDoNamespace(d) == ns) return true;
  return false;
}

std::string Valor(const xmlAttr* a) {
  std::string valor;
  for (const xmlNode* f = a->children; f; f = f->next)
    if (f->type == XML_TEXT_NODE) valor += Nome(f->content);
  return valor;
}

// The prefixes of attributes declared in the text written so far.
using Prefixos = std::vector<std::pair<std::string, std::string>>;

std::string_view Declarado(const Prefixos& p, std::string_view prefixo) {
  for (auto i = p.rbegin(); i != p.rend(); ++i)
    if (i->first == prefixo) return i->second;
  return "\x01";  // no namespace is named so: never declared
}

void EscreverNo(const xmlNode* no, std::string_view contexto, Prefixos prefixos, std::string& s) {
  // A namespace of an element is compared as the document names it.
  std::string ns(NamespaceDe(no));
  if (no->ns && !ns.empty()) ns = NomeDoNamespace(no->ns);
  const std::string_view nome = Nome(no->name);
  // Declarations after the attributes, as the authority writes its roots
  // (versao first): a reply's document then keeps its bytes.
  std::string declaracoes;
  if (ns != contexto || (!ns.empty() && DeclaraNamespace(no, ns)))
    declaracoes += " xmlns=\"" + TLeitorXml::EscaparAtributo(ns) + "\"";
  std::string atributos;
  for (const xmlAttr* a = no->properties; a; a = a->next) {
    atributos += ' ';
    if (a->ns && a->ns->prefix) {
      const std::string_view prefixo = Nome(a->ns->prefix);
      if (prefixo != "xml") {
        const std::string href = NomeDoNamespace(a->ns);
        if (Declarado(prefixos, prefixo) != href) {
          declaracoes += " xmlns:" + std::string(prefixo) + "=\"" +
                         TLeitorXml::EscaparAtributo(href) + "\"";
          prefixos.emplace_back(prefixo, href);
        }
      }
      atributos += prefixo;
      atributos += ':';
    }
    atributos += Nome(a->name);
    atributos += "=\"" + TLeitorXml::EscaparAtributo(Valor(a)) + "\"";
  }
  s += '<';
  s += nome;
  s += atributos;
  s += declaracoes;
  s += '>';
  for (const xmlNode* f = no->children; f; f = f->next) {
    if (f->type == XML_ELEMENT_NODE)
      EscreverNo(f, ns, prefixos, s);
    else if (f->type == XML_TEXT_NODE || f->type == XML_CDATA_SECTION_NODE)
      s += TLeitorXml::EscaparTexto(Nome(f->content));
  }
  s += "</";
  s += nome;
  s += '>';
}

}  // namespace

void TLeitorXml::LiberarDoc::operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }

bool TLeitorXml::Carregar(std::string_view texto) {
  doc_.reset();
  static std::once_flag iniciado;
  std::call_once(iniciado, [] { xmlInitParser(); });
  if (texto.size() > static_cast<size_t>(INT_MAX)) return false;
  ParserCtxtPtr ctxt(xmlNewParserCtxt());
  if (!ctxt) return false;
  // No network and no entity replaced; the text is this program's UTF-8,
  // whatever its declaration says.
  decltype(doc_) doc(xmlCtxtReadMemory(ctxt.get(), texto.data(), static_cast<int>(texto.size()),
                                       nullptr, "UTF-8",
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc || !ctxt->wellFormed || !ctxt->nsWellFormed || doc->intSubset || doc->extSubset ||
      !xmlDocGetRootElement(doc.get()))
    return false;
  if (DeclaraNFe(xmlDocGetRootElement(doc.get()))) doc->_private = &declaraNFe;
  doc_ = std::move(doc);
  return true;
}

const xmlNode* TLeitorXml::Raiz() const {
  return doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr;
}

bool TLeitorXml::EhElemento(const xmlNode* no, std::string_view nome, std::string_view ns) {
  return no && no->type == XML_ELEMENT_NODE && Nome(no->name) == nome && NamespaceDe(no) == ns;
}

std::vector<const xmlNode*> TLeitorXml::Elementos(const xmlNode* pai) {
  std::vector<const xmlNode*> filhos;
  if (!pai) return filhos;
  for (const xmlNode* f = pai->children; f; f = f->next)
    if (f->type == XML_ELEMENT_NODE) filhos.push_back(f);
  return filhos;
}

std::string_view TLeitorXml::NomeLocal(const xmlNode* no) {
  return no && no->type == XML_ELEMENT_NODE ? Nome(no->name) : std::string_view();
}

std::string_view TLeitorXml::Namespace(const xmlNode* no) {
  return no && no->type == XML_ELEMENT_NODE ? NamespaceDe(no) : std::string_view();
}

std::string TLeitorXml::Conteudo(const xmlNode* no) {
  std::string texto;
  if (!no) return texto;
  for (const xmlNode* f = no->children; f; f = f->next)
    if (f->type == XML_TEXT_NODE || f->type == XML_CDATA_SECTION_NODE) texto += Nome(f->content);
  return texto;
}

const xmlNode* TLeitorXml::Procurar(const xmlNode* de, std::string_view nome, std::string_view ns) {
  if (!de || de->type != XML_ELEMENT_NODE) return nullptr;
  if (EhElemento(de, nome, ns)) return de;
  for (const xmlNode* f = de->children; f; f = f->next)
    if (const xmlNode* achado = Procurar(f, nome, ns)) return achado;
  return nullptr;
}

const xmlNode* TLeitorXml::Filho(const xmlNode* pai, std::string_view nome, std::string_view ns) {
  if (!pai) return nullptr;
  for (const xmlNode* f = pai->children; f; f = f->next)
    if (EhElemento(f, nome, ns)) return f;
  return nullptr;
}

std::vector<const xmlNode*> TLeitorXml::Filhos(const xmlNode* pai, std::string_view nome,
                                               std::string_view ns) {
  std::vector<const xmlNode*> filhos;
  if (!pai) return filhos;
  for (const xmlNode* f = pai->children; f; f = f->next)
    if (EhElemento(f, nome, ns)) filhos.push_back(f);
  return filhos;
}

std::string TLeitorXml::Texto(const xmlNode* no) { return no ? Trim(Conteudo(no)) : std::string(); }

std::string TLeitorXml::Texto(const xmlNode* pai, std::string_view nome, std::string_view ns) {
  return Texto(Filho(pai, nome, ns));
}

TValorLido TLeitorXml::Campo(const xmlNode* pai, TpcnTipoCampo tipo, std::string_view nome) {
  // The parser decoded the text once: a text field is taken as it is (its
  // "&lt;" stays "&lt;"); the other kinds go through the very conversion of
  // the text reader.
  std::string texto = Texto(pai, nome);
  if (tipo == TpcnTipoCampo::tcStr || tipo == TpcnTipoCampo::tcEsp)
    return TValorLido::DeTexto(std::move(texto));
  return TLeitor::ConverterCampo(tipo, UpperCase(nome), texto);
}

std::string TLeitorXml::Atributo(const xmlNode* no, const char* nome) {
  if (!no) return "";
  for (const xmlAttr* a = no->properties; a; a = a->next)
    if (!a->ns && Nome(a->name) == nome) return Valor(a);
  return "";
}

std::string TLeitorXml::Escrever(const xmlNode* no, std::string_view contexto) {
  std::string s;
  if (no && no->type == XML_ELEMENT_NODE) EscreverNo(no, contexto, {}, s);
  return s;
}

// A CR written plainly would be read back as a line feed.
std::string TLeitorXml::EscaparTexto(std::string_view texto) {
  std::string out;
  for (char c : EscaparMarcacao(texto)) {
    if (c == '\r')
      out += "&#13;";
    else
      out.push_back(c);
  }
  return out;
}

// Attribute values keep their tabs and line breaks as references: written
// plainly they would be read back as blanks.
std::string TLeitorXml::EscaparAtributo(std::string_view valor) {
  std::string out;
  for (char c : EscaparMarcacao(valor, true)) {
    if (c == '\t')
      out += "&#9;";
    else if (c == '\n')
      out += "&#10;";
    else if (c == '\r')
      out += "&#13;";
    else
      out.push_back(c);
  }
  return out;
}

}  // namespace nfe
