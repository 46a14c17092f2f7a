// The flat edit and combo box, and the colour and font boxes, on the offscreen platform.
#include "wEdit.h"

#include "wAnimate.h"

#include "FlatControlsTestSupport.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TStrings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

// Red 32, green 63 and blue 63 in hex, dark enough that white frames and letters stand out from
// it.
constexpr TColor kField = 0x636332;

// The height of a line of the font.
int ScreenTextHeight(TFont* Font) {
  // Measures on a bitmap's canvas, so no window is needed. Expected heights come from the font the
  // platform really supplies and not from fixed numbers.
  TBitmap measure;
  measure.Canvas()->Font->Assign(*Font);
  return measure.Canvas()->TextHeight("Wg");
}

// A 1-pixel rectangle in the colour around the whole picture.
void ExpectOutline(const QImage& Image, TColor Color) {
  // The last column is w - 1 and the last row h - 1. The corners belong to two edges and are
  // looked at twice.
  const int w = Image.width(), h = Image.height();
  for (int x = 0; x < w; ++x) {
    EXPECT_TRUE(HasColor(Image, x, 0, Color));
    EXPECT_TRUE(HasColor(Image, x, h - 1, Color));
  }
  for (int y = 0; y < h; ++y) {
    EXPECT_TRUE(HasColor(Image, 0, y, Color));
    EXPECT_TRUE(HasColor(Image, w - 1, y, Color));
  }
}

// A pixel of the frame band: x and y below 0 count from the right and bottom edge.
struct EditSpot {
  // Negative values let one table serve whatever size the control ends up with: -1 is the last
  // column or row, -2 the one before it.
  int x, y;
  TColor color;
};

// One row of the frame table, used for the edit and for the combo box alike. The field where names
// the sides to draw, and it matters to the Adv styles: always_focus_frame passes wkefBottom and
// still expects its frame at the top. The field active means that the control has the focus.
struct EditFrameCase {
  const char* name;
  TwkEditType style;
  TwkEditFrameType where;
  bool active;
  std::vector<EditSpot> spots;
};
void PrintTo(const EditFrameCase& c, std::ostream* os) { *os << c.name; }

// Most rows probe both sides of a border, so a frame that is too thick fails as well as one that
// is too thin: always_thick_frame wants white at 1,1 and the field at 2,2. In always_shadow the
// bottom row is kNonShadow at column 1 and kShadow from column 2 on, with the right column built
// the same way. For the Adv rows, spots on sides that were not chosen must show the field, such as
// 5,-1 in adv_left_top_active.
const EditFrameCase kEditFrameCases[] = {
    {"normal", wketNormal, wkefBottom, false,
     {{0, 0, clBtnShadow}, {-1, -1, clBtnHighlight}, {1, 1, clBlack}, {-2, -2, cl3DLight}, {2, 2, kField}}},
    {"flat_inactive", wketFlat, wkefBottom, false, {{0, 0, kField}, {-1, -1, kField}, {1, 1, kField}}},
    {"flat_active", wketFlat, wkefBottom, true, {{0, 0, clBtnShadow}, {1, 1, clBlack}}},
    {"always_flat", wketAlwaysFlat, wkefBottom, true, {{0, 0, kField}, {-1, -1, kField}}},
    {"focus_frame_inactive", wketFlatFocusFrame, wkefBottom, false, {{0, 0, kField}, {-1, -1, kField}}},
    {"focus_frame_active", wketFlatFocusFrame, wkefBottom, true,
     {{0, 0, clWhite}, {-1, -1, clWhite}, {-1, 0, clWhite}, {1, 1, kField}}},
    {"always_focus_frame", wketAlwaysFlatFocusFrame, wkefBottom, false,
     {{0, 0, clWhite}, {0, -1, clWhite}, {1, 1, kField}}},
    {"always_thick_frame", wketAlwaysFlatThickFrame, wkefBottom, false,
     {{0, 0, clWhite}, {1, 1, clWhite}, {-2, -2, clWhite}, {2, 2, kField}}},
    {"raised_active", wketFlatRaised, wkefBottom, true,
     {{0, 0, cl3DLight}, {-1, -1, cl3DDkShadow}, {1, 1, clBtnFace}, {-2, -2, clBtnShadow}}},
    {"always_shadow", wketAlwaysFlatShadow, wkefBottom, false,
     {{-1, -1, kShadow}, {2, -1, kShadow}, {-1, 2, kShadow}, {1, -1, kNonShadow}, {-1, 1, kNonShadow}, {0, 0, kField}}},
    {"flat_shadow_inactive", wketFlatShadow, wkefBottom, false, {{-1, -1, kNonShadow}, {0, 0, kField}}},
    {"always_adv_underline", wketAlwaysAdvFocusFrame, wkefBottom, false,
     {{0, -1, clWhite}, {-1, -1, clWhite}, {0, 0, kField}, {-1, 0, kField}, {0, -2, kField}}},
    {"adv_left_top_active", wketAdvFocusFrame, wkefLeft | wkefTop, true,
     {{0, 5, clWhite}, {5, 0, clWhite}, {5, -1, kField}, {-1, 5, kField}}},
    {"adv_inactive", wketAdvFocusFrame, wkefBottom, false, {{5, -1, kField}}},
    {"always_adv_thick", wketAlwaysAdvThickFrame, wkefRight | wkefBottom, false,
     {{5, -1, clWhite}, {5, -2, clWhite}, {5, -3, kField}, {-2, 5, clWhite}, {-3, 1, kField}}},
};

