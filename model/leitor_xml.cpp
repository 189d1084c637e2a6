#include "model/leitor_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/code_page.h"
#include "platform/deleter_from_fn.h"
#include "platform/text.h"
#include "platform/xml_text.h"

namespace nfe {

namespace {

using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, DeleterFromFn<xmlFreeParserCtxt>>;

// libxml2 asks for more input whenever fewer than this many bytes are left.
constexpr size_t kFolgaDoParser = 256;

std::string_view Nome(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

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

// Where an element stands in the text it was parsed from, and whether it
// holds anything a copy of it leaves out (comments, processing instructions,
// CDATA).
struct Faixa {
  size_t inicio = 0;
  size_t fim = 0;
  bool limpa = true;
};

}  // namespace

struct TLeitorXml::Documento {
  bool declaraNFe = false;
  std::string texto;   // the text parsed, and blank space after it
  size_t tamanho = 0;  // of the text itself
  std::deque<Faixa> faixas;
};

namespace {

const TLeitorXml::Documento* DocumentoDe(const xmlNode* no);

// The element's namespace as this program reads it: none stands for the
// NF-e's only in a document that never names the NF-e's namespace.
std::string_view NamespaceDe(const xmlNode* no) {
  const std::string_view ns = no->ns ? Nome(no->ns->href) : std::string_view();
  if (!ns.empty()) return ns;
  const TLeitorXml::Documento* d = DocumentoDe(no);
  if (d && d->declaraNFe) return ns;
  return kNamespaceNFe;
}

std::string Valor(const xmlAttr* a) {
  std::string valor;
  for (const xmlNode* f = a->children; f; f = f->next)
    if (f->type == XML_TEXT_NODE) valor += Nome(f->content);
  return valor;
}

// The name as written in the text: prefix and local name.
bool MesmoNomeQualificado(const xmlNode* no, std::string_view escrito) {
  const std::string_view nome = Nome(no->name);
  if (no->ns && no->ns->prefix) {
    const std::string_view prefixo = Nome(no->ns->prefix);
    return escrito.size() == prefixo.size() + 1 + nome.size() &&
           escrito.substr(0, prefixo.size()) == prefixo && escrito[prefixo.size()] == ':' &&
           escrito.substr(prefixo.size() + 1) == nome;
  }
  return escrito == nome;
}

void EscreverNomeQualificado(const xmlNode* no, std::string& s) {
  if (no->ns && no->ns->prefix) {
    s += Nome(no->ns->prefix);
    s += ':';
  }
  s += Nome(no->name);
}

bool EhBranco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The element after `no` in document order, inside raiz.
xmlNode* ProximoElemento(xmlNode* no, const xmlNode* raiz) {
  for (xmlNode* f = no->children; f; f = f->next)
    if (f->type == XML_ELEMENT_NODE) return f;
  for (; no && no != raiz; no = no->parent)
    for (xmlNode* irmao = no->next; irmao; irmao = irmao->next)
      if (irmao->type == XML_ELEMENT_NODE) return irmao;
  return nullptr;
}

// Finds every element's bytes in the text the tree was parsed from, in one
// pass. The text is well-formed (the parser said so) and has no document
// type: the scan only tells tags from comments, processing instructions and
// CDATA, and checks each tag against the tree's element in the same place.
// False when they ever disagree; the elements' places are then left unset.
bool MarcarFaixas(std::string_view t, xmlNode* raiz, std::deque<Faixa>& faixas) {
  struct Aberto {
    xmlNode* no;
    Faixa* faixa;
  };
  std::vector<Aberto> abertos;
  xmlNode* proximo = raiz;
  auto sujar = [&] {
    if (!abertos.empty()) abertos.back().faixa->limpa = false;
  };
  auto pular = [&](size_t& i, size_t desde, std::string_view fim) {
    const size_t j = t.find(fim, desde);
    if (j == std::string_view::npos) return false;
    i = j + fim.size();
    return true;
  };
  bool certo = true;
  for (size_t i = t.find('<'); certo && i != std::string_view::npos; i = t.find('<', i)) {
    const std::string_view resto = t.substr(i);
    if (resto.starts_with("<!--")) {
      sujar();
      certo = pular(i, i + 4, "-->");
    } else if (resto.starts_with("<![CDATA[")) {
      sujar();
      certo = pular(i, i + 9, "]]>");
    } else if (resto.starts_with("<?")) {
      sujar();
      certo = pular(i, i + 2, "?>");
    } else if (resto.starts_with("<!")) {
      certo = false;
    } else if (resto.starts_with("</")) {
      const size_t j = t.find('>', i + 2);
      if (j == std::string_view::npos || abertos.empty()) {
        certo = false;
        break;
      }
      size_t k = j;
      while (k > i + 2 && EhBranco(t[k - 1])) --k;
      const Aberto atual = abertos.back();
      abertos.pop_back();
      certo = MesmoNomeQualificado(atual.no, t.substr(i + 2, k - i - 2));
      atual.faixa->fim = j + 1;
      if (!atual.faixa->limpa && !abertos.empty()) abertos.back().faixa->limpa = false;
      i = j + 1;
    } else {
      size_t k = i + 1;
      while (k < t.size() && !EhBranco(t[k]) && t[k] != '/' && t[k] != '>') ++k;
      if (!proximo || !MesmoNomeQualificado(proximo, t.substr(i + 1, k - i - 1))) {
        certo = false;
        break;
      }
      // Attribute values are quoted and hold no '<', but may hold '>'.
      char aspas = 0;
      for (; k < t.size(); ++k) {
        const char c = t[k];
        if (aspas) {
          if (c == aspas) aspas = 0;
        } else if (c == '"' || c == '\'') {
          aspas = c;
        } else if (c == '>') {
          break;
        }
      }
      if (k >= t.size()) {
        certo = false;
        break;
      }
      Faixa& f = faixas.emplace_back();
      f.inicio = i;
      proximo->_private = &f;
      if (t[k - 1] == '/')
        f.fim = k + 1;
      else
        abertos.push_back({proximo, &f});
      proximo = ProximoElemento(proximo, raiz);
      i = k + 1;
    }
  }
  if (certo && abertos.empty() && !proximo) return true;
  // Some element of the tree may point at a place: none may.
  for (xmlNode* no = raiz; no; no = ProximoElemento(no, raiz)) no->_private = nullptr;
  faixas.clear();
  return false;
}

const TLeitorXml::Documento* DocumentoDe(const xmlNode* no) {
  return no && no->doc ? static_cast<const TLeitorXml::Documento*>(no->doc->_private) : nullptr;
}

const Faixa* FaixaDe(const xmlNode* no) {
  const TLeitorXml::Documento* d = DocumentoDe(no);
  if (!d || d->faixas.empty() || !no->_private) return nullptr;
  return static_cast<const Faixa*>(no->_private);
}

void AcrescentarEscapado(std::string& s, std::string_view texto, bool atributo) {
  size_t inicio = 0;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char* ref = nullptr;
    switch (texto[i]) {
      case '&':
        ref = "&amp;";
        break;
      case '<':
        ref = "&lt;";
        break;
      case '>':
        ref = "&gt;";
        break;
      // A CR written plainly would be read back as a line feed.
      case '\r':
        ref = "&#13;";
        break;
      // In an attribute, tabs and line breaks written plainly would be read
      // back as blanks.
      case '"':
        ref = atributo ? "&quot;" : nullptr;
        break;
      case '\t':
        ref = atributo ? "&#9;" : nullptr;
        break;
      case '\n':
        ref = atributo ? "&#10;" : nullptr;
        break;
      default:
        break;
    }
    if (!ref) continue;
    s.append(texto.data() + inicio, i - inicio);
    s += ref;
    inicio = i + 1;
  }
  s.append(texto.data() + inicio, texto.size() - inicio);
}

void EscreverDeclaracao(const xmlNs* d, std::string& s) {
  s += " xmlns";
  if (d->prefix) {
    s += ':';
    s += Nome(d->prefix);
  }
  s += "=\"";
  AcrescentarEscapado(s, NomeDoNamespace(d), true);
  s += '"';
}

// The declarations the element needs from outside itself to mean in a copy
// what it meant where it stood: those of its ancestors that it or anything
// inside it uses (a default namespace equal to `contexto` excepted, which
// the copy's place declares), and an empty default where it has none and
// its place would give it one.
std::string DeclaracoesDeFora(const xmlNode* no, std::string_view contexto) {
  std::string s;
  const std::string_view nsDoElemento = NamespaceDe(no);
  const bool temPadraoProprio = [&] {
    for (const xmlNs* d = no->nsDef; d; d = d->next)
      if (!d->prefix) return true;
    return false;
  }();
  if (!no->ns && !temPadraoProprio && nsDoElemento.empty() && !contexto.empty()) s += " xmlns=\"\"";
  bool ancestralDeclara = false;
  for (const xmlNode* p = no->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent)
    if (p->nsDef) ancestralDeclara = true;
  if (!ancestralDeclara) return s;
  // Declarations made inside the element, and those it uses (in the order
  // first used, so the copy is the same every time). Most elements use
  // their parent's namespace: only a change is noted, and the lists are
  // sorted once at the end.
  std::vector<const xmlNs*> dentro, usados;
  const xmlNs* anterior = nullptr;
  auto usar = [&](const xmlNs* ns) {
    if (!ns || ns == anterior || (ns->prefix && Nome(ns->prefix) == "xml")) return;
    usados.push_back(anterior = ns);
  };
  for (const xmlNode* n = no; n;) {
    if (n->type == XML_ELEMENT_NODE) {
      for (const xmlNs* d = n->nsDef; d; d = d->next) dentro.push_back(d);
      usar(n->ns);
      for (const xmlAttr* a = n->properties; a; a = a->next) usar(a->ns);
      if (n->children) {
        n = n->children;
        continue;
      }
    }
    while (n && n != no && !n->next) n = n->parent;
    if (!n || n == no) break;
    n = n->next;
  }
  std::sort(dentro.begin(), dentro.end());
  std::vector<const xmlNs*> escritos;
  for (const xmlNs* u : usados) {
    if (std::binary_search(dentro.begin(), dentro.end(), u)) continue;
    if (!u->prefix && NomeDoNamespace(u) == contexto) continue;
    if (std::find(escritos.begin(), escritos.end(), u) != escritos.end()) continue;
    escritos.push_back(u);
    EscreverDeclaracao(u, s);
  }
  return s;
}

// Written from the tree: the element's own prefixes and declarations, its
// attributes in order, comments and processing instructions left out.
void EscreverNo(const xmlNode* raiz, const std::string& deFora, std::string& s) {
  std::vector<const xmlNode*> abertos;
  for (const xmlNode* no = raiz; no;) {
    bool desceu = false;
    if (no->type == XML_ELEMENT_NODE) {
      s += '<';
      EscreverNomeQualificado(no, s);
      if (no == raiz) s += deFora;
      for (const xmlNs* d = no->nsDef; d; d = d->next) EscreverDeclaracao(d, s);
      for (const xmlAttr* a = no->properties; a; a = a->next) {
        s += ' ';
        if (a->ns && a->ns->prefix) {
          s += Nome(a->ns->prefix);
          s += ':';
        }
        s += Nome(a->name);
        s += "=\"";
        AcrescentarEscapado(s, Valor(a), true);
        s += '"';
      }
      s += '>';
      if (no->children) {
        abertos.push_back(no);
        no = no->children;
        desceu = true;
      } else {
        s += "</";
        EscreverNomeQualificado(no, s);
        s += '>';
      }
    } else if (no->type == XML_TEXT_NODE || no->type == XML_CDATA_SECTION_NODE) {
      AcrescentarEscapado(s, Nome(no->content), false);
    }
    if (desceu) continue;
    if (no == raiz) break;
    while (!no->next) {
      no = abertos.back();
      abertos.pop_back();
      s += "</";
      EscreverNomeQualificado(no, s);
      s += '>';
      if (no == raiz) return;
    }
    no = no->next;
  }
}

// A reply's encoding as its declaration names it ("" when it names none).
std::string EncodingDeclarado(std::string_view texto, size_t& inicioValor, size_t& fimValor) {
  inicioValor = fimValor = 0;
  if (!texto.starts_with("<?xml") || texto.size() < 6 || !EhBranco(texto[5])) return "";
  const size_t fim = texto.find("?>");
  if (fim == std::string_view::npos) return "";
  const std::string_view decl = texto.substr(0, fim);
  size_t p = decl.find("encoding");
  if (p == std::string_view::npos) return "";
  p += 8;
  while (p < decl.size() && EhBranco(decl[p])) ++p;
  if (p >= decl.size() || decl[p] != '=') return "";
  ++p;
  while (p < decl.size() && EhBranco(decl[p])) ++p;
  if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return "";
  const size_t q = decl.find(decl[p], p + 1);
  if (q == std::string_view::npos) return "";
  inicioValor = p + 1;
  fimValor = q;
  return UpperCase(decl.substr(p + 1, q - p - 1));
}

std::string Latin1ParaUtf8(std::string_view texto) {
  std::string s;
  s.reserve(texto.size() + texto.size() / 16);
  for (const char c : texto) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      s.push_back(c);
    } else {
      s.push_back(static_cast<char>(0xC0 | (b >> 6)));
      s.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return s;
}

}  // namespace

void TLeitorXml::LiberarDoc::operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }

