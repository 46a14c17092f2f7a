#include "QVDate.h"

// A negative part wraps to a large unsigned value, which OFDate treats as invalid.
QVDate::QVDate(int year, int month, int day)
    : OFDate(static_cast<unsigned int>(year), static_cast<unsigned int>(month), static_cast<unsigned int>(day)) {}

QVDate::~QVDate() = default;
