/*
 * Turns the member sockets into poll entries, waits once, and maps the entries that poll reports
 * back to members by handle.
 */
#include "QVMultiSocket_Win32.h"
#include "QVPoll.h"
#include "QVSystemException.h"

#include <algorithm>
#include <cerrno>
#include <vector>

QVMultiSocket_Win32::~QVMultiSocket_Win32() {}

std::list<IQVSocket*> QVMultiSocket_Win32::select(int32_t timeout) {
  std::vector<pollfd> watched;
  for (QVSocket_Win32* member : m_members) {
    const int handle = member->getHandle();
    const auto same = [handle](const pollfd& entry) { return entry.fd == handle; };
    // A negative handle is left out, and a handle shared by two members is watched once; the loop
    // after the wait still returns both members.
    if (handle >= 0 && std::none_of(watched.begin(), watched.end(), same)) watched.push_back({handle, POLLIN, 0});
  }
  if (watched.empty() && timeout <= 0) {
    // Nothing could ever wake an unlimited wait.
    errno = EINVAL;
    throw QVSystemException("Select call failed", __FILE__, __LINE__);
  }

  // Zero counts as no limit, like a negative time-out; 500 waits at most 500 ms and then gives an
  // empty list.
  const int ready = pollRetrying(watched.data(), watched.size(), timeout > 0 ? timeout : -1);
  if (ready < 0) throw QVSystemException("Select call failed", __FILE__, __LINE__);

  std::list<IQVSocket*> readable;
  if (ready == 0) return readable;
  for (QVSocket_Win32* member : m_members) {
    const int handle = member->getHandle();
    for (const pollfd& entry : watched) {
      if (entry.fd == handle && (entry.revents & (POLLIN | POLLHUP | POLLERR))) {
        readable.push_back(member);
        break;
      }
    }
  }
  return readable;
}
