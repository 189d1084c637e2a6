/*
 * Helpers behind the code conversions: a comparison that ignores ASCII letter case, used when
 * reading codes, and the lookup of a state's two-letter abbreviation from its numeric code.
 */
#include "model/conversions.h"

#include <string_view>

namespace nfe {

namespace {

// Only a-z are folded, so accented letters and any other bytes must match exactly.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct UFEntry {
  int Code;
  std::string_view Sigla;
};

constexpr UFEntry UFTable[] = {
    {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
    {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
    {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
    {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"},
};
static_assert(std::size(UFTable) == 27);

}  // namespace

bool SameCode(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Linear search over the 27 entries; an unknown code gives empty text.
std::string UFCodeToSigla(int code) {
  for (const UFEntry& entry : UFTable) {
    if (entry.Code == code) return std::string(entry.Sigla);
  }
  return {};
}

}  // namespace nfe
