/*
 * Computes MD5 digests and folds their hexadecimal text into a 32-bit check value. A digest runs
 * through md5Init, any number of md5Update calls and one md5Final, with all progress kept in the
 * caller's Context. md5Update collects bytes into 64-byte blocks and passes each full one to
 * md5Transform; md5Final pads the rest and appends the message length. The object itself has no
 * state, so digests with separate contexts do not affect each other.
 */
#include "QVMD5.h"
#include "QVException.h"
#include <cstring>

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the amounts in kShift run from 4
// to 23.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Bitwise choice: where x has a 1 the bit comes from y, otherwise from z. G chooses in the same
// way with z as the selector.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Sine-derived constants, rotation amounts and message word order of the 64 steps.
const uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// The row is the round, the column is the step modulo 4.
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

int wordIndex(int step) {
  switch (step / 16) {
    case 0: return step;
    // The full step number can be used because multiples of 16 vanish in the remainder: step 17
    // gives 86 % 16 = 6, the second word of this round.
    case 1: return (1 + 5 * step) % 16;
    case 2: return (5 + 3 * step) % 16;
    default: return (7 * step) % 16;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

QVMD5::QVMD5() = default;
QVMD5::~QVMD5() = default;

int QVMD5::digest(const void* data, int length) const {
  // Converted to size_t, a negative length would become a huge one.
  if (length < 0) throw QVException("Invalid Arguments", "", __FILE__, __LINE__);
  std::string hex = hexDigest(data, static_cast<size_t>(length));
  return foldHexString(hex.c_str(), 32);
}

TQVString QVMD5::hexDigest(const void* data, size_t length) const {
  Context context;
  md5Init(context);
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // md5Update takes an unsigned count; feed very large inputs in pieces.
  const size_t piece = 0x40000000;
  while (length > piece) {
    md5Update(context, bytes, piece);
    bytes += piece;
    length -= piece;
  }
  // Handles the remainder; for empty input the length is 0 and the update changes nothing.
  md5Update(context, bytes, static_cast<unsigned>(length));
  unsigned char result[16];
  md5Final(result, context);
  return TQVString(toHexString(result, 16));
}

void QVMD5::md5Init(Context& context) {
  context.state[0] = 0x67452301;
  context.state[1] = 0xEFCDAB89;
  context.state[2] = 0x98BADCFE;
  context.state[3] = 0x10325476;
  context.count[0] = context.count[1] = 0;
  std::memset(context.buffer, 0, sizeof context.buffer);
}

void QVMD5::md5Update(Context& context, const unsigned char* data, unsigned length) {
  // The count is in bits: after 100 bytes it is 800, and (800 >> 3) & 63 gives 36 bytes waiting in
  // the buffer.
  unsigned used = (context.count[0] >> 3) & 63;
  const uint64_t bits = static_cast<uint64_t>(length) << 3;
  const uint32_t low = context.count[0] + static_cast<uint32_t>(bits);
  // The low word wrapped around if the sum is smaller than before; that carry goes into the high
  // word.
  context.count[1] += static_cast<uint32_t>(bits >> 32) + (low < context.count[0] ? 1 : 0);
  context.count[0] = low;

  while (length > 0) {
    const unsigned take = length < 64 - used ? length : 64 - used;
    std::memcpy(context.buffer + used, data, take);
    used += take;
    data += take;
    length -= take;
    // A full block is transformed at once, so between calls the buffer holds at most 63 bytes and
    // md5Final finds room for padding.
    if (used == 64) {
      uint32_t words[16];
      reorderWords(context.buffer, 16);
      std::memcpy(words, context.buffer, 64);
      md5Transform(context.state, words);
      used = 0;
    }
  }
}

void QVMD5::md5Final(unsigned char result[16], Context& context) {
  // Saved before padding, because md5Update counts the padding bytes too and the digest needs the
  // length of the message alone.
  const uint32_t count[2] = {context.count[0], context.count[1]};
  unsigned used = (count[0] >> 3) & 63;
  static const unsigned char kPadding[64] = {0x80};
  // Fills up to byte 56 of a block, leaving 8 for the length, with at least one byte added: 55
  // used bytes take 1, 56 take 64 and so run into another block.
  const unsigned padding = used < 56 ? 56 - used : 120 - used;
  md5Update(context, kPadding, padding);

  uint32_t words[16];
  reorderWords(context.buffer, 14);
  std::memcpy(words, context.buffer, 56);
  // The counts are host words already, so only the 14 words from the buffer go through
  // reorderWords.
  words[14] = count[0];
  words[15] = count[1];
  md5Transform(context.state, words);

  std::memcpy(result, context.state, 16);
  reorderWords(result, 4);
  // Wipes the message rest and the state; the context needs md5Init before it is used again.
  std::memset(&context, 0, sizeof context);
}

void QVMD5::md5Transform(uint32_t state[4], const uint32_t words[16]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int step = 0; step < 64; ++step) {
    const int round = step / 16;
    uint32_t f;
    switch (round) {
      case 0: f = F(b, c, d); break;
      case 1: f = G(b, c, d); break;
      case 2: f = H(b, c, d); break;
      default: f = I(b, c, d); break;
    }
    const uint32_t next = b + rotl(a + f + kT[step] + words[wordIndex(step)], kShift[round][step % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding the result to the previous state chains the blocks, so the digest depends on their
  // order.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

// A group b0 b1 b2 b3 is the word b0 + 256 b1 + 65536 b2 + 16777216 b3; converts in place
// between the groups and the host's words (both ways, the same swap).
void QVMD5::reorderWords(unsigned char* bytes, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    unsigned char* group = bytes + 4 * i;
    const uint32_t word = group[0] | (uint32_t(group[1]) << 8) | (uint32_t(group[2]) << 16) |
                          (uint32_t(group[3]) << 24);
    std::memcpy(group, &word, 4);
  }
}

std::string QVMD5::toHexString(const unsigned char* bytes, int count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Up to eight digits give their plain value; longer texts OR their 8-digit groups,
// aligned at the last digit. Reading stops at the first character that is no digit.
int QVMD5::foldHexString(const char* text, int maxDigits) {
  // The terminating zero is no digit either, so a text shorter than maxDigits ends the count in
  // time.
  int n = 0;
  while (n < maxDigits && hexValue(text[n]) >= 0) ++n;
  uint32_t result = 0;
  // "12" gives 0x12, or 18. In "100000002" the first and the last digit both land at shift 0, and
  // 1 | 2 gives 3.
  for (int j = 0; j < n; ++j)
    result |= static_cast<uint32_t>(hexValue(text[j])) << (4 * ((n - 1 - j) % 8));
  return static_cast<int>(result);
}
