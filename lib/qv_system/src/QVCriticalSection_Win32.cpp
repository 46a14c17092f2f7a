/*
 * Wraps a recursive pthread mutex. The constructor does not throw on failure but keeps the error
 * in m_createError, and enter and leave then report it on each call instead of touching a mutex
 * that was never initialised.
 */
#include "QVCriticalSection_Win32.h"
#include "QVSystemException.h"
#include "QVTrace.h"

#include <cerrno>

QVCriticalSection_Win32::QVCriticalSection_Win32() {
  pthread_mutexattr_t attributes;
  m_createError = pthread_mutexattr_init(&attributes);
  if (m_createError == 0) {
    // A recursive mutex also reports an unlock by a thread that does not hold it (EPERM).
    m_createError = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (m_createError == 0) m_createError = pthread_mutex_init(&m_mutex, &attributes);
    // The attributes are needed just for the initialisation; destroying them does not affect the
    // mutex.
    pthread_mutexattr_destroy(&attributes);
  }
  QV_TRACE("Mutex created - handle = " << static_cast<const void*>(&m_mutex));
}

QVCriticalSection_Win32::~QVCriticalSection_Win32() {
  QV_TRACE("Destroy Mutex - handle = " << static_cast<const void*>(&m_mutex));
  // The first test short-circuits, so a mutex that was never created is not passed to destroy.
  if (m_createError != 0 || pthread_mutex_destroy(&m_mutex) != 0)
    QV_TRACE("Destruction of mutex failed- handle = " << static_cast<const void*>(&m_mutex));
}

void QVCriticalSection_Win32::enter() {
  const int rc = m_createError != 0 ? m_createError : pthread_mutex_lock(&m_mutex);
  if (rc != 0) {
    // Pthread calls return their error number and do not set errno, so it is copied there before
    // the throw.
    errno = rc;
    throw QVSystemException("Failed to enter critical section", __FILE__, __LINE__);
  }
}

void QVCriticalSection_Win32::leave() {
  const int rc = m_createError != 0 ? m_createError : pthread_mutex_unlock(&m_mutex);
  if (rc != 0) {
    errno = rc;
    throw QVSystemException("Failed to leave critical section", __FILE__, __LINE__);
  }
}