TLeitorXml::TLeitorXml() = default;
TLeitorXml::~TLeitorXml() = default;
TLeitorXml::TLeitorXml(TLeitorXml&&) noexcept = default;
TLeitorXml& TLeitorXml::operator=(TLeitorXml&&) noexcept = default;

bool TLeitorXml::Carregar(std::string_view texto) {
  doc_.reset();
  dados_.reset();
  if (texto.size() > static_cast<size_t>(INT_MAX) - kFolgaDoParser) return false;
  return Analisar(std::string(texto));
}

bool TLeitorXml::CarregarResposta(std::string_view bytes, std::string* erro) {
  doc_.reset();
  dados_.reset();
  auto recusar = [&](std::string motivo) {
    if (erro) *erro = std::move(motivo);
    return false;
  };
  if (bytes.size() > kTamanhoMaximoResposta)
    return recusar("Resposta com " + std::to_string(bytes.size()) + " bytes, acima do limite de " +
                   std::to_string(kTamanhoMaximoResposta) + " bytes");
  // A UTF-8 signature, and blank lines some servers send before the
  // declaration, are no part of the document.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && EhBranco(bytes.front())) bytes.remove_prefix(1);
  size_t inicioValor = 0, fimValor = 0;
  const std::string encoding = EncodingDeclarado(bytes, inicioValor, fimValor);
  std::string texto;
  if (encoding.empty() || encoding == "UTF-8" || encoding == "UTF8") {
    texto.assign(bytes);
  } else if (encoding == "US-ASCII" || encoding == "ASCII") {
    // Plain ASCII is UTF-8 already; a server that sends more is read as UTF-8.
    texto.assign(bytes.substr(0, inicioValor));
    texto += "UTF-8";
    texto.append(bytes.substr(fimValor));
  } else if (encoding == "ISO-8859-1" || encoding == "ISO8859-1" || encoding == "ISO_8859-1" ||
             encoding == "LATIN1" || encoding == "LATIN-1" || encoding == "L1" ||
             encoding == "WINDOWS-1252" || encoding == "CP1252") {
    // Held as UTF-8 with the declaration saying so.
    std::string decl(bytes.substr(0, inicioValor));
    decl += "UTF-8";
    const std::string_view resto = bytes.substr(fimValor);
    texto = decl + (encoding == "WINDOWS-1252" || encoding == "CP1252" ? AnsiParaUtf8(resto)
                                                                       : Latin1ParaUtf8(resto));
  } else {
    return recusar("Resposta em codificação não suportada: " + encoding);
  }
  if (texto.size() > static_cast<size_t>(INT_MAX) - kFolgaDoParser || !Analisar(std::move(texto)))
    return recusar("Resposta não é um XML válido");
  return true;
}

