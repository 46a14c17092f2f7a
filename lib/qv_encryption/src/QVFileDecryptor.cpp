/*
 * Turns an encrypted stream back into plain data in one forward pass. The file header names the
 * cipher and carries an encrypted check word, which tests the password before any block is read.
 * Each block is then read into one reused buffer, decrypted in place and written at once, so
 * blocks already written stay in the output when a later one fails.
 */
#include "QVFileDecryptor.h"
#include "QVEncryptedBlockHeader.h"
#include "QVEncryptedFileHeader.h"
#include "QVEncryptionFactory.h"
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

namespace {

const char kCheckWord[] = "Quindral";

// The value's bytes as text, up to the first zero byte.
std::string textOf(const QVSizedChar& value) {
  return value.getData() != nullptr ? std::string(value.getData()) : std::string();
}

// Leading white space and a sign allowed, digits up to the first other character, 0 without any.
long long numberOf(const QVSizedChar& value) {
  return std::strtoll(textOf(value).c_str(), nullptr, 10);
}

}  // namespace

QVFileDecryptor::QVFileDecryptor(const TQVString& password) : m_buffer(BlockBufferSize) {
  m_password = password;  // assignment keeps zero bytes; a TQVString copy would end at the first
}

QVFileDecryptor::~QVFileDecryptor() = default;

bool QVFileDecryptor::fail(const std::string& reason) {
  m_errorText = reason;
  return false;
}

bool QVFileDecryptor::decryptStream(std::istream& in, std::ostream& out) {
  // Only this flag is reset here; the error text of an earlier call stays until another failure
  // replaces it.
  m_passwordRefused = false;
  QVSizedChar magic;
  in >> magic;
  if (textOf(magic) != QVEncryptedFileHeader::Magic)
    return fail("Wrong filetype[" + textOf(magic) + "].");

  QVEncryptedFileHeader header;
  header.readHeader(in);
  if (!in) return fail("Unexpected end of data in the file header.");

  QVEncryptionFactory& factory = QVEncryptionFactory::getInstance();
  factory.registerDefaults();
  std::unique_ptr<IQVEncryption> cipher =
      factory.createEncryption(textOf(header.getValue(QVEncryptedFileHeader::EncAlgorithm)), m_password);
  if (!cipher) {
    m_passwordRefused = true;
    return false;
  }

  // The reference stays valid during the later getValue calls, because inserting into a std::map
  // moves no entries.
  const QVSizedChar& checkValue = header.getValue(QVEncryptedFileHeader::EncKRV);
  // The extra zero byte ends the text for strcmp, and it keeps the vector from being empty when
  // the value is.
  std::vector<unsigned char> check(checkValue.getLength() + 1, 0);
  if (checkValue.getLength() > 0) std::memcpy(check.data(), checkValue.getData(), checkValue.getLength());
  cipher->decrypt(check.data(), checkValue.getLength());
  // The comparison ends at the first zero byte, so bytes after a zero behind the check word do not
  // matter.
  if (std::strcmp(reinterpret_cast<const char*>(check.data()), kCheckWord) != 0) {
    m_passwordRefused = true;
    return fail("Wrong password specified.");
  }

  const long long count = numberOf(header.getValue(QVEncryptedFileHeader::BlkCnt));
  // A count of 0 is accepted: the loop does not run and the call succeeds with no output.
  if (count < 0) return fail("Invalid block count[" + std::to_string(count) + "].");

  // Block numbers and check values are not compared with anything.
  for (long long block = 1; block <= count; ++block) {
    QVEncryptedBlockHeader blockHeader;
    blockHeader.readHeader(in);
    if (!in) return fail("Unexpected end of data in the header of block " + std::to_string(block) + ".");
    const long long size = numberOf(blockHeader.getValue(QVEncryptedBlockHeader::QVBH_BLKSIZE));
    // Must come before the read, since m_buffer has exactly BlockBufferSize bytes and does not
    // grow.
    if (size < 0 || size > static_cast<long long>(BlockBufferSize))
      return fail("Invalid block size[" + std::to_string(size) + "].");
    in.read(reinterpret_cast<char*>(m_buffer.data()), static_cast<std::streamsize>(size));
    if (in.gcount() != size) return fail("Unexpected end of data in block " + std::to_string(block) + ".");
    // Blocks are deciphered independently of each other. For a size of 20, bytes 0 to 15 are
    // decrypted and the last 4 are written as they were read.
    cipher->decrypt(m_buffer.data(), static_cast<uint32_t>(size));
    out.write(reinterpret_cast<const char*>(m_buffer.data()), static_cast<std::streamsize>(size));
    if (!out) return fail("Error writing the decrypted data.");
  }
  return true;
}
