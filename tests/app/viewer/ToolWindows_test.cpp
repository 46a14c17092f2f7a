// The viewer's small tool windows on Qt's offscreen platform: the frame they share
// (rounded region, dragging at alpha 100), the white frames of their flat controls and
// bodies that fit the window, the window presets with their editor and [CWSettings],
// the smoothing threshold and the magnifier values, checked as pixels where a person
// would see them.
#include "Blendf.h"
#include "Cine.h"
#include "Custpal.h"
#include "Cwchange.h"
#include "Cwform.h"
#include "Lupeform.h"
#include "Smooth.h"

#include "Blend.h"
#include "Dicom.h"
#include "FlatFrames.h"
#include "FormTables.h"
#include "Gdi.h"
#include "InputState.h"
#include "MonitorList.h"
#include "Settings.h"
#include "TApplication.h"
#include "TEdit.h"
#include "TIniFile.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TSettingsFile.h"
#include "TSpeedButton.h"
#include "TTimer.h"
#include "TempFolder.h"
#include "ThemeColors.h"
#include "UiTestHelpers.h"
#include "ViewerFlags.h"
#include "WinApi.h"
#include "wAnimate.h"
#include "wEdit.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Makes the tool windows one by one, works their controls through handlers and clicks, and checks
// the calls, globals, settings file and grabbed pixels that result. A ToolDataform serves as the
// global NEWDATAFORM and logs window changes, while RecordAlpha replaces the library entry for a
// window's opacity and appends to Alphas. Make keeps the windows until TearDown, so the tests work
// with plain pointers. ControlTable, ViewportTable and several globals outlive a single test, so
// the fixture or the test that changed them has to set them back.
std::vector<int> Alphas;
// Reports success and keeps the opacity alone. The window handle is dropped, so the log shows the
// order of the calls but not which window they were for.
BOOL RecordAlpha(HWND, DWORD, BYTE Alpha, DWORD) {
  Alphas.push_back(Alpha);
  return TRUE;
}

// The core as the windows call it: window changes are recorded.
class ToolDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  // Logs the width first, then the centre, and changes no series. A call with 0 and 0 therefore
  // shows up in the log as well.
  void ApplyWindowToSeries(int32_t Width, int32_t Centre) override {
    calls.push_back("apply " + std::to_string(Width) + " " + std::to_string(Centre));
  }
  void ResetWindowOfSeries() override { calls.push_back("reset"); }
  std::vector<std::string> calls;
};

// The members are public because the factories in the parameter tables are lambdas outside the
// class that call Make and Presets on the fixture.
class ToolWindowTest : public testing::Test {
public:
  void SetUp() override {
    // Must be set before the application object is created, since Qt picks its platform then. The
    // final 0 keeps a platform already given in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The final 1 replaces an existing value, so settings are read and written below the temporary
    // folder and not in the user's profile.
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    Application->Initialize();
    form = new ToolDataform(nullptr);
    NEWDATAFORM = form;
    // Replaced before a window is made, because several of them set their opacity in the
    // constructor and those calls are checked too.
    form->RenderLib.Entries.SetLayeredWindowAttributes = RecordAlpha;
    // Alphas is global, so entries of an earlier test would otherwise stand in front of this
    // one's.
    Alphas.clear();
  }
  // Order matters here: the mouse source goes first, because the title drag test installs a lambda
  // that refers to a local which is gone by now. The windows are deleted while the core form still
  // exists, and the tables are emptied so that the next test finds no pointers to deleted windows.
  void TearDown() override {
    SetMouseButtonSource(nullptr);
    windows.clear();
    ControlTable.fill(nullptr);
    ViewportTable.fill(nullptr);
    MonitorCount = 0;
    NEWDATAFORM = nullptr;
    delete form;
  }
  // Creates the window without an owner, so the windows list is what deletes it. The returned
  // pointer stays valid until TearDown.
  template <class T>
  T* Make() {
    auto* window = new T(nullptr);
    windows.emplace_back(window);
    return window;
  }
  // The presets window in slot 11 with the rows the settings reader gives a
  // profile without [CWSettings].
  TChangeCWForm* Presets() {
    auto* window = Make<TChangeCWForm>();
    ControlTable[11] = window;
    TWindowPresetLabels rows;
    TSettingsFile().LoadSettings(&rows);
    window->ShowPresets(rows);
    return window;
  }
  // The path expected below XDG_CONFIG_HOME. One test puts a folder at this same path to make the
  // save fail.
  std::string SettingsFile() const { return folder / "config/xlumo/qorbo.ini"; }

  // Drains the event queue first so that pending changes are in the picture. The window need not
  // be shown, and pixel (0, 0) is the top left of its client area.
  static QImage Grab(TForm* window) {
    Application->ProcessMessages();
    return window->Widget()->grab().toImage();
  }

