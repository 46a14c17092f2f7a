// Hint window and hint style, movable panel and labels, on the offscreen platform.
#include "Mystd.h"

#include "FlatControlsTestSupport.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TOutlineWindow.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <QProcess>

#include <climits>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

constexpr TColor kDark = 0x37371C;
constexpr TColor kLight = 0x717139;

// The size DrawText gives the hint text in the hint font, within a width.
TSize HintTextSize(const std::string& Text, int Width) {
  // The bitmap is there for its canvas alone. DT_CALCRECT measures without drawing, so one pixel
  // is enough.
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->Font->Assign(*wHintStyle().Font);
  // Width is the limit for wrapping. DrawText extends the bottom and pulls the right edge in to
  // the widest line, so the result can be narrower than Width. The font is read from the shared
  // style at the time of the call, so a test must set its font first.
  RECT r{0, 0, Width, 0};
  DrawText(measure.Canvas()->Handle(), Text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
  return TSize(r.right, r.bottom);
}

// The component edits one style shared by the process and the window draws with it, so the tests
// change settings through hint and look at the result in window.
class Hints : public FlatControlsTest {
protected:
  void SetUp() override {
    FlatControlsTest::SetUp();
    // The form owns the component and frees it, unless a test deletes it earlier.
    hint = new TwHint(Form);
  }
  void TearDown() override {
    // The window has no owner, so the fixture frees it. The window class and the style belong to
    // the process and outlive the form; they are put back after the component is gone, or the next
    // test would start with this one's settings.
    FreeAndNil(window);
    FlatControlsTest::TearDown();
    Application->SetHintWindowClass(nullptr);
    wHintStyle().Reset();
  }
  TwHintWindow* Window() {
    // Made on first use, so that tests which let the application show its own hint window do
    // without this one.
    if (!window) window = new TwHintWindow(nullptr);
    return window;
  }
  TwHint* hint = nullptr;
  TwHintWindow* window = nullptr;
};

struct PlaceCase {
  const char* name;
  TwHintPos position;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class HintPlaces : public Hints, public testing::WithParamInterface<PlaceCase> {};

TEST_P(HintPlaces, AtTheirCornerOfTheCursor) {
  const PlaceCase& c = GetParam();
  hint->SetHintPosition(c.position);
  // The cursor and the top left corner of the rectangle are far apart, so the result tells which
  // of them the position was taken from.
  SetCursorPos(400, 300);
  Window()->ActivateHint(TRect(200, 150, 260, 170), "Fenster");
  // The text gets half the screen less a margin of 6 pixels on each side, and the window is the
  // text plus the same 12.
  const TSize text = HintTextSize("Fenster", Screen->Width() / 2 - 12);
  const int w = text.cx + 12, h = text.cy + 12;
  ASSERT_EQ(window->Width(), w);
  ASSERT_EQ(window->Height(), h);
  // Both tables are indexed by the value of the position and so depend on its order: left above,
  // left under, right above, right under, normal. The window keeps 4 pixels from the cursor, but
  // 24 when it is below; the normal place is the rectangle's corner.
  const int x[] = {400 - w - 4, 400 - w - 4, 404, 404, 200};
  const int y[] = {300 - h - 4, 324, 300 - h - 4, 324, 150};
  EXPECT_EQ(window->Left(), x[c.position]);
  EXPECT_EQ(window->Top(), y[c.position]);
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(window->Caption(), "Fenster");
}

INSTANTIATE_TEST_SUITE_P(Table, HintPlaces,
                         testing::Values(PlaceCase{"left_above", hpLeftAbove},
                                         PlaceCase{"left_under", hpLeftUnder},
                                         PlaceCase{"right_above", hpRightAbove},
                                         PlaceCase{"right_under", hpRightUnder},
                                         PlaceCase{"normal", hpNormal}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Hints, StayEightPixelsInsideTheScreen) {
  // The default place is left above the cursor, which would give negative coordinates here and is
  // pushed back to 8.
  SetCursorPos(10, 10);
  Window()->ActivateHint(TRect(0, 0, 10, 10), "Oben links");
  EXPECT_EQ(window->Left(), 8);
  EXPECT_EQ(window->Top(), 8);
  hint->SetHintPosition(hpRightUnder);
  // Right under the cursor would begin beyond the screen's edge, so the far sides are the ones
  // held back.
  SetCursorPos(Screen->Width() - 3, Screen->Height() - 3);
  window->ActivateHint(TRect(0, 0, 10, 10), "Unten rechts");
  EXPECT_EQ(window->Left() + window->Width(), Screen->Width() - 8);
  EXPECT_EQ(window->Top() + window->Height(), Screen->Height() - 8);
  // Without the 3D frame the margin is 4.
  hint->SetUse3D(false);
  window->ActivateHint(TRect(0, 0, 10, 10), "Flach");
  // The smaller margin counts twice: the text may be 4 pixels wider before it wraps, and the
  // window adds 8 to it instead of 12.
  EXPECT_EQ(window->Width(), HintTextSize("Flach", Screen->Width() / 2 - 8).cx + 8);
}

TEST_F(Hints, PaintTheFrameAndTheTextInTheStyle) {
  hint->SetHighLightColor(kDark);
  hint->SetShadowColor(kLight);
  TFont font;
  font.SetColor(clWhite);
  hint->SetFont(&font);
  int painted = 0;
  // The handler runs during painting, so the sender is checked there and the count is read at the
  // end.
  hint->SetOnHintPaint([&](TObject* Sender) {
    EXPECT_EQ(Sender, window);
    ++painted;
  });
  SetCursorPos(400, 300);
  Window()->SetColor(clNavy);
  window->ActivateHint(TRect(0, 0, 10, 10), "Wei\xc3\x9f");
  window->Update();
  const QImage& buffer = *window->BackBuffer();
  const int R = window->Width(), B = window->Height();
  // The frame from the outside in: black on the right and bottom edge, the shadow colour on the
  // left and top edge and just inside the black, then the highlight colour one pixel inside the
  // left and top.
  EXPECT_TRUE(HasColor(buffer, R - 1, 0, clBlack));
  EXPECT_TRUE(HasColor(buffer, R - 1, B - 1, clBlack));
  EXPECT_TRUE(HasColor(buffer, 5, B - 1, clBlack));
  EXPECT_TRUE(HasColor(buffer, 0, 0, kLight));
  EXPECT_TRUE(HasColor(buffer, 0, 5, kLight));
  EXPECT_TRUE(HasColor(buffer, R - 2, 5, kLight));
  EXPECT_TRUE(HasColor(buffer, 5, B - 2, kLight));
  EXPECT_TRUE(HasColor(buffer, 1, 5, kDark));
  EXPECT_TRUE(HasColor(buffer, 5, 1, kDark));
  EXPECT_TRUE(HasColor(buffer, 3, 3, clNavy));
  int white = 0;
  for (int y = 6; y < B - 6; ++y)
    for (int x = 6; x < R - 6; ++x) white += qBlue(buffer.pixel(x, y)) > 0xC0 && qRed(buffer.pixel(x, y)) > 0xC0;
  EXPECT_GT(white, 10);
  EXPECT_GE(painted, 1);
}

TEST_F(Hints, SixthMouseMoveEndsTheHint) {
  Window()->ActivateHint(TRect(0, 0, 10, 10), "Hinweis");
  TMessage move;
  move.Msg = WM_MOUSEMOVE;
  // The style's default lets five moves pass. The sixth ends the hint and sets the counter back,
  // while a key ends it at once.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(window->IsHintMsg(move)) << i;
  EXPECT_TRUE(window->IsHintMsg(move));
  EXPECT_FALSE(window->IsHintMsg(move));  // counting starts again
  TMessage key;
  key.Msg = WM_KEYDOWN;
  EXPECT_TRUE(window->IsHintMsg(key));
}

TEST_F(Hints, OnHintShowFalseShowsNothingAndKeepsTheLastHint) {
  Window()->ActivateHint(TRect(0, 0, 10, 10), "Erster");
  const TRect before = window->BoundsRect();
  // Takes the first hint off the screen, so that the check below tells whether the second one
  // showed the window again.
  window->ReleaseHandle();
  // The answer goes back through the reference. It must be asked for before the caption and the
  // bounds change, or the old hint would not survive a refusal.
  hint->SetOnHintShow([](TObject*, bool& show) { show = false; });
  window->ActivateHint(TRect(0, 0, 10, 10), "Ein viel l\xc3\xa4ngerer zweiter Hinweis");
  EXPECT_FALSE(window->Visible());
  EXPECT_EQ(window->Caption(), "Erster");
  EXPECT_EQ(window->BoundsRect(), before);
  // Freed with its form, the component takes its handlers out of the style.
  delete hint;
  // Cleared because the fixture's pointer would otherwise dangle.
  hint = nullptr;
  EXPECT_FALSE(wHintStyle().OnHintShow);
  EXPECT_FALSE(wHintStyle().OnHintPaint);
}

TEST_F(Hints, LongTextsAreMeasuredWhole) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "Wort ";
  // The 120 words make 600 characters. The comparison with a separate measurement of the same text
  // would show a cut in the caption or in the height.
  Window()->ActivateHint(TRect(0, 0, 10, 10), text);
  EXPECT_EQ(window->Caption(), text);
  const TSize size = HintTextSize(text, Screen->Width() / 2 - 12);
  EXPECT_EQ(window->Height(), size.cy + 12);
  EXPECT_LE(window->Width(), Screen->Width() / 2);
}

TEST_F(Hints, TheApplicationShowsThemInTheHintWindow) {
  // These pauses belong to the application and not to the form, which is why the test sets them
  // again at its end.
  Application->HintPause = 0;
  Application->HintHidePause = 0;
  hint->SetMoveBeforeOff(5);
  // Stands for the end of loading, when the component installs its hint window class; without it
  // the application would use its own window.
  Form->NotifyLoaded();
  auto* target = Place<TPanel>(50, 50, 120, 60);
  // The literal is split because a hex escape takes in every hex digit that follows, and the c of
  // the next part is one.
  target->Hint = "Zielfl\xc3\xa4" "che";
  target->ShowHint = true;
  Form->Show();
  MovePointerTo(target, 20, 20);
  // The application shows the hint from its message handling, so the test pumps events until it
  // appears, for at most 5 seconds.
  ASSERT_TRUE(PumpUntil([] { return Application->HintWindow() && Application->HintWindow()->Visible(); }, 5000));
  auto* shown = dynamic_cast<TwHintWindow*>(Application->HintWindow());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Caption(), target->Hint);
  // Mouse moves on the control leave the hint, up to the sixth one since it showed
  // (the window system may add a move of its own after showing).
  Mouse(target, QEvent::MouseMove, 21, 20, Qt::NoButton);
  EXPECT_TRUE(shown->Visible());
  // With the move above these make six, one more than MoveBeforeOff. An additional move from the
  // window system can only end the hint sooner, so the check holds either way.
  for (int i = 0; i < 5; ++i) Mouse(target, QEvent::MouseMove, 22 + i, 20, Qt::NoButton);
  EXPECT_FALSE(shown->Visible());
  Application->HintPause = 500;
  Application->HintHidePause = 2500;
}

TEST_F(Hints, ComponentEditsTheOneStyleAndInstallsTheWindow) {
  Application->SetHintWindowClass(nullptr);
  // Made: the style is reset, the window class not yet installed.
  hint->SetHintPosition(hpRightUnder);
  hint->SetPartOfScreen(4);
  // Making a second component resets the style that both read, so the first one loses the position
  // and the screen part set just above.
  auto* second = new TwHint(Form);
  EXPECT_EQ(hint->HintPosition(), hpLeftAbove);
  EXPECT_EQ(second->PartOfScreen(), 2);
  EXPECT_EQ(wHintStyle().MoveBeforeOff, 5);
  EXPECT_EQ(wHintStyle().ShadowColor, clBtnShadow);
  EXPECT_EQ(wHintStyle().Font->Name(), "MS Sans Serif");
  EXPECT_EQ(wHintStyle().Font->Height(), -11);
  Application->SetHintWindowClass(nullptr);
  // Switching hints off and on makes the application create its hint window anew from the class
  // set at that moment. The cast then tells which class it was.
  Application->SetShowHint(false);
  Application->SetShowHint(true);
  EXPECT_EQ(dynamic_cast<TwHintWindow*>(Application->HintWindow()), nullptr);
  // Installed at the end of loading ...
  Form->NotifyLoaded();
  EXPECT_NE(dynamic_cast<TwHintWindow*>(Application->HintWindow()), nullptr);
  // ... and by every change.
  Application->SetHintWindowClass(nullptr);
  Application->SetShowHint(false);
  Application->SetShowHint(true);
  second->SetMultiLine(false);
  EXPECT_NE(dynamic_cast<TwHintWindow*>(Application->HintWindow()), nullptr);
  // Out-of-range values change nothing.
  for (int v : {0, 11}) second->SetPartOfScreen(v);
  for (int v : {1, 21}) second->SetMoveBeforeOff(v);
  EXPECT_EQ(second->PartOfScreen(), 2);
  EXPECT_EQ(second->MoveBeforeOff(), 5);
  // The style's own font again: no new install.
  // A window is told by its handle, which is never reused: an allocator may give a
  // replacement the address of the window it replaced.
  const HWND current = Application->HintWindow()->Handle();
  second->SetFont(second->Font());
  EXPECT_EQ(Application->HintWindow()->Handle(), current);
  TFont other;
  other.SetName("Verdana");
  other.SetHeight(-16);
  other.SetStyle(TFontStyles() << fsItalic);
  other.SetColor(clRed);
  second->SetFont(&other);
  // A different font counts as a change and replaces the window, and the style must have taken
  // over name, height, colour and italics together.
  EXPECT_NE(Application->HintWindow()->Handle(), current);
  EXPECT_EQ(wHintStyle().Font->Name(), "Verdana");
  EXPECT_EQ(wHintStyle().Font->Height(), -16);
  EXPECT_EQ(wHintStyle().Font->Color(), clRed);
  EXPECT_TRUE(wHintStyle().Font->Style().Contains(fsItalic));
}

TEST_F(Hints, WindowIsADisabledPopUpThatSavesWhatItCovers) {
  Window()->HandleNeeded();
  // Compared as a whole, so any further style bit fails. A disabled window takes no mouse input,
  // which leaves the control under the hint reachable.
  EXPECT_EQ(window->WindowStyle(), WS_POPUP | WS_DISABLED);
}

// Runs this suite's screen tests in a child on two offscreen screens: 1280 x 1024 and,
// right of it, 1024 x 768.
TEST(HintScreens, FollowTheMonitorOfTheAnchor) {
  TempFolder folder;
  const std::string config = folder / "screens.json";
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the child reads it.
  std::ofstream(config) << R"({"screens": [
      {"name": "A", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96},
      {"name": "B", "x": 1280, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96}]})";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Qt picks its platform and screens when the application object is made, so this process cannot
  // change its own; the rest of the environment is handed on as it is.
  env.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + config));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=HintScreensChild.*", "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // A filter that matches nothing also exits with 0, so the number of tests is checked too. It
  // must follow when a test is added to the child suite.
  EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.toStdString();
}

