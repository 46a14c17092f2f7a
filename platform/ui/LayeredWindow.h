#pragma once
// Window translucency. Internal to platform/ui.
namespace uidetail {
// Whether the window system shows window opacity: on X11 only with a compositing
// manager running; the other platforms keep it.
bool TranslucencyAvailable();
}
