#pragma once
#include "IQVMultiSocket.h"
#include "IQVSocket.h"
#include "QVSystemException.h"

#include <cerrno>
#include <list>

// A socket set over one socket class; a socket added twice is held twice.
template <class TSocket>
class BQVMultiSocket : public virtual IQVMultiSocket {
public:
  ~BQVMultiSocket() override {}

  // Throws QVSystemException when the socket is not a TSocket.
  void add(IQVSocket* socket) override {
    TSocket* member = dynamic_cast<TSocket*>(socket);
    if (!member) {
      errno = EINVAL;
      throw QVSystemException("Attempt to add inappropriate socket type to list", "IQVSocket *", __FILE__,
                              __LINE__);
    }
    m_members.push_back(member);
  }

  void remove(IQVSocket* socket) override {
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
      if (static_cast<IQVSocket*>(*it) == socket) {
        m_members.erase(it);
        return;
      }
    }
  }

protected:
  std::list<TSocket*> m_members;
};
