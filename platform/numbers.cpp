/*
 * Formats doubles through masks or a general form, and reads numbers from text. Each formatting
 * path first turns the magnitude into a Decimal of at most 15 significant digits with ToDecimal15.
 * RoundTo then rounds it half away from zero, SplitDecimal cuts it into integer and fraction digit
 * strings, and GeneralFormat or RenderSection lays them out, with the sign handled apart from the
 * digits. Masks are cut by MaskSections, measured by ShapeOf and rendered by RenderSection, so all
 * three must agree on quoting. Reading goes through ReadNumberText, which reduces the separators
 * to one point before the strict ParseNumber.
 */
#include "platform/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/text.h"

namespace nfe {

namespace {

// A non-negative decimal: value = digits (as an integer) * 10^exp10, digits
// without leading or trailing zeros ("" for zero).
struct Decimal {
  // Digits are kept as ASCII characters so rounding can carry by editing the string; an empty
  // string with exp10 0 is the only form of zero.
  std::string digits;
  int exp10 = 0;
};

// The magnitude of a finite value to 15 significant digits, the first
// rounding step (it takes away the binary noise of the double).
Decimal ToDecimal15(double value) {
  Decimal d;
  value = std::fabs(value);
  if (value == 0) return d;
  char buf[40];
  // The sign was removed above, so the layout is fixed: buf[0] is the leading digit, buf[1] the
  // point, buf[2..15] the other 14 digits, buf[16] 'e', and buf+17 the signed exponent that atoi
  // reads. Example: 2.675 prints as 2.67500000000000e+00, giving "267500000000000" with exp10 -14,
  // which the loop below trims to "2675" with exp10 -3.
  std::snprintf(buf, sizeof buf, "%.14e", value);
  // "d.dddddddddddddde+XX"
  std::string digits;
  digits.push_back(buf[0]);
  digits.append(buf + 2, 14);
  const int exponent = std::atoi(buf + 17);
  // The 15 digits are read as one integer, so the scale is the printed exponent minus the 14
  // fraction digits.
  d.exp10 = exponent - 14;
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++d.exp10;
  }
  d.digits = std::move(digits);
  return d;
}

// Rounds half away from zero to at most `decimals` places.
void RoundTo(Decimal& d, int decimals) {
  // Nothing to do for zero, or when the last digit already sits at or left of the wanted place.
  if (d.digits.empty() || d.exp10 >= -decimals) return;
  // drop is how many digits lie right of the wanted place. Example: 1.005 is "1005" with exp10 -3.
  // At 2 decimals drop is 1 and keep is 3, and the dropped '5' rounds "100" up to "101" with exp10
  // -2, i.e. 1.01.
  const int drop = -decimals - d.exp10;
  // When more digits would be dropped than exist, the first dropped digit is an implied zero, so
  // the value rounds to zero.
  if (drop > static_cast<int>(d.digits.size())) {
    d.digits.clear();
    d.exp10 = 0;
    return;
  }
  // When drop equals the size, keep is 0 and the leading digit alone decides: 0.005 ("5" e-3)
  // becomes "1" e-2 at 2 decimals, while 0.004 becomes zero.
  const size_t keep = d.digits.size() - static_cast<size_t>(drop);
  // Only the first dropped digit decides, and the magnitude is always non-negative here, so this
  // is half away from zero.
  const bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  d.exp10 = -decimals;
  // Carry: trailing nines become zeros, and if every digit was a nine a leading '1' is added.
  // Example: 9.995 at 2 decimals gives "999", then "1000" at e-2, which the loop below trims to
  // "1" with exp10 1.
  if (up) {
    size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') {
      d.digits[i - 1] = '0';
      --i;
    }
    if (i == 0) {
      d.digits.insert(d.digits.begin(), '1');
    } else {
      ++d.digits[i - 1];
    }
  }
  // Restores the no-trailing-zero rule after a carry, and sets an empty result back to the
  // canonical zero.
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exp10;
  }
  if (d.digits.empty()) d.exp10 = 0;
}

