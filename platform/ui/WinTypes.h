#pragma once
// Scalar and record types of the Windows API as the program's code uses them.
// Fixed widths follow the 32-bit Windows model; WPARAM, LPARAM and LRESULT are
// pointer-sized so that pointers travel in messages.
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A window handle is an id in the process's handle table, never an address.
struct HWND__;
using HWND = HWND__*;
// A module handle from LoadLibrary.
struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using HINSTANCE = HMODULE;
// An icon or cursor from LoadCursor.
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
// A kernel-object handle (the instance mutex).
using HANDLE = void*;
using FARPROC = void (*)();

inline WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline BYTE LOBYTE(uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
// Packs two 16-bit halves as Windows does: low | high << 16, as a 32-bit value.
inline LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<WORD>(low)) |
                                                  (static_cast<uint32_t>(static_cast<WORD>(high)) << 16)));
}
inline WPARAM MAKEWPARAM(int low, int high) {
  return static_cast<WPARAM>(static_cast<uint32_t>(MAKELPARAM(low, high)));
}
// The signed x and y halves of a position parameter.
inline int GET_X_LPARAM(LPARAM lp) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lp))); }
inline int GET_Y_LPARAM(LPARAM lp) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lp))); }

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};

// The form class library's point and rectangle: the same layout with helpers.
struct TPoint : POINT {
  TPoint() = default;
  TPoint(LONG ax, LONG ay) { x = ax; y = ay; }
  bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const TPoint& o) const { return !(*this == o); }
};

// Right and bottom are exclusive.
struct TRect : RECT {
  TRect() = default;
  TRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
  TRect(const RECT& r) : RECT(r) {}
  LONG Left() const { return left; }
  LONG Top() const { return top; }
  LONG Right() const { return right; }
  LONG Bottom() const { return bottom; }
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(const POINT& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const TRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const TRect& o) const { return !(*this == o); }
};

struct TSize : SIZE {
  TSize() = default;
  TSize(LONG w, LONG h) { cx = w; cy = h; }
};

inline TPoint Point(LONG x, LONG y) { return TPoint(x, y); }
inline TRect Rect(LONG l, LONG t, LONG r, LONG b) { return TRect(l, t, r, b); }
inline TRect Bounds(LONG l, LONG t, LONG w, LONG h) { return TRect(l, t, l + w, t + h); }
