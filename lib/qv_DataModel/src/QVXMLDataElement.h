/*
 * Presents an XML text as a typed data element. One string is the only value held here: number
 * setters replace it with text and number getters convert it again on each call, so a value may be
 * set as one type and read as another. Setters do not adjust the type code given at construction.
 */
#pragma once
#include "BQVDataElement.h"

// A detached XML value: an address, a value-type code and a text. Typed access
// converts the text; dates and raw bytes are not kept in XML. Changes reach a
// dataset only when the element is passed back to it.
class QVXMLDataElement : public BQVDataElement {
public:
  QVXMLDataElement(const QVTagAddress& address, uint8_t valueType, const TQVString& value);
  QVXMLDataElement(const QVXMLDataElement& other) = default;
  ~QVXMLDataElement() override = default;

  void reserved() override {}
  // Returns a copy, which stays valid after a later setter call.
  TQVString getString() const override { return m_strValue; }
  int16_t getSint16() const override { return m_strValue.toShort(); }
  uint16_t getUint16() const override { return m_strValue.toUnsignedShort(); }
  int32_t getSint32() const override { return m_strValue.toLong(); }
  uint32_t getUint32() const override { return m_strValue.toUnsignedLong(); }
  int64_t getSint64() const override { return m_strValue.toInt64(); }
  uint64_t getUint64() const override { return m_strValue.toUnsignedInt64(); }
  float getFloat32() const override { return m_strValue.toFloat(); }
  double getFloat64() const override { return m_strValue.toDouble(); }
  // The date and time getters give default objects whatever the text holds, so a date has to be
  // read with getString.
  QVDate getDate() const override { return QVDate(); }
  QVDate getDateStart() const override { return QVDate(); }
  QVDate getDateEnd() const override { return QVDate(); }
  QVDateTime getDateTime() const override { return QVDateTime(); }
  OFTime getTime() const override { return OFTime(); }
  // The length argument is not written, so a caller must test the pointer before using it.
  const uint8_t* getUint8Array(uint32_t&) const override { return nullptr; }
  // Counts the characters of the text, not the size of a number: after setSint32(1200) it is 4.
  uint32_t getLength() const override { return static_cast<uint32_t>(m_strValue.size()); }
  void setString(const TQVString& value) override { m_strValue = value; }
  void setSint16(int16_t value) override { m_strValue.setNumber(value); }
  void setUint16(uint16_t value) override { m_strValue.setNumber(value); }
  void setSint32(int32_t value) override { m_strValue.setNumber(value); }
  void setUint32(uint32_t value) override { m_strValue.setNumber(value); }
  void setSint64(int64_t value) override { m_strValue.setNumber(value); }
  void setUint64(uint64_t value) override { m_strValue.setNumber(value); }
  void setFloat32(float value) override { m_strValue.setNumber(value); }
  void setFloat64(double value) override { m_strValue.setNumber(value); }
  // The date and time setters ignore their argument and the old text stays.
  void setDate(QVDate) override {}
  void setDateTime(QVDateTime) override {}
  void setTime(OFTime) override {}
  // The caller owns the copy, whose text is independent of this one.
  IQVDataElement* clone() const override { return new QVXMLDataElement(*this); }
  // Looks at the text alone, so an element holding "0" is not empty.
  bool isEmpty() const override { return m_strValue.empty(); }

private:
  TQVString m_strValue;
};
