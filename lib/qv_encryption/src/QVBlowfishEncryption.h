#pragma once
#include "BQVEncryption.h"

// Blowfish in electronic code book mode; the 8 bytes of a block are two little-endian
// 32-bit halves L and R. Unkeyed objects work with the initial tables.
class QVBlowfishEncryption : public BQVEncryption {
public:
  QVBlowfishEncryption();

  void decrypt(unsigned char* buffer, uint32_t length) override;
  void encrypt(unsigned char* buffer, uint32_t length) override;
  void setPassword(const TQVString& password) override;
  std::unique_ptr<IQVEncryption> clone() const override;

private:
  void initTables();
  void setupKey();
  void expandKey(const unsigned char* key, size_t length);
  uint32_t round(uint32_t x) const;
  void encryptBlock(uint32_t& left, uint32_t& right) const;
  void decryptBlock(uint32_t& left, uint32_t& right) const;

  uint32_t m_p[18];
  uint32_t m_s[4][256];
  TQVString m_pendingKey;
};
