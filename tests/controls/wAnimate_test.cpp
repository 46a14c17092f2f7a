// The colour buttons: mouse, keys, focus marks and the faces they paint.
#include "wAnimate.h"

#include "PaintedControls.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TEdit.h"
#include "TFont.h"
#include "WinApi.h"

#include <QTest>

#include <functional>
#include <set>

namespace {

// The bytes run blue, green, red from high to low, so the last one, 0x39, is the red part; FaceRGB
// below spells the same colour through RGB and has to change with it.
constexpr TColor Face = 0x00717139;
// Parent has to equal the colour that PaintedForm::SetUp gives the form, since the tests compare
// it with pixels where the form shows through.
const COLORREF FaceRGB = RGB(0x39, 0x71, 0x71), White = RGB(255, 255, 255), Black = RGB(0, 0, 0),
               Grey = RGB(128, 128, 128), Parent = RGB(10, 20, 30);

// Non-antialiased text leaves no blended edge pixels. The tests depend on that, as inkIn and boxOf
// compare colours exactly and a smoothed caption would spoil their counts and boxes.
template <class T>
void styleAsDialogButton(T* b, const char* caption) {
  b->SetColor(Face);
  b->Font()->SetColor(clWhite);
  b->Font()->SetStyle(TFontStyles() << fsBold);
  b->Font()->SetQuality(fqNonAntialiased);
  b->SetCaption(caption);
}

// Pixels of the image that are neither of the given colours, inside a rectangle.
int inkIn(const QImage& img, const TRect& r, std::set<COLORREF> background) {
  // The right and bottom edges are excluded, as in boxOf. A set's count is 0 or 1, so each pixel
  // whose colour is missing from the background adds exactly one.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += background.count(At(img, x, y)) == 0;
  return n;
}

// The bounding box of the pixels of one colour inside a rectangle.
TRect boxOf(const QImage& img, const TRect& r, COLORREF color) {
  // The box starts inside out, so the first hit sets all four edges. A single hit at (5, 7) gives
  // (5, 7, 6, 8), right and bottom being exclusive. Without a hit it stays inverted with left
  // greater than right, so a caller has to check for that before trusting the edges.
  TRect box(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (At(img, x, y) == color) box = TRect(std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                                              std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1));
  return box;
}

using ColorButtons = PaintedForm;

TEST_F(ColorButtons, MousePressDragOutAndBackAndReleaseOnBothKinds) {
  auto* windowed = Make<TwColorBtn>(10, 10, 100, 26);
  auto* plain = Make<TwNWColorBtn>(10, 60, 100, 26);
  // The casts give the braced list one element type. Down is not reached through TControl here,
  // which is why the lambda below picks the concrete pointer again.
  for (TControl* b : {static_cast<TControl*>(windowed), static_cast<TControl*>(plain)}) {
    SCOPED_TRACE(b == windowed ? "windowed" : "non-windowed");
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    const auto down = [&] { return b == windowed ? windowed->Down() : plain->Down(); };
    Mouse(b, QEvent::MouseButtonPress, 50, 13);
    EXPECT_TRUE(down());
    // The button is 100 wide, so x = 150 lies 50 pixels past its right edge. The button stays
    // pressed inside but shows up while the pointer is out, and the move to (60, 10) brings it
    // down again.
    Mouse(b, QEvent::MouseMove, 150, 13);
    EXPECT_FALSE(down());
    Mouse(b, QEvent::MouseMove, 60, 10);
    EXPECT_TRUE(down());
    // Leaving over the top edge and letting go there must cancel the press: no click is counted,
    // and the full click that follows must bring the count to exactly 1.
    Mouse(b, QEvent::MouseMove, 50, -20);
    Mouse(b, QEvent::MouseButtonRelease, 50, -20);
    EXPECT_FALSE(down());
    EXPECT_EQ(clicks, 0);
    Click(b, 50, 13);
    EXPECT_FALSE(down());
    EXPECT_EQ(clicks, 1);
    // A right press does not press the button.
    Mouse(b, QEvent::MouseButtonPress, 50, 13, Qt::RightButton);
    EXPECT_FALSE(down());
    Mouse(b, QEvent::MouseButtonRelease, 50, 13, Qt::RightButton);
  }
  // The windowed button was handled first, so this also shows that pressing the non-windowed one
  // afterwards did not take the focus away.
  EXPECT_TRUE(windowed->Focused());
}

TEST_F(ColorButtons, SpaceBarPressesOnKeyDownAndClicksOnKeyUpUnseenByKeyHandlers) {
  auto* b = Make<TwColorBtn>(10, 10, 100, 26);
  b->SetFocus();
  std::string log;
  b->OnClick = [&](TObject*) { log += "click "; };
  b->OnKeyDown = [&](TObject*, WORD& k, TShiftState) { log += "down" + std::to_string(k) + " "; };
  b->OnKeyUp = [&](TObject*, WORD& k, TShiftState) { log += "up" + std::to_string(k) + " "; };
  // Press and release are sent as separate events because the state between them matters: the
  // button must be down with nothing logged yet. The Key call further down yields both key events
  // at once.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(b->Widget(), &press);
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(log, "");
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(b->Widget(), &release);
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(log, "click ");
  // An ordinary key is the counter-check: it reaches both handlers with its key code, 65 for A,
  // and adds no click.
  Key(b, Qt::Key_A, "a");
  EXPECT_EQ(log, "click down65 up65 ");
}

// A second form: an edit, a Default and a Cancel button.
class DialogKeys : public PaintedForm {
protected:
  void SetUp() override {
    // The base has to run first, as it creates the form that Make puts the controls on.
    PaintedForm::SetUp();
    edit = Make<TEdit>(10, 10, 100, 21);
    ok = Make<TwColorBtn>(10, 40, 100, 26);
    ok->SetCaption("&Speichern");
    // Only ok gets a ModalResult. cancel keeps its initial one, which the tests use to see mrNone
    // arrive at the form.
    ok->ModalResult = mrOk;
    ok->SetDefault(true);
    cancel = Make<TwColorBtn>(120, 40, 100, 26);
    cancel->SetCaption("Abbrechen");
    cancel->Cancel = true;
    ok->OnClick = [this](TObject*) { log += "ok "; };
    cancel->OnClick = [this](TObject*) { log += "cancel "; };
    // The focus starts in the edit, so that no button holds it and the Default one is the active
    // one when a test begins.
    edit->SetFocus();
  }
  TEdit* edit = nullptr;
  TwColorBtn* ok = nullptr;
  TwColorBtn* cancel = nullptr;
  // Shared by both click handlers and never cleared by the tests, so each expectation lists all
  // clicks so far. The base's TearDown destroys the form before this member goes, so the handlers
  // do not outlive it.
  std::string log;
};

TEST_F(DialogKeys, EnterClicksTheFocusedButtonOrTheDefaultOne) {
  EXPECT_TRUE(ok->Active());
  EXPECT_FALSE(cancel->Active());
  Key(edit, Qt::Key_Return, "\r");
  EXPECT_EQ(log, "ok ");
  EXPECT_EQ(form->ModalResult(), mrOk);
  // A focused button takes over the active role from the Default one, so the Enter below clicks
  // cancel although ok is still Default.
  cancel->SetFocus();
  EXPECT_FALSE(ok->Active());
  EXPECT_TRUE(cancel->Active());
  Key(cancel, Qt::Key_Return, "\r");
  EXPECT_EQ(log, "ok cancel ");
  // Every click hands its ModalResult to the form, also 0.
  EXPECT_EQ(form->ModalResult(), mrNone);
  // The window style carries the kind of push button.
  EXPECT_EQ(cancel->WindowStyle() & BS_TYPEMASK, DWORD(BS_DEFPUSHBUTTON));
  // The style moves with the active role, not with the Default property: ok loses BS_DEFPUSHBUTTON
  // while cancel is focused and regains it once the edit has the focus.
  EXPECT_EQ(ok->WindowStyle() & BS_TYPEMASK, DWORD(BS_PUSHBUTTON));
  edit->SetFocus();
  EXPECT_EQ(ok->WindowStyle() & BS_TYPEMASK, DWORD(BS_DEFPUSHBUTTON));
  // Default taken away: Enter in the edit clicks nothing.
  ok->SetDefault(false);
  EXPECT_FALSE(ok->Active());
  Key(edit, Qt::Key_Return, "\r");
  EXPECT_EQ(log, "ok cancel ");
}

TEST_F(DialogKeys, EscapeClicksCancelButNotWithAModifierHeld) {
  for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
    // The log must stay empty through all three rounds, so a click caused by one modifier would
    // also fail the rounds after it.
    QTest::keyClick(edit->Widget(), Qt::Key_Escape, held);
    EXPECT_EQ(log, "") << held;
  }
  QTest::keyClick(edit->Widget(), Qt::Key_Escape);
  EXPECT_EQ(log, "cancel ");
  EXPECT_EQ(form->ModalResult(), mrNone);
}

