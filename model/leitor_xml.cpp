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

// A namespace of the document as this program reads it: none stands for the
// NF-e's.
std::string_view NamespaceDe(const xmlNode* no) {
  const std::string_view ns = no->ns ? Nome(no->ns->href) : std::string_view();
  return ns.empty() ? kNamespaceNFe : ns;
}

// The element declares its own namespace itself (with or without prefix).
bool DeclaraNamespace(const xmlNode* no, std::string_view ns) {
  for (const xmlNs* d = no->nsDef; d; d = d->next)
    if (Nome(d->href) == ns) return true;
  return false;
}

std::string Conteudo(const xmlNode* no) {
  std::string texto;
  for (const xmlNode* f = no->children; f; f = f->next)
    if (f->type == XML_TEXT_NODE || f->type == XML_CDATA_SECTION_NODE) texto += Nome(f->content);
  return texto;
}

std::string Valor(const xmlAttr* a) {
  std::string valor;
  for (const xmlNode* f = a->children; f; f = f->next)
    if (f->type == XML_TEXT_NODE) valor += Nome(f->content);
  return valor;
}

// Attribute values keep their tabs and line breaks as references: written
// plainly they would be read back as blanks.
std::string EscaparAtributo(std::string_view valor) {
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

void EscreverNo(const xmlNode* no, std::string_view contexto, std::string& s) {
  const std::string_view ns = NamespaceDe(no);
  const std::string_view nome = Nome(no->name);
  s += '<';
  s += nome;
  if (ns != contexto || DeclaraNamespace(no, ns)) {
    s += " xmlns=\"";
    s += EscaparAtributo(ns);
    s += '"';
  }
  for (const xmlAttr* a = no->properties; a; a = a->next) {
    s += ' ';
    if (a->ns && a->ns->prefix) {
      const std::string_view prefixo = Nome(a->ns->prefix);
      if (prefixo != "xml") {
        s += "xmlns:";
        s += prefixo;
        s += "=\"" + EscaparAtributo(Nome(a->ns->href)) + "\" ";
      }
      s += prefixo;
      s += ':';
    }
    s += Nome(a->name);
    s += "=\"" + EscaparAtributo(Valor(a)) + "\"";
  }
  s += '>';
  for (const xmlNode* f = no->children; f; f = f->next) {
    if (f->type == XML_ELEMENT_NODE)
      EscreverNo(f, ns, s);
    else if (f->type == XML_TEXT_NODE || f->type == XML_CDATA_SECTION_NODE)
      s += EscaparMarcacao(Nome(f->content));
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
  doc_ = std::move(doc);
  return true;
}

const xmlNode* TLeitorXml::Raiz() const {
  return doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr;
}

bool TLeitorXml::EhElemento(const xmlNode* no, std::string_view nome, std::string_view ns) {
  return no && no->type == XML_ELEMENT_NODE && Nome(no->name) == nome && NamespaceDe(no) == ns;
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
  // Escaped again, the text goes through the very conversion of the text
  // reader (which decodes a field's entities itself).
  return TLeitor::ConverterCampo(tipo, UpperCase(nome), EscaparMarcacao(Texto(pai, nome)));
}

std::string TLeitorXml::Atributo(const xmlNode* no, const char* nome) {
  if (!no) return "";
  for (const xmlAttr* a = no->properties; a; a = a->next)
    if (!a->ns && Nome(a->name) == nome) return Valor(a);
  return "";
}

std::string TLeitorXml::Escrever(const xmlNode* no) {
  std::string s;
  if (no && no->type == XML_ELEMENT_NODE) EscreverNo(no, kNamespaceNFe, s);
  return s;
}

}  // namespace nfe
