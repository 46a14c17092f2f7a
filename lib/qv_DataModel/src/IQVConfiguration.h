#pragma once
#include <cstdint>

class IQVDataset;
class QVTagAddress;
class TQVString;

// One configuration file, read and updated by tag address.
class IQVConfiguration {
public:
  virtual ~IQVConfiguration() = default;
  // True with the text and its length in bytes when the address names a value;
  // otherwise false and both stay as they are.
  virtual bool read(const QVTagAddress& address, TQVString& text, int32_t& length) = 0;
  // Changes the text of an existing value; never creates one, never saves.
  virtual bool write(const QVTagAddress& address, const TQVString& text, int32_t& length) = 0;
  // The configuration's dataset, which it keeps.
  virtual IQVDataset* getDataset() = 0;
};