TEST_F(DialogKeys, AcceleratorClicks) {
  // Lower case matches the S marked in "&Speichern", and the result 1 says that a control took the
  // character. "Abbrechen" marks no letter, so 'a' gives 0 although the caption begins with it.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 's', 0), 1);
  EXPECT_EQ(log, "ok ");
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'a', 0), 0);
  // A disabled button must neither click nor report the character as handled.
  ok->SetEnabled(false);
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'S', 0), 0);
  EXPECT_EQ(log, "ok ");
  // The non-windowed button also answers to its accelerator.
  auto* nw = Make<TwNWColorBtn>(10, 80, 100, 26);
  nw->SetCaption("&Weiter");
  nw->OnClick = [this](TObject*) { log += "nw "; };
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'w', 0), 1);
  EXPECT_EQ(log, "ok nw ");
}

TEST_F(ColorButtons, FlatBevelFollowsTheMouseWithEnterAndLeave) {
  auto* b = Make<TwColorBtn>(10, 10, 100, 26);
  styleAsDialogButton(b, "Flach");
  // The shadow colour paints the outer left line, so the pixel at (0, 10) tells whether there is a
  // bevel: red with one, the face colour without.
  b->SetShadowColor(clRed);
  std::string log;
  b->OnMouseEnter = [&](TObject*) { log += "enter "; };
  b->OnMouseLeave = [&](TObject*) { log += "leave "; };
  // The cursor is parked on the form but away from the button, which covers 10..110 by 10..36.
  // Otherwise the first check could meet a button that is already hovered.
  SetCursorPos(form->Left() + 300, form->Top() + 200);
  b->SetFlat(true);
  EXPECT_EQ(Pixel(b, 0, 10), FaceRGB);  // no bevel away from the mouse
  // Drops whatever the handlers logged during the set-up, so that the log holds just the enter and
  // leave of the two moves below.
  log.clear();
  const TPoint centre = b->ClientToScreen(TPoint(50, 13));
  SetCursorPos(centre.x, centre.y);
  EXPECT_TRUE(b->Hover());
  EXPECT_EQ(Pixel(b, 0, 10), RGB(255, 0, 0));
  EXPECT_EQ(log, "enter ");
  SetCursorPos(form->Left() + 300, form->Top() + 200);
  EXPECT_FALSE(b->Hover());
  EXPECT_EQ(Pixel(b, 0, 10), FaceRGB);
  EXPECT_EQ(log, "enter leave ");
  // Not flat: the bevel is always there.
  b->SetFlat(false);
  EXPECT_EQ(Pixel(b, 0, 10), RGB(255, 0, 0));
}

