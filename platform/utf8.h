#pragma once
// UTF-8 encoding and decoding of single code points, shared by the code page,
// text and XML routines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nfe {

// Appends the UTF-8 form of code point cp (up to U+10FFFF) to out.
void AppendUtf8(std::string& out, uint32_t cp);
// Decodes the UTF-8 sequence starting at s[i] (i < s.size()) into cp and
// returns its length; 0 when it is invalid (bad lead or continuation byte,
// truncated, overlong, surrogate or past U+10FFFF).
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp);

}  // namespace nfe
