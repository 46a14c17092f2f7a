#pragma once
// Bytes in an HTTP content coding, as a server sends them (zlib writes them): gzip,
// deflate as HTTP means it (a zlib stream), and deflate as some servers send it (raw).
#include <zlib.h>

#include <stdexcept>
#include <string>

namespace compressed {

enum class Coding { Gzip, Deflate, RawDeflate };

inline std::string encode(const std::string& bytes, Coding coding) {
  const int windowBits = coding == Coding::Gzip ? 15 + 16 : coding == Coding::Deflate ? 15 : -15;
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib: no deflate");
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib: deflate did not end");
  return out;
}

// The name of the coding in Content-Encoding.
inline const char* name(Coding coding) { return coding == Coding::Gzip ? "gzip" : "deflate"; }

}  // namespace compressed
