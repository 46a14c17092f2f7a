/*
 * Serves bytes in memory to DCMTK's parser and lets it come back later for values it skipped. The
 * stream reads through its producer, which holds the only moving position; newFactory freezes that
 * position in a factory, whose create opens a fresh stream there. valueOffset recovers the
 * position from such a factory, so a caller can use the value in place. The bytes are borrowed
 * throughout and must outlive streams and factories.
 */
#include "MemoryInputStream.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

class MemoryStreamFactory : public DcmInputStreamFactory {
public:
  MemoryStreamFactory(const uint8_t* bytes, uint64_t size, uint64_t offset)
      : m_bytes(bytes), m_size(size), m_offset(offset) {}
  DcmInputStream* create() const override { return new MemoryInputStream(m_bytes, m_size, m_offset); }
  DcmInputStreamFactory* clone() const override { return new MemoryStreamFactory(*this); }
  DcmInputStreamFactoryType ident() const override { return DFT_DcmInputFileStreamFactory; }
  bool at(const uint8_t* bytes, uint64_t& offset) const {
    // An offset equal to the size passes, so a caller's size - offset cannot wrap.
    if (bytes != m_bytes || m_offset > m_size) return false;
    offset = m_offset;
    return true;
  }

private:
  const uint8_t* m_bytes;
  uint64_t m_size;
  uint64_t m_offset;
};

}  // namespace

// Clamping the start keeps m_position <= m_size, on which the unsigned subtractions in read and
// skip rely.
MemoryProducer::MemoryProducer(const uint8_t* bytes, uint64_t size, uint64_t offset)
    : m_bytes(bytes), m_size(size), m_position(std::min(offset, size)) {}

offile_off_t MemoryProducer::read(void* buffer, offile_off_t length) {
  if (length <= 0) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(length), m_size - m_position);
  std::memcpy(buffer, m_bytes + m_position, n);
  m_position += n;
  return static_cast<offile_off_t>(n);
}

offile_off_t MemoryProducer::skip(offile_off_t length) {
  if (length <= 0) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(length), m_size - m_position);
  m_position += n;
  return static_cast<offile_off_t>(n);
}

void MemoryProducer::putback(offile_off_t count) {
  // Stops at the start: at position 3, putting back 5 gives 0.
  if (count > 0) m_position -= std::min<uint64_t>(static_cast<uint64_t>(count), m_position);
}

MemoryInputStream::MemoryInputStream(const uint8_t* bytes, uint64_t size, uint64_t offset)
    : DcmInputStream(&m_producer), m_producer(bytes, size, offset), m_bytes(bytes), m_size(size) {}

DcmInputStreamFactory* MemoryInputStream::newFactory() const {
  // After inflation the producer's position counts compressed bytes, so it cannot mark where a
  // value starts.
  if (m_compressed) return nullptr;
  return new MemoryStreamFactory(m_bytes, m_size, m_producer.position());
}

bool valueOffset(const DcmInputStreamFactory* factory, const uint8_t* bytes, uint64_t& offset) {
  const auto* memory = dynamic_cast<const MemoryStreamFactory*>(factory);
  return memory && memory->at(bytes, offset);
}

OFCondition MemoryInputStream::installCompressionFilter(E_StreamCompression filterType) {
  m_compressed = true;
  return DcmInputStream::installCompressionFilter(filterType);
}

}  // namespace render
