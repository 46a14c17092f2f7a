/*
 * Streams the file header's three values in array order; writing puts the magic value in front and
 * includes it in the byte count.
 */
#include "QVEncryptedFileHeader.h"

namespace {
const char* const kFileKeys[3] = {QVEncryptedFileHeader::EncKRV, QVEncryptedFileHeader::BlkCnt,
                                  QVEncryptedFileHeader::EncAlgorithm};
}

void QVEncryptedFileHeader::readHeader(std::istream& in) { readValues(in, kFileKeys); }

int QVEncryptedFileHeader::writeHeader(std::ostream& out) {
  const int magicBytes = writeValue(out, QVSizedChar(TQVString(Magic)));
  return magicBytes + writeValues(out, kFileKeys);
}
