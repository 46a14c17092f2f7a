#pragma once
#include "TQVString.h"
#include <cstddef>
#include <iosfwd>
#include <vector>

// Decrypts one stream of the encrypted-file format with a key text: the magic value, the
// file header, then the blocks, each behind its own header.
class QVFileDecryptor {
public:
  static constexpr size_t BlockBufferSize = 1048576;  // the largest block a stream may hold

  explicit QVFileDecryptor(const TQVString& password);
  virtual ~QVFileDecryptor();

  // Writes the plain data to out and returns true. A stream that is not of the format, a
  // wrong password, a block size out of range or a stream that ends early give false and an
  // error text; only bytes read from the stream are ever written. An empty password gives
  // false and leaves the error text. An algorithm name that is not registered throws
  // QVException "No such object:<name>" before anything is written.
  bool decryptStream(std::istream& in, std::ostream& out);
  // The reason of the last failure; empty until one fails.
  const TQVString& getErrorText() const { return m_errorText; }
  // The last call failed for the password alone: it is empty, or it does not decrypt the
  // stream's check word. Any other failure is of the stream, whatever the password.
  bool passwordRefused() const { return m_passwordRefused; }

private:
  bool fail(const std::string& reason);

  TQVString m_password;
  std::vector<unsigned char> m_buffer;
  TQVString m_errorText;
  bool m_passwordRefused = false;
};
