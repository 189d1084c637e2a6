/*
 * Checks that CompactarGZip and Descompactar round-trip gzip data and plain zlib data, and that
 * truncated, uncompressed, corrupted, empty and over-limit input each give "".
 */
#include "platform/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/encoding.h"

namespace nfe {
namespace {

// zlib's compress writes the zlib format, so this data goes through Descompactar's non-gzip
// branch.
std::string ZlibStream(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size,
           reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  out.resize(size);
  return out;
}

TEST(CompressionTest, GzipAndZlibRoundTrips) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><resNFe>ação</resNFe>";
  const std::string gz = CompactarGZip(xml);
  ASSERT_GE(gz.size(), 3u);
  EXPECT_EQ(BytesParaHex(gz.substr(0, 3)), "1F8B08");
  EXPECT_EQ(Descompactar(gz), xml);
  EXPECT_EQ(Descompactar(ZlibStream(xml)), xml);
  EXPECT_EQ(Descompactar(CompactarGZip("")), "");
  // 3 MB of output spans many 64 KB pieces, so this exercises the inflate loop.
  const std::string big(3 << 20, 'x');
  EXPECT_EQ(Descompactar(CompactarGZip(big)), big);
}

TEST(CompressionTest, BadDataGivesEmpty) {
  const std::string gz = CompactarGZip(std::string(100000, 'a'));
  EXPECT_EQ(Descompactar(gz.substr(0, gz.size() / 2)), "");  // cut short
  EXPECT_EQ(Descompactar("not compressed"), "");
  // The explicit length 10 keeps exactly the three magic bytes plus "garbage".
  EXPECT_EQ(Descompactar(std::string("\x1F\x8B\x08garbage", 10)), "");
  EXPECT_EQ(Descompactar(""), "");
}

TEST(CompressionTest, DataGrowingPastTheGivenBoundIsRefused) {
  const std::string dados(200000, 'z');
  const std::string gz = CompactarGZip(dados);
  // Refusal needs the output to exceed the limit, so a limit equal to the size passes and one byte
  // less fails.
  EXPECT_EQ(Descompactar(gz, dados.size()), dados);
  EXPECT_EQ(Descompactar(gz, dados.size() - 1), "");
  EXPECT_EQ(Descompactar(ZlibStream(dados), 1000), "");
}

}  // namespace
}  // namespace nfe
