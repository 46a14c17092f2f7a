/*
 * Encrypts a byte string into a stream of one file header and numbered blocks, each behind a
 * header with its number, size and checksum. A single cipher from the factory encrypts the check
 * word first and then the blocks in order.
 */
#include "QVFileEncryptor.h"
#include "QVEncryptedBlockHeader.h"
#include "QVEncryptedFileHeader.h"
#include "QVEncryptionFactory.h"
#include "QVException.h"
#include "QVFileDecryptor.h"
#include "QVMD5.h"
#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

QVFileEncryptor::QVFileEncryptor(const TQVString& key, const TQVString& algorithm) {
  m_key = key;  // assignment keeps zero bytes
  m_algorithm = algorithm;
}

void QVFileEncryptor::encryptStream(const std::string& plain, std::ostream& out,
                                    size_t blockSize) const {
  // The upper limit also keeps the casts of the block size to int and uint32_t below in range.
  if (blockSize == 0 || blockSize > QVFileDecryptor::BlockBufferSize)
    throw QVException("Invalid block size", __FILE__, __LINE__);
  QVEncryptionFactory& factory = QVEncryptionFactory::getInstance();
  factory.registerDefaults();
  std::unique_ptr<IQVEncryption> cipher = factory.createEncryption(m_algorithm, m_key);
  if (!cipher) throw QVException("Invalid Password: No Password specified", __FILE__, __LINE__);

  unsigned char check[8] = {'Q', 'u', 'i', 'n', 'd', 'r', 'a', 'l'};
  cipher->encrypt(check, sizeof check);
  // Rounds up: 2500 bytes in blocks of 1000 give 3 blocks, the last of 500. Empty input gives 0,
  // so just the file header is written.
  const size_t count = (plain.size() + blockSize - 1) / blockSize;
  QVEncryptedFileHeader header;
  header.setValue(QVEncryptedFileHeader::EncKRV, check, sizeof check);
  header.setValue(QVEncryptedFileHeader::BlkCnt, TQVString(std::to_string(count)));
  header.setValue(QVEncryptedFileHeader::EncAlgorithm, m_algorithm);
  header.writeHeader(out);

  std::vector<unsigned char> block;
  for (size_t k = 0; k < count; ++k) {
    // The end is cut to the input's size, which makes the last block shorter.
    block.assign(plain.begin() + std::ptrdiff_t(k * blockSize),
                 plain.begin() + std::ptrdiff_t(std::min(plain.size(), (k + 1) * blockSize)));
    QVEncryptedBlockHeader blockHeader;
    blockHeader.setValue(QVEncryptedBlockHeader::QVBH_BLKNR, TQVString(std::to_string(k + 1)));
    blockHeader.setValue(QVEncryptedBlockHeader::QVBH_BLKSIZE, TQVString(std::to_string(block.size())));
    // Taken over the plain bytes, so it must come before encrypt(), which overwrites the block in
    // place.
    const int checkValue = QVMD5().digest(block.data(), static_cast<int>(block.size()));
    blockHeader.setValue(QVEncryptedBlockHeader::QVBH_MD5SUM, TQVString(std::to_string(checkValue)));
    blockHeader.writeHeader(out);
    cipher->encrypt(block.data(), static_cast<uint32_t>(block.size()));
    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
  }
}

std::string QVFileEncryptor::encrypt(const std::string& plain) const {
  std::ostringstream out;
  encryptStream(plain, out, QVFileDecryptor::BlockBufferSize);
  return out.str();
}