TEST_F(ColorButtons, AutoFocusTakesTheFocusWhenTheMouseEnters) {
  auto* edit = Make<TEdit>(10, 50, 100, 21);
  auto* b = Make<TwColorBtn>(10, 10, 100, 26);
  // The edit holds the focus first and the cursor is parked outside, so the final check can only
  // pass if entering the button moved the focus.
  edit->SetFocus();
  SetCursorPos(form->Left() + 300, form->Top() + 200);
  b->AutoFocus = true;
  const TPoint centre = b->ClientToScreen(TPoint(50, 13));
  SetCursorPos(centre.x, centre.y);
  EXPECT_TRUE(b->Focused());
}

TEST_F(ColorButtons, FaceAtRestPressedFramedBoldAndDisabled) {
  auto* b = Make<TwColorBtn>(10, 10, 110, 26);
  styleAsDialogButton(b, "Entschlüsseln");
  // The focus rectangle lies 3 pixels inside the button, within the area measured below, and its
  // dots would count as ink there.
  b->SetShowFocus(false);
  b->SetFocus();  // bold, as when pressed
  const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
  QImage img = Grab(b);
  // At rest: shadow outer left and top, black outer right and bottom, highlight inner left and top.
  EXPECT_EQ(At(img, 0, 10), sh);
  EXPECT_EQ(At(img, 10, 0), sh);
  EXPECT_EQ(At(img, 109, 10), Black);
  EXPECT_EQ(At(img, 10, 25), Black);
  EXPECT_EQ(At(img, 1, 10), hi);
  EXPECT_EQ(At(img, 10, 1), hi);
  EXPECT_EQ(At(img, 108, 10), sh);
  EXPECT_EQ(At(img, 10, 24), sh);
  EXPECT_EQ(At(img, 3, 3), FaceRGB);
  // Leaves out three pixels on each side of the 110 x 26 button, so the bevel lines at 0, 1, 108
  // and 109 cannot mix with the caption's white.
  const TRect inside(3, 3, 107, 23);
  // Taken with the button already focused. Had the press brought the focus, the caption would also
  // have turned bold, and its box would have grown instead of just moving by (1, 1).
  const TRect restBox = boxOf(img, inside, White);

  // Pressed: the lines swap colours and the caption moves by (1, 1).
  Mouse(b, QEvent::MouseButtonPress, 50, 13);
  img = Grab(b);
  EXPECT_EQ(At(img, 1, 10), Black);
  EXPECT_EQ(At(img, 109, 10), hi);
  EXPECT_EQ(boxOf(img, inside, White), TRect(restBox.left + 1, restBox.top + 1, restBox.right + 1, restBox.bottom + 1));
  Mouse(b, QEvent::MouseButtonRelease, 50, 13);

  // dlFrame on the focused button: a black frame, the bevel one pixel inside it.
  b->SetDefaultLook(dlFrame);
  b->SetFocus();
  img = Grab(b);
  // The rest lines reappear one pixel further in: the shadow from 0 at 1, the highlight from 1 at
  // 2, and the right black from 109 at 108.
  EXPECT_EQ(At(img, 0, 10), Black);
  EXPECT_EQ(At(img, 1, 10), sh);
  EXPECT_EQ(At(img, 2, 10), hi);
  EXPECT_EQ(At(img, 108, 10), Black);

  // Disabled: the caption embossed (white below right, grey on top), presses ignored.
  b->SetDefaultLook(dlNone);
  b->SetEnabled(false);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  Click(b, 50, 13);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(b->Down());
  img = Grab(b);
  // Grey is drawn over white, so white's left and top edges may be covered. Right and bottom are
  // where the offset of one pixel is sure to show, and those are the edges compared.
  const TRect grey = boxOf(img, inside, Grey), white = boxOf(img, inside, White);
  // Fails if no grey was found, since boxOf then returns an inverted box.
  EXPECT_LT(grey.left, grey.right);
  EXPECT_EQ(white.right, grey.right + 1);
  EXPECT_EQ(white.bottom, grey.bottom + 1);
  EXPECT_EQ(inkIn(img, inside, {FaceRGB, White, Grey}), 0);
}

