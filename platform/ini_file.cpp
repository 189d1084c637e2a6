#include "platform/ini_file.h"

#include <sys/stat.h>

#include "platform/code_page.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/format_settings.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace nfe {

namespace {

// Key of a "key=value" line ("" for a line without "=").
std::string_view KeyOf(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

std::string_view ValueOf(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ReadHexInteger(std::string_view digits, int64_t& value) {
  if (digits.empty() || digits.size() > 16) return false;
  uint64_t v = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint64_t>(d);
  }
  value = static_cast<int64_t>(v);
  return true;
}

bool ReadIntegerText(std::string_view raw, int64_t& value) {
  const std::string text = Trim(raw);
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ReadHexInteger(std::string_view(text).substr(2), value);
  }
  if (text.size() >= 2 && text[0] == '$')
    return ReadHexInteger(std::string_view(text).substr(1), value);
  return TryStrToInt(text, value);
}

}  // namespace

TMemIniFile::TMemIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  // Files written by older installations are Windows-1252; read them as such.
  if (ArquivoExiste(fileName_)) SetText(CorrigirUtf8(LerArquivo(fileName_)));
}

void TMemIniFile::SetStrings(const std::vector<std::string>& lines) {
  sections_.clear();
  Section* current = nullptr;
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string name = Trim(std::string_view(line).substr(1, line.size() - 2));
      current = Find(name);
      if (current == nullptr) {
        sections_.push_back(Section{name, {}});
        current = &sections_.back();
      }
      continue;
    }
    if (current == nullptr) continue;  // lines before the first section
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      current->lines.push_back(line);
    } else {
      current->lines.push_back(Trim(std::string_view(line).substr(0, eq)) + "=" +
                               Trim(std::string_view(line).substr(eq + 1)));
    }
  }
}

void TMemIniFile::SetText(std::string_view text) { SetStrings(SplitLines(text)); }

std::vector<std::string> TMemIniFile::GetStrings() const {
  std::vector<std::string> out;
  for (const Section& s : sections_) {
    out.push_back("[" + s.name + "]");
    out.insert(out.end(), s.lines.begin(), s.lines.end());
    out.emplace_back();
  }
  return out;
}

std::string TMemIniFile::GetText() const {
  std::string text;
  for (const std::string& line : GetStrings()) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TMemIniFile::UpdateFile() const {
  if (fileName_.empty()) throw EVEVuException("Nome do arquivo INI não informado");
  // Keep the permissions of an existing file (it may hold a scrambled password).
  unsigned mode = 0644;
  struct stat st {};
  if (::stat(fileName_.c_str(), &st) == 0) mode = st.st_mode & 07777;
  GravarArquivoAtomico(fileName_, GetText(), mode);
}

void TMemIniFile::Clear() { sections_.clear(); }

TMemIniFile::Section* TMemIniFile::Find(std::string_view section) {
  for (Section& s : sections_) {
    if (SameText(s.name, section)) return &s;
  }
  return nullptr;
}

const TMemIniFile::Section* TMemIniFile::Find(std::string_view section) const {
  for (const Section& s : sections_) {
    if (SameText(s.name, section)) return &s;
  }
  return nullptr;
}

bool TMemIniFile::SectionExists(std::string_view section) const { return Find(section) != nullptr; }

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const Section* s = Find(section);
  if (s == nullptr) return false;
  for (const std::string& line : s->lines) {
    if (line.find('=') != std::string::npos && SameText(KeyOf(line), key)) return true;
  }
  return false;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find(section)) {
    for (const std::string& line : s->lines) {
      if (line.find('=') != std::string::npos) keys.emplace_back(KeyOf(line));
    }
  }
  return keys;
}

std::vector<std::string> TMemIniFile::ReadSectionValues(std::string_view section) const {
  const Section* s = Find(section);
  return s == nullptr ? std::vector<std::string>() : s->lines;
}

void TMemIniFile::EraseSection(std::string_view section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it) {
    if (SameText(it->name, section)) {
      sections_.erase(it);
      return;
    }
  }
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = Find(section);
  if (s == nullptr) return;
  for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
    if (it->find('=') != std::string::npos && SameText(KeyOf(*it), key)) {
      s->lines.erase(it);
      return;
    }
  }
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
  if (const Section* s = Find(section)) {
    for (const std::string& line : s->lines) {
      if (line.find('=') != std::string::npos && SameText(KeyOf(line), key)) {
        return std::string(ValueOf(line));
      }
    }
  }
  return std::string(def);
}

int64_t TMemIniFile::ReadInteger(std::string_view section, std::string_view key,
                                 int64_t def) const {
  int64_t value = 0;
  return ReadIntegerText(ReadString(section, key, ""), value) ? value : def;
}

bool TMemIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  int64_t value = 0;
  return ReadIntegerText(ReadString(section, key, ""), value) ? value != 0 : def;
}

double TMemIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  return TextoParaRealComPadrao(ReadString(section, key, ""), def);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  Section* s = Find(section);
  if (s == nullptr) {
    sections_.push_back(Section{std::string(section), {}});
    s = &sections_.back();
  }
  const std::string line = std::string(key) + "=" + std::string(value);
  for (std::string& existing : s->lines) {
    if (existing.find('=') != std::string::npos && SameText(KeyOf(existing), key)) {
      existing = std::string(KeyOf(existing)) + "=" + std::string(value);
      return;
    }
  }
  s->lines.push_back(line);
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TMemIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TMemIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, RealParaTexto(value, FormatSettings().DecimalSeparator));
}

void CarregarIni(TMemIniFile& ini, std::string_view textOrFileName) {
  const auto has = [&](char c) { return textOrFileName.find(c) != std::string_view::npos; };
  if (has('[') && has(']') && has('=')) {
    const std::string ansi = Utf8ParaAnsi(textOrFileName);
    std::string text;
    text.reserve(ansi.size());
    for (size_t i = 0; i < ansi.size(); ++i) {
      if (ansi[i] == '\\' && i + 3 < ansi.size() && ansi[i + 1] == 'x' &&
          HexDigit(ansi[i + 2]) >= 0 && HexDigit(ansi[i + 3]) >= 0) {
        text.push_back(static_cast<char>(HexDigit(ansi[i + 2]) * 16 + HexDigit(ansi[i + 3])));
        i += 3;
      } else {
        text.push_back(ansi[i]);
      }
    }
    ini.SetText(AnsiParaUtf8(text));
    return;
  }
  if (!(has('<') && has('>')) && textOrFileName.size() < 255) {
    const std::string name(textOrFileName);
    if (!ArquivoExiste(name)) throw EVEVuException("Arquivo: " + name + " não encontrado.");
    ini.SetText(CorrigirUtf8(LerArquivo(name)));
    return;
  }
  throw EVEVuException("String INI informada não é válida.");
}

}  // namespace nfe
