#pragma once
// Windows-1252, "the system code page", on every machine whatever its locale:
// the point of sale's text, older INI files and TXT forms are written in it.
#include <string>
#include <string_view>

namespace nfe {

// UTF-8 -> Windows-1252; characters it cannot hold become '?', and invalid
// UTF-8 bytes are taken as Windows-1252 bytes already.
std::string Utf8ParaAnsi(std::string_view utf8);
// Windows-1252 -> UTF-8 (0x80-0x9F mapped as Windows-1252, not Latin-1).
std::string AnsiParaUtf8(std::string_view ansi);
// Valid UTF-8: valid sequences kept, every other byte read as Windows-1252.
std::string CorrigirUtf8(std::string_view bytes);

}  // namespace nfe
