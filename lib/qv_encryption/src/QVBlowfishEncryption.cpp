/*
 * Encrypts and decrypts buffers with Blowfish tables derived from a password. Setting a password
 * resets both tables, mixes the key into them and drops the pending copy. Encrypting and
 * decrypting only read the tables, so one keyed object serves many buffers in turn.
 */
#include "QVBlowfishEncryption.h"
#include "QVException.h"
#include <cstring>

namespace {

#include "QVBlowfishTables.inc"

uint32_t loadWord(const unsigned char* b) {
  // Bytes 01 02 03 04 load as 0x04030201 whatever the host's byte order; storeWord is the exact
  // inverse.
  return b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

void storeWord(unsigned char* b, uint32_t w) {
  b[0] = static_cast<unsigned char>(w);
  b[1] = static_cast<unsigned char>(w >> 8);
  b[2] = static_cast<unsigned char>(w >> 16);
  b[3] = static_cast<unsigned char>(w >> 24);
}

// Runs the cipher over every whole 8-byte block in place; no chaining, the tail untouched.
template <class Cipher>
void forEachBlock(unsigned char* buffer, uint32_t length, Cipher cipher) {
  for (uint32_t block = 0; block < length / 8; ++block) {
    unsigned char* bytes = buffer + 8 * size_t(block);
    uint32_t left = loadWord(bytes), right = loadWord(bytes + 4);
    cipher(left, right);
    storeWord(bytes, left);
    storeWord(bytes + 4, right);
  }
}

}  // namespace

QVBlowfishEncryption::QVBlowfishEncryption() {
  m_name = "Blowfish";
  initTables();
}

void QVBlowfishEncryption::initTables() {
  std::memcpy(m_p, kInitialP, sizeof m_p);
  std::memcpy(m_s, kInitialS, sizeof m_s);
}

void QVBlowfishEncryption::setPassword(const TQVString& password) {
  BQVEncryption::setPassword(password);
  m_pendingKey = password;
  setupKey();
}

void QVBlowfishEncryption::setupKey() {
  if (m_pendingKey.empty())
    throw QVException("Invalid Password: No Password specified", "", __FILE__, __LINE__);
  // expandKey XORs into m_p and encrypts with the current tables, so starting from an earlier
  // key's tables would give another schedule for the same password.
  initTables();
  expandKey(reinterpret_cast<const unsigned char*>(m_pendingKey.data()), m_pendingKey.size());
  m_pendingKey.clear();
}

// The standard key schedule: the key bytes, cycled, XORed into the P-array (first byte most
// significant), then P and S filled with the chained encryption of a zero block.
void QVBlowfishEncryption::expandKey(const unsigned char* key, size_t length) {
  size_t j = 0;
  for (int i = 0; i < 18; ++i) {
    uint32_t word = 0;
    // j runs on across the words: the key "abc" gives abca, bcab, cabc and so on. The length must
    // not be 0, which the empty check in setupKey ensures.
    for (int k = 0; k < 4; ++k, ++j) word = (word << 8) | key[j % length];
    m_p[i] ^= word;
  }
  uint32_t left = 0, right = 0;
  for (int i = 0; i < 18; i += 2) {
    encryptBlock(left, right);
    m_p[i] = left;
    m_p[i + 1] = right;
  }
  for (auto& box : m_s) {
    for (int i = 0; i < 256; i += 2) {
      // Each result is the next input, and the entries just written already take part in the next
      // encryption, so the order of boxes and entries is fixed.
      encryptBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

uint32_t QVBlowfishEncryption::round(uint32_t x) const {
  return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 255]) ^ m_s[2][(x >> 8) & 255]) + m_s[3][x & 255];
}

void QVBlowfishEncryption::encryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  for (int i = 0; i < 16; ++i) {
    l ^= m_p[i];
    r ^= round(l);
    std::swap(l, r);
  }
  // Takes back the swap of the last round, so that the two closing XORs hit the right halves.
  std::swap(l, r);
  r ^= m_p[16];
  l ^= m_p[17];
  left = l;
  right = r;
}

void QVBlowfishEncryption::decryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  // The same rounds with the P entries backwards, 17 down to 2 and then 1 and 0, undo
  // encryptBlock.
  for (int i = 17; i > 1; --i) {
    l ^= m_p[i];
    r ^= round(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= m_p[1];
  l ^= m_p[0];
  left = l;
  right = r;
}

void QVBlowfishEncryption::encrypt(unsigned char* buffer, uint32_t length) {
  forEachBlock(buffer, length, [this](uint32_t& l, uint32_t& r) { encryptBlock(l, r); });
}

void QVBlowfishEncryption::decrypt(unsigned char* buffer, uint32_t length) {
  forEachBlock(buffer, length, [this](uint32_t& l, uint32_t& r) { decryptBlock(l, r); });
}

std::unique_ptr<IQVEncryption> QVBlowfishEncryption::clone() const {
  return std::make_unique<QVBlowfishEncryption>();
}
