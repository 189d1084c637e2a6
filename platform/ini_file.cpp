/*
 * Parses INI text into sections whose lines are kept in order, with two lookup indexes: a
 * case-blind hash map from section name to its position in sections_, and, in each section, an
 * open-addressed table of slots that point at the first line of each key. Loading runs every line
 * through AddLine, which carries the current section along. Writes go through FindOrAdd and
 * Section::Add. A removed line shifts the positions stored in the slots, so the section must be
 * reindexed afterwards. Typed reads parse the stored text on each call, and CarregarIni decides
 * whether its argument is INI text or a file name.
 */
#include "platform/ini_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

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
  // Splits at the first "=", so "a=b=c" has the key "a" and the value "b=c".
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
  // Sixteen hex digits fill 64 bits, so longer text is refused before v can overflow.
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
  // The size checks demand at least one digit after the prefix; "0x" or "$" alone falls through to
  // TryStrToInt.
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ReadHexInteger(std::string_view(text).substr(2), value);
  }
  if (text.size() >= 2 && text[0] == '$')
    return ReadHexInteger(std::string_view(text).substr(1), value);
  return TryStrToInt(text, value);
}

}  // namespace

// A missing file leaves the document empty but keeps the name, so a later UpdateFile creates the
// file.
TMemIniFile::TMemIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  // Files written by older installations are Windows-1252; read them as such.
  if (ArquivoExiste(fileName_)) SetText(CorrigirUtf8(LerArquivo(fileName_)));
}

// current is passed by reference so that a "[name]" line switches the section for the lines after
// it. It is always reset to the newest FindOrAdd result, so it never points into storage that
// sections_ has moved while growing.
void TMemIniFile::AddLine(Section*& current, std::string_view raw) {
  const std::string_view line = TrimView(raw);
  // Blank lines and ";" comments are dropped, so they do not survive a save.
  if (line.empty() || line[0] == ';') return;
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    // A repeated header reuses the existing section, so its lines merge into the first one.
    current = &FindOrAdd(TrimView(line.substr(1, line.size() - 2)));
    return;
  }
  if (current == nullptr) return;  // lines before the first section
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    // A line without "=" is kept in the text but is not indexed as a key.
    current->Add(std::string(line));
    return;
  }
  const std::string_view key = TrimView(line.substr(0, eq));
  const std::string_view value = TrimView(line.substr(eq + 1));
  // The line is rebuilt with the key and value trimmed: "  Chave  =  valor  " is stored as
  // "Chave=valor".
  std::string kept;
  kept.reserve(key.size() + 1 + value.size());
  kept.append(key).append(1, '=').append(value);
  current->Add(std::move(kept));
}

void TMemIniFile::SetStrings(const std::vector<std::string>& lines) {
  Clear();
  Section* current = nullptr;
  for (const std::string& raw : lines) AddLine(current, raw);
}

void TMemIniFile::SetText(std::string_view text) {
  Clear();
  Section* current = nullptr;
  ForEachLine(text, [&](std::string_view line) { AddLine(current, line); });
}

std::vector<std::string> TMemIniFile::GetStrings() const {
  std::vector<std::string> out;
  for (const Section& s : sections_) {
    out.push_back("[" + s.name + "]");
    out.insert(out.end(), s.lines.begin(), s.lines.end());
    // The empty line closes each section in the saved text.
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
  // Masking with 07777 keeps the permission bits of the file and drops its type bits.
  if (::stat(fileName_.c_str(), &st) == 0) mode = st.st_mode & 07777;
  GravarArquivoAtomico(fileName_, GetText(), mode);
}

void TMemIniFile::Clear() {
  sections_.clear();
  // The index is cleared together with the sections so that no position in it outlives them.
  index_.clear();
}

// Deliberately not noexcept: that makes the tables keep each name's hash, so
// a lookup compares hashes first instead of hashing every name it passes.
size_t TMemIniFile::NoCaseHash::operator()(std::string_view s) const {
  // FNV-1a over the upper-case bytes.
  size_t h = 14695981039346656037ull;
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Names that NoCaseEqual treats as equal must hash alike, so only a to z is folded; bytes from
    // 0x80 up are hashed as they are.
    h = (h ^ ((u >= 'a' && u <= 'z') ? u - 32u : u)) * 1099511628211ull;
  }
  return h;
}