// Adds nothing to the fixture but a suite name, by which the parent's filter finds the tests.
// Their DISABLED_ prefix keeps them out of an ordinary run, where the two screens do not exist.
class HintScreensChild : public Hints {};

TEST_F(HintScreensChild, DISABLED_LongHintWrapsAtHalfTheWideScreen) {
  ASSERT_EQ(Screen->Width(), 1280);
  std::string text;
  for (int i = 0; i < 80; ++i) text += "Hinweis ";
  SetCursorPos(900, 900);
  Window()->ActivateHint(TRect(0, 0, 10, 10), text);
  // Half of 1280 is 640, less 12 for the margins leaves 628 for the text. The lower bound shows
  // that lines fill this width, and the last check that there are more than three of them.
  EXPECT_LE(window->Width(), 640);
  EXPECT_GT(window->Width(), 560);
  EXPECT_EQ(window->Height(), HintTextSize(text, 628).cy + 12);
  EXPECT_GT(window->Height(), 3 * HintTextSize("Hinweis", 628).cy);
}

TEST_F(HintScreensChild, DISABLED_HintOnTheSecondScreenStaysThere) {
  ASSERT_EQ(Screen->MonitorCount(), 2);
  // The cursor is 5 pixels into the second screen, so a window left of it would reach into the
  // first. The limit must be the second screen's own edge.
  SetCursorPos(1285, 20);
  Window()->ActivateHint(TRect(0, 0, 10, 10), "Zweiter Bildschirm");
  EXPECT_EQ(window->Left(), 1280 + 8);
  EXPECT_EQ(window->Top(), 8);
  // Measured at half of this monitor's width.
  std::string text;
  for (int i = 0; i < 80; ++i) text += "Hinweis ";
  SetCursorPos(2000, 700);
  window->ActivateHint(TRect(0, 0, 10, 10), text);
  // 512 is half of this screen's 1024; half of the first screen would allow 640.
  EXPECT_LE(window->Width(), 512);
  EXPECT_GE(window->Left(), 1288);
  EXPECT_LE(window->Top() + window->Height(), 768 - 8);
}

