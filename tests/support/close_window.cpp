// close-window [--wm] WINDOW
// Asks an X client's top-level window to close, as a desktop does:
//   without --wm  sends the window the WM_DELETE_WINDOW message of WM_PROTOCOLS, as a
//                 window manager sends it on its close button or Alt+F4;
//   with --wm     asks the running window manager to close it (_NET_CLOSE_WINDOW, as a
//                 taskbar's "Close" does); the manager then sends WM_DELETE_WINDOW.
// WINDOW is a window id in decimal or 0x hex (xdotool search prints decimal ones).
// Exit status 0 when the message was sent, 1 on a bad argument or no display.
#include "XcbAtom.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  bool viaManager = false;
  int at = 1;
  if (at < argc && std::string(argv[at]) == "--wm") {
    viaManager = true;
    ++at;
  }
  if (at + 1 != argc) {
    std::fprintf(stderr, "usage: close-window [--wm] WINDOW\n");
    return 1;
  }
  char* end = nullptr;
  const unsigned long id = std::strtoul(argv[at], &end, 0);
  if (!end || *end || id == 0) {
    std::fprintf(stderr, "close-window: not a window id: %s\n", argv[at]);
    return 1;
  }
  int screenIndex = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenIndex);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "close-window: cannot open the X display\n");
    xcb_disconnect(c);
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenIndex; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  const auto window = static_cast<xcb_window_t>(id);

  xcb_client_message_event_t event{};
  xcb_void_cookie_t sent;
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  if (viaManager) {
    event.type = XcbAtom(c, "_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;  // from a pager or taskbar, as a user's request
    sent = xcb_send_event_checked(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                  reinterpret_cast<const char*>(&event));
  } else {
    event.type = XcbAtom(c, "WM_PROTOCOLS");
    event.data.data32[0] = XcbAtom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    sent = xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  }
  // Waits for the server to take the request: one that a closing connection leaves
  // unread can be dropped.
  xcb_generic_error_t* error = xcb_request_check(c, sent);
  const bool ok = !error && !xcb_connection_has_error(c);
  if (error) std::fprintf(stderr, "close-window: the server refused the message (error %d)\n", error->error_code);
  std::free(error);
  xcb_disconnect(c);
  return ok ? 0 : 1;
}
