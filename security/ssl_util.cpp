#include "security/ssl_util.h"

#include <ctime>

#include <openssl/crypto.h>
#include <openssl/err.h>

namespace nfe {

void TBytesSeguros::Limpar() {
  if (!valor_.empty()) OPENSSL_cleanse(valor_.data(), valor_.size());
  valor_.clear();
}

namespace seg {

std::string Base64(std::string_view bytes) {
  if (bytes.empty()) return {};
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::string DeBase64(std::string_view text) {
  static constexpr std::string_view alfabeto =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    if (c == '=') break;
    size_t v = alfabeto.find(c);
    if (v == std::string_view::npos) break;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  static constexpr char dig[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(dig[b >> 4]);
    out.push_back(dig[b & 15]);
  }
  return out;
}

std::string Digitos(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

std::string Aparar(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return std::string(s.substr(a, b - a));
}

std::string Maiusculas(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string Minusculas(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

size_t Pos(std::string_view sub, std::string_view s, size_t offset) {
  if (sub.empty() || offset == 0 || offset > s.size()) return 0;
  size_t p = s.find(sub, offset - 1);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string Embaralhar(std::string_view s, std::string_view key) {
  std::string out(s);
  if (key.empty()) return out;
  for (size_t i = 0; i < out.size(); ++i) {
    char k = key[i % key.size()];
    if (out[i] != k) out[i] = static_cast<char>(out[i] ^ k);
  }
  return out;
}

namespace {
int DigitoMod11(std::string_view d, const int* pesos, size_t n) {
  int soma = 0;
  for (size_t i = 0; i < n; ++i) soma += (d[i] - '0') * pesos[i];
  int r = soma % 11;
  return r < 2 ? 0 : 11 - r;
}
}  // namespace

bool CNPJValido(std::string_view d) {
  if (d.size() != 14 || Digitos(d).size() != 14) return false;
  if (d.find_first_not_of('0') == std::string_view::npos) return false;
  static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  return DigitoMod11(d, p1, 12) == d[12] - '0' && DigitoMod11(d, p2, 13) == d[13] - '0';
}

bool CPFValido(std::string_view d) {
  if (d.size() != 11 || Digitos(d).size() != 11) return false;
  if (d.find_first_not_of(d[0]) == std::string_view::npos) return false;
  static const int p1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int p2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  return DigitoMod11(d, p1, 9) == d[9] - '0' && DigitoMod11(d, p2, 10) == d[10] - '0';
}

TDateTime DataHoraLocalDeUnix(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm lt {};
  localtime_r(&t, &lt);
  // Seconds of the local wall clock counted from the Unix epoch.
  int64_t local = unixSeconds + lt.tm_gmtoff;
  return 25569.0 + static_cast<double>(local) / 86400.0;
}

std::string ErroOpenSSL() {
  std::string out;
  unsigned long e;
  char buf[256];
  while ((e = ERR_get_error()) != 0) {
    ERR_error_string_n(e, buf, sizeof buf);
    if (!out.empty()) out += "; ";
    out += buf;
  }
  return out;
}

}  // namespace seg
}  // namespace nfe

namespace nfe::seg {

bool XmlDeclaraUTF8(std::string_view xml) {
  std::string ini = Minusculas(xml.substr(0, 50));
  size_t p = ini.find("encoding");
  return p != std::string::npos && ini.find("utf-8", p) != std::string::npos;
}

std::string DeclaracaoDoXml(std::string_view xml) {
  size_t a = xml.find("<?");
  if (a == std::string_view::npos) return {};
  size_t b = xml.find("?>", a);
  if (b == std::string_view::npos) return {};
  return std::string(xml.substr(a, b + 2 - a));
}

std::string XmlSemDeclaracao(std::string_view xml) {
  std::string decl = DeclaracaoDoXml(xml);
  if (decl.empty()) return std::string(xml);
  size_t a = xml.find(decl);
  std::string out(xml.substr(0, a));
  out.append(xml.substr(a + decl.size()));
  return out;
}

TDateTime Hoje() {
  time_t t = time(nullptr);
  TDateTime agora = DataHoraLocalDeUnix(static_cast<int64_t>(t));
  return static_cast<double>(static_cast<int64_t>(agora));
}

}  // namespace nfe::seg