  // Declared before the other members and so destroyed after them.
  TempFolder folder;
  ToolDataform* form = nullptr;
  std::vector<std::unique_ptr<TForm>> windows;
};

// Compares channel by channel because the two types order them differently: pure red is 0x0000FF
// as a TColor but 0xFF0000 in the colour bits of a QRgb. The casts to int keep the differences
// signed.
bool Near(QRgb a, TColor b, int tolerance = 2) {
  return std::abs(qRed(a) - int(b & 0xFF)) <= tolerance && std::abs(qGreen(a) - int((b >> 8) & 0xFF)) <= tolerance &&
         std::abs(qBlue(a) - int((b >> 16) & 0xFF)) <= tolerance;
}

// ---- the frame ----------------------------------------------------------------------

struct ToolFrameCase {
  const char* name;
  // A function and not a window, because the table of cases is built before a fixture or the
  // application exists.
  std::function<TForm*(ToolWindowTest*)> make;
  int width, height;
  std::vector<int> alphasMade;           // SetFormAlpha at construction
  std::vector<const char*> dragControls;  // the controls a press on which drags
};
// GoogleTest finds this overload by its name and prints the case name instead of the bytes of the
// struct.
void PrintTo(const ToolFrameCase& c, std::ostream* os) { *os << c.name; }

class ToolWindowFrame : public ToolWindowTest, public testing::WithParamInterface<ToolFrameCase> {};

TEST_P(ToolWindowFrame, SizeRegionColoursAndDragAtAlpha100) {
  const ToolFrameCase& c = GetParam();
  TForm* window = c.make(this);
  EXPECT_EQ(window->ClientWidth(), c.width);
  EXPECT_EQ(window->ClientHeight(), c.height);
  EXPECT_EQ(window->BorderStyle(), bsNone);
  EXPECT_EQ(window->FormStyle(), fsStayOnTop);
  EXPECT_EQ(Alphas, c.alphasMade);

  // GetWindowRgn copies into a region that must already exist, so an empty one is made here and
  // deleted after the checks.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(window->Handle(), region), RGN_ERROR);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_FALSE(PtInRegion(region, c.width - 1, 0));
  EXPECT_TRUE(PtInRegion(region, 0, c.height - 1));
  EXPECT_TRUE(PtInRegion(region, c.width - 1, c.height - 1));
  EXPECT_TRUE(PtInRegion(region, c.width / 2, 0));
  DeleteObject(region);

  // The dark body, and the title strip from the dark colour at its edge to the
  // accent in its middle.
  const QImage shown = Grab(window);
  // A point near the bottom left corner, well below the title, shows the plain body colour.
  EXPECT_TRUE(Near(shown.pixel(3, c.height - 3), DialogBackColor)) << std::hex << shown.pixel(3, c.height - 3);
  EXPECT_TRUE(Near(shown.pixel(c.width / 2, 0), DialogBackColor)) << std::hex << shown.pixel(c.width / 2, 0);
  // Row 15 lies just past the middle of the 30-pixel strip, so the gradient may be a little off
  // the pure accent; hence the wider tolerance.
  EXPECT_TRUE(Near(shown.pixel(c.width / 2, 15), DialogAccentColor, 6)) << std::hex << shown.pixel(c.width / 2, 15);

  // Any button, any control of the list: translucent while it moves, then opaque.
  SetMouseButtonSource([] { return 0u; });  // released at once: the move ends
  // Alphas is not cleared after construction, so the expected list starts with those values and
  // grows by 100 and 255 for each control. For the cine window with two controls it ends as 255,
  // 100, 255, 100, 255.
  std::vector<int> expected = c.alphasMade;
  for (const char* name : c.dragControls) {
    auto* control = dynamic_cast<TControl*>(window->FindComponent(name));
    ASSERT_NE(control, nullptr) << name;
    ASSERT_TRUE(control->OnMouseDown) << name;
    // The handler is called directly and runs the whole move before it returns, so both opacity
    // values are in the log by the next round.
    control->OnMouseDown(control, mbRight, 0, 5, 5);
    expected.insert(expected.end(), {100, 255});
  }
  EXPECT_EQ(Alphas, expected);
}

