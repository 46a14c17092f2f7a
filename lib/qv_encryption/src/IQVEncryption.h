#pragma once
#include "TQVString.h"
#include <cstdint>
#include <memory>

// A block cipher applied in place, block by block; a tail shorter than a block stays as it is.
class IQVEncryption {
public:
  virtual ~IQVEncryption() = default;
  virtual void decrypt(unsigned char* buffer, uint32_t length) = 0;
  virtual void encrypt(unsigned char* buffer, uint32_t length) = 0;
  // Keys the algorithm with the bytes of the password, zero bytes included.
  virtual void setPassword(const TQVString& password) = 0;
  // A new object of the same algorithm, without password and key.
  virtual std::unique_ptr<IQVEncryption> clone() const = 0;
  virtual TQVString getName() const = 0;
};
