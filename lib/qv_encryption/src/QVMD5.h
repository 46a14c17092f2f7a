#pragma once
#include "TQVString.h"
#include <cstdint>
#include <string>

// MD5 digest (RFC 1321) and the 32-bit check value folded from its hexadecimal text.
class QVMD5 {
public:
  struct Context {
    uint32_t state[4];
    uint32_t count[2];          // message length in bits, low word first
    unsigned char buffer[64];   // bytes of the block not yet transformed
  };

  QVMD5();
  ~QVMD5();

  // Check value of the bytes: the hexadecimal digest folded into an int.
  int digest(const void* data, int length) const;
  // The digest as 32 upper-case hexadecimal digits; the content key of a password.
  TQVString hexDigest(const void* data, size_t length) const;

  static void md5Init(Context& context);
  static void md5Update(Context& context, const unsigned char* data, unsigned length);
  static void md5Final(unsigned char result[16], Context& context);

  static std::string toHexString(const unsigned char* bytes, int count);
  static int foldHexString(const char* text, int maxDigits);

private:
  static void md5Transform(uint32_t state[4], const uint32_t words[16]);
  static void reorderWords(unsigned char* bytes, unsigned count);
};
