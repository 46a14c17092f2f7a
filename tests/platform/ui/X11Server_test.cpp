// The queries to the X server. They run for real under the CTest entry
// platform_ui_x11 (an Xvfb server); on the offscreen platform nothing is asked.
#include "X11Server.h"

#include "Messages.h"
#include "UiTestHelpers.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(X11Server, AnswersFromARealServer) {
  if (!uidetail::OnX11()) GTEST_SKIP() << "not on X11";
  EXPECT_FALSE(uidetail::X11CompositorRunning());  // Xvfb runs no compositing manager
  QWidget window;
  window.resize(40, 30);
  window.show();
  ASSERT_TRUE(PumpUntil([&] { return window.windowHandle() && window.isVisible(); }));
  unsigned mk = MK_LBUTTON | MK_RBUTTON;
  ASSERT_TRUE(uidetail::X11PointerButtons(mk));
  EXPECT_EQ(mk, 0u);  // nobody holds a button on the virtual server
  EXPECT_TRUE(uidetail::X11StackingOrder().empty());  // no window manager lists windows
}

TEST(X11Server, OffX11NothingIsAsked) {
  if (uidetail::OnX11()) GTEST_SKIP() << "on X11";
  unsigned mk = MK_MBUTTON;
  EXPECT_FALSE(uidetail::X11PointerButtons(mk));
  EXPECT_EQ(mk, unsigned(MK_MBUTTON));
  EXPECT_FALSE(uidetail::X11CompositorRunning());
  EXPECT_TRUE(uidetail::X11StackingOrder().empty());
}
