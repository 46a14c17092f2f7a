#pragma once
#include "BQVHeaderInfo.h"

// Header in front of each block: its number, its size and the check value of its plain bytes.
class QVEncryptedBlockHeader : public BQVHeaderInfo {
public:
  static constexpr const char* QVBH_BLKNR = "QVBH_BLKNR";
  static constexpr const char* QVBH_BLKSIZE = "QVBH_BLKSIZE";
  static constexpr const char* QVBH_MD5SUM = "QVBH_MD5SUM";

  void readHeader(std::istream& in) override;
  int writeHeader(std::ostream& out) override;
};
