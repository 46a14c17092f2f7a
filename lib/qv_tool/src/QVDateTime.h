#pragma once
#include <dcmtk/ofstd/ofdatime.h>

// A date and time: DCMTK's date-time with a virtual destructor of the library's own.
class QVDateTime : public OFDateTime {
public:
  QVDateTime() = default;
  QVDateTime(const OFDateTime& dateTime);
  QVDateTime(const OFDate& date, const OFTime& time);
  QVDateTime(const QVDateTime& other) = default;
  ~QVDateTime() override;

  using OFDateTime::operator=;
  QVDateTime& operator=(const QVDateTime& other) = default;
};
