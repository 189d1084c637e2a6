#pragma once
// The process's regional settings: where a text is written or read "in the
// regional form" (the INI form of a document). Brazilian by default and never
// taken from the machine's locale, so the program behaves alike everywhere.
#include <string>

namespace nfe {

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
};

// The process-wide settings; tests may change them and restore them.
TFormatSettings& FormatSettings();

}  // namespace nfe
