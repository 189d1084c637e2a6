#pragma once
// Number formatting and reading, independent of the locale. Rounding gives
// the value as it was typed: it is taken to 15 significant decimal digits
// first, then rounded half away from zero, so 2.675 -> "2.68", 1.005 -> "1.01".
#include <string>
#include <string_view>

namespace nfe {

// Masks: "0" digit, "#" optional digit, "." decimal point, "," thousands
// grouping, ";" sections (positive;negative;zero), quoted text copied; the
// value is rounded half away from zero at the mask's last decimal.
std::string FormatFloat(std::string_view mask, double value, char decimalSep = '.',
                        char thousandSep = ',');
// "0." followed by n zeros, or "0" when n is 0; thousands adds the grouping.
std::string MascaraDeDecimais(int decimals, bool thousands = false);
// The number as text with the given separator, in the mask's form when a mask
// is given, else the shortest text that reads back the same (up to 15 digits).
std::string RealParaTexto(double value, char decimalSep = '.', std::string_view mask = "");
// Reads "1.234,56", "1234.56", "1,5": "." and "," are both decimal separators;
// while more than one remains, the first is dropped as a thousands separator.
// Throws EVEVuException for unreadable text.
double TextoParaReal(std::string_view s);
// The default for empty or unreadable text.
double TextoParaRealComPadrao(std::string_view s, double def);
// Digits read as a number with the given number of implied decimals.
double DigitosParaReal(std::string_view digits, int decimals);
// Rounds half away from zero at the given decimals after the 15-digit step.
double ArredondarABNT(double value, int decimals);

}  // namespace nfe
