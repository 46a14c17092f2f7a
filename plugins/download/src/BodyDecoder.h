#pragma once
// Decodes the body of an answer as it arrives, in the content codings its
// Content-Encoding names (gzip, deflate as a zlib stream or raw, a stack of them in
// the order applied; identity is none). A coded body is whole only when every stream
// reached its end with its check held (gzip: CRC-32 and length; zlib: Adler-32) and
// nothing follows it.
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

  explicit BodyDecoder(Sink sink);
  ~BodyDecoder();
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  // Takes the codings of a Content-Encoding value; false, with error() naming it, for a
  // coding it cannot decode.
  bool setCodings(const std::string& contentEncoding);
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

private:
  struct Layer;
  bool feed(size_t layer, const unsigned char* data, size_t size);
  bool open(Layer& layer);

  Sink m_sink;
  std::vector<std::unique_ptr<Layer>> m_layers;  // the coding applied last first
  uint64_t m_decoded = 0;
  std::string m_error;
};

}  // namespace download
