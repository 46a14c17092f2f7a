#pragma once
// The Windows API calls that the program's code makes, on Linux and Qt.
#include "Messages.h"
#include "WinTypes.h"

#include <string>

// Queues a message for a window of this process; safe from any thread. False for a
// handle that is not (or no longer) a window, and once the message loop has ended.
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Runs the window's procedure and returns its result. On the main thread it runs at
// once; from another thread the call waits for the main thread. 0 for a stale handle.
// The window of the running instance found by FindWindow takes WM_COPYDATA only.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// A top-level window of this process by class name (without regard to case) and caption
// (exact); a null argument matches any. Safe from any thread. The instance window
// ("TNEWDATAFORM", "xLumo") of another running instance of this user is found through
// its endpoint when this process has no such window.
HWND FindWindow(const char* lpClassName, const char* lpWindowName);
BOOL IsWindow(HWND hWnd);

// Milliseconds since the system started, wrapping after 2^32 like the original counter.
DWORD GetTickCount();
void Sleep(DWORD dwMilliseconds);
enum : UINT { MB_BEEP_DEFAULT = 0xFFFFFFFF };
BOOL MessageBeep(UINT uType);

// The pseudo handle of this process.
HANDLE GetCurrentProcess();
// The number of live GDI objects of this process (GR_GDIOBJECTS): pens, brushes,
// fonts, palettes, bitmaps and regions made and not yet deleted; stock objects
// do not count. Other kinds and other processes give 0.
enum : DWORD { GR_GDIOBJECTS = 0, GR_USEROBJECTS = 1 };
DWORD GetGuiResources(HANDLE hProcess, DWORD uiFlags);

// The error code of the last failed call of this thread.
enum : DWORD {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NO_MORE_FILES = 18,
  ERROR_FILE_EXISTS = 80,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_PROC_NOT_FOUND = 127,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_INVALID_WINDOW_HANDLE = 1400,
};
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// Modules. "user32.dll" and "msimg32.dll" are built in: they give this layer's
// SetLayeredWindowAttributes and AlphaBlend. Any other name is a shared object: a
// bare name is looked up among the modules already loaded and then in the program
// folder, and a name ending in ".dll" that does not exist is tried with ".so".
HMODULE LoadLibrary(const char* lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);

// Layered windows: LWA_ALPHA sets the window's opacity (0..255). FALSE when the window
// system cannot make windows translucent (no compositor) or for a stale handle.
enum : DWORD { LWA_COLORKEY = 1, LWA_ALPHA = 2 };
BOOL SetLayeredWindowAttributes(HWND hwnd, DWORD crKey, BYTE bAlpha, DWORD dwFlags);

// The version resource of the program file, built from the build's version number
// (FileVersion and ProductVersion, translation 0407/04E4). Other files have none.
DWORD GetFileVersionInfoSize(const char* lptstrFilename, DWORD* lpdwHandle);
BOOL GetFileVersionInfo(const char* lptstrFilename, DWORD dwHandle, DWORD dwLen, void* lpData);
BOOL VerQueryValue(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen);
// The program's version, "major.minor.patch.0".
std::string ProgramVersion();

// The named instance lock. Creating it takes a lock file in the per-user runtime
// folder; when another process holds it (or the folder fails its check), the call
// still returns a handle and GetLastError() gives ERROR_ALREADY_EXISTS (or the
// failure). The lock is held until the process ends.
HANDLE CreateMutex(void* lpMutexAttributes, BOOL bInitialOwner, const char* lpName);