// The numbers are client width and height. The case names become part of the test names, so they
// must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Windows, ToolWindowFrame,
    testing::Values(
        // Layered only from its first drag on.
        ToolFrameCase{"presets", [](ToolWindowTest* t) -> TForm* { return t->Presets(); }, 268, 370, {},
                      {"wBlendPaint1", "Label6"}},
        ToolFrameCase{"preset_editor", [](ToolWindowTest* t) -> TForm* { return t->Make<TChangeCWFormSave>(); }, 218,
                      255, {255}, {"wBlendPaint1", "Label6"}},
        ToolFrameCase{"cine", [](ToolWindowTest* t) -> TForm* { return t->Make<TCineForm>(); }, 222, 261, {255},
                      {"wBlendPaint1", "Label6"}},
        ToolFrameCase{"smoothing", [](ToolWindowTest* t) -> TForm* { return t->Make<TSmoothForm>(); }, 278, 143, {255},
                      {"wBlendPaint1", "Label6", "Label72", "Label75"}},
        ToolFrameCase{"magnifier", [](ToolWindowTest* t) -> TForm* { return t->Make<TChangeMagGlasForm>(); }, 222, 331,
                      {255}, {"wBlendPaint1", "Label6", "Label1", "Label2", "ZoomBorderPanel"}}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- flat controls and bodies ------------------------------------------------------

struct DialogCase {
  const char* name;
  std::function<TForm*(ToolWindowTest*)> make;
  // Component names as FindComponent knows them; a name that finds no control ends the test with
  // that name in the message.
  std::vector<const char*> framed;  // the flat controls, each with its white frame
};
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogLook : public ToolWindowTest, public testing::WithParamInterface<DialogCase> {};

// A white 1-pixel frame around every check box, radio button, edit and colour box,
// also while the mouse is over it.
TEST_P(DialogLook, FlatControlsShowTheirWhiteFrameAlsoUnderTheMouse) {
  const DialogCase& c = GetParam();
  TForm* window = c.make(this);
  // The plain state has to come first, because the mouse-enter message is never undone within the
  // test.
  for (bool hovered : {false, true}) {
    std::vector<TControl*> controls;
    for (const char* name : c.framed) {
      auto* control = dynamic_cast<TControl*>(window->FindComponent(name));
      ASSERT_NE(control, nullptr) << name;
      // Sends the message without moving a pointer, so all listed controls are in their hovered
      // state in the same picture.
      if (hovered) control->Perform(CM_MOUSEENTER);
      controls.push_back(control);
    }
    // One grab serves all the controls; the helper then lists what is missing of a control's
    // frame, and an empty list means a whole one.
    const QImage shown = Grab(window);
    for (TControl* control : controls)
      EXPECT_EQ(MissingWhiteFrame(shown, control), std::vector<std::string>()) << (hovered ? "hovered" : "");
  }
}

// Windows with check boxes, radio buttons, edits or colour boxes belong here; the cases are
// separate from the frame cases above and need no sizes.
INSTANTIATE_TEST_SUITE_P(
    Windows, DialogLook,
    testing::Values(
        DialogCase{"cine", [](ToolWindowTest* t) -> TForm* { return t->Make<TCineForm>(); },
                   {"cbRunBackward", "cbSmooth"}},
        DialogCase{"preset_editor", [](ToolWindowTest* t) -> TForm* { return t->Make<TChangeCWFormSave>(); },
                   {"ed_CWDesc", "ed_CWCenter", "ed_CWLevel"}},
        DialogCase{"compare_tool", [](ToolWindowTest* t) -> TForm* { return t->Make<TBlendForm>(); },
                   {"cbSyncAlphaBlend", "wkRadioButton1", "wkRadioButton2"}},
        DialogCase{"user_palette", [](ToolWindowTest* t) -> TForm* { return t->Make<TCustomPal>(); },
                   {"cbCustomPal", "cbShowMark", "wkColorComboBox1", "wkColorComboBox2", "wkColorComboBox3",
                    "wkColorComboBox4"}}),
    [](const auto& i) { return std::string(i.param.name); });

// Every control of the body lies inside the window below the 30-pixel title, and every
// label there shows its light text: nothing is cut off at the bottom.
void ExpectWholeBody(const QImage& Shown, const TWinControl* Parent, const TControl* Title) {
  // The area below the title in window coordinates. For a picture of 667 x 588 it covers rows 30
  // to 587.
  const QRect body(0, 30, Shown.width(), Shown.height() - 30);
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    const TControl* c = Parent->Controls(i);
    // A hidden control is skipped together with its children, so a window with several modes has
    // to be checked once per mode.
    if (c == Title || !c->Visible()) continue;
    // The origin is converted to window coordinates, since a control's own bounds are relative to
    // its parent and the parents may be nested.
    const QRect at(OriginInWindow(c), QSize(c->Width(), c->Height()));
    EXPECT_TRUE(body.contains(at)) << c->Name << " at " << at.x() << "," << at.y() << " " << at.width() << " x "
                                   << at.height();
    // Counts pixels lighter than mid grey. The bounds check is needed because a label that failed
    // the test above does not stop the function and may reach outside the picture.
    if (dynamic_cast<const TLabel*>(c)) {
      int light = 0;
      for (int y = at.top(); y <= at.bottom(); ++y)
        for (int x = at.left(); x <= at.right(); ++x) light += Shown.valid(x, y) && qGray(Shown.pixel(x, y)) > 128;
      EXPECT_GT(light, 0) << "label \"" << c->Caption() << "\" at " << at.x() << "," << at.y();
    }
    // Descends into panels with the same picture and title, so nested controls are measured
    // against the whole window and not against their panel.
    if (auto* panel = dynamic_cast<const TPanel*>(c)) ExpectWholeBody(Shown, panel, Title);
  }
}

