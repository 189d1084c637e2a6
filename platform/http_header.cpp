/*
 * Keeps each header as one whole "Name: value" string and finds names by scanning every line. A
 * line's name is the text before its first colon, trimmed and compared without regard to case.
 * AddHeader overwrites a match in place, so the order of headers is kept. AddText appends raw
 * lines without merging, status line included, and Text joins them with CR LF.
 */
#include "platform/http_header.h"

#include "platform/text.h"

namespace nfe {

namespace {

// Name of a "Name: value" line; false for a line without ":".
bool NameOf(std::string_view line, std::string_view& name) {
  // Only the first colon splits, so a value with colons stays whole: "Host: a:80" has the name
  // "Host".
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  name = line.substr(0, colon);
  name = TrimRightView(name);
  return true;
}

}  // namespace

void THttpHeader::AddHeader(std::string_view name, std::string_view value) {
  const std::string line = Trim(name) + ": " + Trim(value);
  for (std::string& existing : lines_) {
    std::string_view existingName;
    if (NameOf(existing, existingName) && SameText(Trim(existingName), Trim(name))) {
      existing = line;
      return;
    }
  }
  lines_.push_back(line);
}

std::string THttpHeader::GetHeaderValue(std::string_view name) const {
  const std::string wanted = Trim(name);
  for (const std::string& line : lines_) {
    std::string_view lineName;
    if (NameOf(line, lineName) && SameText(Trim(lineName), wanted)) {
      // The value starts past the first colon and is trimmed, so "X-Empty:" gives "".
      return Trim(std::string_view(line).substr(line.find(':') + 1));
    }
  }
  return "";
}

void THttpHeader::AddText(std::string_view text) {
  for (const std::string& line : SplitLines(text)) {
    // Unlike AddHeader, a repeated name is appended here, and GetHeaderValue then answers with the
    // first such line.
    if (!Trim(line).empty()) lines_.push_back(TrimRight(line));
  }
}

std::string THttpHeader::Text() const { return JoinLines(lines_, "\r\n"); }

}  // namespace nfe