// Integer digits ("" for zero) and fraction digits (trailing zeros removed).
void SplitDecimal(const Decimal& d, std::string& intPart, std::string& fracPart) {
  intPart.clear();
  fracPart.clear();
  if (d.digits.empty()) return;
  // With a non-negative exponent all digits are integer digits, padded with exp10 zeros, and there
  // is no fraction.
  if (d.exp10 >= 0) {
    intPart = d.digits + std::string(static_cast<size_t>(d.exp10), '0');
    return;
  }
  const auto fracLen = static_cast<size_t>(-d.exp10);
  // The digits lie wholly right of the point, so zeros fill the gap. Example: "5" with exp10 -3
  // gives an empty intPart and fracPart "005".
  if (fracLen >= d.digits.size()) {
    fracPart = std::string(fracLen - d.digits.size(), '0') + d.digits;
  } else {
    intPart = d.digits.substr(0, d.digits.size() - fracLen);
    fracPart = d.digits.substr(d.digits.size() - fracLen);
  }
}

// Only called for NaN or an infinity, so masks and separators play no part.
std::string NonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// The general form: up to 15 significant digits, no trailing zeros,
// exponent form below 0.00001 or from 15 integer digits on.
std::string GeneralFormat(double value, char decimalSep) {
  if (!std::isfinite(value)) return NonFinite(value);
  const Decimal d = ToDecimal15(value);
  if (d.digits.empty()) return "0";
  std::string out = value < 0 ? "-" : "";
  // sciExp is the decimal exponent of the leading digit. Example: 0.0000012 is "12" e-7, so sciExp
  // is -6 and it prints 1.2E-6. 0.00001 is "1" e-5, so sciExp is -5 and it prints 0.00001.
  const int sciExp = static_cast<int>(d.digits.size()) - 1 + d.exp10;
  // The exponent has no '+' sign and no padding: 1e20 gives 1E20.
  if (sciExp < -5 || sciExp >= 15) {
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
      out.push_back(decimalSep);
      out.append(d.digits.substr(1));
    }
    out.push_back('E');
    out.append(std::to_string(sciExp));
    return out;
  }
  std::string intPart, fracPart;
  SplitDecimal(d, intPart, fracPart);
  // A zero integer part still shows one "0" before the separator.
  out.append(intPart.empty() ? "0" : intPart);
  if (!fracPart.empty()) {
    out.push_back(decimalSep);
    out.append(fracPart);
  }
  return out;
}

// Cuts the mask at ';' outside quotes. The quote characters stay in the section text, because
// ShapeOf and RenderSection track quotes themselves. There is always at least one section, and
// empty sections are kept so indexes 1 and 2 still mean negative and zero.
std::vector<std::string> MaskSections(std::string_view mask) {
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : mask) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back().push_back(c);
  }
  return sections;
}

// The placeholder counts are the '0' and '#' before and after the point. minInt and minFrac are
// how many of those digits must always print, and thousands is set by a ',' outside quotes.
struct MaskShape {
  int intPlaceholders = 0;
  int minInt = 0;
  int fracPlaceholders = 0;
  int minFrac = 0;
  bool thousands = false;
};

MaskShape ShapeOf(std::string_view section) {
  MaskShape shape;
  char quote = 0;
  bool afterPoint = false;
  int firstZero = -1;
  for (char c : section) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        quote = c;
        break;
      case '.':
        // A second '.' keeps afterPoint set, so later placeholders still count as fraction places.
        afterPoint = true;
        break;
      case ',':
        shape.thousands = true;
        break;
      case '0':
      case '#':
        if (afterPoint) {
          ++shape.fracPlaceholders;
          // minFrac is the position of the last '0' after the point, so "0.0#" forces one fraction
          // digit and "0.#0" forces two.
          if (c == '0') shape.minFrac = shape.fracPlaceholders;
        } else {
          // minInt counts from the first integer '0' through the last integer placeholder.
          // Example: "#0.00" has 2 integer placeholders with the first '0' at index 1, so minInt
          // is 1.
          if (c == '0' && firstZero < 0) firstZero = shape.intPlaceholders;
          ++shape.intPlaceholders;
        }
        break;
      default:
        break;
    }
  }
  if (firstZero >= 0) shape.minInt = shape.intPlaceholders - firstZero;
  return shape;
}

