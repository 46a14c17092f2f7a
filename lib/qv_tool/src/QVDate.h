#pragma once
#include <dcmtk/ofstd/ofdate.h>

// A calendar date: DCMTK's date with a virtual destructor of the library's own.
class QVDate : public OFDate {
public:
  QVDate() = default;
  QVDate(int year, int month, int day);
  QVDate(const QVDate& other) = default;
  ~QVDate() override;

  using OFDate::operator=;
  QVDate& operator=(const QVDate& other) = default;
};
