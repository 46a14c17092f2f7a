/*
 * Answers GetGuiResources with GdiTable's live count, for this process's GDI objects only;
 * otherwise 0.
 */
#include "GdiObject.h"
#include "WinApi.h"

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(~uintptr_t(0)); }

DWORD GetGuiResources(HANDLE hProcess, DWORD uiFlags) {
  if (hProcess != GetCurrentProcess() || uiFlags != GR_GDIOBJECTS) return 0;
  return static_cast<DWORD>(GdiTable::liveCount());
}
