// Queries to the X server over the connection that Qt opened.
#include "X11Server.h"

#include "Messages.h"
#include "TWinControl.h"
#include "WidgetHost.h"
#include "WinApi.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QChar>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace uidetail {
namespace {

// A reply of libxcb, freed with free().
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A null reply, which libxcb gives on failure, may be wrapped too: unique_ptr then frees nothing.
template <class T>
Reply<T> owned(T* reply) {
  return Reply<T>(reply, &std::free);
}

// Null when Qt does not run on xcb, which makes the functions below return their empty answer. The
// connection belongs to Qt and must not be closed here.
xcb_connection_t* connection() {
  if (!OnX11()) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The 0 lets the server create an atom it does not know yet, so XCB_ATOM_NONE here means that the
// request failed. Each call waits for a round trip to the server.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  auto reply = owned(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The form of a top-level window of the program, or null.
TWinControl* formOfWindow(xcb_window_t Window) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // internalWinId only reads the id; winId would create a native window for each widget that has
    // none yet.
    if (widget->internalWinId() != Window) continue;
    auto* host = dynamic_cast<WidgetHost*>(widget);
    return host ? host->Control() : nullptr;
  }
  return nullptr;
}

// Turns the window manager's request to close a form into a WM_CLOSE message. Returning true keeps
// Qt from handling the request as well; events for windows that are not forms go on to Qt.
class WindowCloseFilter : public QAbstractNativeEventFilter {
public:
  WindowCloseFilter(xcb_atom_t protocols, xcb_atom_t deleteWindow)
      : m_protocols(protocols), m_delete(deleteWindow) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as the window manager's are: 0xA1 & 0x7F
    // gives 0x21, XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_delete) return false;
    TWinControl* form = formOfWindow(client->window);
    if (!form) return false;
    // Posted, not sent, so the form's close code runs later from the queue and not inside the
    // event filter.
    PostMessage(form->Handle(), WM_CLOSE, 0, 0);
    return true;
  }

private:
  xcb_atom_t m_protocols;
  xcb_atom_t m_delete;
};

// Reports the form under a button press or a focus change and always returns false, so Qt still
// handles the event. The handler runs before Qt sees it.
class WindowPressFilter : public QAbstractNativeEventFilter {
public:
  explicit WindowPressFilter(std::function<void(TWinControl*)> Handler) : m_handler(std::move(Handler)) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    xcb_window_t window = XCB_WINDOW_NONE;
    switch (event->response_type & 0x7F) {
      case XCB_BUTTON_PRESS: window = reinterpret_cast<xcb_button_press_event_t*>(event)->event; break;
      case XCB_FOCUS_IN: window = reinterpret_cast<xcb_focus_in_event_t*>(event)->event; break;
      default: return false;
    }
    if (TWinControl* form = formOfWindow(window)) m_handler(form);
    return false;
  }

private:
  std::function<void(TWinControl*)> m_handler;
};

}  // namespace

void WatchWindowPresses(std::function<void(TWinControl* Form)> Handler) {
  static WindowPressFilter* filter = nullptr;
  // One filter serves the whole process: once it is installed, later calls change nothing and
  // their handler is dropped. Without a connection nothing is kept, so a later call can still
  // install it.
  if (filter || !connection()) return;
  filter = new WindowPressFilter(std::move(Handler));
  QCoreApplication::instance()->installNativeEventFilter(filter);
}

void WatchWindowCloses() {
  static WindowCloseFilter* filter = nullptr;
  xcb_connection_t* c = connection();
  if (filter || !c) return;
  // The atoms are fetched once here, so the filter compares plain numbers and needs no round trip
  // per event.
  filter = new WindowCloseFilter(internAtom(c, "WM_PROTOCOLS"), internAtom(c, "WM_DELETE_WINDOW"));
  QCoreApplication::instance()->installNativeEventFilter(filter);
}

bool OnX11() {
  return QGuiApplication::instance() && QGuiApplication::platformName() == QLatin1String("xcb");
}

