#pragma once
// Byte encodings and digests. Byte strings are std::string.
#include <string>
#include <string_view>

namespace nfe {

std::string CodificarBase64(std::string_view bytes);  // "=" padded, no line breaks
// Characters outside the alphabet (blanks, line breaks, garbage) are skipped;
// the "=" padding ends the data.
std::string DecodificarBase64(std::string_view text);
bool EhBase64(std::string_view text);
std::string BytesUTF8DoTexto(std::string_view text);   // our texts are UTF-8 already
std::string TextoDeBytesUTF8(std::string_view bytes);  // invalid sequences as Windows-1252
std::string BytesParaHex(std::string_view bytes);      // upper case, two digits per byte
// Hex text to bytes; false (and empty result) for odd length or a non-hex digit.
bool HexParaBytesValido(std::string_view hex, std::string& bytes);
std::string HexParaBytes(std::string_view hex);    // "" when invalid
std::string ResumoSHA1(std::string_view bytes);    // 20-byte digest
std::string ResumoSHA256(std::string_view bytes);  // 32-byte digest

}  // namespace nfe