TEST_F(ColorButtons, FocusRectangleAndBoldMarksFollowFocusOrDefault) {
  auto* a = Make<TwColorBtn>(10, 10, 110, 26);
  auto* d = Make<TwColorBtn>(130, 10, 110, 26);
  styleAsDialogButton(a, "Abbrechen");
  styleAsDialogButton(d, "Abbrechen");
  // Starts at 5 to stay clear of the bevel and of the focus rectangle at 3, so the count covers
  // the caption alone.
  const TRect inside(5, 5, 105, 21);
  const int plainInk = inkIn(Grab(d), inside, {FaceRGB});
  d->SetDefault(true);
  const int boldInk = inkIn(Grab(d), inside, {FaceRGB});
  // styleAsDialogButton has already set fsBold, so the Default mark has to add ink beyond the
  // font's own bold.
  EXPECT_GT(boldInk, plainInk);
  // Another button focused: the Default one stays bold beside it.
  a->SetFocus();
  EXPECT_FALSE(d->Active());
  EXPECT_EQ(inkIn(Grab(d), inside, {FaceRGB}), boldInk);
  // The focused one shows a dotted XOR rectangle 3 pixels inside.
  const QImage img = Grab(a);
  std::set<COLORREF> onFrame;
  // Walks the top row of the rectangle. Exactly two colours, one of them the face, means dots with
  // gaps; a solid line would give one.
  for (int x = 3; x < 107; ++x) onFrame.insert(At(img, x, 3));
  EXPECT_EQ(onFrame.size(), 2u);
  EXPECT_EQ(onFrame.count(FaceRGB), 1u);
  a->SetShowFocus(false);
  // Two neighbouring pixels are checked because a dotted line leaves every other one in the face
  // colour, so a single check could hit a gap.
  EXPECT_EQ(At(Grab(a), 4, 3), FaceRGB);
  EXPECT_EQ(At(Grab(a), 3, 3), FaceRGB);
}

