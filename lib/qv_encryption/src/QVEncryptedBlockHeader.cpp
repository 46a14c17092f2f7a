/*
 * Binds the base class's reading and writing to the block header's three keys; their array order
 * is the order in the stream.
 */
#include "QVEncryptedBlockHeader.h"

namespace {
const char* const kBlockKeys[3] = {QVEncryptedBlockHeader::QVBH_BLKNR,
                                   QVEncryptedBlockHeader::QVBH_BLKSIZE,
                                   QVEncryptedBlockHeader::QVBH_MD5SUM};
}

void QVEncryptedBlockHeader::readHeader(std::istream& in) { readValues(in, kBlockKeys); }

int QVEncryptedBlockHeader::writeHeader(std::ostream& out) { return writeValues(out, kBlockKeys); }