class EditFrames : public FlatControlsTest, public testing::WithParamInterface<EditFrameCase> {};

TEST_P(EditFrames, DrawTheBandAroundTheField) {
  const EditFrameCase& c = GetParam();
  // Both controls must draw the same band from the same properties, so each case runs once for
  // either kind.
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "edit" : "combo box");
    TWinControl* control;
    // A generic lambda, because the setters are called on the concrete class, while the rest of
    // the test needs nothing beyond the TWinControl pointer stored here.
    auto setUp = [&](auto* box) {
      box->SetColor(kField);
      box->SetFrameStyle(c.style);
      box->SetFrameWhere(c.where);
      box->SetFrameColor(clWhite);
      box->SetShadowColor(kShadow);
      box->SetNonShadowColor(kNonShadow);
      control = box;
    };
    if (kind == 0)
      setUp(Place<TwkEdit>(10, 10, 120, 21));
    else
      setUp(Place<TwkComboBox>(10, 40, 120, 21));
    // A plain edit that can hold the focus, so that an inactive control really is without it.
    auto* other = Place<TEdit>(10, 200, 120, 21);
    Form->Show();
    if (c.active)
      control->SetFocus();
    else
      other->SetFocus();
    // One picture serves every spot of the case, so they all show the same state of the control.
    const QImage image = GrabWidget(control);
    for (const EditSpot& s : c.spots) {
      // For a picture 120 wide, -1 becomes 119, the last column.
      const int x = s.x < 0 ? image.width() + s.x : s.x;
      const int y = s.y < 0 ? image.height() + s.y : s.y;
      EXPECT_TRUE(HasColor(image, x, y, s.color));
    }
    // Both controls go before the next kind is placed, so its form starts without leftovers that
    // could take the focus.
    delete control;
    delete other;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EditFrames, testing::ValuesIn(kEditFrameCases),
                         [](const auto& i) { return std::string(i.param.name); });

using FlatEdit = FlatControlsTest;

// Checks the border in its default style and also the order of events: OnMouseEnter and
// OnMouseLeave must come when the frame has already been switched.
TEST_F(FlatEdit, HoverShowsTheFlatBorderAndTellsAfterTheFrame) {
  auto* other = Place<TEdit>(10, 200, 120, 21);
  const auto check = [&](auto* control) {
    control->SetColor(kField);
    std::vector<COLORREF> seen;
    // The picture is taken inside the handler. If the event came before the frame changed, the
    // corner would still show the old colour.
    control->OnMouseEnter = [&](TObject*) { seen.push_back(At(GrabWidget(control), 0, 0)); };
    control->OnMouseLeave = [&](TObject*) { seen.push_back(At(GrabWidget(control), 0, 0)); };
    Form->Show();
    other->SetFocus();
    EXPECT_TRUE(HasColor(GrabWidget(control), 0, 0, kField));
    MovePointerTo(control, 20, 5);
    // The point lies on the bare form, outside the controls, so the control sees the pointer
    // leave.
    MovePointerTo(Form, 300, 250);
    // The elements are read next, so the count must hold first. A failed ASSERT leaves just this
    // lambda, and the other control is still checked.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], ColorToRGB(clBtnShadow));
    EXPECT_EQ(seen[1], ColorToRGB(kField));
    // Focused, the border stays after the mouse leaves.
    control->SetFocus();
    MovePointerTo(control, 20, 5);
    MovePointerTo(Form, 300, 250);
    EXPECT_TRUE(HasColor(GrabWidget(control), 0, 0, clBtnShadow));
  };
  {
    SCOPED_TRACE("edit");
    check(Place<TwkEdit>(10, 10, 120, 21));
  }
  {
    SCOPED_TRACE("combo box");
    check(Place<TwkComboBox>(10, 40, 120, 21));
  }
}

