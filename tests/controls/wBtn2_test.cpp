// The flat check boxes and radio buttons on the offscreen platform.
#include "wBtn2.h"

#include "FlatControlsTestSupport.h"
#include "TFont.h"
#include "TPanel.h"

#include <vector>

namespace {

// These values put blue in the high byte and red in the low one, so kFrame 0x00C0FF is red FF,
// green C0, blue 00. The four differ from one another, so a sampled pixel shows whether
// background, fill, frame or mark was painted there.
constexpr TColor kBack = 0x37371C;
constexpr TColor kGlyphBack = 0x717139;
constexpr TColor kFrame = 0x00C0FF;
constexpr TColor kMark = 0xFF80FF;

// The program's look, with distinct colours for frame and mark.
template <class T>
void Look(T* Control) {
  Control->SetColor(kBack);
  Control->SetGlyphBkColor(kGlyphBack);
  Control->SetGlyphColor(kMark);
  Control->SetFrameColor(kFrame);
  Control->SetShadowColor(kShadow);
  Control->SetNonShadowColor(kNonShadow);
  // With ParentFont off the control keeps the font set below instead of following its parent's.
  Control->SetParentFont(false);
  Control->Font()->SetName("MS Sans Serif");
  Control->Font()->SetHeight(-11);
  Control->Font()->SetStyle(TFontStyles() << fsBold);
  Control->Font()->SetColor(clWhite);
}

// The values index kActivity, so both lists must keep the same order.
enum Activity { Inactive, Hovered, Focused };
const char* const kActivity[] = {"inactive", "hovered", "focused"};

// One pixel to probe. Make gives the glyph box's corner, and the test adds x and y to it; in the
// 13 x 13 box, 12, 12 is the bottom-right pixel.
struct Spot {
  int x, y;  // in the glyph box
  TColor color;
};

// One row of the frame table. The name also becomes part of the test's name, so it must be unique
// and hold nothing but letters, digits and underscores. Spots on neighbouring rings of the box
// show how thick a frame is: thick_focused expects the frame colour at 0,0 and 1,1 and the fill at
// 2,2.
struct FrameCase {
  const char* name;
  TwkBtnType style;
  bool radio;
  Activity activity;
  std::vector<Spot> spots;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure instead
// of the struct's raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// Check box: the 13 x 13 box. Radio button: the 12 x 12 glyph box, whose ring row 1 is
// "000011110000" and row 2 "001122221100".
const FrameCase kFrameCases[] = {
    {"box_sunken", wkbtNormal, false, Inactive, {{0, 0, clBtnShadow}, {12, 12, clBtnHighlight}, {1, 1, clBlack}}},
    {"box_flat_inactive", wkbtFlat, false, Inactive, {{0, 0, kGlyphBack}, {12, 12, kGlyphBack}}},
    {"box_flat_hovered", wkbtFlat, false, Hovered, {{0, 0, clBtnShadow}, {1, 1, clBlack}}},
    {"box_flat_focused", wkbtFlat, false, Focused, {{0, 0, clBtnShadow}}},
    {"box_outline_inactive", wkbtFlatFocusFrame, false, Inactive, {{0, 0, kGlyphBack}}},
    {"box_outline_hovered", wkbtFlatFocusFrame, false, Hovered, {{0, 0, kFrame}, {12, 12, kFrame}, {1, 1, kGlyphBack}}},
    {"box_always_outline", wkbtAlwaysFlatFocusFrame, false, Inactive, {{0, 12, kFrame}, {12, 0, kFrame}}},
    {"box_thick_focused", wkbtFlatThickFrame, false, Focused, {{0, 0, kFrame}, {1, 1, kFrame}, {2, 2, kGlyphBack}}},
    {"box_raised_hovered", wkbtFlatRaised, false, Hovered, {{0, 0, cl3DLight}, {12, 12, cl3DDkShadow}, {11, 11, clBtnShadow}}},
    {"box_raised_inactive", wkbtFlatRaised, false, Inactive, {{0, 0, kGlyphBack}}},
    {"box_shadow_inactive", wkbtFlatShadow, false, Inactive, {{12, 12, kNonShadow}, {0, 12, kNonShadow}, {0, 0, kGlyphBack}}},
    {"box_shadow_focused", wkbtFlatShadow, false, Focused, {{12, 12, kShadow}, {2, 12, kShadow}, {1, 12, kNonShadow}, {12, 1, kNonShadow}}},
    {"box_always_shadow", wkbtAlwaysFlatShadow, false, Inactive, {{12, 12, kShadow}}},
    {"ring_sunken", wkbtNormal, true, Inactive, {{4, 0, 0x808080}, {4, 11, clWhite}, {2, 1, 0x808080}, {4, 1, clBlack}}},
    {"ring_flat_inactive", wkbtFlat, true, Inactive, {{4, 0, kGlyphBack}, {4, 1, kGlyphBack}, {0, 0, kBack}}},
    {"ring_flat_hovered", wkbtFlat, true, Hovered, {{4, 0, 0x808080}}},
    {"ring_outline_focused", wkbtFlatFocusFrame, true, Focused, {{4, 0, kFrame}, {4, 1, kGlyphBack}}},
    {"ring_outline_inactive", wkbtFlatFocusFrame, true, Inactive, {{4, 0, kGlyphBack}}},
    {"ring_thick_hovered", wkbtFlatThickFrame, true, Hovered, {{4, 0, kFrame}, {4, 1, kFrame}, {4, 2, kGlyphBack}}},
    {"ring_raised_focused", wkbtFlatRaised, true, Focused, {{4, 0, clWhite}, {4, 11, clBlack}, {4, 1, 0xE0E0E0}}},
};

// A radio button or a check box 17 pixels high in the program's look; Box is the
// top-left corner of its glyph box.
class FlatButtons : public FlatControlsTest {
protected:
  // Returns the common base class, so that one test body serves both kinds of control. The check
  // state is set while the form is not yet shown, and Box is in the control's own coordinates,
  // ready for Pixel.
  TwkFlatCustomBtn* Make(bool Radio, bool Checked, TPoint& Box) {
    if (Radio) {
      auto* radio = Place<TwkRadioButton>(10, 10, 150, 17);
      Look(radio);
      radio->SetChecked(Checked);
      // The 12-pixel glyph box sits one pixel in from the left. The division drops the half: (17 -
      // 12) / 2 is 2, so the box starts at 1, 3.
      Box = TPoint(1, 1 + (17 - 12) / 2);
      return radio;
    }
    auto* check = Place<TwkCheckBox>(10, 10, 150, 17);
    Look(check);
    check->SetChecked(Checked);
    // (17 - 13) / 2 is 2, so the box covers rows 2 to 14 and columns 0 to 12.
    Box = TPoint(0, (17 - 13) / 2);
    return check;
  }
};

class FlatButtonFrames : public FlatButtons, public testing::WithParamInterface<FrameCase> {};

// Builds the unchecked control, brings it into the wanted activity and then compares the listed
// pixels. The order matters: the form must be on screen before focus and pointer can be moved.
TEST_P(FlatButtonFrames, FollowTheMouseAndTheFocus) {
  const FrameCase& c = GetParam();
  TPoint box;
  TwkFlatCustomBtn* control = Make(c.radio, false, box);
  control->SetFrameStyle(c.style);
  auto* other = Place<TwkCheckBox>(10, 100, 150, 17);
  Form->Show();
  // Parks the focus on the other box, so the control under test starts unfocused whatever the form
  // focused when it was shown.
  other->SetFocus();
  // The point is over the caption, far to the right of the glyph, so the case also shows that the
  // whole control reacts to the pointer and not just its box.
  if (c.activity == Hovered) MovePointerTo(control, 100, 8);
  // Focus also checks a radio button, but the spots of the focused ring cases lie in the two
  // outermost rows, clear of the mark.
  if (c.activity == Focused) control->SetFocus();
  for (const Spot& s : c.spots) {
    const COLORREF p = Pixel(control, box.x + s.x, box.y + s.y);
    // ColorToRGB turns system colours such as clBtnShadow into the actual RGB value that a pixel
    // can hold. The coordinates go into the message before std::hex, so they still print as
    // decimals.
    EXPECT_EQ(p, ColorToRGB(s.color)) << kActivity[c.activity] << " at " << s.x << "," << s.y << ": $" << std::hex << p;
  }
}

// The lambda names each instance after its case, such as box_sunken, instead of giving it a
// number.
INSTANTIATE_TEST_SUITE_P(Table, FlatButtonFrames, testing::ValuesIn(kFrameCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A mark as a bitmap of size rows with size characters each; the test indexes them without a
// check, so both must agree. The offset counts from the glyph box's corner both across and down
// and centres the mark: 4 + 4 + 4 fills the radio button's 12 pixels, 3 + 7 + 3 the check box's
// 13.
struct MarkCase {
  const char* name;
  bool radio;
  TwkBtnGlyphType type;
  int offset, size;
  std::vector<const char*> rows;
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

const MarkCase kMarkCases[] = {
    {"radio_dot", true, wkbgNormal, 4, 4, {"0110", "1111", "1111", "0110"}},
    {"radio_disc", true, wkbgType1, 2, 8,
     {"00111100", "01111110", "11111111", "11111111", "11111111", "11111111", "01111110", "00111100"}},
    {"radio_cross", true, wkbgType2, 3, 6, {"100001", "010010", "001100", "001100", "010010", "100001"}},
    {"check_tick", false, wkbgNormal, 3, 7,
     {"0000001", "0000011", "1000111", "1101110", "1111100", "0111000", "0010000"}},
    {"check_cross", false, wkbgType1, 3, 7,
     {"1100011", "0110110", "0011100", "0001000", "0011100", "0110110", "1100011"}},
    {"check_slash", false, wkbgType2, 3, 7,
     {"0000011", "0000110", "0001100", "0011000", "0110000", "1100000", "1000000"}},
};

class FlatButtonMarks : public FlatButtons, public testing::WithParamInterface<MarkCase> {};

// Compares the full square of the mark, pixel by pixel, on a checked control. The square starts at
// least two pixels inside the glyph box, so the frame's rows are left out.
TEST_P(FlatButtonMarks, AreDrawnAsTheirMasks) {
  const MarkCase& c = GetParam();
  TPoint box;
  TwkFlatCustomBtn* control = Make(c.radio, true, box);
  control->SetGlyphType(c.type);
  control->SetFrameStyle(wkbtAlwaysFlat);
  Form->Show();
  for (int y = 0; y < c.size; ++y)
    for (int x = 0; x < c.size; ++x) {
      // Zeros are checked as well as ones, so a stray pixel fails just like a missing one. For
      // radio_dot, row 0 is "0110": with the box at 1, 3 the pixel 5, 7 must be fill and 6, 7
      // mark.
      const TColor want = c.rows[static_cast<size_t>(y)][x] == '1' ? kMark : kGlyphBack;
      EXPECT_EQ(Pixel(control, box.x + c.offset + x, box.y + c.offset + y), ColorToRGB(want))
          << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FlatButtonMarks, testing::ValuesIn(kMarkCases),
                         [](const auto& i) { return std::string(i.param.name); });

using RadioButtons = FlatControlsTest;

// The parent makes the group: three buttons sit on one panel and two on another, and each panel
// keeps its own checked button.
TEST_F(RadioButtons, CheckingOneUnchecksItsGroupOnly) {
  auto* first = Place<TPanel>(10, 10, 180, 100);
  auto* second = Place<TPanel>(200, 10, 180, 100);
  TwkRadioButton* a[3];
  TwkRadioButton* b[2];
  std::vector<std::string> clicks;
  for (int i = 0; i < 3; ++i) {
    a[i] = Place<TwkRadioButton>(5, 5 + 20 * i, 150, 17, first);
    a[i]->Name = "a" + std::to_string(i);
    // Records the sender's name, so the test sees which button fired and not merely how many
    // events came.
    a[i]->OnClick = [&clicks](TObject* s) { clicks.push_back(static_cast<TComponent*>(s)->Name); };
  }
  for (int i = 0; i < 2; ++i) b[i] = Place<TwkRadioButton>(5, 5 + 20 * i, 150, 17, second);
  b[1]->SetChecked(true);
  a[0]->SetChecked(true);
  // Checking a[0] above may have been recorded too; from here on the list holds just what checking
  // a[2] causes.
  clicks.clear();

  a[2]->SetChecked(true);
  // a[0] loses its check in the same step, but without an OnClick of its own.
  EXPECT_EQ(clicks, std::vector<std::string>{"a2"});
  EXPECT_FALSE(a[0]->Checked());
  EXPECT_FALSE(a[1]->Checked());
  EXPECT_TRUE(a[2]->Checked());
  // TabStop moves with the check, so that Tab enters the group at its checked button.
  EXPECT_FALSE(a[0]->TabStop());
  EXPECT_TRUE(a[2]->TabStop());
  EXPECT_TRUE(b[1]->Checked());
  // Checked again: nothing.
  a[2]->SetChecked(true);
  EXPECT_EQ(clicks.size(), 1u);
  // The window learns the state once it exists.
  Form->Show();
  EXPECT_EQ(a[2]->Perform(BM_GETCHECK), LRESULT(BST_CHECKED));
  EXPECT_EQ(a[0]->Perform(BM_GETCHECK), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(a[2]->WindowStyle(), 0x4401000Bu);
}

// Three ways of giving a radio button the focus, by mouse, accelerator and Tab, each of which must
// also check it and uncheck its neighbour.
TEST_F(RadioButtons, ClickAccelAndTabCheck) {
  auto* edit = Place<TwkCheckBox>(10, 10, 150, 17);
  auto* one = Place<TwkRadioButton>(10, 40, 150, 17);
  auto* two = Place<TwkRadioButton>(10, 60, 150, 17);
  // The ampersand makes Z the accelerator that Alt+Z below relies on.
  two->SetCaption("&Zwei");
  int clicks = 0;
  one->OnClick = [&](TObject*) { ++clicks; };
  Form->Show();
  Click(one, 30, 8);
  EXPECT_TRUE(one->Checked());
  EXPECT_TRUE(one->Focused());
  // The click focuses and checks the button, yet OnClick comes once.
  EXPECT_EQ(clicks, 1);
  // The accelerator focuses, and so checks.
  edit->SetFocus();
  // The key goes to the focused check box, which has no accelerator of its own; the button with
  // the matching caption must still get it.
  Key(edit, Qt::Key_Z, "z", Qt::AltModifier);
  EXPECT_TRUE(two->Focused());
  EXPECT_TRUE(two->Checked());
  EXPECT_FALSE(one->Checked());
  // Tabbing onto a radio button checks it.
  one->SetTabStop(true);
  edit->SetFocus();
  // Without the TabStop set above Tab would pass by this button, since it lost its tab stop along
  // with its check.
  Key(edit, Qt::Key_Tab, "\t");
  EXPECT_TRUE(one->Focused());
  EXPECT_TRUE(one->Checked());
  EXPECT_FALSE(two->Checked());
}

TEST_F(RadioButtons, BottomAlignedGlyphLosesItsLastRow) {
  auto* radio = Place<TwkRadioButton>(10, 10, 150, 17);
  Look(radio);
  radio->SetFrameStyle(wkbtNormal);
  radio->SetHorzAlign(wbha_Bottom);
  Form->Show();
  // Box rows 6 .. 17 of a control 17 high: ring row 11 ("004422224400") is its bottom
  // row, ring row 12 falls outside.
  EXPECT_EQ(Pixel(radio, 1 + 2, 16), ColorToRGB(clWhite));
  // Ring row r lies on control row 5 + r, so row 11 is on 16, the last row of a control 17 high,
  // and row 12 would be on 17.
  EXPECT_EQ(Pixel(radio, 1 + 4, 16), ColorToRGB(0xE0E0E0));
  EXPECT_EQ(Pixel(radio, 1 + 2, 15), ColorToRGB(0xE0E0E0));  // ring row 10
  EXPECT_EQ(Pixel(radio, 1 + 4, 6), ColorToRGB(0x808080));   // ring row 1
}

using CheckBoxes = FlatControlsTest;

// Three clicks go once round the states. With AllowGrayed an unchecked box turns grayed first,
// then checked, then unchecked; without it the box just alternates.
TEST_F(CheckBoxes, ClicksCycleThroughTheStates) {
  for (bool grayed : {true, false}) {
    auto* box = Place<TwkCheckBox>(10, 10, 150, 17);
    box->SetAllowGrayed(grayed);
    std::vector<TCheckBoxState> seen;
    box->OnClick = [&](TObject*) { seen.push_back(box->State()); };
    Form->Show();
    for (int i = 0; i < 3; ++i) Click(box, 20, 8);
    if (grayed)
      EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
    else
      EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbChecked}));
    EXPECT_TRUE(box->Focused());
    // The next turn puts a new box in the same place, and this box's handler refers to variables
    // that end with the turn.
    delete box;
  }
}

// Counts a change of state and not a call: the first SetChecked gives 1, the next two calls find
// the box already checked, cbGrayed gives 2 and SetChecked(false) gives 3.
TEST_F(CheckBoxes, CodeChangesFireOnClickOncePerChange) {
  auto* box = Place<TwkCheckBox>(10, 10, 150, 17);
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  box->SetChecked(true);
  box->SetChecked(true);
  box->SetState(cbChecked);
  EXPECT_EQ(clicks, 1);
  box->SetState(cbGrayed);
  EXPECT_FALSE(box->Checked());
  // Checked() is false already, but the state still goes from grayed to unchecked, so this counts
  // as a change.
  box->SetChecked(false);
  EXPECT_EQ(clicks, 3);
  // Unlike a radio button, an unchecked check box keeps its tab stop.
  EXPECT_TRUE(box->TabStop());
}

TEST_F(CheckBoxes, SpaceTogglesOnKeyUpAndEnterDoesNot) {
  auto* box = Place<TwkCheckBox>(10, 10, 150, 17);
  Form->Show();
  box->SetFocus();
  Key(box, Qt::Key_Space, " ");
  EXPECT_TRUE(box->Checked());
  // The box is checked at this point, so a toggle by Enter would show up as unchecked.
  Key(box, Qt::Key_Return, "\r");
  EXPECT_TRUE(box->Checked());
}

TEST_F(CheckBoxes, GrayedShowsTheDotPattern) {
  auto* box = Place<TwkCheckBox>(10, 10, 150, 17);
  Look(box);
  box->SetFrameStyle(wkbtAlwaysFlat);
  box->SetAllowGrayed(true);
  box->SetState(cbGrayed);
  Form->Show();
  // The inner 9 x 9 of the box holds grey dots on the box's fill.
  const QImage image = Grab(box);
  // The box starts at row 2 and has a border of two pixels, which leaves rows 4 to 12 and columns
  // 2 to 10.
  int grey = 0, fill = 0;
  for (int y = 4; y < 13; ++y)
    for (int x = 2; x < 11; ++x) {
      grey += At(image, x, y) == ColorToRGB(0x808080);
      fill += At(image, x, y) == ColorToRGB(kGlyphBack);
    }
  EXPECT_GT(grey, 10);
  // 9 x 9 is 81, so the sum leaves no room for a third colour, while the exact place of the dots
  // stays open.
  EXPECT_EQ(grey + fill, 81);
}

TEST_F(CheckBoxes, DisabledLetsTheMouseThroughAndShowsGrey) {
  auto* panel = Place<TPanel>(10, 10, 200, 60);
  auto* box = Place<TwkCheckBox>(10, 10, 150, 17, panel);
  Look(box);
  box->SetFrameStyle(wkbtAlwaysFlat);
  box->SetCaption("&Klar");
  box->SetChecked(true);
  box->SetEnabled(false);
  auto* other = Place<TwkCheckBox>(10, 100, 150, 17);
  int panelDowns = 0;
  panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++panelDowns; };
  Form->Show();
  // The click is aimed at the disabled box, but its parent panel must receive it.
  Click(box, 20, 8);
  EXPECT_EQ(panelDowns, 1);
  other->SetFocus();
  // The accelerator must neither toggle the disabled box nor take the focus from the other one.
  Key(other, Qt::Key_K, "k", Qt::AltModifier);
  EXPECT_TRUE(box->Checked());
  EXPECT_TRUE(other->Focused());
  // The grey tick on the background colour, and the embossed caption.
  EXPECT_EQ(Pixel(box, 3 + 6, 2 + 3), ColorToRGB(0x808080));
  // The box's top row, outside the tick: a disabled box is filled with the control's colour and
  // not with the glyph background.
  EXPECT_EQ(Pixel(box, 3, 2 + 0), ColorToRGB(kBack));
  const QImage image = Grab(box);
  // An embossed caption is drawn in white and in grey, so both must occur to the right of the
  // glyph, from column 17 on.
  int white = 0, grey = 0;
  for (int y = 0; y < 17; ++y)
    for (int x = 17; x < 150; ++x) {
      white += At(image, x, y) == ColorToRGB(clWhite);
      grey += At(image, x, y) == ColorToRGB(0x808080);
    }
  EXPECT_GT(white, 5);
  EXPECT_GT(grey, 5);
  // Hovered while disabled: a flat frame stays away.
  box->SetFrameStyle(wkbtFlat);
  MovePointerTo(box, 60, 8);
  // The corner of the box, where an enabled flat box shows clBtnShadow under the pointer.
  EXPECT_EQ(Pixel(box, 0, 2), ColorToRGB(kBack));
  // Enabled again, the accelerator toggles.
  box->SetEnabled(true);
  // The same key that was ignored above now unchecks the box and moves the focus to it.
  Key(other, Qt::Key_K, "k", Qt::AltModifier);
  EXPECT_FALSE(box->Checked());
  EXPECT_TRUE(box->Focused());
}

}  // namespace
