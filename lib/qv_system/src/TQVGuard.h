#pragma once
#include "IQVCriticalSection.h"

// Scoped holding of a lock: leaves it on destruction when entered, and
// deletes it when it owns it.
template <class Lock>
class TQVGuard {
public:
  TQVGuard(Lock* lock, bool owns, bool enterAtOnce)
      : m_lock(lock), m_owns(owns), m_enterAtOnce(enterAtOnce), m_entered(false) {
    if (m_enterAtOnce) enter();
  }

  ~TQVGuard() {
    // A failing leave must not escape a destructor.
    try {
      if (m_entered) leave();
    } catch (...) {
    }
    if (m_owns && m_lock) delete m_lock;
  }

  TQVGuard(const TQVGuard&) = delete;
  TQVGuard& operator=(const TQVGuard&) = delete;

  void enter() {
    if (m_entered) return;
    m_lock->enter();
    m_entered = true;
  }

  void leave() {
    if (m_entered) m_lock->leave();
    m_entered = false;
  }

private:
  Lock* m_lock;
  bool m_owns;
  bool m_enterAtOnce;
  bool m_entered;
};

using QVSectionGuard = TQVGuard<IQVCriticalSection>;
