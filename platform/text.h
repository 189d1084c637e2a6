#pragma once
// Text routines. Texts are std::string holding UTF-8 unless a routine says it
// works on Windows-1252 bytes. Positions are byte positions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nfe {

// --- run-time library equivalents -----------------------------------------
std::string Trim(std::string_view s);  // removes bytes <= ' ' at both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// The same, as a view into s.
std::string_view TrimView(std::string_view s);
std::string_view TrimLeftView(std::string_view s);
std::string_view TrimRightView(std::string_view s);
std::string UpperCase(std::string_view s);  // ASCII letters only
std::string LowerCase(std::string_view s);  // ASCII letters only
// ASCII case-insensitive comparison.
bool SameText(std::string_view a, std::string_view b);
// Replaces every occurrence (ignoreCase: ASCII case-insensitive search).
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool ignoreCase = false);
bool StartsText(std::string_view prefix, std::string_view s);  // case-insensitive
bool EndsText(std::string_view suffix, std::string_view s);    // case-insensitive
// 1-based position of sub in s from offset (1-based), 0 when absent.
size_t Pos(std::string_view sub, std::string_view s, size_t offset = 1);
// count characters from the 1-based start; a start before 1 counts from 1,
// and the count is clipped to the end of the text.
std::string Copy(std::string_view s, int64_t start, int64_t count);
// Strict integer reading (optional sign, digits, surrounding blanks allowed).
bool TryStrToInt(std::string_view s, int64_t& value);
int64_t StrToIntDef(std::string_view s, int64_t def);
// Splits at sep; an empty text gives one empty item.
std::vector<std::string> Split(std::string_view s, char sep);
// The pack's name for Split: each piece one line, blanks kept, no quoting.
std::vector<std::string> DividirTextoEmLista(std::string_view s, char sep);
// Lines of a text split at CR LF, LF or CR (a final line break adds no line).
std::vector<std::string> SplitLines(std::string_view s);
// Calls f with each line of SplitLines(s), as a view into s.
template <class F>
void ForEachLine(std::string_view s, F&& f) {
  size_t start = 0, i = 0;
  while (i < s.size()) {
    if (s[i] == '\r' || s[i] == '\n') {
      f(s.substr(start, i - start));
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < s.size()) f(s.substr(start));
}
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineBreak = "\r\n");
// Valid UTF-8 check.
bool IsValidUtf8(std::string_view s);

// --- component pack routines ----------------------------------------------
// Only "0".."9" kept.
std::string SoDigitos(std::string_view s);
// True when not empty and every character is a digit.
bool EhSoDigitos(std::string_view s);
bool EhDigito(char c);
bool EhLetra(char c);  // A-Z or a-z
// Left-fills with ch up to width; a longer text is cut to its first characters.
std::string CompletarAEsquerda(std::string_view s, size_t width, char ch = ' ');
std::string CompletarADireita(std::string_view s, size_t width, char ch = ' ');
// Decimal text left-padded with "0"; a longer text keeps its first characters.
std::string InteiroComZeros(int64_t value, size_t width);
// The value, or def when the value is blank after trimming.
std::string ValorOuPadrao(std::string_view value, std::string_view def);
// Accented letters replaced by their plain letter; every character outside
// 8, 10, 13 and 32-126 becomes a blank. Input and output are UTF-8.
std::string TextoSemAcentos(std::string_view s);
// The text passed through the system code page and back (characters that
// Windows-1252 cannot hold become "?").
std::string TextoNaPaginaAnsi(std::string_view s);
// Every CR LF, LF or CR replaced by lineBreak.
std::string TrocarQuebrasDeLinha(std::string_view s, std::string_view lineBreak = ";");
// The text after the first start mark up to the next end mark ("" when absent);
// withMarks keeps both marks.
std::string TextoEntreMarcas(std::string_view s, std::string_view start, std::string_view end,
                             bool withMarks = false);
// Each byte XORed with the key byte at the same position, the key repeated; a
// byte equal to its key byte stays as it is. Applied again it undoes itself.
std::string EmbaralharComChave(std::string_view s, std::string_view key);

}  // namespace nfe