TEST_F(ToolWindowTest, CompareToolAndPaletteBodiesFitTheirWindows) {
  auto* compare = Make<TBlendForm>();
  auto* palette = Make<TCustomPal>();
  for (TForm* window : {static_cast<TForm*>(compare), static_cast<TForm*>(palette)}) {
    auto* body = dynamic_cast<TPanel*>(window->FindComponent("BACKGROUND"));
    auto* title = dynamic_cast<TControl*>(window->FindComponent("wBlendPaint1"));
    ASSERT_TRUE(body && title);
    // The background panel must fill the client area exactly, and the title must take its top 30
    // rows; the body check relies on that height.
    EXPECT_EQ(body->BoundsRect(), TRect(0, 0, window->ClientWidth(), window->ClientHeight())) << window->Name;
    EXPECT_EQ(title->BoundsRect(), TRect(0, 0, window->ClientWidth(), 30)) << window->Name;
    SCOPED_TRACE(window->Name);
    ExpectWholeBody(Grab(window), body, title);
  }
  // The other mode's sliders too.
  compare->wkRadioButton1->SetChecked(true);
  // Needed as a second pass because hidden controls were skipped in the first; the radio button
  // has now changed which sliders are visible.
  ExpectWholeBody(Grab(compare), compare->BACKGROUND, compare->wBlendPaint1);
}

// The right corner's box reaches one pixel beyond the window (width + 1), so its arc
// may stand up to two pixels further out than the left one's.
TEST_F(ToolWindowTest, RoundedCornersAreMirroredQuarterCirclesOfRadius20) {
  TChangeCWForm* window = Presets();
  ASSERT_EQ(window->Width(), 268);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(window->Handle(), region), RGN_ERROR);
  // Twenty rows cover the arc and four more check that the edge runs straight below it.
  for (int y = 0; y < 24; ++y) {
    // Both scans stop at column 134, the middle. A row with nothing in the region would end with
    // both there and fail the comparison below.
    int left = 0, right = 267;
    while (left < 134 && !PtInRegion(region, left, y)) ++left;
    while (right > 134 && !PtInRegion(region, right, y)) --right;
    // The circle of radius 20 about (20, 20) at the middle of the pixel row.
    const double dy = 20 - (y + 0.5);
    // In row 0, dy is 19.5 and the root of 19.75 about 4.4, so the edge is expected near column
    // 15.6. In row 10 it is near 2.4, and from row 20 on it is 0.
    const double expectedLeft = y < 20 ? 20 - std::sqrt(400 - dy * dy) : 0;
    EXPECT_NEAR(left, expectedLeft, 2.0) << "row " << y;
    EXPECT_NEAR(267 - right, left, 2) << "row " << y;
    // Samples the row between its two ends, so that a gap inside the region is noticed too.
    for (int x = left; x <= right; x += 7) EXPECT_TRUE(PtInRegion(region, x, y)) << x << "," << y;
  }
  DeleteObject(region);
}

TEST_F(ToolWindowTest, RightButtonOnTheTitleMovesTheWindow) {
  TChangeCWForm* window = Presets();
  window->SetBounds(200, 150, window->Width(), window->Height());
  window->Show();
  unsigned buttons = MK_RBUTTON;
  SetMouseButtonSource([&] { return buttons; });
  // The window's corner is at (200, 150) and the press comes at (100, 10) inside it, which is this
  // point on the desktop.
  SetCursorPos(300, 160);
  int step = 0;
  TTimer steps(nullptr);
  steps.SetInterval(5);
  // Runs while the press is still being handled. The first tick moves the cursor by (40, 30);
  // later ticks wait until the window has followed to 240 and then release the button, which ends
  // the move.
  steps.OnTimer = [&](TObject*) {
    if (step == 0) {
      SetCursorPos(340, 190);
      ++step;
    } else if (step == 1 && window->Left() == 240) {
      buttons = 0;
      ++step;
    }
  };
  steps.SetEnabled(true);
  // Returns only when the move is over, which is why the timer has to be running before the press
  // is sent.
  SendPress(window->wBlendPaint1, 100, 10, Qt::RightButton);
  steps.SetEnabled(false);
  EXPECT_GE(step, 2);
  EXPECT_EQ(window->Left(), 240);
  // 150 plus the cursor's 30 pixels down; the left edge went from 200 to 240 in the same way.
  EXPECT_EQ(window->Top(), 180);
  // Never layered before the drag, opaque after it.
  EXPECT_EQ(Alphas, (std::vector<int>{100, 255}));
}