// --- movable panel ---------------------------------------------------------------

class MovePanel : public FlatControlsTest {
protected:
  // A panel of 100 x 60 at (20, 20) in a plain panel of 300 x 200, or in the form.
  TwMovePanel* Make(bool InForm) {
    TWinControl* parent = Form;
    // holder is set just when the panel sits in a plain panel; for a panel in the form it stays
    // null.
    if (!InForm) parent = holder = Place<TPanel>(10, 10, 300, 200);
    TwMovePanel* panel = Place<TwMovePanel>(20, 20, 100, 60, parent);
    Form->Show();
    return panel;
  }
  static TOutlineWindow* Outline(TwMovePanel* Panel) {
    // The outline is one of the panel's own components, so it is searched for there and belongs to
    // the panel; nullptr means that no outline has been made.
    for (int i = 0; i < Panel->ComponentCount(); ++i)
      if (auto* o = dynamic_cast<TOutlineWindow*>(Panel->Components(i))) return o;
    return nullptr;
  }
  static void Drag(TwMovePanel* Panel, int Dx, int Dy) {
    // All points are client coordinates of the panel. They add up to the whole distance because
    // the panel itself stays put until the release.
    Mouse(Panel, QEvent::MouseButtonPress, 10, 10);
    Mouse(Panel, QEvent::MouseMove, 10 + Dx, 10 + Dy, Qt::LeftButton);
    Mouse(Panel, QEvent::MouseButtonRelease, 10 + Dx, 10 + Dy);
  }
  TPanel* holder = nullptr;
};

