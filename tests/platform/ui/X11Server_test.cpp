// The queries to the X server, and keys typed there. They run for real under the
// CTest entry platform_ui_x11 (an Xvfb server); on the offscreen platform nothing is
// asked.
#include "X11Server.h"

#include "Messages.h"
#include "RunProgram.h"
#include "TEdit.h"
#include "TForm.h"
#include "UiTestHelpers.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <string>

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

// Keys typed on a real server with a US and a German layout: every character of the
// line reaches an edit, and a key's virtual key is the one its layout gives the key
// ("?" is VK_OEM_2 on a US keyboard and VK_OEM_4, the key of "ß", on a German one).
TEST(X11Server, KeysTypeTheirCharactersWithTheVirtualKeysOfTheirLayout) {
  if (!uidetail::OnX11()) GTEST_SKIP() << "not on X11";
  if (!ProgramInstalled("xdotool") || !ProgramInstalled("setxkbmap")) GTEST_SKIP() << "xdotool or setxkbmap missing";
  struct Case {
    const char* layout;
    const char* line;
    std::map<char32_t, WORD> keys;
  };
  const std::string common = "A?B!C/D(E)F:G=H+I#J-K_L,M;N\"O%P&Q*R<S>T@U|V~W";
  const Case cases[] = {
      {"us", "`[]\\'zy",
       {{'?', VK_OEM_2}, {':', VK_OEM_1}, {'_', VK_OEM_MINUS}, {'"', VK_OEM_7}, {'~', VK_OEM_3}, {'@', '2'},
        {'<', VK_OEM_COMMA}, {'|', VK_OEM_5}, {'z', 'Z'}}},
      {"de", "\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df\u20ac{}\\zy",
       {{'?', VK_OEM_4}, {':', VK_OEM_PERIOD}, {'_', VK_OEM_MINUS}, {'"', '2'}, {'~', VK_OEM_PLUS}, {'@', 'Q'},
        {'<', VK_OEM_102}, {'|', VK_OEM_102}, {U'\u00df', VK_OEM_4}, {U'\u00e4', VK_OEM_7}, {'z', 'Z'}}},
  };
  // The US layout comes back however a case ends, so that no later case runs on another.
  struct UsLayoutAtTheEnd {
    ~UsLayoutAtTheEnd() { EXPECT_EQ(RunProgram({"setxkbmap", "us"}), 0); }
  } usLayoutAtTheEnd;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    ASSERT_EQ(RunProgram({"setxkbmap", c.layout}), 0);
    TForm form(nullptr);
    form.SetBounds(10, 10, 300, 100);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 280, 24);
    std::map<char32_t, WORD> seen;
    WORD down = 0;
    edit->OnKeyDown = [&](TObject*, WORD& k, TShiftState) { down = k; };
    edit->OnKeyPress = [&](TObject*, char32_t& k) { seen[k] = down; };
    form.Show();
    edit->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return edit->Widget()->hasFocus() && edit->Widget()->window()->isActiveWindow(); },
                          5000));
    const std::string line = common + c.line;
    ASSERT_EQ(RunProgram({"xdotool", "type", "--delay", "5", line}), 0);
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == line; }, 5000)) << edit->Text();
    for (const auto& [ch, vk] : c.keys) EXPECT_EQ(seen[ch], vk) << QString::fromUcs4(&ch, 1).toStdString();
  }
}