// ---- window presets -------------------------------------------------------------------

TEST_F(ToolWindowTest, RowClicksApplyTheirPresetAndOriginalRestores) {
  TChangeCWForm* window = Presets();
  // Defaults of a profile without [CWSettings]; rows 8 to 10 are 0 / 0, which the
  // core ignores.
  window->labC[4]->SetCaption("-600abc");
  // Captions are read as leading numbers: "-600abc" counts as -600 and "abc" as 0, which gives the
  // "apply -600 0" below.
  window->labL[4]->SetCaption("abc");
  // The sender decides the row, whether it is the row's panel or one of its labels. The labC
  // caption is passed as the width and the labL caption as the centre.
  window->labCW1Click(window->RowPanels[1]);
  window->labCW1Click(window->labL[3]);
  window->labCW1Click(window->labCW[4]);
  // An empty preset is still passed on as 0 and 0; this window does not filter it.
  window->labCW1Click(window->labC[9]);
  window->Label103Click(window->labCO);
  EXPECT_EQ(form->calls, (std::vector<std::string>{"apply 350 40", "apply 1500 -600", "apply -600 0", "apply 0 0",
                                                   "reset"}));
  // The labels themselves are bound to the handlers.
  form->calls.clear();
  // Goes through the stored events and not the methods, so a label left without its handler would
  // be noticed. Row 2 holds 350 and 40, like row 1.
  window->labC[2]->OnClick(window->labC[2]);
  window->Panel33->OnClick(window->Panel33);
  EXPECT_EQ(form->calls, (std::vector<std::string>{"apply 350 40", "reset"}));
}

TEST_F(ToolWindowTest, OriginalRowShowsTheImagesOwnWindow) {
  TChangeCWForm* window = Presets();
  // These are the values shown before an image has reported its own window.
  EXPECT_EQ(window->labCO->Caption(), "350");
  EXPECT_EQ(window->labLO->Caption(), "40");
  // The call goes through the shared table and the IPresetWindow interface, so it also checks that
  // the window in slot 11 offers that interface.
  dynamic_cast<IPresetWindow*>(ControlTable[11])->ShowOriginalWindow(2000, -500);
  EXPECT_EQ(window->labCO->Caption(), "2000");
  EXPECT_EQ(window->labLO->Caption(), "-500");
}

TEST_F(ToolWindowTest, EditOpensTheEditorBesideTheWindowAndASecondEditReplacesIt) {
  TChangeCWForm* window = Presets();
  window->SetBounds(100, 50, window->Width(), window->Height());
  window->labCW[3]->SetCaption("Lunge");
  window->wColorBtn5Click(window->EditButtons[3]);
  // PresetEditor is a global naming the current editor, and it is the way to reach the one that
  // the click has just made.
  TChangeCWFormSave* first = PresetEditor;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Owner(), window);
  EXPECT_TRUE(first->Visible());
  // The editor opens flush with the right edge of the 268-pixel window, level with the button that
  // was pressed.
  EXPECT_EQ(first->Left(), 100 + 268);
  EXPECT_EQ(first->Top(), 50 + window->EditButtons[3]->Top());
  // Tag carries the row number, which ties the editor to the row it was opened for.
  EXPECT_EQ(first->Tag, 3);
  EXPECT_EQ(first->ed_CWDesc->Text(), "Lunge");
  EXPECT_EQ(first->ed_CWCenter->Text(), "1500");
  EXPECT_EQ(first->ed_CWLevel->Text(), "-600");

  first->ed_CWDesc->SetText("unsaved");
  window->EditButtons[7]->OnClick(window->EditButtons[7]);
  ASSERT_NE(PresetEditor, nullptr);
  // Just the addresses are compared. The first editor must not be used after the event queue has
  // run below.
  EXPECT_NE(PresetEditor, first);
  EXPECT_EQ(PresetEditor->Tag, 7);
  EXPECT_EQ(PresetEditor->ed_CWCenter->Text(), "127");
  // The first editor is released once the click is done; its change is lost.
  Application->ProcessMessages();
  EXPECT_EQ(window->labCW[3]->Caption(), "Lunge");
  // The "Original:" row has no editor.
  EXPECT_FALSE(window->wColorBtn15->Enabled());
  // The button is disabled and also has no handler, so calling its event directly could not open
  // an editor either.
  EXPECT_FALSE(window->wColorBtn15->OnClick);
}

