// Window translucency through the window's opacity.
#include "LayeredWindow.h"

#include "MainThread.h"
#include "TForm.h"
#include "WinApi.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace uidetail {

bool TranslucencyAvailable() {
  if (!QGuiApplication::instance()) return false;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  // A compositing manager owns the selection _NET_WM_CM_S<screen>; asked through the
  // libxcb that Qt loaded.
  static void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return false;
  struct Cookie {
    unsigned int sequence;
  };
  struct AtomReply {
    uint8_t response_type, pad0;
    uint16_t sequence;
    uint32_t length, atom;
  };
  struct OwnerReply {
    uint8_t response_type, pad0;
    uint16_t sequence;
    uint32_t length, owner;
  };
  using InternFn = Cookie (*)(void*, uint8_t, uint16_t, const char*);
  using InternReplyFn = AtomReply* (*)(void*, Cookie, void**);
  using OwnerFn = Cookie (*)(void*, uint32_t);
  using OwnerReplyFn = OwnerReply* (*)(void*, Cookie, void**);
  static auto intern = reinterpret_cast<InternFn>(dlsym(lib, "xcb_intern_atom"));
  static auto internReply = reinterpret_cast<InternReplyFn>(dlsym(lib, "xcb_intern_atom_reply"));
  static auto owner = reinterpret_cast<OwnerFn>(dlsym(lib, "xcb_get_selection_owner"));
  static auto ownerReply = reinterpret_cast<OwnerReplyFn>(dlsym(lib, "xcb_get_selection_owner_reply"));
  if (!intern || !internReply || !owner || !ownerReply) return false;
  void* c = x11->connection();
  const std::string name = "_NET_WM_CM_S0";
  AtomReply* atom = internReply(c, intern(c, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return false;
  const uint32_t a = atom->atom;
  std::free(atom);
  if (a == 0) return false;
  OwnerReply* o = ownerReply(c, owner(c, a), nullptr);
  if (!o) return false;
  const bool running = o->owner != 0;
  std::free(o);
  return running;
}

}  // namespace uidetail

BOOL SetLayeredWindowAttributes(HWND hwnd, DWORD, BYTE bAlpha, DWORD dwFlags) {
  BOOL ok = FALSE;
  uidetail::RunOnMain([&] {
    TWinControl* control = TWinControl::FindControl(hwnd);
    if (!control || !uidetail::TranslucencyAvailable()) return;
    if (dwFlags & LWA_ALPHA) {
      if (auto* form = dynamic_cast<TForm*>(control)) {
        form->SetAlphaBlendValue(bAlpha);
        form->SetAlphaBlend(true);
      } else {
        control->Widget()->window()->setWindowOpacity(bAlpha / 255.0);
      }
    }
    ok = TRUE;
  });
  return ok;
}
