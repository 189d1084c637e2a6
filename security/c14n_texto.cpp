/*
 * Produces the Canonical XML form of one element straight from the document text in a single
 * forward scan. It also records where the root element starts and ends and where a chosen target
 * element's end tag begins. SoCaracteresXml vets the whole input first. CanonizarTextoSimples then
 * walks text runs, CDATA sections, end tags and start tags, keeping a stack of open elements with
 * the default namespace each one sees. The decoding helpers turn raw text and attribute values
 * into the characters a parser would report, the escaping helpers write them back in canonical
 * form, and any construct outside the accepted subset makes the call return false.
 */
#include "security/c14n_texto.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/utf8.h"

namespace nfe {

namespace {

constexpr size_t npos = std::string_view::npos;

bool EhBranco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Names are ASCII only and ':' is no name character, so a prefixed name or an xmlns:p declaration
// ends the name early and then fails the syntax check that follows.
bool InicioDeNome(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool CaractereDeNome(char c) {
  return InicioDeNome(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The XML 1.0 Char production: tab, LF, CR and ranges that leave out the other controls, the
// surrogates, and U+FFFE and U+FFFF.
bool CaractereXmlValido(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The reference starting at s[i] ('&') appended as its character; i moves
// past the ';'. False for anything but the predefined entities and valid
// character references, which the parser would refuse.
bool DecodificarReferencia(std::string_view s, size_t& i, std::string& out) {
  const size_t fim = s.find(';', i);
  // A ';' more than twelve bytes after the '&' refuses the reference; &#x10FFFF; spans nine bytes
  // from '&' to ';'.
  if (fim == npos || fim - i > 12) return false;
  const std::string_view ref = s.substr(i + 1, fim - i - 1);
  if (ref == "lt") {
    out += '<';
  } else if (ref == "gt") {
    out += '>';
  } else if (ref == "amp") {
    out += '&';
  } else if (ref == "quot") {
    out += '"';
  } else if (ref == "apos") {
    out += '\'';
  } else {
    // A numeric reference needs '#' and at least one digit, so "&#;" and "&#x;" are refused; only
    // a lower-case 'x' marks hexadecimal.
    if (ref.size() < 2 || ref[0] != '#') return false;
    const bool hex = ref[1] == 'x';
    size_t k = hex ? 2 : 1;
    if (k >= ref.size()) return false;
    uint32_t cp = 0;
    for (; k < ref.size(); ++k) {
      const char c = ref[k];
      uint32_t v;
      if (c >= '0' && c <= '9')
        v = static_cast<uint32_t>(c - '0');
      else if (hex && c >= 'a' && c <= 'f')
        v = static_cast<uint32_t>(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F')
        v = static_cast<uint32_t>(c - 'A' + 10);
      else
        return false;
      // Checking the bound after every digit keeps cp from wrapping, since at most 0x10FFFF * 16 +
      // 15 is ever computed. For "#xE9", 0xE gives 14, then 14 * 16 + 9 = 233, which is U+00E9.
      cp = cp * (hex ? 16 : 10) + v;
      if (cp > 0x10FFFF) return false;
    }
    // A reference that is in range can still name a character XML forbids, such as &#1; or the
    // surrogate &#xD800;.
    if (!CaractereXmlValido(cp)) return false;
    AppendUtf8(out, cp);
  }
  // i moves only on success; on false the caller abandons the whole document, so its position no
  // longer matters.
  i = fim + 1;
  return true;
}

// Character data as the parser hands it over: references decoded, line ends
// made LF.
bool DecodificarTexto(std::string_view s, std::string& out) {
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '&') {
      if (!DecodificarReferencia(s, i, out)) return false;
      continue;
    }
    // A CR LF pair and a lone CR each become one LF, as a parser normalises line ends. A CR
    // written as &#13; was decoded above and survives as a real CR.
    if (c == '\r') {
      out += '\n';
      i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // The literal "]]>" may not appear in content. Looking back in s is enough because the caller
    // passes one whole text run between markup, so both ']' lie in the same view.
    if (c == '>' && i >= 2 && s[i - 1] == ']' && s[i - 2] == ']') return false;
    out += c;
    ++i;
  }
  return true;
}

// An attribute value as the parser hands it over: references decoded and
// every literal blank (a CR LF pair counting once) made a space.
bool DecodificarAtributo(std::string_view s, std::string& out) {
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '&') {
      if (!DecodificarReferencia(s, i, out)) return false;
      continue;
    }
    if (c == '<') return false;
    // Literal tab, LF and CR become spaces, while &#9;, &#10; and &#13; were decoded above and
    // keep the real character, which EscaparAtributo later writes back as a reference.
    if (c == '\r' || c == '\n' || c == '\t') {
      out += ' ';
      i += (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    out += c;
    ++i;
  }
  return true;
}

// Canonical text escaping writes '&', '<' and '>' as entities and CR as &#xD;, which only a
// decoded &#13; can still produce. Each unchanged run is copied in one append: "1 < 2" becomes "1
// ", then "&lt;", then " 2" after the loop.
void EscaparTexto(std::string_view t, std::string& out) {
  size_t inicio = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char* troca;
    switch (t[i]) {
      case '&': troca = "&amp;"; break;
      case '<': troca = "&lt;"; break;
      case '>': troca = "&gt;"; break;
      case '\r': troca = "&#xD;"; break;
      default: continue;
    }
    out.append(t, inicio, i - inicio);
    out += troca;
    inicio = i + 1;
  }
  out.append(t, inicio, npos);
}

// Canonical attribute escaping writes '&', '<' and '"' as entities and tab, LF and CR as hex
// references, while '>' and the apostrophe stay literal. For example, a value of < & " tab x
// becomes "&lt;&amp;&quot;&#x9;x".
void EscaparAtributo(std::string_view t, std::string& out) {
  size_t inicio = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char* troca;
    switch (t[i]) {
      case '&': troca = "&amp;"; break;
      case '<': troca = "&lt;"; break;
      case '"': troca = "&quot;"; break;
      case '\t': troca = "&#x9;"; break;
      case '\n': troca = "&#xA;"; break;
      case '\r': troca = "&#xD;"; break;
      default: continue;
    }
    out.append(t, inicio, i - inicio);
    out += troca;
    inicio = i + 1;
  }
  out.append(t, inicio, npos);
}

// A namespace name written as it stands in the canonical form.
bool NamespaceSimples(std::string_view ns) {
  // The value is later copied raw between double quotes, so any character that would need
  // escaping, or a blank, refuses it and leaves the document to the full parser.
  for (char c : ns)
    if (c == '&' || c == '<' || c == '"' || c == '\'' || EhBranco(c)) return false;
  return true;
}

// Valid UTF-8 holding only characters XML allows, in one pass.
bool SoCaracteresXml(std::string_view xml) {
  // Each byte of Altos is 0x80 and each byte of Espacos is 0x20. (v - Espacos) & ~v sets a byte's
  // high bit when the lowest byte below 0x20 is reached, e.g. 0x1F - 0x20 borrows to 0xFF. OR-ing
  // v also flags any non-ASCII byte. A borrow may flag a neighbouring byte as well, which only
  // sends the word to the exact byte-by-byte path below.
  constexpr uint64_t Altos = 0x8080808080808080ull;
  constexpr uint64_t Espacos = 0x2020202020202020ull;
  for (size_t i = 0; i < xml.size();) {
    // Eight printable ASCII bytes at a time: no high bit, none below blank.
    if (i + 8 <= xml.size()) {
      uint64_t v;
      std::memcpy(&v, xml.data() + i, 8);
      if (((v | ((v - Espacos) & ~v)) & Altos) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(xml[i]);
    if (c < 0x80) {
      // ASCII controls other than tab, LF and CR are refused; every byte from 0x20 to 0x7F passes.
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
      ++i;
      continue;
    }
    uint32_t cp = 0;
    // A length of zero means a malformed or truncated sequence. A well-formed one can still decode
    // to a character such as U+FFFF, which CaractereXmlValido refuses.
    const size_t tamanho = DecodeUtf8(xml, i, cp);
    if (tamanho == 0 || !CaractereXmlValido(cp)) return false;
    i += tamanho;
  }
  return true;
}

// Returns the end of the name starting at p, or p itself when no name starts there, so a caller
// sees a missing name as an empty substring.
size_t LerNome(std::string_view xml, size_t p) {
  if (p >= xml.size() || !InicioDeNome(xml[p])) return p;
  while (p < xml.size() && CaractereDeNome(xml[p])) ++p;
  return p;
}

// One attribute of the start tag being read. nome views the input, and valor holds the decoded
// value that is later sorted and escaped.
struct TAtributo {
  std::string_view nome;
  std::string valor;
};

// One open element. nome is matched against its end tag, and padrao views either a string in
// declarados or the empty view.
struct TAberto {
  std::string_view nome;
  std::string_view padrao;  // the default namespace in scope
};

}  // namespace

// Each branch of the loop starts at i and leaves i just past what it consumed. Capture goes from
// neither flag to capturando to capturado once, so only the first element named elemento is
// written. A nested element of the same name inside it is written as ordinary content.
bool CanonizarTextoSimples(std::string_view xml, std::string_view elemento, std::string_view alvo,
                           TCanonicoDoTexto& r) {
  // Reset first, so a false return never leaves values from an earlier call.
  r = TCanonicoDoTexto();
  const size_t n = xml.size();
  if (!SoCaracteresXml(xml)) return false;

  size_t i = 0;
  // The declaration is skipped only when "<?xml" is followed by a blank, so "<?xml-stylesheet"
  // falls through and is refused as a start tag with no name. A '<' before "?>" refuses it.
  if (xml.starts_with("<?xml") && n > 5 && EhBranco(xml[5])) {
    const size_t fim = xml.find("?>");
    if (fim == npos || xml.substr(0, fim).find('<', 1) != npos) return false;
    i = fim + 2;
  }

  std::vector<TAberto> pilha;
  pilha.reserve(16);
  // std::deque keeps its elements in place on emplace_back, so the views held in pilha stay valid
  // as more declarations are added.
  std::deque<std::string> declarados;  // the values the open elements point at
  std::vector<TAtributo> atributos;
  std::string texto;
  std::string& out = r.canonico;
  out.reserve(n);
  bool raizVista = false, capturando = false, capturado = false;
  bool alvoAchado = false, alvoFechado = false;
  // Levels are stack depths, with the root at 1; nivelCaptura and nivelAlvo let the matching end
  // tags be recognised.
  size_t nivelCaptura = 0, nivelAlvo = 0;

  while (i < n) {
    if (xml[i] != '<') {
      size_t fim = xml.find('<', i);
      if (fim == npos) fim = n;
      const std::string_view trecho = xml.substr(i, fim - i);
      // Outside the root only blanks are accepted. Inside it, text is decoded even when not
      // captured, so a bad reference or "]]>" anywhere refuses the document.
      if (pilha.empty()) {
        for (char c : trecho)
          if (!EhBranco(c)) return false;
      } else if (trecho.find_first_of("&\r]") == npos) {
        // Most text needs no decoding: escaping it as it stands is enough.
        if (capturando) EscaparTexto(trecho, out);
      } else {
        texto.clear();
        if (!DecodificarTexto(trecho, texto)) return false;
        if (capturando) EscaparTexto(texto, out);
      }
      i = fim;
      continue;
    }

    // CDATA is matched before the start-tag path, where "<!" would fail. A section outside the
    // root or without "]]>" is refused, and its content is never decoded: "<&>\r\n]]" becomes
    // "&lt;&amp;&gt;\n]]".
    if (xml.substr(i, 9) == "<![CDATA[") {
      const size_t fim = xml.find("]]>", i + 9);
      if (pilha.empty() || fim == npos) return false;
      if (capturando) {
        // Plain character data: only the line ends are normalised.
        texto.clear();
        const std::string_view conteudo = xml.substr(i + 9, fim - i - 9);
        for (size_t k = 0; k < conteudo.size(); ++k) {
          if (conteudo[k] != '\r') {
            texto += conteudo[k];
          } else {
            texto += '\n';
            if (k + 1 < conteudo.size() && conteudo[k + 1] == '\n') ++k;
          }
        }
        EscaparTexto(texto, out);
      }
      i = fim + 3;
      continue;
    }

    if (i + 1 < n && xml[i + 1] == '/') {
      const size_t inicioNome = i + 2;
      size_t p = LerNome(xml, inicioNome);
      const std::string_view nome = xml.substr(inicioNome, p - inicioNome);
      while (p < n && EhBranco(xml[p])) ++p;
      // Blanks may come before '>' but not before the name, and the name must close the innermost
      // open element.
      if (nome.empty() || p >= n || xml[p] != '>') return false;
      if (pilha.empty() || pilha.back().nome != nome) return false;
      if (capturando) {
        out += "</";
        out += nome;
        out += '>';
        // The closing element is still on pilha here, so the size equals the level recorded when
        // capture began.
        if (pilha.size() == nivelCaptura) {
          capturando = false;
          capturado = true;
        }
      }
      if (alvoAchado && !alvoFechado && pilha.size() == nivelAlvo) {
        // fechamentoAlvo is the '<' of this end tag, the last position still inside the target.
        r.fechamentoAlvo = i;
        alvoFechado = true;
      }
      pilha.pop_back();
      i = p + 1;
      // Once the root has closed, only blanks may follow, and the loop ends because i reaches n.
      if (pilha.empty()) {
        r.fimRaiz = i;
        for (; i < n; ++i)
          if (!EhBranco(xml[i])) return false;
      }
      continue;
    }

    // A start tag; comments, declarations, processing instructions and
    // CDATA sections start with a character that is no name's.
    if (raizVista && pilha.empty()) return false;
    const size_t inicioNome = i + 1;
    size_t p = LerNome(xml, inicioNome);
    const std::string_view nome = xml.substr(inicioNome, p - inicioNome);
    // The name must be followed by a blank, '>' or '/'.
    if (nome.empty() || p >= n || !(EhBranco(xml[p]) || xml[p] == '>' || xml[p] == '/'))
      return false;

    atributos.clear();
    bool declaraPadrao = false;
    std::string padraoDeclarado;
    // Each pass reads one name="value" pair. Blanks may surround '=', and the value may use either
    // quote, ending at the next quote of the same kind.
    for (;;) {
      const size_t antes = p;
      while (p < n && EhBranco(xml[p])) ++p;
      if (p >= n) return false;
      if (xml[p] == '>' || xml[p] == '/') break;
      // Attributes need whitespace between them: in c="1"d="2" the second name starts right after
      // the quote and is refused.
      if (p == antes) return false;
      const size_t inicioAtributo = p;
      p = LerNome(xml, p);
      const std::string_view nomeAtributo = xml.substr(inicioAtributo, p - inicioAtributo);
      if (nomeAtributo.empty()) return false;
      while (p < n && EhBranco(xml[p])) ++p;
      if (p >= n || xml[p] != '=') return false;
      ++p;
      while (p < n && EhBranco(xml[p])) ++p;
      if (p >= n || (xml[p] != '"' && xml[p] != '\'')) return false;
      const char aspas = xml[p++];
      const size_t fimValor = xml.find(aspas, p);
      if (fimValor == npos) return false;
      const std::string_view bruto = xml.substr(p, fimValor - p);
      std::string valor;
      // A value with no reference, '<' or literal blank other than space is already what a parser
      // reports, so it is copied without decoding.
      if (bruto.find_first_of("&<\t\n\r") == npos)
        valor = bruto;
      else if (!DecodificarAtributo(bruto, valor))
        return false;
      p = fimValor + 1;
      // xmlns is kept out of the attribute list because the namespace rule below writes it. A
      // second xmlns, like any repeated attribute name, refuses the tag.
      if (nomeAtributo == "xmlns") {
        if (declaraPadrao) return false;
        declaraPadrao = true;
        padraoDeclarado = std::move(valor);
        continue;
      }
      for (const TAtributo& a : atributos)
        if (a.nome == nomeAtributo) return false;
      atributos.push_back({nomeAtributo, std::move(valor)});
    }
    bool vazio = false;
    if (xml[p] == '/') {
      if (p + 1 >= n || xml[p + 1] != '>') return false;
      vazio = true;
      p += 2;
    } else {
      ++p;
    }

    // An element without its own xmlns inherits its parent's default namespace; above the root it
    // is the empty view.
    const std::string_view padraoPai = pilha.empty() ? std::string_view() : pilha.back().padrao;
    const std::string_view padrao =
        declaraPadrao ? std::string_view(declarados.emplace_back(std::move(padraoDeclarado)))
                      : padraoPai;
    if (!raizVista) {
      raizVista = true;
      r.inicioRaiz = i;
    }
    const size_t nivel = pilha.size() + 1;
    bool apice = false;
    if (!capturando && !capturado && nome == elemento) {
      capturando = apice = true;
      nivelCaptura = nivel;
    }
    // With alvo empty, the target is the root, found while the stack is still empty.
    if (!alvoAchado && (alvo.empty() ? pilha.empty() : nome == alvo)) {
      if (vazio) return false;  // no room for a signature inside
      alvoAchado = true;
      nivelAlvo = nivel;
    }
    if (capturando) {
      out += '<';
      out += nome;
      // The apex carries the default namespace in scope; below it, only a
      // change of it is written.
      if (apice ? !padrao.empty() : padrao != padraoPai) {
        // For example, inside a captured <a xmlns="urn:x">, a child <d xmlns=""> writes xmlns=""
        // because it undoes urn:x, while d's children, with the same empty value as d, write
        // nothing.
        if (!NamespaceSimples(padrao)) return false;
        out += " xmlns=\"";
        out += padrao;
        out += '"';
      }
      // With only unprefixed names, canonical order is the byte order of the names: z, a, m sort
      // to a, m, z.
      std::sort(atributos.begin(), atributos.end(),
                [](const TAtributo& a, const TAtributo& b) { return a.nome < b.nome; });
      for (const TAtributo& a : atributos) {
        out += ' ';
        out += a.nome;
        out += "=\"";
        EscaparAtributo(a.valor, out);
        out += '"';
      }
      out += '>';
      // Canonical form has no empty-element tags, so <b/> is written as <b></b>; an empty apex
      // ends capture at once.
      if (vazio) {
        out += "</";
        out += nome;
        out += '>';
        if (apice) {
          capturando = false;
          capturado = true;
        }
      }
    }
    i = p;
    if (!vazio) {
      pilha.push_back({nome, padrao});
    } else if (pilha.empty()) {
      r.fimRaiz = i;
      for (; i < n; ++i)
        if (!EhBranco(xml[i])) return false;
    }
  }
  // True only for one complete root in which the element was captured and the target's end tag was
  // found.
  return raizVista && pilha.empty() && capturado && alvoFechado;
}

}  // namespace nfe
