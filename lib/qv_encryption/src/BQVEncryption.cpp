#include "BQVEncryption.h"

void BQVEncryption::setPassword(const TQVString& password) {
  m_password = password;  // assignment keeps zero bytes; a TQVString copy would end at the first
}

TQVString BQVEncryption::getName() const { return m_name; }