TEST_F(ColorButtons, LongCaptionsAreDrawnWhole) {
  auto* b = Make<TwColorBtn>(0, 0, 1400, 30);
  styleAsDialogButton(b, "");
  // Left alignment keeps the first 255 characters in place when the caption grows, so the extra
  // ink comes from the four W's, which begin at character 256.
  b->SetAlignment(taLeftJustify);
  const std::string first(255, '.');
  b->SetCaption(first);
  const int ink = inkIn(Grab(b), TRect(3, 3, 1397, 27), {FaceRGB});
  b->SetCaption(first + "WWWW");
  EXPECT_GT(inkIn(Grab(b), TRect(3, 3, 1397, 27), {FaceRGB}), ink + 20);
}

// --- non-windowed ------------------------------------------------------------------

// A 4-image strip of 8 x 8 images: image k in its own colour with a black cross, the
// bottom-left pixel of each in magenta.
void makeStrip(TBitmap& strip, int images) {
  // One colour per image, so images must not exceed 4; a higher count would read past the array.
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
  strip.SetPixelFormat(pf24bit);
  strip.SetSize(8 * images, 8);
  for (int k = 0; k < images; ++k)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        COLORREF c = colours[k];
        // The corner pixel serves as the transparent colour and lies off the cross, which runs
        // along x = 4 and y = 4. Pixels such as (1, 1) therefore show the image's own colour.
        if (x == 0 && y == 7) c = RGB(255, 0, 255);
        else if (x == 4 || y == 4) c = Black;
        strip.Canvas()->SetPixel(8 * k + x, y, static_cast<TColor>(c));
      }
}

// Cuts a generated strip into state images and reads back which one a button paints. The button
// helper builds the control, and glyphPixel grabs a fresh image and turns glyph coordinates into
// button coordinates, so each check sees the current state.
class GlyphButtons : public PaintedForm {
protected:
  TwNWBitColBtn* button(int images) {
    // The strip is destroyed when this function returns, while the tests go on painting the glyph,
    // so the button must not depend on this bitmap after SetGlyph.
    TBitmap strip;
    makeStrip(strip, images);
    auto* b = Make<TwNWBitColBtn>(10, 10, 100, 30);
    b->SetColor(Face);
    b->SetNumGlyphs(images);
    b->SetGlyph(&strip);
    b->SetAutoBackColor(true);
    return b;
  }
  // The glyph sits at x = GlyphMargin (5), y = (29 - 8) div 2 + 1 = 11.
  static COLORREF glyphPixel(TwNWBitColBtn* b, int x, int y) { return At(Grab(b), 5 + x, 11 + y); }
};

