#pragma once
#include "TQVString.h"
#include <cstddef>
#include <iosfwd>
#include <string>

// Writes data in the encrypted-file format that QVFileDecryptor reads: the magic, the file
// header with the encrypted check word, then blocks of at most blockSize bytes.
class QVFileEncryptor {
public:
  // The key text as the decryptor gets it (in the viewer: the content key).
  explicit QVFileEncryptor(const TQVString& key, const TQVString& algorithm = "Blowfish");

  // Throws QVException for a block size outside 1..1048576 or an empty key.
  void encryptStream(const std::string& plain, std::ostream& out, size_t blockSize) const;
  // The encrypted stream of plain, in blocks of the largest size.
  std::string encrypt(const std::string& plain) const;

private:
  TQVString m_key;
  TQVString m_algorithm;
};