TEST_F(FlatEdit, WindowPresetEditShowsAWhiteFrameAroundItsDarkField) {
  auto* edit = Place<TwkEdit>(10, 10, 140, 21);
  edit->SetColor(kField);
  edit->Font()->SetColor(clWhite);
  edit->SetFrameStyle(wketAlwaysFlatFocusFrame);
  edit->SetFrameColor(clWhite);
  edit->SetText("Lunge");
  auto* other = Place<TEdit>(10, 200, 120, 21);
  Form->Show();
  other->SetFocus();
  const QImage image = GrabWidget(edit);
  const int w = image.width(), h = image.height();
  ExpectOutline(image, clWhite);
  // The row just inside the outline is the field again, which shows that the frame is one pixel
  // thick.
  for (int x = 1; x < w - 1; ++x) EXPECT_TRUE(HasColor(image, x, 1, kField));
  EXPECT_TRUE(HasColor(image, w - 4, h / 2, kField));
  int text = 0;
  // Red tells letters from field: the field has 0x32 and white 0xFF, so above 0xC0 is mostly
  // letter even where edges are smoothed. Three pixels at the border are left out to keep the
  // white frame from being counted.
  for (int y = 3; y < h - 3; ++y)
    for (int x = 3; x < 40; ++x) text += qRed(image.pixel(x, y)) > 0xC0;
  EXPECT_GT(text, 10);  // white letters on the dark field
}

// Twenty wide letters do not fit into 60 pixels, so the text has to scroll, and even then it must
// not run into the band.
TEST_F(FlatEdit, TypedTextStaysInsideTheBand) {
  auto* edit = Place<TwkEdit>(10, 10, 60, 21);
  edit->SetColor(kField);
  edit->Font()->SetColor(clWhite);
  edit->SetFrameStyle(wketAlwaysFlat);
  Form->Show();
  edit->SetFocus();
  for (int i = 0; i < 20; ++i) Key(edit, Qt::Key_W, "W");
  const QImage image = GrabWidget(edit);
  int textPixels = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The band is three pixels on each side. There the field's colour is the one accepted;
      // inside it, whatever differs from the field counts as text.
      const bool band = x < 3 || y < 3 || x >= image.width() - 3 || y >= image.height() - 3;
      if (band)
        EXPECT_TRUE(HasColor(image, x, y, kField));
      else if (At(image, x, y) != ColorToRGB(kField))
        ++textPixels;
    }
  // Without this an edit that shows no text at all would pass.
  EXPECT_GT(textPixels, 20);
}

TEST_F(FlatEdit, EnterInsertsNothingWithEitherAlignment) {
  // Right alignment goes with other window styles than left alignment, as checked below, so Enter
  // must be tried with both.
  for (TAlignment alignment : {taLeftJustify, taRightJustify}) {
    auto* edit = Place<TwkEdit>(10, 10, 120, 21);
    edit->SetAlignment(alignment);
    std::vector<WORD> downs;
    int presses = 0;
    // OnKeyDown delivers virtual key codes, which is why the letters are compared as capitals
    // although the text is "ab".
    edit->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) { downs.push_back(Key); };
    edit->OnKeyPress = [&](TObject*, char32_t&) { ++presses; };
    Form->Show();
    edit->SetFocus();
    Key(edit, Qt::Key_A, "a");
    Key(edit, Qt::Key_Return, "\r");
    Key(edit, Qt::Key_B, "b");
    EXPECT_EQ(edit->Text(), "ab");
    EXPECT_EQ(downs, (std::vector<WORD>{'A', VK_RETURN, 'B'}));
    EXPECT_EQ(presses, 2);  // Enter never reaches OnKeyPress
    const bool right = alignment == taRightJustify;
    // The test is true if either bit is set, so a left-aligned edit must have neither of them.
    EXPECT_EQ((edit->WindowStyle() & (ES_MULTILINE | ES_RIGHT)) != 0, right);
    EXPECT_EQ((edit->LineEdit()->alignment() & Qt::AlignRight) != 0, right);
    // The handlers refer to variables of this turn, so the edit goes before they do.
    delete edit;
  }
}

// The height must equal one line of the font plus 8 pixels, first for a large font and then for a
// small one, so the edit has to shrink as well as grow.
TEST_F(FlatEdit, HeightFollowsTheFont) {
  auto* edit = Place<TwkEdit>(10, 10, 120, 21);
  edit->Font()->SetHeight(-20);
  EXPECT_EQ(edit->Height(), ScreenTextHeight(edit->Font()) + 8);
  edit->Font()->SetHeight(-9);
  EXPECT_EQ(edit->Height(), ScreenTextHeight(edit->Font()) + 8);
  // A frame property set before the window exists draws nothing and does not fail.
  auto* loose = new TwkEdit(Form);
  // The form is given as the owner, but no Parent is set, so there is no window to draw on;
  // setting the property must not create one either.
  loose->SetFrameStyle(wketAlwaysFlatThickFrame);
  EXPECT_FALSE(loose->HandleAllocated());
}

using FlatCombo = FlatControlsTest;

