/*
 * Drives an X server through XCB: it finds the windows of one process, plays mouse and keyboard
 * input through the XTEST extension, and sends window manager messages. Open comes first and must
 * succeed, because it sets up the connection, root window and key table that the rest relies on.
 * Window lists are rebuilt from the server at each call, so an id may already be gone when it is
 * used. Input goes to screen positions or to whatever has the focus, while closing, activating and
 * pinging name a window. Calls block the calling thread while they wait for replies or pace the
 * input.
 */
#include "WalkDisplay.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// XCB allocates replies and events with malloc, so they have to be released by free and not by
// delete.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The callers pass a null error pointer to XCB, so a failed request, such as one on a vanished
// window, shows up only as a null reply.
template <class T>
Reply<T> reply(T* r) {
  return Reply<T>(r, &std::free);
}

void holdFor(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

}  // namespace

// xcb_connect returns an object even when connecting fails, and that too has to be released by
// xcb_disconnect.
TWalkDisplay::~TWalkDisplay() {
  if (FConnection) xcb_disconnect(FConnection);
}

// Returns an empty string on success and otherwise the reason for the failure.
std::string TWalkDisplay::Open() {
  int screenIndex = 0;
  FConnection = xcb_connect(nullptr, &screenIndex);
  if (xcb_connection_has_error(FConnection)) return "cannot open the X display";
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
  // Walks to the screen that the display name selects; with index 0 the loop does nothing and the
  // first screen stays.
  for (int i = 0; i < screenIndex; ++i) xcb_screen_next(&screens);
  FRoot = screens.data->root;
  const auto test = reply(xcb_test_get_version_reply(FConnection, xcb_test_get_version(FConnection, 2, 2), nullptr));
  if (!test) return "the X server has no XTEST extension";
  // The answers to pings come to the root window, for those who listen to its
  // structure (Qt sends them so) or its children's.
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &mask);
  const xcb_setup_t* setup = xcb_get_setup(FConnection);
  FMinKeycode = setup->min_keycode;
  // Keycodes lie between 8 and 255, so the count fits a byte: the full range gives 255 - 8 + 1 =
  // 248.
  const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  const auto map = reply(xcb_get_keyboard_mapping_reply(
      FConnection, xcb_get_keyboard_mapping(FConnection, setup->min_keycode, count), nullptr));
  if (!map) return "the X server gave no keyboard map";
  FKeysymsPerKeycode = map->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  // The table is copied because the reply is freed on return. It is read once, so later changes of
  // the keyboard map are not seen by keycodeOf.
  FKeysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map.get()));
  flush();
  return std::string();
}

// Each call is a round trip to the server. The 0 makes the server create an atom that does not
// exist yet, so NONE means that the request failed.
uint32_t TWalkDisplay::atom(const char* Name) {
  const auto r = reply(xcb_intern_atom_reply(
      FConnection, xcb_intern_atom(FConnection, 0, static_cast<uint16_t>(std::strlen(Name)), Name), nullptr));
  return r ? r->atom : static_cast<uint32_t>(XCB_ATOM_NONE);
}

// XCB buffers requests; without a flush, an input could sit in the buffer through the pause that
// is meant to follow it.
void TWalkDisplay::flush() { xcb_flush(FConnection); }

