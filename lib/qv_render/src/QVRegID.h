#pragma once

// Base of registered descriptions: an id and a flag that the owner may use.
class QVRegID {
public:
  explicit QVRegID(int id);
  virtual ~QVRegID();

protected:
  int m_nId;
  bool m_bFlag = false;
};