// Covers the whole look in one picture: outline, band, field, and the position, face and arrow of
// the drop button.
TEST_F(FlatCombo, PrintDialogBoxShowsAWhiteFrameAndTheBlackArrow) {
  auto* box = Place<TwkComboBox>(10, 10, 150, 21);
  box->SetStyle(csDropDownList);
  box->SetItemHeight(13);
  box->SetColor(0x717139);
  box->Font()->SetColor(clWhite);
  box->SetFrameStyle(wketAlwaysFlatFocusFrame);
  box->SetFrameColor(clWhite);
  box->Items()->Add("Drucker");
  box->SetItemIndex(0);
  auto* other = Place<TEdit>(10, 200, 120, 21);
  Form->Show();
  other->SetFocus();
  const QImage image = GrabWidget(box);
  const int w = image.width(), h = image.height();
  ExpectOutline(image, clWhite);
  EXPECT_TRUE(HasColor(image, 2, h / 2, 0x717139));  // the band
  const QRgb field = image.pixel(5, h / 2);  // Qt's field, shaded a little
  // In this colour value red is the low byte, 39, and green and blue are 71. The three differences
  // are added up, and a sum below 0x60 allows for the shading.
  EXPECT_LT(std::abs(qRed(field) - 0x39) + std::abs(qGreen(field) - 0x71) + std::abs(qBlue(field) - 0x71), 0x60);
  // The button over the right end, as wide as a scroll bar, with the arrow centred.
  TwNWBitColBtn* button = box->DropButton();
  // The pointer is used right away, so the test stops here if there is no button.
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Width(), GetSystemMetrics(SM_CXVSCROLL));
  // The button keeps two pixels clear at the top, right and bottom. The rectangle's right and
  // bottom are exclusive, so the columns w - 2 and w - 1 stay with the band.
  EXPECT_EQ(button->BoundsRect(), TRect(w - button->Width() - 2, 2, w - 2, h - 2));
  EXPECT_TRUE(button->AutoBackColor());
  EXPECT_TRUE(HasColor(image, button->Left() + 1, 3, clBtnFace));
  // A 1 is a black pixel and a dot the button's face; the dots are checked too, so the arrow's
  // outline must be exact.
  const char* const arrow[] = {"1111111", ".11111.", "..111..", "...1..."};
  const int left = button->Left() + static_cast<int>(button->GlyphMargin());
  // Centres the four rows of the arrow. For a button 17 high, (17 - 1 - 4) / 2 + 1 is 7, so the
  // arrow starts 7 rows below the button's top.
  const int top = button->Top() + (button->Height() - 1 - 4) / 2 + 1;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_TRUE(HasColor(image, left + x, top + y, arrow[y][x] == '1' ? clBlack : clBtnFace));
}

TEST_F(FlatCombo, ButtonOpensTheListOnceAndHidesForASimpleBox) {
  auto* box = Place<TwkComboBox>(10, 10, 150, 21);
  box->Items()->Add("Eins");
  box->Items()->Add("Zwei");
  int drops = 0;
  box->OnDropDown = [&](TObject*) { ++drops; };
  Form->Show();
  TwNWBitColBtn* button = box->DropButton();
  // The middle of the button in the coordinates of the box, since the mouse events below are sent
  // to the box.
  const int x = button->Left() + button->Width() / 2, y = button->Top() + button->Height() / 2;
  // The press is the button's alone: the box does not open its list by itself.
  Mouse(box, QEvent::MouseButtonPress, x, y);
  EXPECT_FALSE(box->DroppedDown());
  Mouse(box, QEvent::MouseButtonRelease, x, y);
  // The list opens on the release and not on the press, and OnDropDown comes once for the full
  // click.
  EXPECT_TRUE(box->DroppedDown());
  EXPECT_EQ(drops, 1);
  box->SetDroppedDown(false);
  // A simple box has its list always open: the button goes out of sight above it.
  box->SetStyle(csSimple);
  // For a button 17 high the top goes to -34, so even its lower edge ends above the box.
  EXPECT_EQ(button->Top(), -2 * button->Height());
  // The height still follows the box, less two pixels above and two below, although the button is
  // out of sight.
  EXPECT_EQ(button->Height(), box->Height() - 4);
  box->SetStyle(csDropDown);
  EXPECT_EQ(button->Top(), 2);
}

// The Button properties of the box are checked at the button itself, so a value that the box
// merely stored would fail.
TEST_F(FlatCombo, ButtonPropertiesAreTheDropButtons) {
  auto* box = Place<TwkComboBox>(10, 10, 150, 21);
  TwNWBitColBtn* button = box->DropButton();
  EXPECT_TRUE(box->ButtonFrame());
  EXPECT_TRUE(box->ButtonFlat());
  EXPECT_EQ(box->ButtonColor(), clBtnFace);
  EXPECT_EQ(box->ButtonShadowColor(), clBtnShadow);
  EXPECT_EQ(box->ButtonHighLightColor(), clBtnHighlight);
  box->SetButtonFrame(false);
  box->SetButtonColor(clNavy);
  box->SetButtonShadowColor(clRed);
  box->SetButtonHighLightColor(clLime);
  EXPECT_FALSE(button->Frame());
  EXPECT_EQ(button->Color(), clNavy);
  EXPECT_EQ(button->ShadowColor(), clRed);
  EXPECT_EQ(button->HighLightColor(), clLime);
  // Flat follows at the next frame paint.
  box->SetButtonFlat(false);
  Form->Show();
  EXPECT_FALSE(button->Flat());
  box->SetButtonFlat(true);
  // With the window on screen the new value reaches the button without a further call here.
  EXPECT_TRUE(button->Flat());
}

