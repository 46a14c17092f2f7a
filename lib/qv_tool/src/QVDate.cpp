/*
 * Casts the signed parts to the unsigned values OFDate takes.
 */
#include "QVDate.h"

QVDate::QVDate(int year, int month, int day)
    : OFDate(static_cast<unsigned int>(year), static_cast<unsigned int>(month), static_cast<unsigned int>(day)) {}

QVDate::~QVDate() = default;
