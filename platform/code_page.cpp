/*
 * Converts text between UTF-8 and Windows-1252 through one 32-entry table for the bytes 0x80-0x9F,
 * while every other byte below 0x100 stands for the code point of the same value. Utf8ParaAnsi
 * decodes with DecodeUtf8 and maps each code point back through AnsiOf, and AnsiParaUtf8 goes the
 * other way through AppendUtf8. CorrigirUtf8 keeps each decoded sequence and passes each byte that
 * does not decode through AnsiParaUtf8. DecodeUtf8 returning 0 is the shared sign that no valid
 * sequence starts at that byte.
 */
#include "platform/code_page.h"

#include <cstdint>

#include "platform/utf8.h"

namespace nfe {

namespace {

// Code points of the Windows-1252 bytes 0x80-0x9F; the five unassigned
// bytes map to the C1 control of the same value, as Windows does.
constexpr uint16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Latin-1 code points are their own byte; any other code point is looked up in the table, where
// index k gives byte 0x80 + k. A C1 code point the table lacks, such as U+0080, becomes '?'.
char AnsiOf(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int k = 0; k < 32; ++k) {
    if (kHigh[k] == cp) return static_cast<char>(0x80 + k);
  }
  return '?';
}

}  // namespace

std::string Utf8ParaAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {  // ASCII is the same in both
      out.push_back(utf8[i++]);
      continue;
    }
    uint32_t cp = 0;
    const size_t len = DecodeUtf8(utf8, i, cp);
    // A byte that starts no valid sequence is copied unchanged, so text already in Windows-1252
    // passes through as it is.
    if (len == 0) {
      out.push_back(utf8[i]);  // already a single-byte character
      ++i;
    } else {
      out.push_back(AnsiOf(cp));
      i += len;
    }
  }
  return out;
}

std::string AnsiParaUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  for (char c : ansi) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else if (b < 0xA0) {
      // Byte 0x93, for example, reads table entry 0x13.
      AppendUtf8(out, kHigh[b - 0x80]);
    } else {
      // Bytes 0xA0-0xFF are their own code point and come out as two UTF-8 bytes.
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string CorrigirUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    uint32_t cp = 0;
    const size_t len = DecodeUtf8(bytes, i, cp);
    if (len == 0) {
      // The single bad byte is read as Windows-1252 and grows into two or three UTF-8 bytes.
      out += AnsiParaUtf8(bytes.substr(i, 1));
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace nfe
