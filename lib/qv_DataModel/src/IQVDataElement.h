#pragma once
#include "QVDate.h"
#include "QVDateTime.h"
#include "TQVString.h"
#include <cstdint>
#include <dcmtk/ofstd/oftime.h>

class QVTagAddress;

// One value at a tag address of a DICOM dataset or an XML document.
// Elements returned by pointer belong to the caller.
class IQVDataElement {
public:
  virtual ~IQVDataElement() = default;
  virtual const QVTagAddress& getTagAddress() const = 0;
  virtual uint8_t getValueType() const = 0;
  virtual void reserved() = 0;
  virtual TQVString getString() const = 0;
  virtual int16_t getSint16() const = 0;
  virtual uint16_t getUint16() const = 0;
  virtual int32_t getSint32() const = 0;
  virtual uint32_t getUint32() const = 0;
  virtual int64_t getSint64() const = 0;
  virtual uint64_t getUint64() const = 0;
  virtual float getFloat32() const = 0;
  virtual double getFloat64() const = 0;
  virtual QVDate getDate() const = 0;
  virtual QVDate getDateStart() const = 0;
  virtual QVDate getDateEnd() const = 0;
  virtual QVDateTime getDateTime() const = 0;
  virtual OFTime getTime() const = 0;
  // The element's own bytes; an element without raw bytes returns null and
  // leaves length unchanged.
  virtual const uint8_t* getUint8Array(uint32_t& length) const = 0;
  virtual uint32_t getLength() const = 0;
  virtual void setString(const TQVString& value) = 0;
  virtual void setSint16(int16_t value) = 0;
  virtual void setUint16(uint16_t value) = 0;
  virtual void setSint32(int32_t value) = 0;
  virtual void setUint32(uint32_t value) = 0;
  virtual void setSint64(int64_t value) = 0;
  virtual void setUint64(uint64_t value) = 0;
  virtual void setFloat32(float value) = 0;
  virtual void setFloat64(double value) = 0;
  virtual void setDate(QVDate value) = 0;
  virtual void setDateTime(QVDateTime value) = 0;
  virtual void setTime(OFTime value) = 0;
  // The element's value is the left operand: compareGreater means value > rule.
  virtual bool compareGreater(const TQVString& value, uint8_t valueType) const = 0;
  virtual bool compareEqual(const TQVString& value, uint8_t valueType) const = 0;
  virtual bool compareSmaller(const TQVString& value, uint8_t valueType) const = 0;
  virtual bool compareGreaterOrEqual(const TQVString& value, uint8_t valueType) const = 0;
  virtual bool compareSmallerOrEqual(const TQVString& value, uint8_t valueType) const = 0;
  virtual bool compareLike(const TQVString& value, uint8_t valueType) const = 0;
  virtual IQVDataElement* clone() const = 0;
  virtual void setTagAddress(const QVTagAddress& address) = 0;
  virtual bool isEmpty() const = 0;
};