bool TLeitorXml::Analisar(std::string texto) {
  static std::once_flag iniciado;
  std::call_once(iniciado, [] { xmlInitParser(); });
  // Setting a parser context up costs about as much as reading a small
  // reply: each thread keeps one. Its dictionary of names grows with every
  // new name read, so past a bound it starts afresh.
  thread_local ParserCtxtPtr contexto;
  if (contexto && contexto->dict && xmlDictSize(contexto->dict) > 16384) contexto.reset();
  if (!contexto) contexto.reset(xmlNewParserCtxt());
  xmlParserCtxt* ctxt = contexto.get();
  if (!ctxt) return false;
  auto dados = std::make_unique<Documento>();
  // Blank space after the root is no part of the document, but it keeps the
  // parser from asking for more input on every step near the end of a
  // small text, which costs it a good share of the reading.
  dados->tamanho = texto.size();
  dados->texto = std::move(texto);
  dados->texto.append(kFolgaDoParser, ' ');
  const std::string& lido = dados->texto;
  const std::string_view t = std::string_view(lido).substr(0, dados->tamanho);
  // No network and no entity replaced. The text is UTF-8 whatever its
  // declaration says (a reply was made so before): no converter in the
  // way. Large replies (a distribution of fifty documents) pass the
  // parser's default limits.
  decltype(doc_) doc(
      xmlCtxtReadMemory(ctxt, lido.data(), static_cast<int>(lido.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE |
                            XML_PARSE_COMPACT | XML_PARSE_IGNORE_ENC));
  const bool aceito = doc && ctxt->wellFormed && ctxt->nsWellFormed && !doc->intSubset &&
                      !doc->extSubset && xmlDocGetRootElement(doc.get());
  // Nothing of this text stays in the context; a parse cut short leaves
  // state that the reset does not clear (the namespaces in scope where it
  // stopped), so after a refused text the context goes.
  xmlCtxtReset(ctxt);
  if (!aceito) {
    contexto.reset();
    return false;
  }
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  dados->declaraNFe = DeclaraNFe(raiz);
  // Without the elements' places only the tree is written out.
  MarcarFaixas(t, raiz, dados->faixas);
  doc->_private = dados.get();
  dados_ = std::move(dados);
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

const xmlNode* TLeitorXml::Pai(const xmlNode* no) {
  return no && no->parent && no->parent->type == XML_ELEMENT_NODE ? no->parent : nullptr;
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
  if (!no || no->type != XML_ELEMENT_NODE) return s;
  const std::string deFora = DeclaracoesDeFora(no, contexto);
  const Faixa* f = FaixaDe(no);
  if (f && f->limpa) {
    // The bytes it was read from, with what it needs from outside added
    // after its name.
    const std::string_view t = DocumentoDe(no)->texto;
    size_t nome = f->inicio + 1;
    while (nome < f->fim && !EhBranco(t[nome]) && t[nome] != '/' && t[nome] != '>') ++nome;
    s.reserve(f->fim - f->inicio + deFora.size());
    s.append(t.substr(f->inicio, nome - f->inicio));
    s += deFora;
    s.append(t.substr(nome, f->fim - nome));
    return s;
  }
  EscreverNo(no, deFora, s);
  return s;
}

std::string_view TLeitorXml::TextoDoDocumento(const xmlNode* no) {
  const Documento* d = DocumentoDe(no);
  return d ? std::string_view(d->texto).substr(0, d->tamanho) : std::string_view();
}

std::string TLeitorXml::EscaparTexto(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  AcrescentarEscapado(out, texto, false);
  return out;
}

std::string TLeitorXml::EscaparAtributo(std::string_view valor) {
  std::string out;
  out.reserve(valor.size());
  AcrescentarEscapado(out, valor, true);
  return out;
}

}  // namespace nfe
