/*
 * Builds the date-time from DCMTK values by copying them into the base.
 */
#include "QVDateTime.h"

QVDateTime::QVDateTime(const OFDateTime& dateTime) : OFDateTime(dateTime) {}

QVDateTime::QVDateTime(const OFDate& date, const OFTime& time) : OFDateTime(date, time) {}

QVDateTime::~QVDateTime() = default;
