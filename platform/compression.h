#pragma once
// zlib and gzip compression of byte strings.
#include <cstddef>
#include <string>
#include <string_view>

namespace nfe {

// gzip format (header, deflate data, CRC); "" on failure.
std::string CompactarGZip(std::string_view bytes);
// gzip when the bytes start 1F 8B 08, else a zlib stream. "" for data that is
// not compressed, is cut short, or would grow past limite bytes (256 MB when
// not given).
std::string Descompactar(std::string_view bytes, size_t limite = size_t{256} << 20);

}  // namespace nfe
