#pragma once
// In-memory INI document: ordered sections of ordered "key=value" lines,
// names matched without regard to case, loaded with trimming and ";"
// comments, saved as "[name]" blocks. Reads and writes files as their bytes.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nfe {

class TMemIniFile {
 public:
  TMemIniFile() = default;
  explicit TMemIniFile(std::string fileName);  // loads the file when it exists

  const std::string& FileName() const { return fileName_; }
  void SetStrings(const std::vector<std::string>& lines);
  void SetText(std::string_view text);
  std::vector<std::string> GetStrings() const;  // the lines of GetText()
  // "[name]", the section's lines and an empty line per section; every line,
  // the last included, ends with CR LF.
  std::string GetText() const;
  void UpdateFile() const;  // writes to FileName(); throws EVEVuException
  void Clear();

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;        // keys
  std::vector<std::string> ReadSectionValues(std::string_view section) const;  // "k=v"
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def = "") const;
  // The value of a key that is present (even empty); null when absent. Valid
  // until the document changes.
  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
  // The same for the first of several keys that is present.
  std::optional<std::string_view> FindValue(std::string_view section,
                                            std::initializer_list<std::string_view> keys) const;
  // "0x"/"0X" (3 characters or more) or "$" read as hexadecimal; text that is
  // not an integer gives def.
  int64_t ReadInteger(std::string_view section, std::string_view key, int64_t def) const;
  // "0" is false, any other number true; text that is not a number gives def.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  double ReadFloat(std::string_view section, std::string_view key, double def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1"/"0"
  // The general number form with the regional decimal separator; read back
  // with either "." or ",".
  void WriteFloat(std::string_view section, std::string_view key, double value);

 private:
  // Names are looked up through indexes that ignore ASCII case, so loading
  // and reading stay linear in the size of the file; the vectors keep the
  // order of the text.
  struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  using NameIndex = std::unordered_map<std::string, size_t, NoCaseHash, NoCaseEqual>;

  struct Section {
    std::string name;
    std::vector<std::string> lines;  // "key=value" lines and other lines as loaded

    void Add(std::string line);
    const std::string* Find(std::string_view key) const;
    std::string* Find(std::string_view key);
    void Reindex();

   private:
    // The first line of each key, as line number + 1 (0: free slot) in an
    // open-addressed table of a power-of-two size kept at most half full: one
    // allocation per section instead of one per key.
    std::vector<uint32_t> keys_;
    size_t keyCount_ = 0;
    size_t Slot(std::string_view key) const;  // the key's slot, or the free one for it
    void Rehash(size_t size);
  };
  Section* Find(std::string_view section);
  const Section* Find(std::string_view section) const;
  Section& FindOrAdd(std::string_view section);
  void AddLine(Section*& current, std::string_view raw);

  std::string fileName_;
  std::vector<Section> sections_;
  NameIndex index_;  // position of each section
};

// Loads INI text or an INI file into ini. A text holding "[", "]" and "=" is
// INI text: it goes through the system code page and every "\x" followed by
// two hex digits becomes the character of that code. A text without both "<"
// and ">" and shorter than 255 characters is a file name. Throws
// EVEVuException "String INI informada não é válida." for anything else and
// "Arquivo: <name> não encontrado." for a missing file.
void CarregarIni(TMemIniFile& ini, std::string_view textOrFileName);

}  // namespace nfe