// --- colour box ------------------------------------------------------------------

constexpr TkwColorMode kProgramOptions = wkmColors | wkmNames | wkmStdColors | wkmExtraColors | wkmFerrandelColor;

class ColorBox : public FlatControlsTest {
protected:
  // OnChange is attached after the options are set, so filling the list does not add to the count.
  TwkColorComboBox* MakeBox(TkwColorMode Options = kProgramOptions) {
    auto* box = Place<TwkColorComboBox>(10, 10, 160, 21);
    box->SetColorOptions(Options);
    box->OnChange = [this](TObject*) { ++changes; };
    return box;
  }
  // GoogleTest builds a new fixture for every test, so the count starts at 0 each time.
  int changes = 0;
};

TEST_F(ColorBox, TableHoldsDistinctNamedColours) {
  ASSERT_EQ(wkColorTableCount(), 164);
  // A set drops duplicates, so 164 elements mean that no colour occurs twice in the table.
  std::set<TColor> colors;
  for (int i = 0; i < wkColorTableCount(); ++i) colors.insert(wkColorTable()[i].Color);
  EXPECT_EQ(colors.size(), 164u);
  // The extra colours are the web colours of the same name; three names are misspelt.
  const std::pair<const char*, const char*> misspelt[] = {
      {"Anitquewhite", "antiquewhite"}, {"Blancedalmomd", "blanchedalmond"}, {"Lemonciffon", "lemonchiffon"}};
  // The extra colours follow directly on the standard ones, so this range covers them and nothing
  // else.
  for (int i = wkStdColorCount; i < wkStdColorCount + wkExtraColorCount; ++i) {
    std::string web = wkColorTable()[i].Name;
    // The misspelt names stay as they are in the table; they are corrected just here, since Qt
    // would not know them.
    for (const auto& m : misspelt)
      if (web == m.first) web = m.second;
    const QColor q = QColor::fromString(QString::fromStdString(web).toLower());
    ASSERT_TRUE(q.isValid()) << web;
    // RGB puts red in the low byte. The web colour aliceblue is F0F8FF and thus becomes 0xFFF8F0,
    // as checked again below.
    EXPECT_EQ(wkColorTable()[i].Color, TColor(RGB(q.red(), q.green(), q.blue()))) << web;
  }
  const auto find = [](const std::string& name) {
    for (int i = 0; i < wkColorTableCount(); ++i)
      if (name == wkColorTable()[i].Name) return i;
    return -1;
  };
  EXPECT_EQ(wkColorTable()[find("Aliceblue")].Color, 0xFFF8F0);
  EXPECT_EQ(wkColorTable()[find("Gold")].Color, 0x00D7FF);
  EXPECT_EQ(wkColorTable()[find("Blancedalmomd")].Color, 0xCDEBFF);
  EXPECT_EQ(wkColorTable()[find("Mediumpurple")].Color, 0xDB7093);
  // Pins the order of these two neighbours, which a sorting of the table would turn round.
  EXPECT_EQ(find("Lightgreen") + 1, find("Lightgray"));
  EXPECT_EQ(wkColorTable()[find("FerrandelSoft")].Color, 0xFF99FF);
  // System colours are stored as a high byte FF with the Windows index below it and not as RGB:
  // index 0 for the scroll bar and 0x18, or 24, for the tip background.
  EXPECT_EQ(wkColorTable()[find("clScrollBar")].Color, TColor(0xFF000000u));
  EXPECT_EQ(wkColorTable()[find("clInfoBk")].Color, TColor(0xFF000018u));
}

// The counts fit the table of 164: the standard and extra colours are 138, FerrandelSoft makes
// 139, and with the 25 system colours in its place it is 163.
TEST_F(ColorBox, ListsWhatTheOptionsChoose) {
  auto* program = MakeBox();
  EXPECT_EQ(program->Items()->Count(), 139);
  EXPECT_EQ(program->Items()->Get(0), "Black");
  EXPECT_EQ(program->Items()->Get(138), "FerrandelSoft");
  auto* initial = Place<TwkColorComboBox>(10, 40, 160, 21);
  // Placed without MakeBox, so this box shows the options, frame and button that the constructor
  // sets.
  EXPECT_EQ(initial->ColorOptions(), wkmColors | wkmNames | wkmStdColors | wkmExtraColors | wkmSysColors);
  EXPECT_EQ(initial->Items()->Count(), 163);
  EXPECT_EQ(initial->FrameStyle(), wketNormal);
  EXPECT_FALSE(initial->ButtonFlat());
  // Nothing chosen: the standard colours as swatches.
  program->SetColorOptions(0);
  EXPECT_EQ(program->Items()->Count(), 16);
  // The fallback is also what the property reports, not the 0 that was set.
  EXPECT_EQ(program->ColorOptions(), wkmColors | wkmStdColors);
}