// Asks the server for the buttons held right now. On false, mk is left as it was; on true, it
// holds button flags only, without Shift or Control.
bool X11PointerButtons(unsigned& mk) {
  xcb_connection_t* c = connection();
  if (!c) return false;
  const QWindowList windows = QGuiApplication::topLevelWindows();
  if (windows.isEmpty()) return false;
  // The request needs some window; the button mask in the reply does not depend on which one.
  const auto window = static_cast<xcb_window_t>(windows.first()->winId());
  auto r = owned(xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr));
  if (!r) return false;
  mk = 0;
  if (r->mask & XCB_BUTTON_MASK_1) mk |= MK_LBUTTON;
  if (r->mask & XCB_BUTTON_MASK_2) mk |= MK_MBUTTON;
  if (r->mask & XCB_BUTTON_MASK_3) mk |= MK_RBUTTON;
  return true;
}

// Gives the Qt key number that a key has without Shift, or 0 when it has none that is handled
// here. X key codes run from 8 to 255.
int X11UnshiftedKey(uint32_t KeyCode, uint32_t State) {
  if (KeyCode < 8 || KeyCode > 255) return 0;
  xcb_connection_t* c = connection();
  if (!c) return 0;
  const auto code = static_cast<xcb_keycode_t>(KeyCode);
  auto r = owned(xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, code, 1), nullptr));
  if (!r || r->keysyms_per_keycode == 0) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
  // The core map lists a key's first group, then its second: level 1 of group g in
  // column 2g. A group the key lacks falls back to its first, as the server does.
  const unsigned group = (State >> 13) & 3;
  xcb_keysym_t sym = syms[0];
  if (group == 1 && r->keysyms_per_keycode > 2 && syms[2] != 0) sym = syms[2];
  // A character's key is its upper case, as Qt names it; Latin-1 symbols are their
  // characters, the others carry theirs above 0x1000000.
  char32_t ch = 0;
  // The keysym 0x61 (a) becomes 0x41, which is Qt::Key_A.
  if (sym >= 0x20 && sym <= 0xFF && sym != 0x7F) ch = sym;
  // 0x10020AC becomes 0x20AC, the euro sign.
  if (sym >= 0x1000100 && sym <= 0x110FFFF) ch = sym - 0x1000000;
  if (ch) return static_cast<int>(QChar::toUpper(ch));
  if (sym >= 0xFE50 && sym <= 0xFE62)  // dead keys, which Qt numbers in the same order
    return static_cast<int>(Qt::Key_Dead_Grave + (sym - 0xFE50));
  return 0;
}

// By convention a compositor owns the selection _NET_WM_CM_S0 of screen 0; other screens are not
// asked. The 1 asks for the atom only if it exists, so a missing atom already means that there is
// no owner.
bool X11CompositorRunning() {
  xcb_connection_t* c = connection();
  if (!c) return false;
  const char* name = "_NET_WM_CM_S0";
  auto atom = owned(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  auto owner =
      owned(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

// Window ids as the window manager publishes them, bottom-most first. Empty when it publishes no
// list or a request fails.
std::vector<unsigned long> X11StackingOrder() {
  std::vector<unsigned long> order;
  xcb_connection_t* c = connection();
  if (!c) return order;
  const xcb_atom_t stacking = internAtom(c, "_NET_CLIENT_LIST_STACKING");
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (stacking == XCB_ATOM_NONE || !screen) return order;
  auto reply = owned(xcb_get_property_reply(
      c, xcb_get_property(c, 0, screen->root, stacking, XCB_ATOM_WINDOW, 0, 4096), nullptr));
  if (!reply || reply->format != 32) return order;
  const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes and an id takes four: 12 bytes are three windows. The request above
  // reads at most 4096 ids.
  order.assign(windows, windows + xcb_get_property_value_length(reply.get()) / 4);
  return order;
}

// Sets or, with a null Owner, removes the hint that tells the window manager which window this one
// belongs to. winId creates the native window if there is none yet.
void X11SetTransientFor(QWindow* Window, QWindow* Owner) {
  xcb_connection_t* c = connection();
  if (!c || !Window) return;
  const auto window = static_cast<xcb_window_t>(Window->winId());
  if (!Owner) {
    xcb_delete_property(c, window, XCB_ATOM_WM_TRANSIENT_FOR);
  } else {
    const auto owner = static_cast<xcb_window_t>(Owner->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
  }
  // Neither request waits for a reply, so without the flush they could stay in the output buffer.
  xcb_flush(c);
}

}  // namespace uidetail
