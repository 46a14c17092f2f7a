// The instance lock and the link to the running instance.
#include "InstanceLink.h"
#include "WinApi.h"

namespace uidetail {

bool IsInstanceHandle(HWND) { return false; }

HWND FindInstanceWindow(const char*, const char*) { return nullptr; }

LRESULT SendToInstance(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace uidetail

HANDLE CreateMutex(void*, BOOL, const char*) {
  SetLastError(ERROR_SUCCESS);
  return nullptr;
}
