#include "QVSystemEvent_Win32.h"
#include "QVSystemException.h"
#include "QVTrace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <string>

// The shared state behind one event; named events of the process share one.
struct QVEventState {
  explicit QVEventState(bool manual, uint32_t number) : manualReset(manual), id(number) {}
  std::mutex mutex;
  std::condition_variable cond;
  const bool manualReset;
  const uint32_t id;  // stands for the handle in traces
  bool signalled = false;
  uint64_t pulses = 0;         // a waiter released by a pulse saw this change
  uint32_t waiters = 0;
  uint32_t pulseReleases = 0;  // auto-reset pulses not yet taken by a waiter present at the pulse
};

namespace {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<QVEventState>> events;
};

// Never destroyed: events may be closed while the process exits.
Registry& registry() {
  static auto* named = new Registry;
  return *named;
}

std::shared_ptr<QVEventState> openOrCreate(bool manualReset, const TQVString& name) {
  static std::atomic<uint32_t> nextId{1};
  if (name.empty()) return std::make_shared<QVEventState>(manualReset, nextId++);
  Registry& named = registry();
  const std::lock_guard<std::mutex> lock(named.mutex);
  std::weak_ptr<QVEventState>& slot = named.events[name];
  std::shared_ptr<QVEventState> state = slot.lock();
  if (!state) {
    state = std::make_shared<QVEventState>(manualReset, nextId++);
    slot = state;
  }
  return state;
}

// Counts a waiter for as long as it waits, also when a thread is cancelled in the wait.
class WaiterCount {
public:
  explicit WaiterCount(QVEventState& state) : m_state(state) { ++m_state.waiters; }
  ~WaiterCount() {
    if (--m_state.waiters == 0) m_state.pulseReleases = 0;
  }
  WaiterCount(const WaiterCount&) = delete;
  WaiterCount& operator=(const WaiterCount&) = delete;

private:
  QVEventState& m_state;
};

}  // namespace

QVSystemEvent_Win32::QVSystemEvent_Win32(bool manualReset, int32_t defaultTimeout, const TQVString& name)
    : BQVSystemEvent(manualReset, defaultTimeout, name) {
  try {
    m_pHandle = openOrCreate(manualReset, name);
    QV_TRACE("Create Event: " << m_pHandle->id);
  } catch (const std::bad_alloc&) {
    QV_TRACE("Failed to create event [" << name << "]");
  }
}

QVSystemEvent_Win32::~QVSystemEvent_Win32() {
  if (!m_pHandle) return;
  QV_TRACE("Delete Event: " << m_pHandle->id);
  if (m_sName.empty()) return;
  Registry& named = registry();
  const std::lock_guard<std::mutex> lock(named.mutex);
  m_pHandle.reset();
  const auto it = named.events.find(m_sName);
  if (it != named.events.end() && it->second.expired()) named.events.erase(it);
}

QVEventState& QVSystemEvent_Win32::state(const char* failure, int line) const {
  if (!m_pHandle) {
    errno = EBADF;
    throw QVSystemException(failure, m_sName, __FILE__, line);
  }
  return *m_pHandle;
}

void QVSystemEvent_Win32::set() {
  QVEventState& s = state("Failed to set event", __LINE__);
  const std::lock_guard<std::mutex> lock(s.mutex);
  s.signalled = true;
  s.cond.notify_all();
}

void QVSystemEvent_Win32::reset() {
  QVEventState& s = state("Failed to reset event", __LINE__);
  const std::lock_guard<std::mutex> lock(s.mutex);
  s.signalled = false;
}

void QVSystemEvent_Win32::pulse() {
  QVEventState& s = state("Failed to pulse event", __LINE__);
  const std::lock_guard<std::mutex> lock(s.mutex);
  s.signalled = false;
  if (s.waiters == 0) return;
  ++s.pulses;
  if (!s.manualReset) s.pulseReleases = std::min(s.pulseReleases + 1, s.waiters);
  s.cond.notify_all();
}

bool QVSystemEvent_Win32::wait(int32_t timeout) {
  // Time-outs are taken unsigned, as the system takes them: -1 is no limit.
  uint32_t ms = static_cast<uint32_t>(timeout);
  if (timeout == -1) ms = static_cast<uint32_t>(m_nDefaultTimeout);
  else if (m_nDefaultTimeout == -2) ms = kInfinite;
  return waitFor(ms);
}

// Always a test of the moment, whatever the default time-out says.
bool QVSystemEvent_Win32::poll() { return waitFor(0); }

bool QVSystemEvent_Win32::waitFor(uint32_t ms) {
  QVEventState& s = state("Failed to wait for event ", __LINE__);
  std::unique_lock<std::mutex> lock(s.mutex);
  const uint64_t pulsesSeen = s.pulses;
  // Takes the signal when there is one for this waiter; an auto-reset event clears it.
  const auto released = [&s, pulsesSeen] {
    if (s.signalled) {
      if (!s.manualReset) s.signalled = false;
      return true;
    }
    if (s.pulses == pulsesSeen) return false;
    if (s.manualReset) return true;
    if (s.pulseReleases == 0) return false;
    --s.pulseReleases;
    return true;
  };
  if (released()) return true;
  if (ms == 0) return false;
  const WaiterCount count(s);
  if (ms == kInfinite) {
    s.cond.wait(lock, released);
    return true;
  }
  return s.cond.wait_for(lock, std::chrono::milliseconds(ms), released);
}
