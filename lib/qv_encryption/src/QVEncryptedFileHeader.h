#pragma once
#include "BQVHeaderInfo.h"

// Header of an encrypted stream: the encrypted check word, the block count and the
// algorithm name. The magic value in front is written here but read by the caller.
class QVEncryptedFileHeader : public BQVHeaderInfo {
public:
  static constexpr const char* Magic = "QVZENCRYPTED";
  static constexpr const char* EncKRV = "EncKRV";
  static constexpr const char* BlkCnt = "BlkCnt";
  static constexpr const char* EncAlgorithm = "EncAlgorithm";

  void readHeader(std::istream& in) override;
  int writeHeader(std::ostream& out) override;
};