TEST_F(ColorBox, ColorValueSelectsTheFirstEntryOfThatColour) {
  auto* box = MakeBox();
  box->SetColorValue(clYellow);
  EXPECT_EQ(box->ColorValue(), clYellow);
  EXPECT_EQ(box->ColorName(), "Yellow");
  EXPECT_EQ(changes, 1);
  box->SetColorValue(clYellow);  // the same colour again
  // Setting the selected colour again still counts: the event follows each assignment that finds
  // an entry.
  EXPECT_EQ(changes, 2);
  box->SetColorValue(0x123456);
  // A colour that is not listed clears the selection without an event. ColorValue then gives 0,
  // the same as for black, so ItemIndex or the empty name has to tell the two apart.
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(box->ColorValue(), 0);
  EXPECT_EQ(box->ColorName(), "");
  EXPECT_EQ(changes, 2);
}

TEST_F(ColorBox, ColorNameIsFoundWithoutRegardToCase) {
  auto* box = MakeBox();
  box->SetColorName("gold");
  // The name comes back in the table's spelling and not as it was typed.
  EXPECT_EQ(box->ColorName(), "Gold");
  EXPECT_EQ(box->ColorValue(), 0x00D7FF);
  EXPECT_EQ(changes, 1);
  // An unknown name means colour 0: black is selected, and that is a change.
  box->SetColorName("Sunset");
  EXPECT_EQ(box->ColorName(), "Black");
  EXPECT_EQ(box->ColorValue(), 0);
  EXPECT_EQ(changes, 2);
}

TEST_F(ColorBox, ValueSetRightAfterConstructionIsSelectedOnceShown) {
  auto* box = MakeBox();
  // Set while the form is not shown; the selection must survive the making of the window.
  box->SetColorValue(0x2FFFAD);
  Form->Show();
  // Lets waiting messages run first, so the checks see the box in its settled state.
  Application->ProcessMessages();
  EXPECT_TRUE(box->HandleAllocated());
  EXPECT_EQ(box->ColorValue(), 0x2FFFAD);
  EXPECT_EQ(box->ColorName(), "Greenyellow");
  // The window made again keeps the selection.
  box->Font()->SetHeight(-14);
  EXPECT_EQ(box->ColorName(), "Greenyellow");
  // A row is one line of the font plus 3 pixels, so it must grow with the new font height.
  EXPECT_EQ(box->ItemHeight(), ScreenTextHeight(box->Font()) + 3);
}

// The box asks for user colours with rising numbers until the handler refuses one. Here 0, 1 and 2
// are taken and 3 is refused, so four questions give three entries.
TEST_F(ColorBox, UserColoursFollowTheTable) {
  auto* box = Place<TwkColorComboBox>(10, 10, 160, 21);
  std::vector<int> asked;
  box->OnUserColor = [&](TObject*, int n, std::string& name, TColor& color, bool& add) {
    asked.push_back(n);
    // Name and colour arrive preset, and the handler overwrites both.
    EXPECT_EQ(name, "-User-");
    EXPECT_EQ(color, 0);
    add = n < 3;
    name = "Mine " + std::to_string(n);
    color = 0x010203 + n;
  };
  // The handler must be in place before this line, because setting the options fills the list and
  // asks for the colours.
  box->SetColorOptions(wkmColors | wkmNames | wkmStdColors | wkmOtherColors);
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));
  // The 16 standard colours take the indexes 0 to 15 and the three user colours 16 to 18.
  ASSERT_EQ(box->Items()->Count(), 19);
  EXPECT_EQ(box->Items()->Get(16), "Mine 0");
  EXPECT_EQ(box->Items()->Get(18), "Mine 2");
  // 0x010203 + 2 is 0x010205, the colour given for number 2.
  box->SetColorValue(0x010205);
  EXPECT_EQ(box->ColorName(), "Mine 2");
}

TEST_F(ColorBox, PickingAnotherColourFiresOnChangeThenOnClick) {
  auto* box = MakeBox();
  // Both handlers write into one string, so it shows their order as well as how often each was
  // called.
  std::string order;
  box->OnChange = [&](TObject*) { order += "change "; };
  box->OnClick = [&](TObject*) { order += "click "; };
  Form->Show();
  box->SetFocus();
  order.clear();  // showing refilled the list and chose the colour again
  Key(box, Qt::Key_Down);
  EXPECT_EQ(box->ColorName(), "Maroon");
  EXPECT_EQ(order, "change click ");
}

