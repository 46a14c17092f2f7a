/*
 * Window messages, window lookup, the error code, the clock and the beep of the Windows API, built
 * on the control table and the main thread's queue. PostMessage and SendMessage both end in the
 * target's MainWndProc on the main thread, the first later, the second before it returns. Each
 * looks the handle up again there, since the window can go in the meantime. Handles of another
 * running instance take a separate path in SendMessage, FindWindow and IsWindow.
 */
#include "WinApi.h"

#include "HandleTable.h"
#include "InstanceLink.h"
#include "MainThread.h"
#include "TWinControl.h"

#include <QApplication>

#include <chrono>
#include <cstring>
#include <thread>
#include <time.h>

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

std::string CopyDataText(const COPYDATASTRUCT* cds) {
  if (!cds || !cds->lpData || cds->cbData == 0) return std::string();
  const char* data = static_cast<const char*>(cds->lpData);
  // Stops at the first zero or at cbData, so text without a terminator is not read past its end.
  const void* zero = std::memchr(data, 0, cds->cbData);
  const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : cds->cbData;
  return std::string(data, n);
}

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!uidetail::IsLiveWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Captured by value because the call returns first; anything lParam points to must still exist
  // when the message runs.
  const bool queued = uidetail::PostToMain([hWnd, Msg, wParam, lParam] {
    // The window may have gone while the message waited.
    TWinControl* target = uidetail::ControlOf(hWnd);
    if (!target) return;
    TMessage m;
    m.Msg = Msg;
    m.WParam = wParam;
    m.LParam = lParam;
    target->MainWndProc(m);
  });
  if (!queued) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return queued ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (uidetail::IsInstanceHandle(hWnd)) return uidetail::SendToInstance(hWnd, Msg, wParam, lParam);
  LRESULT result = 0;
  bool found = false;
  const bool ran = uidetail::RunOnMain([&] {
    TWinControl* target = uidetail::ControlOf(hWnd);
    if (!target) return;
    found = true;
    TMessage m;
    m.Msg = Msg;
    m.WParam = wParam;
    m.LParam = lParam;
    target->MainWndProc(m);
    result = m.Result;
  });
  // A window may answer 0 itself, so only the error code marks a missing target; success does not
  // reset it.
  if (!ran || !found) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return result;
}

HWND FindWindow(const char* lpClassName, const char* lpWindowName) {
  if (HWND local = uidetail::FindLocalWindow(lpClassName, lpWindowName)) return local;
  return uidetail::FindInstanceWindow(lpClassName, lpWindowName);
}

BOOL IsWindow(HWND hWnd) {
  return (uidetail::IsLiveWindow(hWnd) || uidetail::IsInstanceHandle(hWnd)) ? TRUE : FALSE;
}

DWORD GetTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Wraps after about 49.7 days. Unsigned differences survive that: 5 - 0xFFFFFFFB is 10.
  return static_cast<DWORD>(ms);
}

void Sleep(DWORD dwMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds)); }

BOOL MessageBeep(UINT) {
  if (QApplication::instance() && uidetail::IsMainThread()) QApplication::beep();
  return TRUE;
}
