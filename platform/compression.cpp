/*
 * Wraps zlib for one-shot gzip compression and chunked decompression of byte strings. ZStream owns
 * the z_stream, and ready_ records whether its init call succeeded, so the destructor calls
 * deflateEnd or inflateEnd only on a stream that was set up. CompactarGZip deflates the whole
 * input in one Z_FINISH call into a buffer sized by deflateBound. Descompactar inflates in 64 KB
 * pieces and checks the size limit after each piece. Both refuse input above UINT_MAX bytes
 * because zlib's avail_in is a 32-bit uInt.
 */
#include "platform/compression.h"

#include <zlib.h>

#include <climits>

namespace nfe {

namespace {

// Owns a z_stream for deflate or inflate.
class ZStream {
 public:
  explicit ZStream(bool deflating) : deflating_(deflating) {}
  ~ZStream() {
    if (!ready_) return;
    if (deflating_) {
      deflateEnd(&stream_);
    } else {
      inflateEnd(&stream_);
    }
  }
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  // Adding 16 to windowBits 15 makes zlib write a gzip header and CRC trailer instead of a zlib
  // wrapper.
  bool InitDeflateGzip() {
    ready_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                          Z_DEFAULT_STRATEGY) == Z_OK;
    return ready_;
  }
  bool InitInflate(bool gzip) {
    // windowBits 15 alone expects a zlib header, and 15 + 16 expects gzip.
    ready_ = inflateInit2(&stream_, gzip ? 15 + 16 : 15) == Z_OK;
    return ready_;
  }
  z_stream& Get() { return stream_; }

 private:
  z_stream stream_{};
  bool deflating_;
  bool ready_ = false;
};

}  // namespace

std::string CompactarGZip(std::string_view bytes) {
  // A larger size would be cut by the uInt cast and compress only part of the input.
  if (bytes.size() > UINT_MAX) return "";
  ZStream z(true);
  if (!z.InitDeflateGzip()) return "";
  z_stream& s = z.Get();
  // deflateBound plus 32 bytes of slack lets the single Z_FINISH call finish; if it does not reach
  // Z_STREAM_END the result is "".
  std::string out(deflateBound(&s, static_cast<uLong>(bytes.size())) + 32, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  s.avail_in = static_cast<uInt>(bytes.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) return "";
  out.resize(s.total_out);
  return out;
}

std::string Descompactar(std::string_view bytes, size_t limite) {
  if (bytes.empty() || bytes.size() > UINT_MAX) return "";
  // 1F 8B is the gzip magic and 08 the deflate method byte.
  const bool gzip = bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
                    static_cast<unsigned char>(bytes[1]) == 0x8B &&
                    static_cast<unsigned char>(bytes[2]) == 0x08;
  ZStream z(false);
  if (!z.InitInflate(gzip)) return "";
  z_stream& s = z.Get();
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  s.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buffer[64 * 1024];
  while (true) {
    s.next_out = reinterpret_cast<Bytef*>(buffer);
    s.avail_out = sizeof buffer;
    const int rc = inflate(&s, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return "";
    out.append(buffer, sizeof buffer - s.avail_out);
    // Outside data that keeps growing is refused (a "zip bomb").
    if (out.size() > limite) return "";
    if (rc == Z_STREAM_END) return out;
    // All input is used up and inflate still had room but the stream has not ended, so the data is
    // truncated; the loop stops instead of calling inflate again.
    if (s.avail_in == 0 && s.avail_out != 0) return "";  // cut short
  }
}

}  // namespace nfe
