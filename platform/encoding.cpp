/*
 * Converts byte strings to and from base64 and hexadecimal, and takes SHA-1 and SHA-256 digests
 * through OpenSSL's one-shot EVP_Digest. Base64 decoding is lenient, while EhBase64 is the strict
 * check. The hex decoder reports failure, and HexParaBytes wraps it to give empty text instead.
 * Bytes are read as unsigned char before shifting, so values above 127 do not sign-extend.
 */
#include "platform/encoding.h"

#include <openssl/evp.h>

#include <array>

#include "platform/code_page.h"
#include "platform/text.h"

namespace nfe {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a base64 character to its 6-bit value, or to -1 for anything else. The decoder skips such
// characters and the validator rejects them.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Returns the raw digest bytes, len of them (20 for SHA-1, 32 for SHA-256), or empty text when
// OpenSSL reports failure.
std::string Digest(const EVP_MD* md, std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, md, nullptr) != 1) return "";
  return std::string(reinterpret_cast<const char*>(out.data()), len);
}

}  // namespace

std::string CodificarBase64(std::string_view bytes) {
  std::string out;
  // Four characters come out for each started group of three bytes: 4 input bytes reserve (4 + 2)
  // / 3 × 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Handles whole groups only. The test i + 2 < size keeps the third byte in range and leaves 0 to
  // 2 bytes for the tail.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(kAlphabet[(n >> 6) & 63]);
    out.push_back(kAlphabet[n & 63]);
  }
  // One leftover byte gives two characters and "==", and two give three characters and "=". For
  // example, "f" becomes "Zg==".
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string DecodificarBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  // Bits collect in acc, and whenever 8 or more are pending, the top 8 of them form a byte. At
  // most 13 bits are ever pending, so bits shifted out of the 32-bit value do not matter. For
  // "Zg", 12 bits give one byte and the last 4 are dropped.
  for (char c : text) {
    if (c == '=') break;
    const int v = Base64Value(c);
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

bool EhBase64(std::string_view text) {
  // The length must be a positive multiple of four. After at most two trailing "=", every
  // character must be in the alphabet, so blanks or line breaks fail.
  if (text.empty() || text.size() % 4 != 0) return false;
  size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) return false;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    if (Base64Value(text[i]) < 0) return false;
  }
  return true;
}

std::string BytesUTF8DoTexto(std::string_view text) { return std::string(text); }

std::string TextoDeBytesUTF8(std::string_view bytes) { return CorrigirUtf8(bytes); }

std::string BytesParaHex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// bytes is cleared first and filled only after every pair has decoded, so on failure the caller
// sees empty text.
bool HexParaBytesValido(std::string_view hex, std::string& bytes) {
  bytes.clear();
  if (hex.size() % 2 != 0) return false;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]);
    const int lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // Each pair is hi × 16 + lo: "AB" gives 10 × 16 + 11 = 171.
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  bytes = std::move(out);
  return true;
}

std::string HexParaBytes(std::string_view hex) {
  std::string bytes;
  HexParaBytesValido(hex, bytes);
  return bytes;
}

std::string ResumoSHA1(std::string_view bytes) { return Digest(EVP_sha1(), bytes); }

std::string ResumoSHA256(std::string_view bytes) { return Digest(EVP_sha256(), bytes); }

}  // namespace nfe