TEST_F(MovePanel, DragShowsAnOutlineAndMovesThePanel) {
  TwMovePanel* panel = Make(false);
  const TPoint origin = holder->ClientToScreen(TPoint(0, 0));
  Mouse(panel, QEvent::MouseButtonPress, 10, 10);
  TOutlineWindow* outline = Outline(panel);
  ASSERT_NE(outline, nullptr);
  EXPECT_TRUE(outline->Visible());
  // The outline is a window of its own and counts in screen coordinates, hence the holder's
  // origin: the panel's 20 to 120 across and 20 to 80 down.
  EXPECT_EQ(outline->BoundsRect(), TRect(origin.x + 20, origin.y + 20, origin.x + 120, origin.y + 80));
  Mouse(panel, QEvent::MouseMove, 60, 40, Qt::LeftButton);
  // The pointer went from (10, 10) to (60, 40), so the outline shifts by 50 and 30 and keeps its
  // size.
  EXPECT_EQ(outline->BoundsRect(), TRect(origin.x + 70, origin.y + 50, origin.x + 170, origin.y + 110));
  EXPECT_EQ(panel->Left(), 20);  // the panel waits for the release
  // Another button's click leaves the drag going.
  Mouse(panel, QEvent::MouseButtonPress, 60, 40, Qt::RightButton);
  Mouse(panel, QEvent::MouseButtonRelease, 60, 40, Qt::RightButton);
  EXPECT_TRUE(outline->Visible());
  EXPECT_EQ(panel->Left(), 20);
  Mouse(panel, QEvent::MouseButtonRelease, 60, 40);
  EXPECT_FALSE(outline->Visible());
  EXPECT_EQ(panel->BoundsRect(), TRect(70, 50, 170, 110));
  EXPECT_TRUE(panel->Visible());
  // A drag that ended but kept the capture would go on drawing mouse input to the panel.
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(MovePanel, StaysInsideAPanelButOnlyLeftAndTopInAForm) {
  TwMovePanel* panel = Make(false);
  Drag(panel, 400, 300);
  // In a panel one pixel stays free at the far sides: at most 199 across and 139 down.
  EXPECT_EQ(panel->Left(), 300 - 100 - 1);
  EXPECT_EQ(panel->Top(), 200 - 60 - 1);
  Drag(panel, -500, -500);
  EXPECT_EQ(panel->Left(), 0);
  EXPECT_EQ(panel->Top(), 0);

  TwMovePanel* free = Place<TwMovePanel>(20, 20, 100, 60);
  Drag(free, 400, 300);
  // The form is 400 x 300, so this place is outside it; nothing holds the panel back on the right
  // or at the bottom.
  EXPECT_EQ(free->Left(), 420);
  EXPECT_EQ(free->Top(), 320);
  Drag(free, -900, -900);
  EXPECT_EQ(free->Left(), 0);
  EXPECT_EQ(free->Top(), 0);
}

TEST_F(MovePanel, ReleaseWherePressedStillCorrectsAndSticks) {
  TwMovePanel* panel = Make(false);
  // Made after the panel and so in front of it, which gives the drag something to bring the panel
  // before.
  auto* other = Place<TPanel>(0, 0, 50, 50, holder);
  panel->SetBounds(250, 20, 100, 60);  // set by the program: left as it is
  EXPECT_EQ(panel->Left(), 250);
  int asked = 0;
  panel->OnBeforeUpdate = [&](TObject*, int& x, int& y, int& w, int& h) {
    ++asked;
    EXPECT_EQ(TRect(x, y, x + w, y + h), TRect(250, 20, 350, 80));
  };
  // A drag over no distance still runs the whole end of a drag: the handler sees the uncorrected
  // 250, then the panel is held to 300 - 100 - 1 = 199.
  Drag(panel, 0, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(panel->Left(), 199);
  EXPECT_EQ(holder->Controls(holder->ControlCount() - 1), panel);  // brought to the front
  (void)other;
}

TEST_F(MovePanel, SizeFromOnBeforeUpdateComesBeforeThePosition) {
  TwMovePanel* panel = Make(false);
  // The four values are references, and what the handler leaves in them replaces the dragged
  // bounds (50, 50, 100, 60).
  panel->OnBeforeUpdate = [](TObject*, int& x, int& y, int& w, int& h) {
    x = 5;
    y = 6;
    w = 150;
    h = 80;
  };
  std::vector<TRect> resized;
  panel->OnResize = [&](TObject*) { resized.push_back(panel->BoundsRect()); };
  Drag(panel, 30, 30);
  EXPECT_EQ(panel->BoundsRect(), TRect(5, 6, 155, 86));
  ASSERT_FALSE(resized.empty());
  // At the first resize the panel is still at 20 + 30 = 50, which shows that the new size is
  // applied before x = 5 and y = 6.
  EXPECT_EQ(resized.front().left, 50);  // still the dragged position
}

TEST_F(MovePanel, ExceptionInOnBeforeUpdateLeavesThePanelShown) {
  // Records the message box in which the exception is shown, so that no real one waits for an
  // answer.
  ScriptedMessageBoxes boxes;
  TwMovePanel* panel = Make(false);
  panel->OnBeforeUpdate = [](TObject*, int&, int&, int&, int&) { throw Exception("kaputt"); };
  Drag(panel, 30, 30);
  // The drag's end must restore the panel even though the handler threw midway.
  EXPECT_TRUE(panel->Visible());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "kaputt.");
}

TEST_F(MovePanel, LosingTheCaptureEndsTheDragInPlace) {
  TwMovePanel* panel = Make(false);
  Mouse(panel, QEvent::MouseButtonPress, 10, 10);
  Mouse(panel, QEvent::MouseMove, 60, 40, Qt::LeftButton);
  ASSERT_TRUE(Outline(panel)->Visible());
  // Losing the capture drops the drag without applying it, so the release that follows must not
  // move the panel to the outline's last place.
  SetCaptureControl(nullptr);
  EXPECT_FALSE(Outline(panel)->Visible());
  Mouse(panel, QEvent::MouseButtonRelease, 60, 40);
  EXPECT_EQ(panel->BoundsRect(), TRect(20, 20, 120, 80));
  // Cancel mode ends it the same way.
  Mouse(panel, QEvent::MouseButtonPress, 10, 10);
  panel->Perform(CM_CANCELMODE);
  EXPECT_FALSE(Outline(panel)->Visible());
  Mouse(panel, QEvent::MouseButtonRelease, 60, 40);
  EXPECT_EQ(panel->BoundsRect(), TRect(20, 20, 120, 80));
}

struct StickCase {
  const char* name;
  TwStickType where;
  // With the old style the panel is put against the edge by its position and keeps alNone;
  // otherwise it sticks by its Align.
  bool oldStyle;
  TAlign align;
  int left, top;  // -1: as dragged
};
void PrintTo(const StickCase& c, std::ostream* os) { *os << c.name; }

class PanelSticks : public MovePanel, public testing::WithParamInterface<StickCase> {};

TEST_P(PanelSticks, AfterEveryDrag) {
  const StickCase& c = GetParam();
  TwMovePanel* panel = Make(false);
  panel->SetStickOldStyle(c.oldStyle);
  panel->SetStickWhere(c.where);
  // Setting the edge can move the panel at once, so it goes back to the start from which the
  // table's places are counted.
  if (c.oldStyle) panel->SetBounds(20, 20, 100, 60);
  Drag(panel, 50, 30);
  EXPECT_EQ(panel->Align(), c.align);
  if (c.left >= 0) {
    EXPECT_EQ(panel->Left(), c.left);
  }
  if (c.top >= 0) {
    EXPECT_EQ(panel->Top(), c.top);
  }
}

// Dragged by (50, 30) the panel would be at (70, 50). The old style is flush with the parent, 300
// - 100 = 200 and 200 - 60 = 140, while an aligned panel stays within a border of one pixel: 199,
// 139 and 1.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelSticks,
    testing::Values(StickCase{"none_old", stNone, true, alNone, 70, 50},
                    StickCase{"left_old_moves_only_vertically", stleft, true, alNone, 0, 50},
                    StickCase{"top_old", stTop, true, alNone, 70, 0},
                    StickCase{"right_old", stRight, true, alNone, 200, 50},
                    StickCase{"bottom_old", stBottom, true, alNone, 70, 140},
                    StickCase{"both_old", stBoth, true, alNone, 0, 0},
                    StickCase{"none_aligned", stNone, false, alNone, 70, 50},
                    StickCase{"left_aligned", stleft, false, alLeft, 1, 1},
                    StickCase{"top_aligned", stTop, false, alTop, 1, 1},
                    StickCase{"right_aligned", stRight, false, alRight, 199, 1},
                    StickCase{"bottom_aligned", stBottom, false, alBottom, 1, 139},
                    StickCase{"both_aligned", stBoth, false, alTop, 1, 1}),
    [](const auto& i) { return std::string(i.param.name); });

