/*
 * Returns one function-local TFormatSettings, built on first call and shared process-wide.
 */
#include "platform/format_settings.h"

namespace nfe {

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

}  // namespace nfe
