#include "BodyDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace download {
namespace {

// Decoded bytes handed on at a time, per coding.
constexpr size_t kChunkBytes = 64 * 1024;

// A name from the answer, fit for a status line.
std::string shown(const std::string& name) {
  std::string text;
  for (char c : name.substr(0, 32)) text += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
  return text;
}

// The two bytes start a zlib stream: deflate with a window it names, and the header's check.
bool zlibHeader(unsigned char first, unsigned char second) {
  return (first & 0x0F) == Z_DEFLATED && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

}  // namespace

struct BodyDecoder::Layer {
  std::string name;  // "gzip" or "deflate"
  bool opened = false;
  bool ended = false;
  uint64_t given = 0;  // bytes it decoded
  uint64_t idle = 0;   // bytes it took since it last gave one
  std::string pending;  // deflate: the first bytes, until they tell zlib from raw
  z_stream stream{};
  std::vector<unsigned char> out;
  ~Layer() {
    if (opened) inflateEnd(&stream);
  }
};

BodyDecoder::BodyDecoder(Sink sink) : m_sink(std::move(sink)) {}

BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::addCodings(const std::string& value, bool transfer, std::vector<std::string>& names) {
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(',', start);
    if (end == std::string::npos) end = value.size();
    std::string name = value.substr(start, end - start);
    start = end + 1;
    // A transfer coding may carry parameters; gzip and deflate take none.
    name.erase(std::min(name.find(';'), name.size()));
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // libcurl ends the chunks itself.
    if (name.empty() || name == "identity" || name == "none" || (transfer && name == "chunked")) continue;
    if (name == "x-gzip") name = "gzip";
    if (name != "gzip" && name != "deflate") {
      m_error = std::string(transfer ? "an unknown transfer coding: " : "an unknown content coding: ") + shown(name);
      return false;
    }
    names.push_back(name);
  }
  return true;
}

bool BodyDecoder::setCodings(const std::string& contentEncoding, const std::string& transferEncoding) {
  m_layers.clear();
  // In the order applied: the content's, then the transfer's over them.
  std::vector<std::string> names;
  if (!addCodings(contentEncoding, false, names) || !addCodings(transferEncoding, true, names)) return false;
  if (names.size() > kMaxCodings) {
    m_error = "more than " + std::to_string(kMaxCodings) + " codings stacked";
    return false;
  }
  // The coding applied last is decoded first.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    m_layers.push_back(std::make_unique<Layer>());
    m_layers.back()->name = *name;
  }
  return true;
}

bool BodyDecoder::open(Layer& layer) {
  int windowBits = 16 + MAX_WBITS;  // gzip, with its header and trailer
  if (layer.name == "deflate")
    windowBits = zlibHeader(static_cast<unsigned char>(layer.pending[0]), static_cast<unsigned char>(layer.pending[1]))
                     ? MAX_WBITS
                     : -MAX_WBITS;  // raw deflate, as some servers send it
  if (inflateInit2(&layer.stream, windowBits) != Z_OK) {
    m_error = "cannot decode the " + layer.name + " stream";
    return false;
  }
  layer.opened = true;
  layer.out.resize(kChunkBytes);
  return true;
}

bool BodyDecoder::add(const char* data, size_t size) {
  m_arrived += size;
  return feed(0, reinterpret_cast<const unsigned char*>(data), size);
}

bool BodyDecoder::account(Layer& layer, size_t taken, size_t produced) {
  layer.given += produced;
  layer.idle = produced > 0 ? 0 : layer.idle + taken;
  if (m_limit >= 0 && layer.given > static_cast<uint64_t>(m_limit)) {
    m_tooLarge = true;
    m_error = "too large: its " + layer.name + " stream gives more than " + std::to_string(m_limit) + " bytes";
    return false;
  }
  if (layer.given > kMaxRatio * m_arrived + kRatioAllowance) {
    m_error = "refused: its " + layer.name + " stream gives more than " + std::to_string(kMaxRatio) +
              " times the bytes sent";
    return false;
  }
  if (layer.idle > kMaxIdleBytes) {
    m_error = "damaged: its " + layer.name + " stream gives nothing for more than " +
              std::to_string(kMaxIdleBytes >> 20) + " MB";
    return false;
  }
  return true;
}

bool BodyDecoder::feed(size_t index, const unsigned char* data, size_t size) {
  if (index == m_layers.size()) {
    m_decoded += size;
    return m_sink(reinterpret_cast<const char*>(data), size);
  }
  if (size == 0) return true;
  Layer& layer = *m_layers[index];
  if (layer.ended) {
    m_error = "damaged: bytes after the end of its " + layer.name + " stream";
    return false;
  }
  std::string first;
  if (!layer.opened) {
    if (layer.name == "deflate") {
      // Two bytes tell a zlib stream from a raw one.
      layer.pending.append(reinterpret_cast<const char*>(data), size);
      if (layer.pending.size() < 2) return true;
    }
    if (!open(layer)) return false;
    if (!layer.pending.empty()) {
      first.swap(layer.pending);
      data = reinterpret_cast<const unsigned char*>(first.data());
      size = first.size();
    }
  }
  z_stream& stream = layer.stream;
  // zlib counts in 32 bits: a larger block goes in parts.
  while (size > 0) {
    const size_t part = std::min<size_t>(size, 1u << 30);
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = static_cast<uInt>(part);
    data += part;
    size -= part;
    for (;;) {
      stream.next_out = layer.out.data();
      stream.avail_out = static_cast<uInt>(layer.out.size());
      const uInt before = stream.avail_in;
      const int result = inflate(&stream, Z_NO_FLUSH);
      const size_t produced = layer.out.size() - stream.avail_out;
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        m_error = "damaged: its " + layer.name + " stream is corrupt";
        if (stream.msg) m_error += std::string(" (") + stream.msg + ")";
        return false;
      }
      // Counted before the next coding takes it: what one gives is judged at once.
      if (!account(layer, before - stream.avail_in, produced)) return false;
      if (produced > 0 && !feed(index + 1, layer.out.data(), produced)) return false;
      if (result == Z_STREAM_END) {
        layer.ended = true;
        if (stream.avail_in > 0 || size > 0) {
          m_error = "damaged: bytes after the end of its " + layer.name + " stream";
          return false;
        }
        return true;
      }
      // All taken, and no output held back (a full buffer may hold more); or no progress.
      if (result == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out > 0)) break;
    }
  }
  return true;
}

bool BodyDecoder::finish() {
  for (const auto& layer : m_layers) {
    if (!layer->ended) {
      m_error = "cut short: its " + layer->name + " stream ends early";
      return false;
    }
  }
  return true;
}

}  // namespace download