TEST_F(ColorBox, ShowsSwatchAndName) {
  auto* box = MakeBox();
  box->SetColor(0x717139);
  box->Font()->SetColor(clWhite);
  box->SetColorValue(clRed);
  Form->Show();
  const QImage image = GrabWidget(box);
  // Somewhere in the row: the swatch's frame in the font colour around red, then the name.
  int red = 0, frame = 0, left = image.width(), right = 0;
  // Leaves out three pixels at every edge, so that the box's own border is not taken for part of
  // the row.
  for (int y = 3; y < image.height() - 3; ++y)
    for (int x = 3; x < image.width() - 3; ++x) {
      const COLORREF p = At(image, x, y);
      // Pure red belongs to the swatch; left and right end up as its first and last column.
      if (p == ColorToRGB(clRed)) {
        ++red;
        left = std::min(left, x);
        right = std::max(right, x);
      }
      if (p == ColorToRGB(clWhite)) ++frame;
    }
  EXPECT_GT(red, 20);
  EXPECT_TRUE(HasColor(image, left - 1, image.height() / 2, clWhite));
  // The count must exceed twice the swatch's width, roughly the upper and lower edge of its frame:
  // for red from 5 to 20 that is more than 30.
  EXPECT_GT(frame, 2 * (right - left));
}

// --- font box --------------------------------------------------------------------

// A face that only the printer knows.
class FontBoxWithPrinterFace : public TwkFontComboBox {
public:
  using TwkFontComboBox::TwkFontComboBox;
  static constexpr const char* kFace = "Printer Gothic";

protected:
  // Adds one made-up face after the real ones, and does so just while the printer is among the
  // devices. The test can thus make the face come and go without a printer being installed.
  void FillFontList() override {
    TwkFontComboBox::FillFontList();
    if (!(Device() & wkfdPrinter)) return;
    LOGFONT lf{};
    // snprintf cuts the name to the field's size and ends it with a zero.
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", kFace);
    lf.lfPitchAndFamily = FF_ROMAN;
    // The type marks the face as one that belongs to the device and is not TrueType.
    AddFont(lf, DEVICE_FONTTYPE);
  }
};

using FontBox = FlatControlsTest;

TEST_F(FontBox, ListsTheScreenFacesSortedWithTheirKind) {
  auto* box = Place<TwkFontComboBox>(10, 10, 200, 21);
  ASSERT_GT(box->Items()->Count(), 0);
  EXPECT_GE(box->Items()->IndexOf("Arial"), 0);
  // Comparing neighbours is enough to prove the order. The comparison ignores case, and equal
  // names may stand next to each other.
  for (int i = 1; i < box->Items()->Count(); ++i)
    EXPECT_LE(AnsiCompareText(box->Items()->Get(i - 1), box->Items()->Get(i)), 0);
  EXPECT_EQ(box->Device(), TwkFontDevice(wkfdScreen));
  EXPECT_GE(box->ItemHeight(), 12);

  const int all = box->Items()->Count();
  box->SetFontOptions(wkftTrueTypeOnly);
  EXPECT_LE(box->Items()->Count(), all);
  // The Objects slot holds no object here but the face's type bits, stored as a pointer value; it
  // must not be followed or freed.
  for (int i = 0; i < box->Items()->Count(); ++i)
    EXPECT_TRUE(reinterpret_cast<uintptr_t>(box->Items()->Objects(i)) & TRUETYPE_FONTTYPE);
  // The new options replace the earlier ones. Courier New has a fixed pitch and stays, while Arial
  // does not and drops out.
  box->SetFontOptions(wkftFixedOnly);
  EXPECT_GE(box->Items()->IndexOf("Courier New"), 0);
  EXPECT_LT(box->Items()->IndexOf("Arial"), 0);
}

TEST_F(FontBox, LosingThePrinterFaceEmptiesTheNameWithOneChange) {
  auto* box = Place<FontBoxWithPrinterFace>(10, 10, 200, 21);
  int changes = 0;
  box->OnChange = [&](TObject*) { ++changes; };
  // No face has been chosen yet, so relisting with the printer must not report a change.
  box->SetDevice(wkfdScreen | wkfdPrinter);
  EXPECT_EQ(changes, 0);
  box->SetFontName(FontBoxWithPrinterFace::kFace);
  EXPECT_EQ(box->FontName(), FontBoxWithPrinterFace::kFace);
  EXPECT_EQ(changes, 1);
  // The chosen face drops out of the list with the printer. The name becomes empty, and this is
  // reported once, however the list is rebuilt.
  box->SetDevice(wkfdScreen);
  EXPECT_EQ(box->FontName(), "");
  EXPECT_LT(box->Items()->IndexOf(FontBoxWithPrinterFace::kFace), 0);
  EXPECT_EQ(changes, 2);
  // An empty device set means the screen.
  box->SetFontName("arial");
  changes = 0;
  box->SetDevice(0);
  EXPECT_EQ(box->Device(), TwkFontDevice(wkfdScreen));
  // The name was set as "arial" and comes back as the list spells it; it outlasts the relisting,
  // because the device set is the screen as before.
  EXPECT_EQ(box->FontName(), "Arial");
  EXPECT_EQ(changes, 0);
  // Installed or removed fonts relist the faces and keep the one chosen.
  box->Perform(WM_FONTCHANGE);
  EXPECT_EQ(box->FontName(), "Arial");
  EXPECT_EQ(changes, 0);
}

