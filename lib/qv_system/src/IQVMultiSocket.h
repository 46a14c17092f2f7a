#pragma once
#include <cstdint>
#include <list>

class IQVSocket;

// A set of sockets that tells which of them can be read.
class IQVMultiSocket {
public:
  // The set keeps plain pointers: a member must outlive its membership.
  virtual void add(IQVSocket* socket) = 0;
  // Removes the first membership of this object; nothing when it is no member.
  virtual void remove(IQVSocket* socket) = 0;
  // The readable members in member order (data, a connection to accept, or the
  // connection closed); empty when the time-out (milliseconds; 0 or less: no limit) passed.
  virtual std::list<IQVSocket*> select(int32_t timeout) = 0;
  virtual ~IQVMultiSocket() {}
};