TEST_F(ToolWindowTest, SaveWritesAllThirtyKeysInOrderAndReadsBackTheSame) {
  TChangeCWForm* window = Presets();
  window->wColorBtn5Click(window->EditButtons[2]);
  TChangeCWFormSave* editor = PresetEditor;
  editor->ed_CWDesc->SetText("Leber");
  // Typed text is reduced to its leading number before it reaches the row and the file: this
  // becomes -600, and "Level" becomes 0.
  editor->ed_CWCenter->SetText("-600abc");
  editor->ed_CWLevel->SetText("Level");
  editor->wColorBtn18Click(editor->wColorBtn18);
  EXPECT_FALSE(editor->Visible());
  EXPECT_EQ(window->labCW[2]->Caption(), "Leber");
  EXPECT_EQ(window->labC[2]->Caption(), "-600");
  EXPECT_EQ(window->labL[2]->Caption(), "0");

  // The section holds the thirty keys in the order CW1Desc, CW1C, CW1L, CW2Desc ...
  std::ifstream file(SettingsFile());
  std::vector<std::string> keys;
  bool inSection = false;
  for (std::string line; std::getline(file, line);) {
    // Lines may end in CR LF and getline removes just the LF, so a section header would not
    // compare equal with the CR left on.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Another section's header switches the flag off again, so keys outside [CWSettings] are not
    // collected.
    if (!line.empty() && line[0] == '[') inSection = line == "[CWSettings]";
    else if (inSection && line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
  }
  std::vector<std::string> order;
  // Ten rows of three keys, with the row number counting from 1. Comparing whole lists catches a
  // missing, an extra and a misplaced key alike.
  for (int n = 1; n <= 10; ++n)
    for (const char* suffix : {"Desc", "C", "L"}) order.push_back("CW" + std::to_string(n) + suffix);
  EXPECT_EQ(keys, order);
  const TIniFile ini(SettingsFile());
  EXPECT_EQ(ini.ReadString("CWSettings", "CW2Desc", ""), "Leber");
  // The fallback of 1 differs from both expected numbers, so a key that is absent cannot pass as
  // -600 or 0.
  EXPECT_EQ(ini.ReadInteger("CWSettings", "CW2C", 1), -600);
  EXPECT_EQ(ini.ReadInteger("CWSettings", "CW2L", 1), 0);

  // Reading the file gives the same rows back.
  const TWindowPresetLabels shown = window->PresetLabels();
  TWindowPresetLabels read;
  // Reads from disk into a fresh set of rows, so the comparison shows what the next start would
  // load.
  TSettingsFile().LoadSettings(&read);
  EXPECT_EQ(read.labCW, shown.labCW);
  EXPECT_EQ(read.labC, shown.labC);
  EXPECT_EQ(read.labL, shown.labL);
}

TEST_F(ToolWindowTest, FailedSaveKeepsTheEditorOpenAndSaysWhy) {
  TChangeCWForm* window = Presets();
  // A folder at that path cannot be opened as a file for writing, so the save fails without any
  // change of permissions.
  folder.makeFolder("config/xlumo/qorbo.ini");  // a folder where the file belongs
  window->wColorBtn5Click(window->EditButtons[1]);
  TChangeCWFormSave* editor = PresetEditor;
  editor->ed_CWCenter->SetText("400");
  // Must exist before the save, so that the message box is recorded instead of waiting for a
  // person.
  ScriptedMessageBoxes boxes;
  editor->wColorBtn18Click(editor->wColorBtn18);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
  EXPECT_NE(boxes.boxes[0].text.find("qorbo.ini"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_TRUE(editor->Visible());
  // The same editor has to remain current, so the input is still there for another attempt.
  EXPECT_EQ(PresetEditor, editor);
  // The row keeps the new value for this run.
  EXPECT_EQ(window->labC[1]->Caption(), "400");
}

TEST_F(ToolWindowTest, SaveWithoutAPresetWindowWritesNothing) {
  // Presets() is not called here, so slot 11 is empty. Having nothing to save counts as success,
  // and no file is created.
  EXPECT_TRUE(form->SaveWindowPresets());
  EXPECT_FALSE(std::ifstream(SettingsFile()).good());
}

// ---- smoothing ----------------------------------------------------------------------------

struct ThresholdCase {
  const char* name;
  std::string text;
  float value;
};
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

// Needs no windows and no application because ParseThreshold is static, so it does without the
// tool window fixture.
class SmoothThreshold : public testing::TestWithParam<ThresholdCase> {};

// Leading blanks are skipped, then a sign, digits and one decimal point are taken, and the first
// other character ends the number. With no digits the result is 0.
TEST_P(SmoothThreshold, LeadingDecimalNumber) {
  EXPECT_FLOAT_EQ(TSmoothForm::ParseThreshold(GetParam().text), GetParam().value);
}

// "1e999" gives 1 because the e ends the number, and "150,5" gives 150 because the comma does. 400
// nines lie beyond a float and are limited to FLT_MAX.
INSTANTIATE_TEST_SUITE_P(Table, SmoothThreshold,
                         testing::Values(ThresholdCase{"plain", "200", 200}, ThresholdCase{"point", "150.5", 150.5f},
                                         ThresholdCase{"comma_ends_the_number", "150,5", 150},
                                         ThresholdCase{"empty", "", 0}, ThresholdCase{"letters", "abc", 0},
                                         ThresholdCase{"leading_blank", " 80", 80},
                                         ThresholdCase{"signed", "-30", -30}, ThresholdCase{"plus", "+7", 7},
                                         ThresholdCase{"second_point_ends", "1.2.3", 1.2f},
                                         ThresholdCase{"point_first", ".5", 0.5f},
                                         ThresholdCase{"sign_alone", "-", 0},
                                         ThresholdCase{"no_exponent", "1e999", 1}, ThresholdCase{"no_nan", "nan", 0},
                                         ThresholdCase{"no_inf", "inf", 0},
                                         ThresholdCase{"too_large", std::string(400, '9'), FLT_MAX}),
                         [](const auto& i) { return std::string(i.param.name); });

// A viewport that counts its repaints.
class CountingViewport : public TFORM_MAIN {
public:
  using TFORM_MAIN::TFORM_MAIN;
  // Counts in place of drawing, so the viewports need no image and no rendering library.
  void RedrawViewport() override { ++paints; }
  int paints = 0;
};

TEST_F(ToolWindowTest, SaveSetsTheThresholdAndRepaintsOnlyVisibleViewports) {
  // SmoothOn is a global that TearDown leaves alone, so its value is kept here and put back at the
  // end.
  const float saved = SmoothOn;
  TSmoothForm* window = Make<TSmoothForm>();
  EXPECT_EQ(window->edSmoothFak->Text(), "200");
  std::vector<std::unique_ptr<CountingViewport>> viewports;
  for (int k = 0; k < 3; ++k) {
    viewports.push_back(std::make_unique<CountingViewport>(nullptr));
    // Cleared so that a 1 found later can only come from the save.
    viewports.back()->FFullRedraw = 0;
  }
  // Entry 0 is visible on the one monitor, entry 2 is there but hidden, and entry 4 is visible but
  // out of range. A repaint is expected for the first alone.
  ViewportTable[0] = viewports[0].get();
  ViewportTable[2] = viewports[1].get();
  ViewportTable[4] = viewports[2].get();  // monitor 1: beyond MonitorCount
  MonitorCount = 1;
  viewports[0]->Show();
  viewports[2]->Show();
  window->Show();
  window->edSmoothFak->SetText("150,5");
  window->wColorBtn19->Click();
  EXPECT_FLOAT_EQ(SmoothOn, 150);
  EXPECT_EQ(viewports[0]->paints, 1);
  EXPECT_EQ(viewports[0]->FFullRedraw, 1);
  // Neither value goes below zero here, so a sum of 0 shows that the hidden viewport was neither
  // painted nor marked.
  EXPECT_EQ(viewports[1]->paints + viewports[1]->FFullRedraw, 0);
  EXPECT_EQ(viewports[2]->paints, 0);
  EXPECT_FALSE(window->Visible());
  // The edit keeps what was typed; "Abbrechen" changes nothing.
  window->Show();
  EXPECT_EQ(window->edSmoothFak->Text(), "150,5");
  // A value different from the active 150, so a cancel that applied it would show.
  window->edSmoothFak->SetText("10");
  window->wColorBtn1->Click();
  EXPECT_FLOAT_EQ(SmoothOn, 150);
  EXPECT_FALSE(window->Visible());
  // The viewports are locals and are destroyed before TearDown runs, so the table has to let go of
  // them here.
  ViewportTable.fill(nullptr);
  SmoothOn = saved;
}

// ---- magnifier --------------------------------------------------------------------------

struct MagnifierCase {
  const char* name;
  const char* button;
  float factor;
  int32_t size;
  // One panel of the factor group and one of the size group, since a click changes the mark in its
  // own group and leaves the other as it was.
  std::vector<const char*> chosen;  // panels in the accent colour afterwards
};
void PrintTo(const MagnifierCase& c, std::ostream* os) { *os << c.name; }

class MagnifierButtons : public ToolWindowTest, public testing::WithParamInterface<MagnifierCase> {};

TEST_P(MagnifierButtons, SetTheValueAndMarkItsPanel) {
  const MagnifierCase& c = GetParam();
  // Values that no button sets. A factor button must leave the size at 123, and a size button must
  // leave the factor at 3.3.
  MagnifierFactor = 3.3f;
  MagnifierWidth = MagnifierHeight = 123;
  auto* window = Make<TChangeMagGlasForm>();
  const char* panels[] = {"PAN_2x", "PAN_4x", "PAN_100", "PAN_150", "PAN_200", "PAN_250"};
  // As designed: "2x" and "150", whatever the values are.
  for (const char* name : panels) {
    const bool chosen = std::string(name) == "PAN_2x" || std::string(name) == "PAN_150";
    // Checked before a click: the marks come from the form's design and do not follow the globals
    // set above.
    EXPECT_EQ(dynamic_cast<TPanel*>(window->FindComponent(name))->Color(), chosen ? DialogAccentColor : DialogBackColor)
        << name;
  }
  dynamic_cast<TSpeedButton*>(window->FindComponent(c.button))->Click();
  EXPECT_FLOAT_EQ(MagnifierFactor, c.factor);
  EXPECT_EQ(MagnifierWidth, c.size);
  EXPECT_EQ(MagnifierHeight, c.size);
  const QImage shown = Grab(window);
  for (const char* name : panels) {
    const auto* panel = dynamic_cast<TPanel*>(window->FindComponent(name));
    bool chosen = false;
    for (const char* n : c.chosen) chosen = chosen || std::string(n) == name;
    // The panels lie inside Panel1, so both offsets are added. Five pixels in from the corner
    // keeps the sample off the panel's edge.
    const QRgb pixel = shown.pixel(window->Panel1->Left() + panel->Left() + 5, window->Panel1->Top() + panel->Top() + 5);
    EXPECT_TRUE(Near(pixel, chosen ? DialogAccentColor : DialogBackColor)) << name << " " << std::hex << pixel;
  }
  // These globals outlive the test and TearDown does not touch them, so usable values are put
  // back.
  MagnifierFactor = 2.0f;
  MagnifierWidth = MagnifierHeight = 300;
}

// The first two cases change the factor and the other four the size, width and height together.
INSTANTIATE_TEST_SUITE_P(
    Table, MagnifierButtons,
    testing::Values(MagnifierCase{"factor_2", "SpeedButton3", 2.0f, 123, {"PAN_2x", "PAN_150"}},
                    MagnifierCase{"factor_4", "SpeedButton5", 4.0f, 123, {"PAN_4x", "PAN_150"}},
                    MagnifierCase{"size_100", "SpeedButton1", 3.3f, 100, {"PAN_2x", "PAN_100"}},
                    MagnifierCase{"size_150", "SpeedButton2", 3.3f, 150, {"PAN_2x", "PAN_150"}},
                    MagnifierCase{"size_200", "SpeedButton4", 3.3f, 200, {"PAN_2x", "PAN_200"}},
                    MagnifierCase{"size_250", "SpeedButton6", 3.3f, 250, {"PAN_2x", "PAN_250"}}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- the windows closed by their own controls --------------------------------------------

TEST_F(ToolWindowTest, XAndCancelOnlyHide) {
  TChangeCWForm* presets = Presets();
  presets->wColorBtn5Click(presets->EditButtons[1]);
  // Kept in a local so that the last check can tell whether PresetEditor still names the same
  // object.
  TChangeCWFormSave* editor = PresetEditor;
  presets->Show();
  presets->Label7->OnClick(presets->Label7);
  EXPECT_FALSE(presets->Visible());
  // An open editor stays open.
  EXPECT_TRUE(editor->Visible());
  editor->Label4->OnClick(editor->Label4);
  EXPECT_FALSE(editor->Visible());
  // The editor is hidden and not released, so the global still points to it.
  EXPECT_EQ(PresetEditor, editor);

  auto* cine = Make<TCineForm>();
  auto* magnifier = Make<TChangeMagGlasForm>();
  auto* smoothing = Make<TSmoothForm>();
  // Pairs a window with the label that closes it, because the label's name differs from one window
  // to another.
  for (std::pair<TForm*, TLabel*> w : {std::pair<TForm*, TLabel*>{cine, cine->Label7},
                                       {magnifier, magnifier->Label3}, {smoothing, smoothing->Label7}}) {
    w.first->Show();
    w.second->OnClick(w.second);
    EXPECT_FALSE(w.first->Visible()) << w.first->Name;
  }
}

}  // namespace