// The right and the bottom edge need a parent's size, so without one nothing moves. Both stands
// for left and top, which are 0 in any case.
TEST(MovePanelAlone, StickWithoutParentLeavesRightAndBottomAlone) {
  TwMovePanel panel(nullptr);
  panel.SetBounds(40, 30, 100, 60);
  panel.SetStickWhere(stRight);
  panel.SetStickWhere(stBottom);
  EXPECT_EQ(panel.BoundsRect(), TRect(40, 30, 140, 90));
  panel.SetStickWhere(stBoth);
  EXPECT_EQ(panel.BoundsRect(), TRect(0, 0, 100, 60));
}

// --- labels ----------------------------------------------------------------------

using Labels = FlatControlsTest;

std::string Words(int Characters, const std::string& Word) {
  std::string text;
  int count = 0;
  // Ends with a space and may run past the wish by part of a word: 300 with "abcd" gives 60 words
  // of 5, exactly 300 characters. QString counts characters where the std::string would count
  // bytes.
  while (count + 1 < Characters) {
    text += Word + " ";
    count += static_cast<int>(QString::fromStdString(Word).size()) + 1;
  }
  return text;
}

TEST_F(Labels, BigLabelWrapsLongCaptionsWhenSizing) {
  auto* big = Place<TwBigLabel>(10, 10, 200, 17);
  auto* plain = Place<TLabel>(10, 100, 200, 17);
  const std::string caption = Words(300, "abcd");
  ASSERT_GT(caption.size(), 295u);
  big->SetCaption(caption);
  plain->SetCaption(caption);
  // The wrapping comes from the caption's length alone; the property stays off, and the plain
  // label with the same caption grows on one line.
  EXPECT_FALSE(big->WordWrap());
  EXPECT_LE(big->Width(), 200);
  EXPECT_GT(big->Height(), 3 * plain->Height());
  EXPECT_GT(plain->Width(), 1000);
  // Characters are counted, not bytes: 250 umlaut characters stay on one line.
  const std::string umlauts = Words(250, "\xc3\xa4\xc3\xb6\xc3\xbc");
  // 63 words of 4 characters are 252 characters but 441 bytes, so a count in bytes would take this
  // caption for a long one and wrap it.
  ASSERT_GT(umlauts.size(), 255u);
  big->SetWidth(200);
  big->SetCaption(umlauts);
  EXPECT_GT(big->Width(), 1000);
  EXPECT_EQ(big->Height(), plain->Height());
}

