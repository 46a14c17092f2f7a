#pragma once
#include "BQVDataElement.h"

class DcmElement;
class DcmTag;
class QVTagAddressElement;

// One DICOM element, read and written through the toolkit's typed access at
// value position 0. An element made from an address owns its toolkit element;
// one handed out by a dataset or an iterator borrows it and must not outlive
// that dataset or iterator.
class QVDicomDataElement : public BQVDataElement {
public:
  // A new element for the tag of the address's last step (which must exist).
  QVDicomDataElement(const QVTagAddress& address, const TQVString& text);
  // Wraps an element; an empty address becomes the element's own one-step address.
  QVDicomDataElement(DcmElement* element, bool owned, const QVTagAddress& address);
  // A deep copy that owns its toolkit element.
  QVDicomDataElement(const QVDicomDataElement& other);
  QVDicomDataElement& operator=(const QVDicomDataElement&) = delete;
  ~QVDicomDataElement() override;

  void reserved() override {}
  // The raw text (all values, backslashes, padding kept); for numbers the first value.
  TQVString getString() const override;
  int16_t getSint16() const override;
  uint16_t getUint16() const override;
  int32_t getSint32() const override;
  uint32_t getUint32() const override;
  int64_t getSint64() const override;
  uint64_t getUint64() const override;
  float getFloat32() const override;
  double getFloat64() const override;
  QVDate getDate() const override;
  QVDate getDateStart() const override;
  QVDate getDateEnd() const override;
  QVDateTime getDateTime() const override;
  OFTime getTime() const override;
  const uint8_t* getUint8Array(uint32_t& length) const override;
  uint32_t getLength() const override;
  void setString(const TQVString& value) override;
  void setSint16(int16_t value) override;
  void setUint16(uint16_t value) override;
  void setSint32(int32_t value) override;
  void setUint32(uint32_t value) override;
  void setSint64(int64_t value) override;
  void setUint64(uint64_t value) override;
  void setFloat32(float value) override;
  void setFloat64(double value) override;
  void setDate(QVDate value) override;
  void setDateTime(QVDateTime value) override;
  void setTime(OFTime value) override;
  IQVDataElement* clone() const override { return new QVDicomDataElement(*this); }
  bool isEmpty() const override { return getLength() == 0; }

  DcmElement* getDcmElement() const { return m_pElement; }

  // The toolkit tag of a step, its VR from the data dictionary; our own
  // private groups are looked up with their private creator.
  static DcmTag tagOf(const QVTagAddressElement& step);
  // The value-type code of a toolkit VR (a DcmEVR).
  static uint8_t valueTypeOfVR(int vr);

private:
  QVDicomDataElement(const QVTagAddress& address, const TQVString& text, const DcmTag& tag);
  void requireVR(int vr) const;

  bool m_bOwned = false;
  DcmElement* m_pElement = nullptr;
};
