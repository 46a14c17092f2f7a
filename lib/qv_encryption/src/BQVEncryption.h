#pragma once
#include "IQVEncryption.h"

// State that every algorithm shares: the password and the algorithm name.
class BQVEncryption : public virtual IQVEncryption {
public:
  void setPassword(const TQVString& password) override;
  TQVString getName() const override;

protected:
  TQVString m_password;
  TQVString m_name;
};