TEST_F(GlyphButtons, StateImagesForOneThreeAndFourImages) {
  // Parked away from the button, as a hovered four-image button would show its fourth image
  // instead of the first.
  SetCursorPos(form->Left() + 400, form->Top() + 250);
  auto* four = button(4);
  EXPECT_EQ(glyphPixel(four, 1, 1), RGB(255, 0, 0));
  // The corner colour of the up image is transparent in every state.
  EXPECT_EQ(four->TransparentColor(), static_cast<TColor>(RGB(255, 0, 255)));
  EXPECT_EQ(glyphPixel(four, 0, 7), FaceRGB);
  const TPoint over = four->ClientToScreen(TPoint(50, 15));
  SetCursorPos(over.x, over.y);
  Mouse(four, QEvent::MouseMove, 50, 15, Qt::NoButton);
  EXPECT_TRUE(four->Hover());
  EXPECT_EQ(glyphPixel(four, 1, 1), RGB(255, 255, 0));  // the fourth image
  EXPECT_EQ(glyphPixel(four, 0, 7), FaceRGB);
  Mouse(four, QEvent::MouseButtonPress, 50, 15);
  // The shift puts pixel (1, 1) of the third image at (2, 2), and its transparent corner (0, 7) at
  // (1, 8).
  EXPECT_EQ(glyphPixel(four, 2, 2), RGB(0, 0, 255));  // down: the third, moved by (1, 1)
  EXPECT_EQ(glyphPixel(four, 1, 8), FaceRGB);
  Mouse(four, QEvent::MouseButtonRelease, 50, 15);
  // The hover image follows the cursor also without the flat mode.
  SetCursorPos(form->Left() + 400, form->Top() + 250);
  EXPECT_FALSE(four->Hover());
  EXPECT_EQ(glyphPixel(four, 1, 1), RGB(255, 0, 0));
  four->SetEnabled(false);
  EXPECT_EQ(glyphPixel(four, 1, 1), RGB(0, 255, 0));
  // The next button takes the same bounds, so this one has to go first. For the same reason the
  // screen point in over is still the right one below.
  delete four;

  auto* three = button(3);
  SetCursorPos(over.x, over.y);
  Mouse(three, QEvent::MouseMove, 50, 15, Qt::NoButton);
  EXPECT_TRUE(three->Hover());
  EXPECT_EQ(glyphPixel(three, 1, 1), RGB(255, 0, 0));  // hover shows the up image
  delete three;
}

TEST_F(GlyphButtons, OneImageIsEmbossedWhenDisabled) {
  auto* b = button(1);
  b->SetEnabled(false);
  const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
  // The black cross of the up image: shadow on it, highlight one pixel down and right.
  EXPECT_EQ(glyphPixel(b, 4, 1), sh);
  EXPECT_EQ(glyphPixel(b, 1, 4), sh);
  EXPECT_EQ(glyphPixel(b, 5, 1), hi);
  EXPECT_EQ(glyphPixel(b, 1, 5), hi);
  EXPECT_EQ(glyphPixel(b, 2, 1), FaceRGB);
  EXPECT_EQ(glyphPixel(b, 6, 6), FaceRGB);
}

