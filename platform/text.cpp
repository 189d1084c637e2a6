/*
 * Byte-level string helpers: trimming, ASCII-only case folding and comparison, 1-based Pos and
 * Copy, strict integer reading, splitting and joining, digit checks, and padding counted in UTF-8
 * characters. Case handling touches only A-Z and a-z, so accented letters compare and convert
 * unchanged. Character counts come from DecodeUtf8, with an invalid byte counted as one character.
 * The accent and code-page helpers pass text through Utf8ParaAnsi and work on its single-byte
 * result.
 */
#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/code_page.h"
#include "platform/utf8.h"

namespace nfe {

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Every control character and the space count as blank; bytes from 0x80 up do not, because the
// comparison is unsigned.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Length of the UTF-8 sequence starting at s[i] when it is valid, else 0.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  uint32_t cp;
  return DecodeUtf8(s, i, cp);
}

// Byte offset of the first n characters (invalid bytes count as one character).
size_t CharOffset(std::string_view s, size_t n) {
  // Example: in "ação" the first two characters take three bytes, so CharOffset(s, 2) is 3. When n
  // exceeds the characters, s.size() is returned.
  size_t i = 0;
  while (n > 0 && i < s.size()) {
    const size_t len = Utf8SequenceLength(s, i);
    i += len == 0 ? 1 : len;
    --n;
  }
  return i;
}

size_t CharCount(std::string_view s) {
  size_t i = 0, n = 0;
  while (i < s.size()) {
    const size_t len = Utf8SequenceLength(s, i);
    i += len == 0 ? 1 : len;
    ++n;
  }
  return n;
}

size_t FindIgnoreCase(std::string_view s, std::string_view sub, size_t from) {
  // An empty pattern matches at from when from is within the text.
  if (sub.empty()) return from <= s.size() ? from : std::string_view::npos;
  if (sub.size() > s.size()) return std::string_view::npos;
  for (size_t i = from; i + sub.size() <= s.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < sub.size(); ++k) {
      if (AsciiUpper(s[i + k]) != AsciiUpper(sub[k])) {
        same = false;
        break;
      }
    }
    if (same) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view TrimView(std::string_view s) { return TrimLeftView(TrimRightView(s)); }

std::string_view TrimLeftView(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

std::string_view TrimRightView(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }
std::string TrimLeft(std::string_view s) { return std::string(TrimLeftView(s)); }
std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool ignoreCase) {
  // An empty pattern would never advance, so the text is returned unchanged.
  if (from.empty()) return std::string(s);
  std::string r;
  r.reserve(s.size());
  size_t i = 0;
  while (true) {
    const size_t p = ignoreCase ? FindIgnoreCase(s, from, i) : s.find(from, i);
    if (p == std::string_view::npos) break;
    r.append(s.substr(i, p - i));
    r.append(to);
    // Matches are replaced left to right without overlap, and inserted text is not searched again:
    // "aa" in "aaa" is replaced once, leaving a trailing "a".
    i = p + from.size();
  }
  r.append(s.substr(i));
  return r;
}

// The prefix comes first, the text second.
bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

// offset and result are 1-based, and 0 means not found or an offset outside the text. Example:
// Pos("b", "abc", 1) searches from index 0, finds index 1 and returns 2.
size_t Pos(std::string_view sub, std::string_view s, size_t offset) {
  if (sub.empty() || offset == 0 || offset > s.size()) return 0;
  const size_t p = s.find(sub, offset - 1);
  return p == std::string_view::npos ? 0 : p + 1;
}

// start is 1-based and raised to 1 when lower; count is cut at the end. Example: Copy("abcdef", 0,
// 3) is "abc" and Copy("abc", 2, 99) is "bc".
std::string Copy(std::string_view s, int64_t start, int64_t count) {
  if (start < 1) start = 1;
  if (count <= 0 || start > static_cast<int64_t>(s.size())) return "";
  const auto from = static_cast<size_t>(start - 1);
  const size_t n = std::min<uint64_t>(static_cast<uint64_t>(count), s.size() - from);
  return std::string(s.substr(from, n));
}

// Blanks around the number are ignored and one sign is allowed. Any other character, an empty body
// or a value outside int64 fails without touching value.
bool TryStrToInt(std::string_view s, int64_t& value) {
  size_t i = 0, n = s.size();
  while (i < n && IsBlank(s[i])) ++i;
  while (n > i && IsBlank(s[n - 1])) --n;
  if (i == n) return false;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  if (i == n) return false;
  uint64_t acc = 0;
  // A negative number may reach 2^63 in magnitude, so "-9223372036854775808" is accepted, while
  // the same digits without the sign are not.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < n; ++i) {
    if (!EhDigito(s[i])) return false;
    const auto d = static_cast<uint64_t>(s[i] - '0');
    // acc * 10 + d stays within limit exactly when acc <= (limit - d) / 10, so the check comes
    // before the multiply and acc never overflows.
    if (acc > (limit - d) / 10) return false;
    acc = acc * 10 + d;
  }
  // Negation is done in unsigned arithmetic, which also yields the minimum for a magnitude of
  // 2^63.
  value = negative ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
  return true;
}

int64_t StrToIntDef(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt(s, v) ? v : def;
}

// Always returns at least one element: "" gives one empty string, "a,,b" gives "a", "" and "b",
// and a trailing separator adds an empty last element.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> r;
  size_t i = 0;
  while (true) {
    const size_t p = s.find(sep, i);
    if (p == std::string_view::npos) {
      r.emplace_back(s.substr(i));
      return r;
    }
    r.emplace_back(s.substr(i, p - i));
    i = p + 1;
  }
}

