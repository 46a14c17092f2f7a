/*
 * Stores the given id; the flag starts false in the class.
 */
#include "QVRegID.h"

QVRegID::QVRegID(int id) : m_nId(id) {}

QVRegID::~QVRegID() = default;