bool TWalkDisplay::windowOf(uint32_t Window, pid_t Pid, bool Managed, TWalkWindow& Out) {
  const auto pid = reply(xcb_get_property_reply(
      FConnection, xcb_get_property(FConnection, 0, Window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
  // A window without the property yields length 0 and is rejected here, before the further round
  // trips.
  if (!pid || xcb_get_property_value_length(pid.get()) != 4 ||
      *static_cast<const uint32_t*>(xcb_get_property_value(pid.get())) != static_cast<uint32_t>(Pid))
    return false;
  const auto attributes =
      reply(xcb_get_window_attributes_reply(FConnection, xcb_get_window_attributes(FConnection, Window), nullptr));
  const auto geometry = reply(xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, Window), nullptr));
  // The geometry's own position is relative to the parent, which may be the manager's frame, so
  // the window's origin is translated to root coordinates.
  const auto at = reply(xcb_translate_coordinates_reply(
      FConnection, xcb_translate_coordinates(FConnection, Window, FRoot, 0, 0), nullptr));
  if (!attributes || !geometry || !at) return false;  // gone meanwhile
  // Managed windows are kept even when unmapped, with Shown false. Others count only if they
  // bypass the manager and are visible, as menus and tooltips do.
  if (!Managed && (!attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)) return false;
  Out.Id = Window;
  Out.X = at->dst_x;
  Out.Y = at->dst_y;
  Out.Width = geometry->width;
  Out.Height = geometry->height;
  Out.Shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  Out.Managed = Managed;
  // The length is in units of 4 bytes, so a title is cut after 1024 bytes, possibly inside a UTF-8
  // character.
  const auto name = reply(xcb_get_property_reply(
      FConnection, xcb_get_property(FConnection, 0, Window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256),
      nullptr));
  Out.Title = name ? std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                                 static_cast<size_t>(xcb_get_property_value_length(name.get())))
                   : std::string();
  return true;
}

// Managed windows come first, then the unmanaged ones, each group from bottom to top, so the last
// of a group is its topmost.
std::vector<TWalkWindow> TWalkDisplay::Windows(pid_t Pid) {
  std::vector<TWalkWindow> windows;
  const auto list = reply(xcb_get_property_reply(
      FConnection, xcb_get_property(FConnection, 0, FRoot, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 4096),
      nullptr));
  if (list) {
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    // Window ids take 4 bytes each: a value of 12 bytes holds 3 windows.
    const int n = xcb_get_property_value_length(list.get()) / 4;
    for (int i = 0; i < n; ++i) {
      TWalkWindow w;
      if (windowOf(ids[i], Pid, true, w)) windows.push_back(w);
    }
  }
  const auto tree = reply(xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, FRoot), nullptr));
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      TWalkWindow w;
      if (windowOf(children[i], Pid, false, w)) windows.push_back(w);
    }
  }
  return windows;
}