// The box of the pixels of one colour inside a label, in label coordinates.
TRect ColorBox(TControl* Label, TColor Color) {
  const QImage image = Grab(Label);
  // Starts inside out, so the first match sets all four sides. When the colour does not occur,
  // left stays INT32_MAX, which the tests below use as the sign for it. Right and bottom are
  // exclusive.
  TRect r(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  for (int y = 0; y < Label->Height(); ++y)
    for (int x = 0; x < Label->Width(); ++x)
      if (At(image, x, y) == ColorToRGB(Color)) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  return r;
}

template <class T>
T* MakeLabel(TForm* Form) {
  T* label = new T(Form);
  label->SetParent(Form);
  // A fixed size leaves room around the letters, so that shifted copies are not cut off at the
  // label's edge.
  label->SetAutoSize(false);
  label->SetBounds(40, 40, 120, 70);
  label->SetColor(clBlack);
  label->Font()->SetHeight(-40);
  label->Font()->SetColor(clWhite);
  // Without smoothing every letter pixel has exactly the set colour; blended edge pixels would
  // escape ColorBox and shrink the boxes.
  label->Font()->SetQuality(fqNonAntialiased);
  label->SetCaption("HX");
  return label;
}

TEST_F(Labels, ThreeDLabelDrawsItsCopiesAroundTheCaption) {
  auto* label = MakeLabel<Tw3DLabel>(Form);
  label->SetHighlightColor(clRed);
  label->SetShadowColor(clBlue);
  Form->Show();
  // This box is the measure for all later steps, which holds because the caption itself stays in
  // place whatever the copies do.
  TRect text = ColorBox(label, clWhite);
  TRect light = ColorBox(label, clRed), dark = ColorBox(label, clBlue);
  // Raised is the default: the highlight copy is one pixel up and left, the shadow copy one pixel
  // down and right. Without it the two change sides.
  EXPECT_EQ(light.left, text.left - 1);
  EXPECT_EQ(light.top, text.top - 1);
  EXPECT_EQ(dark.right, text.right + 1);
  EXPECT_EQ(dark.bottom, text.bottom + 1);

  label->SetRaised(false);
  light = ColorBox(label, clRed);
  dark = ColorBox(label, clBlue);
  EXPECT_EQ(dark.left, text.left - 1);
  EXPECT_EQ(light.right, text.right + 1);

  label->SetUseDropShadow(true);
  label->SetDropShadowSize(3);
  dark = ColorBox(label, clBlue);
  // A drop shadow of size 3 is a single copy, 3 pixels down and right; the highlight copy is not
  // drawn at all.
  EXPECT_EQ(dark.right, text.right + 3);
  EXPECT_EQ(dark.bottom, text.bottom + 3);
  EXPECT_EQ(ColorBox(label, clRed).left, INT32_MAX);

  // Disabled: the copies in their colours, the caption grey.
  label->SetUseDropShadow(false);
  label->SetEnabled(false);
  EXPECT_EQ(ColorBox(label, clWhite).left, INT32_MAX);
  // The same box in grey means that disabling changes the caption's colour but neither its place
  // nor its shape.
  EXPECT_EQ(ColorBox(label, clGrayText), text);
  EXPECT_EQ(ColorBox(label, clBlue).left, text.left - 1);
}

TEST_F(Labels, ThreeDLabelWithoutThreeDIsAPlainBigLabel) {
  auto* flat = MakeLabel<Tw3DLabel>(Form);
  flat->SetUse3D(false);
  auto* big = MakeLabel<TwBigLabel>(Form);
  // Both labels are made at (40, 40) and are 70 high, so the second moves down to where they do
  // not overlap.
  big->SetTop(150);
  Form->Show();
  ASSERT_EQ(flat->BoundsRect().Width(), big->BoundsRect().Width());
  // Compares every pixel, so a leftover copy or a shift of the caption would show.
  EXPECT_EQ(Grab(flat), Grab(big));
  // A disabled big label draws its caption in the grey text colour, without emboss.
  big->SetEnabled(false);
  EXPECT_EQ(ColorBox(big, clWhite).left, INT32_MAX);
  EXPECT_NE(ColorBox(big, clGrayText).left, INT32_MAX);
}

}  // namespace