TEST_F(GlyphButtons, WithoutMovementTheBevelInvertsButGlyphAndCaptionStay) {
  auto* b = button(4);
  b->SetCaption("Weiter");
  b->Font()->SetColor(clWhite);
  b->Font()->SetQuality(fqNonAntialiased);
  b->SetMovement(false);
  QImage img = Grab(b);
  // Begins at 20, right of the glyph, which covers x from 5 to 12, and ends before the bevel, so
  // white pixels in it belong to the caption.
  const TRect caption(20, 3, 97, 27);
  const TRect rest = boxOf(img, caption, White);
  EXPECT_EQ(At(img, 99, 10), Black);
  Mouse(b, QEvent::MouseButtonPress, 50, 15);
  img = Grab(b);
  EXPECT_EQ(At(img, 99, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(boxOf(img, caption, White), rest);
  // A moved glyph would show the image's pixel (3, 0) here, which is blue, so black proves that it
  // stayed.
  EXPECT_EQ(At(img, 5 + 4, 11 + 1), Black);  // the down image's cross in place
  Mouse(b, QEvent::MouseButtonRelease, 50, 15);
  // Setting TransparentColor ends AutoBackColor.
  b->SetTransparentColor(clBlack);
  EXPECT_FALSE(b->AutoBackColor());
  // With black transparent the cross gives way to the face, and the magenta corner is now an
  // ordinary colour and gets painted.
  EXPECT_EQ(At(Grab(b), 5 + 4, 11 + 1), FaceRGB);
  EXPECT_EQ(At(Grab(b), 5, 11 + 7), RGB(255, 0, 255));
}

TEST_F(GlyphButtons, NarrowOrEmptyGlyphsCutNothing) {
  TBitmap narrow;
  narrow.SetSize(3, 8);
  auto* b = Make<TwNWBitColBtn>(10, 10, 100, 30);
  b->SetNumGlyphs(4);
  b->SetGlyph(&narrow);
  b->SetAutoBackColor(true);
  // Three pixels shared by four images would be 3 / 4 = 0 wide each, so the bitmap is expected
  // whole as the up image.
  EXPECT_EQ(b->UpImage()->Width(), 3);
  b->Repaint();
  b->SetGlyph(nullptr);
  // Clearing the glyph leaves an empty up image to ask, not a null one, and the repaint below has
  // to cope with it.
  EXPECT_TRUE(b->UpImage()->Empty());
  // Out of range and refused: the count stays at the 4 set before.
  b->SetNumGlyphs(9);
  EXPECT_EQ(b->NumGlyphs(), 4);
  b->Repaint();
}

TEST_F(ColorButtons, TransparentFaceShowsTheParentUnchangedOrWhiteUnderFullGlass) {
  auto* b = Make<TwNWColorBtn>(10, 10, 100, 30);
  b->SetCaption("Glas");
  b->Font()->SetColor(clWhite);
  b->Font()->SetQuality(fqNonAntialiased);
  b->SetTransparent(true);
  // An opaque control promises to cover its whole area. A transparent one must drop that flag so
  // that the parent is painted beneath it, and regains it when transparency ends.
  EXPECT_FALSE(b->ControlStyle & csOpaque);
  QImage img = Grab(b);
  EXPECT_EQ(At(img, 4, 4), Parent);
  EXPECT_EQ(At(img, 95, 25), Parent);
  const TRect inside(3, 3, 97, 27);
  const QImage rest = img;
  // A press and release with Movement leaves no ghost caption behind.
  Mouse(b, QEvent::MouseButtonPress, 50, 15);
  Mouse(b, QEvent::MouseButtonRelease, 50, 15);
  img = Grab(b);
  // Compares the whole image, bevel included, so a caption pixel left at the pressed offset would
  // show.
  EXPECT_EQ(img, rest);
  EXPECT_EQ(inkIn(img, inside, {Parent, White}), 0);

  b->SetGlassValue(255);
  img = Grab(b);
  EXPECT_EQ(At(img, 4, 4), White);
  EXPECT_EQ(At(img, 95, 25), White);
  b->SetTransparent(false);
  EXPECT_TRUE(b->ControlStyle & csOpaque);
  // The mean of the three parts is (30 + 60 + 91) / 3 = 60.33, giving 60 or 0x3C in each colour
  // byte; the result also carries 0x02 in its top byte.
  EXPECT_EQ(TwNWColorBtn::GrayOf(static_cast<TColor>(RGB(30, 60, 91))), static_cast<TColor>(0x023C3C3C));
}

}  // namespace