// Walks the section once, copying literal text and filling placeholders from the digit strings,
// which must already be rounded to shape.fracPlaceholders.
std::string RenderSection(std::string_view section, const MaskShape& shape,
                          const std::string& intDigits, const std::string& fracDigits,
                          bool negative, char decimalSep, char thousandSep) {
  std::string digits = intDigits;
  // With a zero value intDigits is empty, so the padding alone makes "0" print "0" and "000" with
  // 5 print "005".
  if (static_cast<int>(digits.size()) < shape.minInt) {
    digits.insert(0, static_cast<size_t>(shape.minInt) - digits.size(), '0');
  }
  std::string frac = fracDigits;
  if (static_cast<int>(frac.size()) < shape.minFrac) {
    frac.append(static_cast<size_t>(shape.minFrac) - frac.size(), '0');
  }
  const int n = static_cast<int>(digits.size());
  // A thousandSep of 0 turns grouping off even when the mask has ','.
  const bool group = shape.thousands && thousandSep != 0;
  std::string out = negative ? "-" : "";
  // Integer digit at position p (counted from the right, 0 = units).
  auto emitDigit = [&](int p) {
    out.push_back(digits[static_cast<size_t>(n - 1 - p)]);
    // The separator follows the digit at positions 3, 6, 9 and so on: for 1234567 the '1' at
    // position 6 is followed by ',' and then "234".
    if (group && p > 0 && p % 3 == 0) out.push_back(thousandSep);
  };
  int intSeen = 0;
  int fracSeen = 0;
  bool afterPoint = false;
  bool excessDone = false;
  // Integer digits beyond the placeholders are all written at the first integer placeholder or
  // point, or at the end when there is neither, so the value is never cut. Example: "000" with
  // 12345 writes "12" here and "345" through the placeholders.
  auto emitExcess = [&]() {
    if (excessDone) return;
    excessDone = true;
    for (int p = n - 1; p >= shape.intPlaceholders; --p) emitDigit(p);
  };
  char quote = 0;
  for (char c : section) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        // Quoted text is copied without its quote characters; an unterminated quote copies the
        // rest of the section.
        out.push_back(c);
      }
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        quote = c;
        break;
      case ',':
        // ',' only switches grouping on through ShapeOf and is never copied.
        break;
      case '.':
        if (!afterPoint) {
          afterPoint = true;
          emitExcess();
          // The separator is written only when there are fraction digits, so "0.##" with 1.0 gives
          // "1".
          if (!frac.empty()) out.push_back(decimalSep);
        }
        break;
      case '0':
      case '#':
        if (afterPoint) {
          // '#' places past the available fraction digits print nothing; '0' places were already
          // covered by padding frac to minFrac.
          if (fracSeen < static_cast<int>(frac.size()))
            out.push_back(frac[static_cast<size_t>(fracSeen)]);
          ++fracSeen;
        } else {
          emitExcess();
          // p maps placeholders, read left to right, onto digit positions counted from the right.
          // Positions at or above n print nothing, so surplus leading '#' placeholders vanish.
          const int p = shape.intPlaceholders - 1 - intSeen;
          if (p < n) emitDigit(p);
          ++intSeen;
        }
        break;
      default:
        out.push_back(c);
        break;
    }
  }
  // A section with no placeholder and no point gets the whole integer part here, at its end.
  emitExcess();
  return out;
}

// Strict reading of a number with "." as decimal point.
bool ParseNumber(std::string_view s, double& value) {
  if (s.empty()) return false;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') ++i;
  bool anyDigit = false;
  // The character check rejects text that from_chars would accept but this reader must not, such
  // as "inf", "nan" or other letters.
  for (size_t k = i; k < s.size(); ++k) {
    const char c = s[k];
    if (EhDigito(c)) {
      anyDigit = true;
    } else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') {
      return false;
    }
  }
  if (!anyDigit) return false;
  std::string_view body = s;
  // from_chars does not take a leading '+', so it is removed; a leading '-' is left for
  // from_chars.
  if (s[0] == '+') body.remove_prefix(1);
  double v = 0;
  const auto res = std::from_chars(body.data(), body.data() + body.size(), v);
  // The whole text must be consumed, so "1-" fails; out-of-range text sets an error code and fails
  // too.
  if (res.ec != std::errc() || res.ptr != body.data() + body.size()) return false;
  value = v;
  return true;
}

bool ReadNumberText(std::string_view text, double& value) {
  std::string s = Trim(text);
  // "." and "," are both decimal separators; extra ones are thousands separators.
  size_t count = 0;
  for (char c : s) count += (c == '.' || c == ',') ? 1 : 0;
  // Every separator but the last is dropped, whatever its kind. Example: "1.234.567,8" becomes
  // "1234567,8" and then "1234567.8"; "1,234.56" becomes "1234.56".
  while (count > 1) {
    s.erase(s.find_first_of(".,"), 1);
    --count;
  }
  for (char& c : s) {
    if (c == ',') c = '.';
  }
  return ParseNumber(s, value);
}

}  // namespace

