#pragma once
// A DCMTK input stream over bytes in memory. Long values are not copied while
// parsing: DCMTK keeps their position and loads them from the same bytes when
// they are used, so a damaged length never makes the parser allocate it.
#include <dcmtk/dcmdata/dcistrma.h>

#include <cstdint>

namespace render {

class MemoryProducer : public DcmProducer {
public:
  MemoryProducer(const uint8_t* bytes, uint64_t size, uint64_t offset);
  OFBool good() const override { return OFTrue; }
  OFCondition status() const override { return EC_Normal; }
  OFBool eos() override { return m_position >= m_size; }
  offile_off_t avail() override { return static_cast<offile_off_t>(m_size - m_position); }
  offile_off_t read(void* buffer, offile_off_t length) override;
  offile_off_t skip(offile_off_t length) override;
  void putback(offile_off_t count) override;
  uint64_t position() const { return m_position; }

private:
  const uint8_t* m_bytes;
  uint64_t m_size;
  uint64_t m_position;
};

class MemoryInputStream : public DcmInputStream {
public:
  MemoryInputStream(const uint8_t* bytes, uint64_t size, uint64_t offset = 0);
  DcmInputStreamFactory* newFactory() const override;
  OFCondition installCompressionFilter(E_StreamCompression filterType) override;
  // Where the next byte comes from; of an inflated stream, not a position in the bytes.
  uint64_t position() const { return m_producer.position(); }
  bool compressed() const { return m_compressed; }

private:
  MemoryProducer m_producer;
  const uint8_t* m_bytes;
  uint64_t m_size;
  bool m_compressed = false;  // positions of an inflated stream are not positions in the bytes
};

// Where in the bytes the value of an element starts that was left there while
// parsing them; false when the value was not left in these bytes.
bool valueOffset(const DcmInputStreamFactory* factory, const uint8_t* bytes, uint64_t& offset);

}  // namespace render