bool TMemIniFile::NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return SameText(a, b);
}

// Linear probing from the hash masked to the power-of-two size. The loop ends because the table is
// kept at most half full, so there is always a free slot. Callers reach it only with a non-empty
// table.
size_t TMemIniFile::Section::Slot(std::string_view key) const {
  const size_t mask = keys_.size() - 1;
  for (size_t i = NoCaseHash{}(key)&mask;; i = (i + 1) & mask) {
    const uint32_t line = keys_[i];
    if (line == 0 || SameText(KeyOf(lines[line - 1]), key)) return i;
  }
}

// Rebuilds the table from every line, storing each position plus one so that 0 can mean a free
// slot; the first line of a key wins.
void TMemIniFile::Section::Rehash(size_t size) {
  keys_.assign(size, 0);
  keyCount_ = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find('=') == std::string::npos) continue;
    uint32_t& slot = keys_[Slot(KeyOf(lines[i]))];
    if (slot != 0) continue;  // a repeated key: its first line answers
    slot = static_cast<uint32_t>(i + 1);
    ++keyCount_;
  }
}

void TMemIniFile::Section::Add(std::string line) {
  const bool hasKey = line.find('=') != std::string::npos;
  lines.push_back(std::move(line));
  if (!hasKey) return;
  // Keeps the table at most half full. With 16 slots and 8 keys, a 9th key gives (8+1)*2 = 18 >
  // 16, so the table doubles to 32. The first key gives 2 > 0, which allocates 16 slots.
  if ((keyCount_ + 1) * 2 > keys_.size()) {
    Rehash(std::max<size_t>(16, keys_.size() * 2));  // indexes the new line too
    return;
  }
  uint32_t& slot = keys_[Slot(KeyOf(lines.back()))];
  // A duplicate key is stored as a line, but the earlier line keeps the slot.
  if (slot != 0) return;
  slot = static_cast<uint32_t>(lines.size());
  ++keyCount_;
}

const std::string* TMemIniFile::Section::Find(std::string_view key) const {
  // A section without any key has no table yet.
  if (keys_.empty()) return nullptr;
  const uint32_t line = keys_[Slot(key)];
  return line == 0 ? nullptr : &lines[line - 1];
}

std::string* TMemIniFile::Section::Find(std::string_view key) {
  return const_cast<std::string*>(std::as_const(*this).Find(key));
}

// Needed after a line is erased: the positions after it drop by one, and the table's size is kept.
void TMemIniFile::Section::Reindex() { Rehash(std::max<size_t>(16, keys_.size())); }

TMemIniFile::Section* TMemIniFile::Find(std::string_view section) {
  const auto it = index_.find(section);
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const TMemIniFile::Section* TMemIniFile::Find(std::string_view section) const {
  const auto it = index_.find(section);
  return it == index_.end() ? nullptr : &sections_[it->second];
}

TMemIniFile::Section& TMemIniFile::FindOrAdd(std::string_view section) {
  // The position offered is the current size, which is only right because the section is appended
  // exactly when the name is new. The first spelling of the name is the one kept.
  const auto [it, added] = index_.try_emplace(std::string(section), sections_.size());
  if (added) sections_.emplace_back().name = std::string(section);
  return sections_[it->second];
}

bool TMemIniFile::SectionExists(std::string_view section) const { return Find(section) != nullptr; }

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const Section* s = Find(section);
  return s != nullptr && s->Find(key) != nullptr;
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
      // Repeated keys are listed once per line, in the order of the lines.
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
  const auto it = index_.find(section);
  if (it == index_.end()) return;
  // Later sections move down by one, so their positions shrink: erasing B at 1 from A, B, C moves
  // C from 2 to 1.
  const size_t position = it->second;
  index_.erase(it);
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(position));
  for (auto& entry : index_) {
    if (entry.second > position) --entry.second;
  }
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = Find(section);
  if (s == nullptr) return;
  const std::string* line = s->Find(key);
  if (line == nullptr) return;
  // Find returns a pointer into lines, so subtracting the start gives the index of the line.
  s->lines.erase(s->lines.begin() + (line - s->lines.data()));
  s->Reindex();  // a later line with the same key now answers for it
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
  const std::optional<std::string_view> value = FindValue(section, key);
  // A present but empty value gives "", not def.
  return std::string(value ? *value : def);
}