TEST_F(FontBox, RowShowsTheGlyphWithoutItsTransparentColour) {
  class Drawn : public TwkFontComboBox {
  public:
    using TwkFontComboBox::TwkFontComboBox;
    // Draws one row on an image instead of the window, so the pixels can be compared exactly. The
    // canvas must be bound before the brush and font are set and released again after the drawing.
    void Draw(QImage* Image, int Index) {
      Canvas()->BindImage(Image);
      Canvas()->Brush->SetColor(clNavy);
      Canvas()->Font->SetColor(clWhite);
      DrawItem(Index, TRect(0, 0, Image->width(), Image->height()), 0);
      Canvas()->Unbind();
    }
  };
  auto* box = Place<Drawn>(10, 10, 200, 21);
  box->SetFontOptions(wkftTrueTypeOnly);
  ASSERT_GT(box->Items()->Count(), 0);
  QImage row(200, 16, QImage::Format_RGB32);
  box->Draw(&row, 0);
  // The glyph is 12 high in a row of 16, so two rows stay free above it.
  const int top = (16 - 12) / 2;
  TBitmap* glyph = TrueTypeGlyph();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const TColor g = glyph->Canvas()->Pixel(x, y);
      // Where the glyph has its transparent 0x008000 the navy of the row must show through; every
      // other pixel keeps its own colour. The glyph starts in column 2.
      EXPECT_TRUE(HasColor(row, 2 + x, top + y, g == 0x008000 ? clNavy : g)) << x << "," << y;
    }
}

// Fault: drawn through a window's painter the glyph showed as a black-and-white
// block in the box and in every row of its list.
TEST_F(FontBox, TheBoxAndItsListShowTheGlyphInItsColours) {
  auto* box = Place<TwkFontComboBox>(10, 10, 200, 21);
  box->SetFontOptions(wkftTrueTypeOnly);
  ASSERT_GT(box->Items()->Count(), 0);
  box->SetItemIndex(0);
  Form->Show();
  struct Inks {
    int teal = 0, purple = 0, key = 0;
  };
  const auto inks = [](const QImage& image) {
    Inks n;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // Drops the alpha byte. Qt keeps red in the high byte, the reverse of the colours
        // elsewhere in this file, so 0x808000 is looked for as 0x008080.
        const QRgb c = image.pixel(x, y) & 0xFFFFFF;
        n.teal += c == 0x008080;    // $808000
        n.purple += c == 0x800080;  // $800080
        n.key += c == 0x008000;     // the transparent $008000
      }
    return n;
  };
  const Inks inBox = inks(GrabWidget(box));
  EXPECT_GT(inBox.teal, 10);
  EXPECT_GT(inBox.purple, 5);
  EXPECT_EQ(inBox.key, 0);
  // The open list is drawn by Qt's own view and must be grabbed apart from the box; the events
  // have to run first so that it gets painted.
  box->Combo()->showPopup();
  QApplication::processEvents();
  QAbstractItemView* view = box->Combo()->view();
  const Inks inList = inks(view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32));
  // The rows that fit entirely: a view 100 high with rows of 16 shows 6, or fewer if the list is
  // shorter.
  const int rows = std::min(box->Items()->Count(), view->viewport()->height() / box->ItemHeight());
  // With TrueType faces alone each row carries the same glyph as the box. A row cut off at the
  // bottom may add some pixels, hence at least and not exactly.
  EXPECT_GE(inList.teal, rows * inBox.teal) << rows << " rows";
  EXPECT_GE(inList.purple, rows * inBox.purple);
  EXPECT_EQ(inList.key, 0);
  box->Combo()->hidePopup();
}

TEST(FontGlyphs, AreTwelvePixelsSquareWithTheirTransparentCorner) {
  // For each glyph the colour of its bottom-left pixel, which stands for transparent, and one
  // further pixel that identifies the drawing.
  struct {
    TBitmap* glyph;
    TColor corner;
    int x, y;
    TColor ink;
  } cases[] = {{TrueTypeGlyph(), 0x008000, 0, 0, 0x808000},
               {DeviceFontGlyph(), 0x008000, 2, 0, clBlack},
               {RasterFontGlyph(), clWhite, 1, 0, 0x808080}};
  for (const auto& c : cases) {
    ASSERT_EQ(c.glyph->Width(), 12);
    ASSERT_EQ(c.glyph->Height(), 12);
    EXPECT_EQ(c.glyph->Canvas()->Pixel(0, 11), c.corner);
    EXPECT_EQ(c.glyph->Canvas()->Pixel(c.x, c.y), c.ink);
  }
  EXPECT_EQ(RasterFontGlyph()->Canvas()->Pixel(0, 0), clWhite);
  // Two calls return the same bitmap, so it is shared between its users and a caller must not
  // delete it.
  EXPECT_EQ(RasterFontGlyph(), RasterFontGlyph());
}

}  // namespace
