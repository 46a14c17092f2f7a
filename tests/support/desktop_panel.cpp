// Shows a desktop panel along the top of the X screen, as most Linux desktops have one:
//
//   desktop-panel WIDTH HEIGHT
//
// a dock window (_NET_WM_WINDOW_TYPE_DOCK) at 0,0 of that size that keeps its strip for
// itself (_NET_WM_STRUT and _NET_WM_STRUT_PARTIAL, top HEIGHT over 0 .. WIDTH - 1); a
// window manager takes the strip out of the work area (_NET_WORKAREA). It stays until
// the program is ended. Exit status 1 on a bad argument or without a display.
#include "XcbAtom.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int size(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == 0 && value > 0 && value <= 32767 ? static_cast<int>(value) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc == 3 ? size(argv[1]) : 0, height = argc == 3 ? size(argv[2]) : 0;
  if (!width || !height) {
    std::fprintf(stderr, "usage: desktop-panel WIDTH HEIGHT\n");
    return 1;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "desktop-panel: no X display\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  const uint32_t values[] = {0x404040};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL, values);
  const xcb_atom_t dock = XcbAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XcbAtom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
  // left, right, top, bottom; then the start and end of each edge's strip.
  const uint32_t strut[12] = {0, 0, static_cast<uint32_t>(height), 0, 0, 0, 0, 0, 0,
                              static_cast<uint32_t>(width - 1), 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XcbAtom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XcbAtom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                      strut);
  // Its place is the program's, not the window manager's to choose (WM_NORMAL_HINTS with
  // the user's position and size).
  const uint32_t hints[18] = {1 | 2, 0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  xcb_map_window(c, w);
  xcb_flush(c);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) std::free(event);
  xcb_disconnect(c);
  return 0;
}
