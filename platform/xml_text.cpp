/*
 * Escapes and decodes XML entities and pulls element content and declarations out of XML text by
 * plain string search, without building a tree. ConverterEntidadesXml first brings its input to
 * UTF-8 through the code page routines, then decodes entities in one pass with EntityCodePoint and
 * AppendUtf8. ConteudoDaTag uses FindTag to find opening and closing tags of a name and counts
 * nesting depth to pair them; ConteudoDeTags tries several names in turn. The declaration helpers
 * find, strip, check or add the leading "<?...?>", and XmlParaUTF8 combines them with the code
 * page conversion.
 */
#include "platform/xml_text.h"

#include <cstdint>

#include "platform/code_page.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace nfe {

namespace {

// One row of the entity table; names are compared exactly, so "Aacute" and "aacute" are distinct.
struct NamedEntity {
  std::string_view name;
  uint32_t codePoint;
};

// The XML entities and the HTML names of the letters and signs of Portuguese.
constexpr NamedEntity kEntities[] = {
    {"amp", '&'},     {"lt", '<'},      {"gt", '>'},      {"quot", '"'},    {"apos", '\''},
    {"nbsp", 0xA0},   {"ordf", 0xAA},   {"ordm", 0xBA},   {"deg", 0xB0},    {"Agrave", 0xC0},
    {"Aacute", 0xC1}, {"Acirc", 0xC2},  {"Atilde", 0xC3}, {"Auml", 0xC4},   {"Ccedil", 0xC7},
    {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA},  {"Euml", 0xCB},   {"Igrave", 0xCC},
    {"Iacute", 0xCD}, {"Icirc", 0xCE},  {"Iuml", 0xCF},   {"Ntilde", 0xD1}, {"Ograve", 0xD2},
    {"Oacute", 0xD3}, {"Ocirc", 0xD4},  {"Otilde", 0xD5}, {"Ouml", 0xD6},   {"Ugrave", 0xD9},
    {"Uacute", 0xDA}, {"Ucirc", 0xDB},  {"Uuml", 0xDC},   {"agrave", 0xE0}, {"aacute", 0xE1},
    {"acirc", 0xE2},  {"atilde", 0xE3}, {"auml", 0xE4},   {"ccedil", 0xE7}, {"egrave", 0xE8},
    {"eacute", 0xE9}, {"ecirc", 0xEA},  {"euml", 0xEB},   {"igrave", 0xEC}, {"iacute", 0xED},
    {"icirc", 0xEE},  {"iuml", 0xEF},   {"ntilde", 0xF1}, {"ograve", 0xF2}, {"oacute", 0xF3},
    {"ocirc", 0xF4},  {"otilde", 0xF5}, {"ouml", 0xF6},   {"ugrave", 0xF9}, {"uacute", 0xFA},
    {"ucirc", 0xFB},  {"uuml", 0xFC}};

// The code point of "&...;" body (without "&" and ";"), false when unknown.
bool EntityCodePoint(std::string_view body, uint32_t& cp) {
  // A body of just "#" is too short here, falls to the name table and is refused.
  if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    // At most eight digits are read, so v cannot overflow 32 bits: eight hex digits reach at most
    // 0xFFFFFFFF.
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (hex && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (hex && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return false;
      }
      // For "x20AC" the digits 2, 0, A, C accumulate to 0x20AC.
      v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    // No NUL, surrogates or values past Unicode: such a reference stays as text.
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    cp = v;
    return true;
  }
  for (const NamedEntity& e : kEntities) {
    if (e.name == body) {
      cp = e.codePoint;
      return true;
    }
  }
  return false;
}

// "<" also ends a name, but FindTag tests it separately so such a name is rejected.
bool IsNameEnd(char c) {
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool SameName(std::string_view a, std::string_view b, bool ignoreCase) {
  return ignoreCase ? SameText(a, b) : a == b;
}

// Finds, from `from`, a tag "<name" or "</name" (with or without a prefix when
// acceptPrefix). Returns its position and sets nameEnd after the name.
size_t FindTag(std::string_view xml, std::string_view tag, bool closing, bool acceptPrefix,
               bool ignoreCase, size_t from, size_t& nameEnd) {
  size_t p = from;
  while ((p = xml.find('<', p)) != std::string_view::npos) {
    size_t q = p + 1;
    if (closing) {
      // In closing mode only "</" is considered; any other "<" is passed over.
      if (q >= xml.size() || xml[q] != '/') {
        ++p;
        continue;
      }
      ++q;
    } else if (q < xml.size() && (xml[q] == '/' || xml[q] == '?' || xml[q] == '!')) {
      ++p;
      continue;
    }
    size_t e = q;
    while (e < xml.size() && !IsNameEnd(xml[e]) && xml[e] != '<') ++e;
    std::string_view name = xml.substr(q, e - q);
    if (acceptPrefix) {
      const size_t colon = name.find(':');
      // With a prefix only the text after the first colon is compared, so "ds:DigestValue" matches
      // "DigestValue".
      if (colon != std::string_view::npos) name = name.substr(colon + 1);
    }
    // A terminator other than "<" must follow, and the whole name must match, so "cUFx" never
    // matches "cUF" and "<a" at the very end never matches.
    if (e < xml.size() && xml[e] != '<' && SameName(name, tag, ignoreCase)) {
      nameEnd = e;
      return p;
    }
    // Advancing one byte lets the next search start inside the rejected tag, which finds a "<"
    // nested in it.
    ++p;
  }
  return std::string_view::npos;
}

}  // namespace

std::string EscaparMarcacao(std::string_view text, bool quotes, bool apostrophes) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        if (quotes)
          out += "&quot;";
        else
          out.push_back(c);
        break;
      case '\'':
        // A numeric reference stands for the apostrophe, not a named entity.
        if (apostrophes)
          out += "&#39;";
        else
          out.push_back(c);
        break;
      default:
        out.push_back(c);
        break;
    }
  }
  return out;
}

