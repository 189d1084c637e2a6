#pragma once
// HTTP header list: "Name: value" lines, names matched without regard to case.
#include <string>
#include <string_view>
#include <vector>

namespace nfe {

class THttpHeader {
 public:
  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  // Replaces an existing header of the same name, else appends.
  void AddHeader(std::string_view name, std::string_view value);
  std::string GetHeaderValue(std::string_view name) const;  // "" when absent
  // Parses raw header lines ("Name: value" per line; the status line is kept
  // as a line without value).
  void AddText(std::string_view text);
  const std::vector<std::string>& Lines() const { return lines_; }
  std::string Text() const;  // lines joined with CR LF

 private:
  std::vector<std::string> lines_;
};

}  // namespace nfe