// Non-finite values and an empty mask bypass the sections; an empty mask gives the general form
// with decimalSep.
std::string FormatFloat(std::string_view mask, double value, char decimalSep, char thousandSep) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (mask.empty()) return GeneralFormat(value, decimalSep);
  const std::vector<std::string> sections = MaskSections(mask);
  const std::string& positive = sections[0];
  // An empty negative or zero section counts as absent.
  const bool hasNegative = sections.size() > 1 && !sections[1].empty();
  const bool hasZero = sections.size() > 2 && !sections[2].empty();

  std::string_view section = positive;
  bool sign = false;
  // With a negative section, that section's own text stands for the sign; otherwise a '-' is
  // prefixed.
  if (value < 0) {
    if (hasNegative) {
      section = sections[1];
    } else {
      sign = true;
    }
  } else if (value == 0 && hasZero) {
    section = sections[2];
  }
  MaskShape shape = ShapeOf(section);
  Decimal d = ToDecimal15(value);
  // Rounds to the places of the chosen section, not of the positive one.
  RoundTo(d, shape.fracPlaceholders);
  // When rounding leaves nothing, the section is chosen again. "0.00;-0.00;\"zero\"" with 0.001
  // prints "zero", and a negative value that rounds to zero falls back from the negative section
  // to the positive one.
  if (d.digits.empty()) {
    // Rounded to zero: no minus sign, and the zero section when there is one.
    sign = false;
    if (hasZero) {
      section = sections[2];
      shape = ShapeOf(section);
    } else if (value < 0 && hasNegative) {
      section = positive;
      shape = ShapeOf(section);
    }
  }
  std::string intPart, fracPart;
  SplitDecimal(d, intPart, fracPart);
  return RenderSection(section, shape, intPart, fracPart, sign, decimalSep, thousandSep);
}

std::string MascaraDeDecimais(int decimals, bool thousands) {
  std::string mask = thousands ? "#,##0" : "0";
  if (decimals > 0) {
    mask.push_back('.');
    mask.append(static_cast<size_t>(decimals), '0');
  }
  return mask;
}

std::string RealParaTexto(double value, char decimalSep, std::string_view mask) {
  if (mask.empty()) return GeneralFormat(value, decimalSep);
  // The thousands separator is the other of '.' and ','; any decimalSep other than ',' gets ','.
  return FormatFloat(mask, value, decimalSep, decimalSep == ',' ? '.' : ',');
}

double TextoParaReal(std::string_view s) {
  double value = 0;
  if (!ReadNumberText(s, value)) {
    throw EVEVuException("'" + std::string(s) + "' não é um valor numérico válido");
  }
  return value;
}

double TextoParaRealComPadrao(std::string_view s, double def) {
  double value = 0;
  return ReadNumberText(s, value) ? value : def;
}

double DigitosParaReal(std::string_view digits, int decimals) {
  std::string s = Trim(digits);
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.erase(0, 1);
  }
  // Anything but digits after one optional '-', an empty string included, gives 0 rather than an
  // error.
  if (!EhSoDigitos(s)) return 0;
  if (decimals > 0) {
    // Pads with zeros so a digit stays before the point. Example: "5" with 3 decimals becomes
    // "0005", then "0.005".
    if (static_cast<int>(s.size()) <= decimals) {
      s.insert(0, static_cast<size_t>(decimals) + 1 - s.size(), '0');
    }
    s.insert(s.size() - static_cast<size_t>(decimals), ".");
  }
  double value = 0;
  if (!ParseNumber(s, value)) return 0;
  return negative ? -value : value;
}

double ArredondarABNT(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  // Negative places are treated as 0.
  if (decimals < 0) decimals = 0;
  Decimal d = ToDecimal15(value);
  RoundTo(d, decimals);
  // A value that rounds away returns positive zero.
  if (d.digits.empty()) return 0;
  // The rounded digits are read back from exponent text, so the result is the double nearest the
  // rounded decimal. Example: 2.675 at 2 places is "268" e-2, read as "268e-2".
  std::string text = d.digits + "e" + std::to_string(d.exp10);
  double result = 0;
  std::from_chars(text.data(), text.data() + text.size(), result);
  return value < 0 ? -result : result;
}

}  // namespace nfe