std::string ConverterEntidadesXml(std::string_view text, bool decode, bool isUtf8) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Encoding escapes all five characters, quotes and apostrophes included.
  if (!decode) return EscaparMarcacao(text, true, true);
  // Bytes that are no UTF-8 are read as Windows-1252, so the result is UTF-8.
  const std::string source = isUtf8 || IsValidUtf8(text) ? CorrigirUtf8(text) : AnsiParaUtf8(text);
  // text now views source, a local that lives until the function returns.
  text = source;
  // One pass: "&amp;lt;" becomes "&lt;", never "<".
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '&') {
      const size_t semi = text.find(';', i + 1);
      // The body between "&" and ";" may hold at most 11 bytes; a farther ";" leaves the "&" as
      // plain text.
      if (semi != std::string_view::npos && semi - i <= 12) {
        uint32_t cp = 0;
        // When the body is unknown the "&" is copied and scanning resumes at the next byte, so a
        // reference starting inside that body is still decoded.
        if (EntityCodePoint(text.substr(i + 1, semi - i - 1), cp)) {
          AppendUtf8(out, cp);
          // Resuming past the ";" keeps decoded output from being scanned again: "&amp;lt;" yields
          // "&" then plain "lt;".
          i = semi + 1;
          continue;
        }
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

std::string ConteudoDaTag(std::string_view xml, std::string_view tag, bool withTags,
                          bool acceptPrefix, bool ignoreCase) {
  // An empty tag name never matches.
  if (tag.empty()) return "";
  size_t nameEnd = 0;
  const size_t open = FindTag(xml, tag, false, acceptPrefix, ignoreCase, 0, nameEnd);
  if (open == std::string_view::npos) return "";
  // The opening tag ends at the first ">" after its name, past any attributes.
  const size_t openEnd = xml.find('>', nameEnd);
  if (openEnd == std::string_view::npos) return "";
  // openEnd lies past the name, so the byte before it exists; a self-closing element has no
  // content and, with tags, is returned whole.
  if (xml[openEnd - 1] == '/') {
    return withTags ? std::string(xml.substr(open, openEnd + 1 - open)) : "";
  }
  // The matching closing tag, counting nested elements of the same name. Each
  // search result is kept until passed, so many siblings stay linear.
  int depth = 1;
  size_t p = openEnd + 1;
  size_t nextOpen = 0, nextOpenEnd = 0, close = 0, closeEnd = 0;
  bool haveOpen = false, haveClose = false;
  while (true) {
    if (!haveClose) {
      close = FindTag(xml, tag, true, acceptPrefix, ignoreCase, p, closeEnd);
      // No closing tag left means the element never closes and gives "".
      if (close == std::string_view::npos) return "";  // unbalanced
      haveClose = true;
    }
    if (!haveOpen) {
      nextOpen = FindTag(xml, tag, false, acceptPrefix, ignoreCase, p, nextOpenEnd);
      haveOpen = true;
    }
    // An opener before the next closer is a nested element of the same name; a self-closing one
    // adds no depth.
    if (nextOpen != std::string_view::npos && nextOpen < close) {
      const size_t e = xml.find('>', nextOpenEnd);
      if (e == std::string_view::npos) return "";
      if (xml[e - 1] != '/') ++depth;
      p = e + 1;
      haveOpen = false;
      // A cached closer that lies before the end of the passed opening tag is searched again from
      // the new position.
      if (close < p) haveClose = false;
      continue;
    }
    const size_t closeGt = xml.find('>', closeEnd);
    if (closeGt == std::string_view::npos) return "";
    if (--depth == 0) {
      if (withTags) return std::string(xml.substr(open, closeGt + 1 - open));
      // Without tags the content is the bytes between the opening ">" and the closing "<".
      return std::string(xml.substr(openEnd + 1, close - openEnd - 1));
    }
    p = closeGt + 1;
    haveClose = false;
    // A cached opener now behind the search position is searched again.
    if (nextOpen != std::string_view::npos && nextOpen < p) haveOpen = false;
  }
}

std::string ConteudoDeTags(std::string_view xml, const std::vector<std::string>& tags,
                           bool withTags, bool acceptPrefix, bool ignoreCase) {
  // Names are tried in the given order; absent, self-closing and empty elements all give "" and
  // fall through to the next name.
  for (const std::string& tag : tags) {
    std::string content = ConteudoDaTag(xml, tag, withTags, acceptPrefix, ignoreCase);
    if (!content.empty()) return content;
  }
  return "";
}

bool XmlDeclaraUTF8(std::string_view xml) {
  // Only the first 50 bytes are lowered and searched, and "utf-8" must come after "encoding"
  // within them.
  const std::string head = LowerCase(xml.substr(0, 50));
  const size_t p = head.find("encoding");
  return p != std::string::npos && head.find("utf-8", p) != std::string::npos;
}

std::string XmlParaUTF8(std::string_view xml) {
  if (XmlDeclaraUTF8(xml)) return std::string(xml);
  // Every declaration is removed, and the body is converted from Windows-1252 only when it is not
  // valid UTF-8.
  const std::string body = XmlSemDeclaracao(xml, true);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
         (IsValidUtf8(body) ? body : AnsiParaUtf8(body));
}

std::string DeclaracaoDoXml(std::string_view xml) {
  // Any "<?" counts, not only "<?xml", provided a "?>" follows it.
  const size_t p = xml.find("<?");
  if (p == std::string_view::npos) return "";
  const size_t q = xml.find("?>", p + 2);
  if (q == std::string_view::npos) return "";
  return std::string(xml.substr(p, q + 2 - p));
}

std::string XmlSemDeclaracao(std::string_view xml, bool allOccurrences) {
  std::string out(xml);
  size_t from = 0;
  while (true) {
    const size_t p = out.find("<?xml", from);
    if (p == std::string::npos) break;
    const size_t q = out.find("?>", p + 5);
    if (q == std::string::npos) break;
    out.erase(p, q + 2 - p);
    // The erased text closed up onto p, so the search resumes there.
    from = p;
    if (!allOccurrences) break;
  }
  return out;
}

std::string XmlComDeclaracao(std::string_view xml, std::string_view declaration) {
  // Any existing "<?...?>" counts as a declaration, and the text is then returned unchanged.
  if (!DeclaracaoDoXml(xml).empty()) return std::string(xml);
  return std::string(declaration) + std::string(xml);
}

}  // namespace nfe