uint32_t TWalkDisplay::ActiveWindow() {
  const auto active = reply(xcb_get_property_reply(
      FConnection, xcb_get_property(FConnection, 0, FRoot, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
      nullptr));
  if (!active || xcb_get_property_value_length(active.get()) != 4) return 0;
  return *static_cast<const uint32_t*>(xcb_get_property_value(active.get()));
}

void TWalkDisplay::Move(int X, int Y) {
  xcb_test_fake_input(FConnection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, FRoot, static_cast<int16_t>(X),
                      static_cast<int16_t>(Y), 0);
  flush();
}

void TWalkDisplay::Button(int Button, bool Down) {
  xcb_test_fake_input(FConnection, Down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(Button),
                      XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  flush();
}

// Successive presses are about 60 ms apart (20 held, 40 released), close enough for a Count of 2
// to pass as a double click.
void TWalkDisplay::Click(int X, int Y, int Button, int Count) {
  Move(X, Y);
  holdFor(30);
  for (int i = 0; i < Count; ++i) {
    // The parameter hides the method of the same name, hence the explicit this.
    this->Button(Button, true);
    holdFor(20);
    this->Button(Button, false);
    holdFor(40);
  }
}

void TWalkDisplay::Wheel(int X, int Y, bool Up, int Notches) {
  Move(X, Y);
  holdFor(30);
  for (int i = 0; i < Notches; ++i) {
    // X reports wheel notches as clicks of button 4 (up) and button 5 (down).
    Button(Up ? 4 : 5, true);
    Button(Up ? 4 : 5, false);
    holdFor(30);
  }
}

// Searches only the first two columns of each keycode, plain and shifted. With 7 keysyms per
// keycode and a minimum of 8, index 15 is column 1 of row 2, so keycode 10. Returns 0 if nothing
// matches.
uint32_t TWalkDisplay::keycodeOf(uint32_t Keysym) {
  for (size_t i = 0; FKeysymsPerKeycode > 0 && i < FKeysyms.size(); ++i)
    if (FKeysyms[i] == Keysym && static_cast<int>(i % static_cast<size_t>(FKeysymsPerKeycode)) < 2)
      return FMinKeycode + static_cast<uint32_t>(i / static_cast<size_t>(FKeysymsPerKeycode));
  return 0;
}

// A keysym absent from the map sends nothing, not even modifiers. Shift is pressed only on
// request, so a keysym found in the shifted column needs Shift set by the caller.
void TWalkDisplay::Key(uint32_t Keysym, bool Control, bool Shift, bool Alt) {
  const uint32_t key = keycodeOf(Keysym);
  if (!key) return;
  std::vector<uint32_t> held;
  if (Control) held.push_back(keycodeOf(0xffe3));  // Control_L
  if (Shift) held.push_back(keycodeOf(0xffe1));    // Shift_L
  if (Alt) held.push_back(keycodeOf(0xffe9));      // Alt_L
  for (uint32_t m : held)
    if (m)
      xcb_test_fake_input(FConnection, XCB_KEY_PRESS, static_cast<uint8_t>(m), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  flush();
  holdFor(20);
  xcb_test_fake_input(FConnection, XCB_KEY_PRESS, static_cast<uint8_t>(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  flush();
  holdFor(20);
  xcb_test_fake_input(FConnection, XCB_KEY_RELEASE, static_cast<uint8_t>(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  // Modifiers are released after the key and in reverse order, so none stays down to alter later
  // input.
  for (auto m = held.rbegin(); m != held.rend(); ++m)
    if (*m)
      xcb_test_fake_input(FConnection, XCB_KEY_RELEASE, static_cast<uint8_t>(*m), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  flush();
}

void TWalkDisplay::sendMessage(uint32_t Destination, uint32_t Mask, uint32_t Window, uint32_t Type, uint32_t D0,
                               uint32_t D1, uint32_t D2) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = Window;
  event.type = Type;
  event.data.data32[0] = D0;
  event.data.data32[1] = D1;
  event.data.data32[2] = D2;
  xcb_send_event(FConnection, 0, Destination, Mask, reinterpret_cast<const char*>(&event));
  flush();
}

// The manager holds the redirect selection on the root window, so this mask is what brings the
// message to it.
void TWalkDisplay::sendToRoot(uint32_t Window, uint32_t Type, uint32_t D0, uint32_t D1, uint32_t D2) {
  sendMessage(FRoot, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, Window, Type, D0, D1,
              D2);
}

void TWalkDisplay::CloseByManager(uint32_t Window) {
  // From a pager or taskbar: the manager then sends the window WM_DELETE_WINDOW.
  sendToRoot(Window, atom("_NET_CLOSE_WINDOW"), XCB_CURRENT_TIME, 2, 0);
}

// The source indication 2 (a pager) is the first data word here, whereas the close message has the
// time first.
void TWalkDisplay::ActivateByManager(uint32_t Window) {
  sendToRoot(Window, atom("_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME, 0);
}

// Sends the ping straight to the window's client and waits for its echo on the root window. The
// serial tells answers apart: if ping 7 timed out, its late answer does not satisfy ping 8.
bool TWalkDisplay::Ping(uint32_t Window, int TimeoutMs) {
  const uint32_t protocols = atom("WM_PROTOCOLS"), ping = atom("_NET_WM_PING");
  const uint32_t serial = ++FPingSerial;
  sendMessage(Window, XCB_EVENT_MASK_NO_EVENT, Window, protocols, ping, serial, Window);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection)) {
      const auto got = reply(e);
      // The top bit marks events sent by a client: an answer arrives as 161, and 161 & 0x7F is 33,
      // the client message type. Other events are dropped, which also empties the queue of
      // structure notices.
      if ((e->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
      const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(e);
      if (answer->type == protocols && answer->data.data32[0] == ping && answer->data.data32[1] == serial) return true;
    }
    // A broken connection can bring no answer, so the wait ends before the deadline.
    if (xcb_connection_has_error(FConnection)) return false;
    holdFor(5);
  }
  return false;
}
