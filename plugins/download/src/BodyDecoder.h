#pragma once
// Decodes the body of an answer as it arrives, in the codings its headers name: the
// transfer codings of Transfer-Encoding other than chunked (libcurl ends the chunks
// and hands the rest over as it came), then the content codings of Content-Encoding
// (gzip, deflate as a zlib stream or raw, in the order applied; identity and none are
// none). A coded body is whole only when every stream reached its end with its check
// held (gzip: CRC-32 and length; zlib: Adler-32) and nothing follows it.
//
// Decoding never runs away: at most kMaxCodings are stacked, the output of every
// coding counts against the limit as it is produced, no coding may give more than
// kMaxRatio times the bytes that arrived, and a coding that takes kMaxIdleBytes
// without giving a byte makes no progress. Each is refused at once, so that a small
// answer holds neither memory nor the thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace download {

class BodyDecoder {
public:
  // Receives decoded bytes; false stops the decoding.
  using Sink = std::function<bool(const char* data, size_t size)>;

  // More than any server sends unasked: one coding of the content, one of the transfer.
  static constexpr size_t kMaxCodings = 2;
  // One deflate stream gives at most about 1032 bytes for one: no single coding comes
  // near this, stacked ones may.
  static constexpr uint64_t kMaxRatio = 1100;
  // What every coding may give beyond the ratio (a small answer of a larger file).
  static constexpr uint64_t kRatioAllowance = uint64_t(1) << 20;
  static constexpr uint64_t kMaxIdleBytes = uint64_t(1) << 20;

  explicit BodyDecoder(Sink sink);
  ~BodyDecoder();
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  // Takes the codings of a Content-Encoding value and of a Transfer-Encoding value;
  // false, with error() naming it, for a coding it cannot decode or too many of them.
  bool setCodings(const std::string& contentEncoding, const std::string& transferEncoding = std::string());
  // The most bytes that any coding may give (below 0: no limit); more is refused as
  // too large (tooLarge()).
  void setLimit(int64_t maxBytes) { m_limit = maxBytes; }
  // Decodes the next bytes of the body; false when they cannot be (error() says why) or
  // the sink stopped (error() empty).
  bool add(const char* data, size_t size);
  // The body has ended: true when every stream reached its end (or none was coded);
  // else error() says it was cut short.
  bool finish();
  bool coded() const { return !m_layers.empty(); }
  // Decoded bytes handed to the sink so far.
  uint64_t decoded() const { return m_decoded; }
  const std::string& error() const { return m_error; }
  // A coding gave more than the limit.
  bool tooLarge() const { return m_tooLarge; }

private:
  struct Layer;
  bool addCodings(const std::string& value, bool transfer, std::vector<std::string>& names);
  bool feed(size_t layer, const unsigned char* data, size_t size);
  bool open(Layer& layer);
  // Counts what a coding gave and took; false when that is more than it may.
  bool account(Layer& layer, size_t taken, size_t produced);

  Sink m_sink;
  std::vector<std::unique_ptr<Layer>> m_layers;  // the coding applied last first
  int64_t m_limit = -1;
  uint64_t m_arrived = 0;  // bytes of the body as they came
  uint64_t m_decoded = 0;
  std::string m_error;
  bool m_tooLarge = false;
};

}  // namespace download