std::optional<std::string_view> TMemIniFile::FindValue(std::string_view section,
                                                       std::string_view key) const {
  return FindValue(section, {key});
}

std::optional<std::string_view> TMemIniFile::FindValue(
    std::string_view section, std::initializer_list<std::string_view> keys) const {
  if (const Section* s = Find(section)) {
    for (std::string_view key : keys) {
      // The order of the list decides which key wins, not the order of the file.
      if (const std::string* line = s->Find(key)) return ValueOf(*line);
    }
  }
  return std::nullopt;
}

int64_t TMemIniFile::ReadInteger(std::string_view section, std::string_view key,
                                 int64_t def) const {
  int64_t value = 0;
  // A missing key reads as "", which fails to parse and so gives def.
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
  Section& s = FindOrAdd(section);
  if (std::string* existing = s.Find(key)) {
    *existing = std::string(KeyOf(*existing)) + "=" + std::string(value);
    return;
  }
  // A new key goes to the end of the section.
  s.Add(std::string(key) + "=" + std::string(value));
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TMemIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TMemIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  // With the default settings, 2.25 is written as "2,25".
  WriteString(section, key, RealParaTexto(value, FormatSettings().DecimalSeparator));
}

void CarregarIni(TMemIniFile& ini, std::string_view textOrFileName) {
  const auto has = [&](char c) { return textOrFileName.find(c) != std::string_view::npos; };
  if (has('[') && has(']') && has('=')) {
    const bool ascii = std::all_of(textOrFileName.begin(), textOrFileName.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Plain ASCII without escapes comes through both conversions unchanged.
    if (ascii && textOrFileName.find("\\x") == std::string_view::npos) {
      ini.SetText(textOrFileName);
      return;
    }
    // Escapes are resolved on the converted bytes, so "\xE9" becomes a single byte that
    // AnsiParaUtf8 then turns back into UTF-8.
    const std::string ansi = Utf8ParaAnsi(textOrFileName);
    std::string text;
    text.reserve(ansi.size());
    for (size_t i = 0; i < ansi.size();) {
      const size_t barra = ansi.find('\\', i);
      if (barra == std::string::npos) {
        text.append(ansi, i, std::string::npos);
        break;
      }
      text.append(ansi, i, barra - i);
      i = barra;
      // Both digits must exist and be hex: a "\x4" at the end of the text and a "\xZZ" are copied
      // literally.
      if (i + 3 < ansi.size() && ansi[i + 1] == 'x' && HexDigit(ansi[i + 2]) >= 0 &&
          HexDigit(ansi[i + 3]) >= 0) {
        text.push_back(static_cast<char>(HexDigit(ansi[i + 2]) * 16 + HexDigit(ansi[i + 3])));
        i += 4;
      } else {
        // A lone backslash is copied, and scanning resumes right after it.
        text.push_back(ansi[i]);
        ++i;
      }
    }
    ini.SetText(AnsiParaUtf8(text));
    return;
  }
  // A text of 300 characters, or one holding both "<" and ">", is neither INI text nor a file
  // name.
  if (!(has('<') && has('>')) && textOrFileName.size() < 255) {
    const std::string name(textOrFileName);
    if (!ArquivoExiste(name)) throw EVEVuException("Arquivo: " + name + " não encontrado.");
    ini.SetText(CorrigirUtf8(LerArquivo(name)));
    return;
  }
  throw EVEVuException("String INI informada não é válida.");
}

}  // namespace nfe