std::vector<std::string> DividirTextoEmLista(std::string_view s, char sep) { return Split(s, sep); }

std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> r;
  ForEachLine(s, [&r](std::string_view line) { r.emplace_back(line); });
  return r;
}

// Breaks go only between lines, none after the last.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineBreak) {
  std::string r;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) r.append(lineBreak);
    r.append(lines[i]);
  }
  return r;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Eight ASCII bytes at a time: XML texts are mostly ASCII.
    if (i + 8 <= s.size()) {
      uint64_t v;
      std::memcpy(&v, s.data() + i, 8);
      // The mask tests the high bit of each of the eight bytes; all clear means eight ASCII
      // characters.
      if ((v & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    // Otherwise one sequence is checked, and an invalid one ends the scan.
    const size_t len = Utf8SequenceLength(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string SoDigitos(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (EhDigito(c)) r.push_back(c);
  }
  return r;
}

// An empty string is not all digits.
bool EhSoDigitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), EhDigito);
}

bool EhDigito(char c) { return c >= '0' && c <= '9'; }

bool EhLetra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Widths count characters, not bytes, so accented text pads like plain text.
std::string CompletarAEsquerda(std::string_view s, size_t width, char ch) {
  const size_t count = CharCount(s);
  // Text at or over width is cut to its first width characters, never mid-character. Example:
  // "ação" (4 characters, 5 bytes) padded to 6 gets two fill characters.
  if (count >= width) return std::string(s.substr(0, CharOffset(s, width)));
  return std::string(width - count, ch) + std::string(s);
}

std::string CompletarADireita(std::string_view s, size_t width, char ch) {
  const size_t count = CharCount(s);
  if (count >= width) return std::string(s.substr(0, CharOffset(s, width)));
  return std::string(s) + std::string(width - count, ch);
}

std::string InteiroComZeros(int64_t value, size_t width) {
  if (value < 0) {
    // The sign takes one place of the width and the zeros follow it: -5 at width 4 gives "-005".
    // Taking the digits from to_string avoids negating the value.
    const std::string digits = std::to_string(value).substr(1);
    return "-" + CompletarAEsquerda(digits, width > 0 ? width - 1 : 0, '0');
  }
  return CompletarAEsquerda(std::to_string(value), width, '0');
}

std::string ValorOuPadrao(std::string_view value, std::string_view def) {
  // The test trims, but value is returned as given.
  return Trim(value).empty() ? std::string(def) : std::string(value);
}

namespace {

// Plain letter of a Windows-1252 byte, or 0 when it is no accented letter.
char PlainLetter(unsigned char b) {
  // Indexed by b - 0xC0 for bytes from 0xC0 up; a 0 entry means no plain letter.
  static constexpr char kHigh[] =
      "AAAAAA\0CEEEEIIII\0NOOOOO\0OUUUUY\0\0"  // 0xC0-0xDF
      "aaaaaa\0ceeeeiiii\0nooooo\0ouuuuy\0y";  // 0xE0-0xFF
  switch (b) {
    case 0x8A:
      return 'S';
    case 0x8E:
      return 'Z';
    case 0x9A:
      return 's';
    case 0x9E:
      return 'z';
    case 0x9F:
      return 'Y';
    default:
      break;
  }
  if (b >= 0xC0) return kHigh[b - 0xC0];
  return 0;
}

}  // namespace

std::string TextoSemAcentos(std::string_view s) {
  std::string r = Utf8ParaAnsi(s);
  for (char& c : r) {
    const auto b = static_cast<unsigned char>(c);
    // Backspace, line feed, carriage return and printable ASCII stay; every other byte becomes its
    // plain letter or a space.
    if (b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126)) continue;
    const char plain = PlainLetter(b);
    c = plain != 0 ? plain : ' ';
  }
  return r;
}

std::string TextoNaPaginaAnsi(std::string_view s) { return AnsiParaUtf8(Utf8ParaAnsi(s)); }

std::string TrocarQuebrasDeLinha(std::string_view s, std::string_view lineBreak) {
  // Text made only of blanks, line breaks included, is returned as it is.
  if (Trim(s).empty()) return std::string(s);
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      // A CR LF pair counts as one break, and a lone CR or LF is one break each.
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      r.append(lineBreak);
    } else {
      r.push_back(s[i]);
    }
  }
  return r;
}

std::string TextoEntreMarcas(std::string_view s, std::string_view start, std::string_view end,
                             bool withMarks) {
  if (start.empty() || end.empty()) return "";
  // Takes the first start mark and the first end mark after it. Example: "x<a>b</a>" with "<a>"
  // and "</a>" gives "b", or "<a>b</a>" with the marks.
  const size_t p = s.find(start);
  if (p == std::string_view::npos) return "";
  const size_t from = p + start.size();
  const size_t q = s.find(end, from);
  if (q == std::string_view::npos) return "";
  if (withMarks) return std::string(s.substr(p, q + end.size() - p));
  return std::string(s.substr(from, q - from));
}

std::string EmbaralharComChave(std::string_view s, std::string_view key) {
  std::string r(s);
  if (key.empty()) return r;
  for (size_t i = 0; i < r.size(); ++i) {
    // The key repeats over the text by position.
    const char k = key[i % key.size()];
    if (r[i] != k) r[i] = static_cast<char>(r[i] ^ k);  // never a NUL byte
  }
  return r;
}

}  // namespace nfe
