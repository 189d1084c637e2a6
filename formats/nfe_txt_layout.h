#pragma once
// Record templates of the TXT form of an NF-e, by layout version. Each
// template is "<layout ID>", blanks, the record name and one slot
// "|" + tag + "¨" per field; the generator fills the slots of the records of
// every group it opens while the XML is written.
#include <string>
#include <string_view>
#include <vector>

namespace nfe {

// The table of the version ("1.10", "2.00", "3.10", "4.00") as one text:
// every template upper-cased and followed by LF and CR. Any other version
// gives the empty text.
std::string ObterLayoutTXT(std::string_view versao);

// The same templates as a list, ready for TGerador::LayoutArquivoTXT (the
// empty lines between templates of the text form are left out: they match
// nothing). Empty for an unknown version.
std::vector<std::string> ObterRegistrosLayoutTXT(std::string_view versao);

}  // namespace nfe
