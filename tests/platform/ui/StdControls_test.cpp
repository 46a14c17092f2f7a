// The standard controls with synthetic input on the offscreen platform.
#include "Gdi.h"
#include "TBitmap.h"
#include "TButton.h"
#include "TCanvas.h"
#include "TComboBox.h"
#include "TEdit.h"
#include "TElTree.h"
#include "TForm.h"
#include "TImage.h"
#include "TLabel.h"
#include "TListBox.h"
#include "TListView.h"
#include "TMemo.h"
#include "TPageControl.h"
#include "TPanel.h"
#include "TPicture.h"
#include "TScrollBar.h"
#include "TSpeedButton.h"
#include "TStrings.h"
#include "UiTestHelpers.h"
#include "WinApi.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeView>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Delivers one event straight to w through sendEvent, with no hit testing by the window system, so
// local is in w's own coordinates and the caller must pick the widget that is to get it. Qt's
// buttons() is the state after the event: a release therefore reports no held button, a press or
// double click the one just pressed. A drag move does not fit here, as it needs NoButton as its
// trigger with the left button held.
void mouseAt(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF global = w->mapToGlobal(QPointF(local));
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, QPointF(local), QPointF(local), global, button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Both events are handled before this returns, since sendEvent is synchronous, so a test can check
// handlers and state on its next line without running an event loop.
void click(QWidget* w, QPoint local) {
  mouseAt(w, QEvent::MouseButtonPress, local);
  mouseAt(w, QEvent::MouseButtonRelease, local);
}

// The key goes to w whether or not it has the focus. text is the character the key produces and
// may stay empty for keys such as arrows; an edit inserts the text, not the key code.
void type(QWidget* w, int qtKey, const QString& text = QString()) {
  QKeyEvent down(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(w, &up);
}

// Qt's codes for the Latin letters and digits equal their upper-case characters, so 'c' is sent as
// Key_C with the text "c". No Shift is reported for capitals; SendLayoutText serves the tests that
// need real layouts.
void typeText(QWidget* w, const QString& text) {
  for (QChar ch : text) type(w, ch.toUpper().unicode(), QString(ch));
}

// A shown form to put controls on.
struct FormFixture : testing::Test {
  // Controls made with form.get() as their owner are destroyed with the form, which is why the
  // tests create them with new and seldom delete them.
  std::unique_ptr<TForm> form;
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(10, 10, 400, 300);
    form->Show();
  }
  // This runs after the test body has returned, when its locals are gone. A handler that captures
  // locals by reference and fires during destruction needs the form reset inside the body instead,
  // as TreeItemsOrderDeletionAndDrawing does.
  void TearDown() override { form.reset(); }
};

using Edits = FormFixture;

TEST_F(Edits, TypedTextPasswordCharAndKeyHandlers) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  std::string keys;
  // The character comes by reference before the edit inserts it, so the handler decides what
  // arrives. For "caxt", c passes, a turns into b, x is set to 0 and dropped, t passes: keys holds
  // the four typed characters, the text is "cbt" and OnChange has run three times, not four.
  edit->OnKeyPress = [&](TObject*, char32_t& k) {
    keys += char(k);
    if (k == 'x') k = 0;        // cancelled
    if (k == 'a') k = 'b';      // changed
  };
  click(edit->Widget(), QPoint(5, 5));
  EXPECT_TRUE(edit->Focused());
  typeText(edit->Widget(), "caxt");
  EXPECT_EQ(keys, "caxt");
  EXPECT_EQ(edit->Text(), "cbt");
  EXPECT_EQ(changes, 3);
  edit->SetText("abc");
  // SetText raises OnChange from code too, which takes the count from 3 to 4. The combo box below
  // differs: its SetItemIndex raises nothing.
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(edit->LineEdit()->text().toStdString(), "abc");
  // The password character masks what is displayed, one mark for each character, while Text keeps
  // the real content; 0 switches the mask off again.
  edit->SetPasswordChar('*');
  EXPECT_EQ(edit->DisplayText(), "***");
  EXPECT_EQ(edit->Text(), "abc");
  edit->SetPasswordChar(0);
  EXPECT_EQ(edit->DisplayText(), "abc");
  // OnKeyDown that zeroes the key keeps it from the edit.
  edit->OnKeyPress = nullptr;
  edit->OnKeyDown = [](TObject*, WORD& k, TShiftState) {
    if (k == VK_BACK) k = 0;
  };
  type(edit->Widget(), Qt::Key_Backspace, "\b");
  EXPECT_EQ(edit->Text(), "abc");
  edit->OnKeyDown = nullptr;
  type(edit->Widget(), Qt::Key_Backspace, "\b");
  EXPECT_EQ(edit->Text(), "ab");
  // The text is "ab", so a limit of 3 leaves room for one character: x goes in, y and z are
  // refused.
  edit->SetMaxLength(3);
  typeText(edit->Widget(), "xyz");
  EXPECT_EQ(edit->Text(), "abx");
}

// Every character a US or a German keyboard types reaches an edit, each key with
// a virtual key of its own: a letter, a digit or an OEM key, never a key that commands
// (Delete has the code of ".", the arrows those of "%&'(").
struct LayoutLine {
  const char* layout;
  // UTF-8 text, typed from left to right; the test decodes it before sending and compares the
  // edit's text with these same bytes.
  const char* line;
};
// GoogleTest finds this by argument-dependent lookup and prints the layout's name for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const LayoutLine& c, std::ostream* os) { *os << c.layout; }

// FormFixture supplies the shown form and WithParamInterface the layout line, so each layout runs
// as a test of its own with a fresh form.
class TypedOnLayout : public FormFixture, public testing::WithParamInterface<LayoutLine> {};

TEST_P(TypedOnLayout, EveryCharacterReachesTheEditWithAKeyOfItsOwn) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  std::vector<WORD> downs, ups;
  edit->OnKeyDown = [&](TObject*, WORD& k, TShiftState) { downs.push_back(k); };
  edit->OnKeyUp = [&](TObject*, WORD& k, TShiftState) { ups.push_back(k); };
  click(edit->Widget(), QPoint(5, 5));
  const QString line = QString::fromUtf8(GetParam().line);
  ASSERT_TRUE(SendLayoutText(edit, GetParam().layout, line));
  EXPECT_EQ(edit->Text(), GetParam().line);
  // Counted in code points, one key down for each character; an extra notification, for a modifier
  // key for example, would break the count. It is an ASSERT because the checks below pair the
  // entries with the characters.
  ASSERT_EQ(downs.size(), line.toUcs4().size());
  // Each release must report the same virtual key as its press, in the same order.
  EXPECT_EQ(downs, ups);
  // The range from VK_OEM_1 (0xBA) upwards admits the OEM keys. The arrows (0x25 to 0x28) and
  // Delete (0x2E) lie below '0' (0x30), so a character code passed on as if it were a virtual key
  // fails here.
  for (const WORD vk : downs)
    EXPECT_TRUE((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk >= VK_OEM_1) << vk;
}

// The line of a user's report, then what else each layout types.
INSTANTIATE_TEST_SUITE_P(Layouts, TypedOnLayout,
                         testing::Values(LayoutLine{"us", "A?B!C/D(E)F:G=H+I#J-K_L,M;N\"O%P&Q*R<S>T@U|V~W"
                                                          "`1$^[]{}\\'.zy"},
                                         LayoutLine{"de", "A?B!C/D(E)F:G=H+I#J-K_L,M;N\"O%P&Q*R<S>T@U|V~W"
                                                          "\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df"
                                                          "\u20ac\u00b5\u00a7\u00b2\u00b3{[]}\\'$.zy"}),
                         [](const auto& i) { return std::string(i.param.layout); });

// --- painted controls -------------------------------------------------------------

using Painted = FormFixture;

// Repaints first, so the buffer shows the current state, then reads it. x and y are client
// coordinates, while the buffer also holds the non-client area, hence the margins. The channels
// are copied one by one because QRgb keeps red in its high colour byte and COLORREF in its low
// one.
COLORREF bufferPixel(TWinControl* c, int x, int y) {
  c->Repaint();
  const QRgb p = c->BackBuffer()->pixel(x + c->NonClientMargins().left, y + c->NonClientMargins().top);
  return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

TEST_F(Painted, PanelBevelsAndLabels) {
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(0, 0, 100, 50);
  panel->SetBevelOuter(bvRaised);
  panel->SetBevelInner(bvLowered);
  panel->SetBevelWidth(2);
  panel->SetColor(TColor(RGB(10, 20, 30)));
  // A raised bevel is light at the top left and dark at the bottom right. The outer one takes
  // pixels 0 and 1, so the inner one starts at (2, 2), where being lowered makes it dark instead.
  EXPECT_EQ(bufferPixel(panel, 0, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(bufferPixel(panel, 99, 49), ColorToRGB(clBtnShadow));
  EXPECT_EQ(bufferPixel(panel, 2, 2), ColorToRGB(clBtnShadow));  // the inner, lowered bevel
  EXPECT_EQ(bufferPixel(panel, 50, 25), RGB(10, 20, 30));
  // Children align inside both bevels.
  auto* inner = new TPanel(form.get());
  inner->SetParent(panel);
  inner->SetAlign(alClient);
  // Two bevels of width 2 take 4 pixels on each side, which leaves (4, 4, 96, 46) of the 100 by 50
  // panel.
  EXPECT_EQ(inner->BoundsRect(), Rect(4, 4, 96, 46));

  auto* label = new TLabel(form.get());
  label->SetParent(panel);
  label->SetAlignment(taRightJustify);
  label->SetBounds(10, 10, 80, 20);
  label->SetCaption("Ein &Text");
  // Taken after the first caption has sized the label. The edges are compared rather than fixed
  // numbers, because the text width depends on the font; with right alignment a wider text must
  // move Left and keep this sum.
  const int right = label->Left() + label->Width();
  label->SetCaption("Ein viel längerer Text");
  EXPECT_EQ(label->Left() + label->Width(), right);  // sized to the text, right edge kept
  EXPECT_GT(label->Width(), 80);
  // With AutoSize off a new caption leaves the width alone, so even the short "x" keeps the 40 set
  // here.
  label->SetAutoSize(false);
  label->SetWidth(40);
  label->SetCaption("x");
  EXPECT_EQ(label->Width(), 40);
}

// Fault guarded: from its second paint on, a transparent label filled its text's box
// with the brush of its first paint (white), as the canvas kept a restored state.
TEST_F(Painted, ATransparentLabelStaysTransparentAtEveryPaint) {
  form->SetColor(TColor(RGB(10, 20, 30)));
  auto* label = new TLabel(form.get());
  label->SetParent(form.get());
  label->SetBounds(10, 10, 80, 20);
  label->SetTransparent(true);
  label->Font()->SetColor(clWhite);
  label->SetCaption("MMMM");
  for (int paint = 0; paint < 3; ++paint) {
    SCOPED_TRACE(paint);
    form->Repaint();
    const QImage& image = *form->BackBuffer();
    const TRect m = form->NonClientMargins();
    int dark = 0, light = 0;
    for (int y = label->Top(); y < label->Top() + label->Height(); ++y)
      for (int x = label->Left(); x < label->Left() + label->Width(); ++x) {
        const QRgb p = image.pixel(x + m.left, y + m.top);
        // 0x0A141E is the form's colour (10, 20, 30) in QRgb order, with the alpha byte masked
        // off.
        dark += (p & 0xFFFFFF) == 0x0A141E;
        // A grey value above 128 also counts the brighter smoothed edges of the white letters; the
        // background has a grey value of about 18 and stays well below.
        light += qGray(p) > 128;
      }
    EXPECT_GT(light, 10);  // the letters
    // The background must outweigh the letters inside the label's box. A box filled with white
    // would give no dark pixels at all and fail here, although the check for letters above would
    // still pass.
    EXPECT_GT(dark, light);
  }
}

// Fault guarded: each paint of a label, speed button or panel left a font, brush or pen
// behind for good (the paint's saved state still held the one its canvas replaced), so
// the memory of a viewer grew with every study opened.
TEST_F(Painted, RepaintsLeaveNoGdiObjectsBehind) {
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(0, 40, 200, 60);
  panel->SetColor(TColor(RGB(10, 20, 30)));
  auto* label = new TLabel(form.get());
  label->SetParent(panel);
  label->SetBounds(10, 10, 80, 20);
  label->SetColor(clWhite);
  label->SetCaption("Bild 1");
  auto* button = new TSpeedButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(0, 0, 60, 30);
  button->SetCaption("OK");
  // One round of painting before the count lets objects that are created on first use come into
  // being, so they belong to the baseline and not to the growth measured later.
  form->Repaint();
  panel->Repaint();
  const DWORD settled = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  for (int paint = 0; paint < 5; ++paint) {
    // A new caption in each round, "Bild 2" to "Bild 6", changes the label's content before it is
    // painted. Form and panel are repainted separately, as the panel has a back buffer of its own.
    label->SetCaption("Bild " + std::to_string(paint + 2));
    form->Repaint();
    panel->Repaint();
  }
  // The count must match exactly: a single object left behind by each round would already show as
  // 5 more.
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), settled);
}

TEST_F(Painted, SpeedButtonGroups) {
  auto* a = new TSpeedButton(form.get());
  auto* b = new TSpeedButton(form.get());
  auto* c = new TSpeedButton(form.get());
  for (TSpeedButton* s : {a, b, c}) s->SetParent(form.get());
  // The clicks below go to the form's widget, and the position decides which speed button gets
  // them: (15, 15) lies in a, which spans 0 to 30, and (55, 15) in b, which spans 40 to 70.
  a->SetBounds(0, 0, 30, 30);
  b->SetBounds(40, 0, 30, 30);
  c->SetBounds(80, 0, 30, 30);
  int clicks = 0;
  a->OnClick = [&](TObject*) { ++clicks; };
  // No group: a click does not keep it down.
  click(form->Widget(), QPoint(15, 15));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(a->Down());
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  click(form->Widget(), QPoint(15, 15));
  EXPECT_TRUE(a->Down());
  click(form->Widget(), QPoint(55, 15));
  // Buttons with the same non-zero group index exclude each other, so pressing b lets a come up.
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  // Without AllowAllUp the down button stays down, also when set up in code.
  click(form->Widget(), QPoint(55, 15));
  EXPECT_TRUE(b->Down());
  b->SetDown(false);
  EXPECT_TRUE(b->Down());
  b->SetAllowAllUp(true);
  EXPECT_TRUE(a->AllowAllUp());  // the group shares it
  click(form->Widget(), QPoint(55, 15));
  EXPECT_FALSE(b->Down());
  // A release outside does not click.
  mouseAt(form->Widget(), QEvent::MouseButtonPress, QPoint(15, 15));
  mouseAt(form->Widget(), QEvent::MouseButtonRelease, QPoint(150, 150));
  // The press lands on a, but its release at (150, 150) is outside, so the count stays at the two
  // earlier clicks on a.
  EXPECT_EQ(clicks, 2);
  c->SetDown(true);
  EXPECT_FALSE(c->Down());  // not in a group
  // Multi-line caption and a glyph with a transparent corner colour paint without fault.
  TBitmap glyph;
  // The glyph is fuchsia throughout, its corner included, so all of it has the transparent colour.
  // Together with the two-line caption and the disabled state this takes the paint through its
  // special cases; the test only needs it to complete.
  glyph.SetSize(16, 16);
  glyph.Canvas()->Brush->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(Rect(0, 0, 16, 16));
  c->SetGlyph(&glyph);
  c->SetCaption("2D\nMPR");
  c->SetEnabled(false);
  form->Repaint();
}

TEST_F(Painted, ButtonsDefaultCancelAndModalResult) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  auto* ok = new TButton(form.get());
  ok->SetParent(form.get());
  ok->SetTop(40);
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  auto* cancel = new TButton(form.get());
  cancel->SetParent(form.get());
  cancel->SetTop(80);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  std::string clicked;
  ok->OnClick = [&](TObject*) { clicked += "ok "; };
  cancel->OnClick = [&](TObject*) { clicked += "cancel "; };
  // The focus is on the edit, so neither button gets the key directly: Return has to find the
  // default button and Escape the cancel button. Each click also copies the button's ModalResult
  // to the form, although the form is not shown modally.
  edit->SetFocus();
  type(edit->Widget(), Qt::Key_Return, "\r");
  EXPECT_EQ(clicked, "ok ");
  EXPECT_EQ(form->ModalResult(), mrOk);
  type(edit->Widget(), Qt::Key_Escape, "\x1b");
  EXPECT_EQ(clicked, "ok cancel ");
  EXPECT_EQ(form->ModalResult(), mrCancel);
  // Enter clicks the focused button, not the default one.
  cancel->SetFocus();
  type(cancel->Widget(), Qt::Key_Return, "\r");
  EXPECT_EQ(clicked, "ok cancel cancel ");
  type(cancel->Widget(), Qt::Key_Space, " ");
  EXPECT_EQ(clicked, "ok cancel cancel cancel ");
  // A mouse click also moves the focus, here from cancel to ok, before OnClick is checked.
  click(ok->Widget(), QPoint(5, 5));
  EXPECT_TRUE(ok->Focused());
  EXPECT_EQ(clicked, "ok cancel cancel cancel ok ");
}

TEST_F(Painted, ImageShowsItsPictureStretched) {
  auto* image = new TImage(form.get());
  image->SetParent(form.get());
  image->SetBounds(10, 10, 40, 20);
  image->SetStretch(true);
  TBitmap* bm = image->Picture()->Bitmap();
  bm->SetSize(2, 1);
  bm->Canvas()->SetPixel(0, 0, clRed);
  bm->Canvas()->SetPixel(1, 0, clBlue);
  // The 2 by 1 bitmap is stretched to 40 by 20, so its red pixel covers the left half and its blue
  // one the right. (10, 10) is the first pixel of the image on the form and (49, 29) the last, as
  // 10 + 40 - 1 = 49 and 10 + 20 - 1 = 29.
  EXPECT_EQ(bufferPixel(form.get(), 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(bufferPixel(form.get(), 49, 29), RGB(0, 0, 255));
  // Its canvas is the picture's: drawing on it shows at the next paint.
  image->Canvas()->SetPixel(1, 0, clLime);
  EXPECT_EQ(bufferPixel(form.get(), 49, 29), RGB(0, 255, 0));
  // This local is destroyed at the end of the body, before TearDown frees the form that owns it.
  // It has no picture yet, so asking for its canvas has to create a bitmap.
  TImage empty(form.get());
  empty.SetBounds(0, 0, 30, 20);
  EXPECT_EQ(empty.Canvas()->ClipRect(), Rect(0, 0, 30, 20));  // a bitmap of the control's size
}

TEST_F(Painted, ATransparentImageLetsItsBottomLeftColourThrough) {
  form->SetColor(clYellow);
  auto* image = new TImage(form.get());
  image->SetParent(form.get());
  image->SetBounds(10, 10, 3, 2);
  TBitmap* bm = image->Picture()->Bitmap();
  bm->SetSize(3, 2);
  bm->Canvas()->Brush->SetColor(clFuchsia);
  bm->Canvas()->FillRect(Rect(0, 0, 3, 2));
  bm->Canvas()->SetPixel(2, 0, clBlue);
  // The image sits at (10, 10) with its real size of 3 by 2, so (10, 11) on the form is bitmap
  // pixel (0, 1), the bottom-left one that sets the transparent colour. Once transparent, it shows
  // the yellow form, while the blue pixel (2, 0), at (12, 10), stays.
  EXPECT_EQ(bufferPixel(form.get(), 10, 11), RGB(255, 0, 255));
  image->SetTransparent(true);
  EXPECT_EQ(bufferPixel(form.get(), 10, 11), RGB(255, 255, 0));
  EXPECT_EQ(bufferPixel(form.get(), 12, 10), RGB(0, 0, 255));
}

// --- Qt controls --------------------------------------------------------------------

using QtControls = FormFixture;

TEST_F(QtControls, ScrollBarClampsAndReportsRealChanges) {
  auto* bar = new TScrollBar(form.get());
  bar->SetParent(form.get());
  std::vector<std::string> events;
  bar->OnChange = [&](TObject*) { events.push_back("change " + std::to_string(bar->Position())); };
  bar->OnScroll = [&](TObject*, TScrollCode code, int& pos) {
    // The code is logged as its number, together with the position proposed before the handler
    // changes it. pos is a reference, so what the handler leaves in it becomes the new position.
    events.push_back("scroll " + std::to_string(code) + " " + std::to_string(pos));
    if (code == scPageDown) pos = 42;  // the handler decides
  };
  bar->SetParams(5, 0, 10);
  bar->SetPosition(20);
  // 20 is above the maximum of 10 and is clamped, so the event reports "change 10"; setting 10
  // again is then no change.
  EXPECT_EQ(bar->Position(), 10);
  bar->SetPosition(10);  // no change, no event
  bar->SetPosition(-3);
  EXPECT_EQ(bar->Position(), 0);
  bar->SetMax(50);
  // A maximum below the minimum is refused before anything is altered: no event is logged, and the
  // later jump to the maximum still ends at 50.
  EXPECT_THROW(bar->SetParams(0, 10, 5), EInvalidOperation);
  EXPECT_EQ((std::vector<std::string>{"change 5", "change 10", "change 0"}), events);
  events.clear();
  bar->SetSmallChange(2);
  // triggerAction acts like the user on the Qt bar, so OnScroll runs as well, which the setters
  // above do not cause.
  bar->Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->Position(), 2);
  bar->Bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(bar->Position(), 42);
  EXPECT_EQ(bar->Bar()->value(), 42);
  bar->Bar()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(bar->Position(), 50);
  // Each action gives a scroll with the proposed position, a change, and a closing scroll (code 8)
  // with the final position. The page step proposes 2 + 1 = 3, the handler turns it into 42, and
  // both the change and the closing scroll then report 42.
  EXPECT_EQ((std::vector<std::string>{"scroll 1 2", "change 2", "scroll 8 2", "scroll 3 3", "change 42",
                                      "scroll 8 42", "scroll 7 50", "change 50", "scroll 8 50"}),
            events);
}

TEST_F(QtControls, OwnerDrawnComboBoxItems) {
  auto* box = new TComboBox(form.get());
  box->SetParent(form.get());
  box->SetStyle(csOwnerDrawFixed);
  box->SetItemHeight(20);
  // The object slots carry colours, not objects: the numbers are cast to pointers here and back to
  // TColor in the draw handler, and must not be dereferenced. 0x0000FF is red, as TColor keeps red
  // in the low byte.
  TObject* red = reinterpret_cast<TObject*>(uintptr_t(0x0000FF));
  TObject* lime = reinterpret_cast<TObject*>(uintptr_t(0x00FF00));
  box->Items()->AddObject("Red", red);
  box->Items()->AddObject("Lime", lime);
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(box->Items()->Objects(1), lime);
  std::vector<std::string> drawn;
  box->OnDrawItem = [&](TObject*, int index, TRect r, TOwnerDrawState state) {
    TCanvas* c = box->Canvas();
    // The canvas comes prepared for the item's state.
    if (state & odSelected) {
      EXPECT_EQ(ColorToRGB(c->Brush->Color()), ColorToRGB(clHighlight));
      EXPECT_EQ(ColorToRGB(c->Font->Color()), ColorToRGB(clHighlightText));
    }
    // The star marks an item drawn as selected, so the log can tell "Lime*" in the open list from
    // "Lime" in the closed box.
    drawn.push_back(box->Items()->Get(index) + ((state & odSelected) ? "*" : ""));
    c->FillRect(r);
    c->Brush->SetColor(TColor(uintptr_t(box->Items()->Objects(index))));
    c->FillRect(Rect(r.left + 2, r.top + 2, r.left + 20, r.bottom - 2));
  };
  int changes = 0, clicks = 0;
  box->OnChange = [&](TObject*) { ++changes; };
  box->OnClick = [&](TObject*) { ++clicks; };
  box->SetItemIndex(1);
  EXPECT_EQ(box->Text(), "Lime");
  EXPECT_EQ(changes + clicks, 0);  // set in code: no events
  // The list paints its items through OnDrawItem at the item height.
  QAbstractItemView* view = box->Combo()->view();
  EXPECT_EQ(view->sizeHintForRow(0), 20);
  int dropped = 0, closed = 0;
  box->OnDropDown = [&](TObject*) { ++dropped; };
  box->OnCloseUp = [&](TObject*) { ++closed; };
  box->SetDroppedDown(true);
  EXPECT_TRUE(box->DroppedDown());
  // grab paints the viewport at once, which runs OnDrawItem for the visible rows and fills the log
  // without an event loop.
  QImage shot = view->viewport()->grab().toImage();
  EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), "Red") != drawn.end());
  EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), "Lime*") != drawn.end());
  // The handler paints its colour from 2 to 20 pixels off the left edge, so x = 10 lies inside it.
  // The expected value is 0xFF0000 because QRgb keeps red in the high colour byte.
  QRgb swatch = shot.pixel(10, view->visualRect(view->model()->index(0, 0)).center().y());
  EXPECT_EQ(swatch & 0xFFFFFF, 0xFF0000u);
  box->SetDroppedDown(false);
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(closed, 1);
  // The box itself shows the current item through OnDrawItem as well.
  drawn.clear();
  box->Combo()->grab();
  EXPECT_EQ(drawn, (std::vector<std::string>{"Lime"}));
  // A pick of the user: OnClick, then OnChange.
  box->Combo()->activated(0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box->Text(), "Red");
  // An index past the end clears the selection instead of throwing or being clamped.
  box->SetItemIndex(7);
  EXPECT_EQ(box->ItemIndex(), -1);
  // Sorted lists keep the objects with their texts.
  box->Items()->AddObject("Blue", reinterpret_cast<TObject*>(uintptr_t(0xFF0000)));
  // The order becomes Blue, Lime, Red, so Red's object moves from index 0 to 2 with its text. Add
  // then returns the sorted place: "Gold" goes between Blue and Lime, at 1.
  box->SetSorted(true);
  EXPECT_EQ(box->Items()->Get(0), "Blue");
  EXPECT_EQ(box->Items()->Objects(2), red);
  EXPECT_EQ(box->Items()->Add("Gold"), 1);
  box->SetDropDownCount(3);
  EXPECT_EQ(box->Combo()->maxVisibleItems(), 3);
}

TEST_F(QtControls, TheClickAfterAPickInTheListReachesItsButton) {
  // The press that opens the list has its release in the list: the box must not
  // keep the mouse, or the next click anywhere goes to the box.
  auto* box = new TComboBox(form.get());
  box->SetParent(form.get());
  box->SetStyle(csDropDownList);
  box->Items()->Add("One");
  box->Items()->Add("Two");
  auto* button = new TButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(200, 10, 80, 24);
  int clicks = 0, picks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  box->OnChange = [&](TObject*) { ++picks; };
  mouseAt(box->Combo(), QEvent::MouseButtonPress, QPoint(20, 10));
  ASSERT_TRUE(box->DroppedDown());
  // Checked while the list is open and the press has had no release, which is when a capture left
  // on the box would show.
  EXPECT_EQ(GetCaptureControl(), nullptr);
  box->Combo()->activated(1);
  box->SetDroppedDown(false);
  EXPECT_EQ(picks, 1);
  click(button->Widget(), QPoint(40, 12));
  EXPECT_EQ(clicks, 1);
}

TEST_F(QtControls, PageChangeAndRevert) {
  auto* pages = new TPageControl(form.get());
  pages->SetParent(form.get());
  pages->SetBounds(0, 0, 300, 200);
  auto* one = new TTabSheet(form.get());
  auto* two = new TTabSheet(form.get());
  auto* three = new TTabSheet(form.get());
  one->SetCaption("Eins");
  two->SetCaption("Zwei");
  three->SetCaption("Drei");
  for (TTabSheet* s : {one, two, three}) s->SetPageControl(pages);
  // The first sheet added becomes the active page without being asked for.
  EXPECT_EQ(pages->ActivePage(), one);
  EXPECT_TRUE(one->Visible());
  EXPECT_EQ(pages->TabBar()->count(), 3);
  EXPECT_GT(one->Top(), 0);  // below the tabs
  std::string log;
  // Runs before the change, with ActivePage still the page being left, so the test on two refuses
  // to leave "Zwei". In OnChange below, ActivePage is already the new page.
  pages->OnChanging = [&](TObject*, bool& allow) {
    log += "changing ";
    if (pages->ActivePage() == two) allow = false;
  };
  pages->OnChange = [&](TObject*) {
    log += "change ";
    // Setting the page in code raises no events, so this revert does not call the handler again;
    // the log later holds a single "change ".
    if (pages->ActivePage() == three) pages->SetActivePage(one);  // reverted by the handler
  };
  pages->TabBar()->setCurrentIndex(1);  // the user picks "Zwei"
  EXPECT_EQ(pages->ActivePage(), two);
  EXPECT_EQ(log, "changing change ");
  pages->TabBar()->setCurrentIndex(2);  // refused while on "Zwei"
  EXPECT_EQ(pages->ActivePage(), two);
  // Qt's tab bar has already moved to index 2 when the refusal comes, so the control has to set it
  // back to match the page.
  EXPECT_EQ(pages->TabBar()->currentIndex(), 1);
  pages->OnChanging = nullptr;
  log.clear();
  pages->TabBar()->setCurrentIndex(2);
  EXPECT_EQ(pages->ActivePage(), one);
  EXPECT_EQ(pages->TabBar()->currentIndex(), 0);
  EXPECT_TRUE(one->Visible());
  EXPECT_FALSE(three->Visible());
  EXPECT_EQ(log, "change ");
  // In code: no events.
  pages->SetActivePageIndex(2);
  EXPECT_EQ(log, "change ");
  // A hidden sheet stays a page but loses its tab: the bar drops to two tabs and the tab index of
  // three falls from 2 to 1.
  two->SetTabVisible(false);
  EXPECT_EQ(pages->TabBar()->count(), 2);
  EXPECT_EQ(three->TabIndex(), 1);
  // three is the active page at this point, so another page has to take over. PageCount is 2
  // because it still includes the sheet whose tab is hidden.
  delete three;
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_NE(pages->ActivePage(), nullptr);
}

TEST_F(QtControls, AKeyTheListIgnoresReachesOnKeyDownOnce) {
  auto* list = new TListView(form.get());
  list->SetParent(form.get());
  list->SetBounds(10, 10, 100, 100);
  list->SetFocus();
  int downs = 0;
  list->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++downs; };
  // An empty list ignores the arrow: its parents must not route it again.
  type(list->Widget(), Qt::Key_Right);
  type(list->Widget(), Qt::Key_F9);
  // Two keys, two notifications. Qt offers an ignored key event to the parent widgets in turn, so
  // a parent that passed it back to the focused list would raise the count.
  EXPECT_EQ(downs, 2);
}

// A control that counts the windows made for it.
class WindowCounter : public TCustomControl {
public:
  // Made is kept by reference, so the caller's counter must outlive the control.
  WindowCounter(TComponent* AOwner, int& Made) : TCustomControl(AOwner), FMade(Made) {}

protected:
  void CreateWnd() override {
    ++FMade;
    TCustomControl::CreateWnd();
  }

private:
  int& FMade;
};

TEST_F(QtControls, ADestroyedFormShowsNoFurtherPage) {
  // A form apart from the fixture's, held by a plain pointer because the test deletes it itself
  // and checks what happens meanwhile.
  auto* owner = new TForm(nullptr);
  auto* pages = new TPageControl(owner);
  pages->SetParent(owner);
  pages->SetBounds(0, 0, 300, 200);
  auto* later = new TTabSheet(owner);
  auto* shown = new TTabSheet(owner);  // destroyed first, being the newer component
  shown->SetPageControl(pages);
  later->SetPageControl(pages);
  int made = 0;
  auto* counter = new WindowCounter(later, made);
  counter->SetParent(later);
  owner->Show();
  ASSERT_EQ(pages->ActivePage(), shown);
  // The window of a control on a page not yet shown is created only when needed. Deleting the
  // owner destroys shown while later still exists; if the page control then switched to later,
  // counter would get a window in the middle of the destruction and made would become 1.
  EXPECT_EQ(made, 0);
  delete owner;
  EXPECT_EQ(made, 0);
}

TEST_F(QtControls, FlatPageControlWithColouredTabs) {
  auto* pages = new TPageControl(form.get());
  pages->SetParent(form.get());
  pages->SetBounds(0, 0, 300, 200);
  pages->SetColor(static_cast<TColor>(RGB(10, 20, 30)));
  auto* one = new TTabSheet(form.get());
  auto* two = new TTabSheet(form.get());
  one->SetCaption("Eins");
  two->SetCaption("Zwei");
  for (TTabSheet* s : {one, two}) s->SetPageControl(pages);
  const int tabHeight = pages->TabBar()->height();
  // The frame takes 2 pixels on each side: 300 - 2 = 298 and 200 - 2 = 198, with the top below the
  // tabs. Flat mode drops the frame, and the tab height is read anew there instead of reusing
  // tabHeight.
  EXPECT_EQ(one->BoundsRect(), TRect(2, tabHeight + 2, 298, 198));  // inside the frame
  pages->SetFlat(true);
  pages->SetTabBkColor(clBlue);
  pages->SetInactiveTabColor(clGreen);
  pages->SetActiveTabColor(clRed);
  EXPECT_EQ(one->BoundsRect(), TRect(0, pages->TabBar()->height(), 300, 200));
  form->Show();
  const QImage shot = pages->Widget()->grab().toImage();
  const auto rgb = [&](QPoint p) { return shot.pixel(p) & 0xFFFFFF; };
  const QRect active = pages->TabBar()->tabRect(0), inactive = pages->TabBar()->tabRect(1);
  // One pixel in from the corner of each tab keeps clear of its caption, so the sample is the
  // plain tab colour.
  EXPECT_EQ(rgb(active.topLeft() + QPoint(1, 1)), 0xFF0000u);
  EXPECT_EQ(rgb(inactive.topLeft() + QPoint(1, 1)), 0x008000u);
  EXPECT_EQ(rgb(QPoint(295, 2)), 0x0000FFu);  // the strip beside the tabs
}

TEST_F(QtControls, ListViewRowsColumnsSortAndSelection) {
  auto* lv = new TListView(form.get());
  lv->SetParent(form.get());
  lv->SetViewStyle(vsReport);
  lv->Columns()->Add()->SetCaption("Name");
  lv->Columns()->Add()->SetCaption("Serie");
  EXPECT_EQ(lv->View()->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Serie");
  int data[3] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    TListItem* item = lv->Items()->Add();
    // The captions come out as c, b, a with sub-items 0, 10, 20 and data 1, 2, 3, so the caption
    // order is the reverse of the other two and each sort below has visible work to do.
    item->SetCaption(std::string(1, char('c' - i)));
    item->SubItems()->Add(std::to_string(i * 10));
    item->Data = &data[i];
  }
  EXPECT_EQ(lv->Items()->Count(), 3);
  EXPECT_EQ(lv->View()->model()->data(lv->View()->model()->index(2, 1)).toString().toStdString(), "20");
  // Selected before OnSelectItem is set, so this leaves no entry in sel. The sort must not add one
  // either, though it moves the selected row from 2 to 0: the log later starts with "a-" from the
  // user's click.
  lv->Items()->Item(2)->SetSelected(true);
  std::vector<std::string> sel;
  lv->OnSelectItem = [&](TObject*, TListItem* item, bool on) { sel.push_back(item->Caption() + (on ? "+" : "-")); };
  lv->AlphaSort();
  EXPECT_EQ(lv->Items()->Item(0)->Caption(), "a");
  EXPECT_EQ(*static_cast<int*>(lv->Items()->Item(0)->Data), 3);
  EXPECT_EQ(lv->Selected(), lv->Items()->Item(0));  // the selection goes with its item
  EXPECT_EQ(lv->ItemIndex(), 0);
  EXPECT_TRUE(lv->View()->selectionModel()->isRowSelected(0, QModelIndex()));
  // A click of the user selects another row.
  const QRect row1 = lv->View()->visualRect(lv->View()->model()->index(1, 0));
  click(lv->View()->viewport(), row1.center());
  EXPECT_EQ(lv->Selected()->Caption(), "b");
  EXPECT_EQ(sel, (std::vector<std::string>{"a-", "b+"}));
  int dbl = 0;
  lv->OnDblClick = [&](TObject*) { ++dbl; };
  // The full sequence Qt sends for a double click: press, release, double click in place of the
  // second press, release. The count of 1 shows that the control reports it once.
  mouseAt(lv->View()->viewport(), QEvent::MouseButtonPress, row1.center());
  mouseAt(lv->View()->viewport(), QEvent::MouseButtonRelease, row1.center());
  mouseAt(lv->View()->viewport(), QEvent::MouseButtonDblClick, row1.center());
  mouseAt(lv->View()->viewport(), QEvent::MouseButtonRelease, row1.center());
  EXPECT_EQ(dbl, 1);
  // The comparison returns a negative, zero or positive number. It orders by the number in the
  // first sub-item, which puts c with its 0 in front again.
  lv->CustomSort([](TListItem* a, TListItem* b) { return std::stoi(a->SubItems()->Get(0)) - std::stoi(b->SubItems()->Get(0)); });
  EXPECT_EQ(lv->Items()->Item(0)->Caption(), "c");
  lv->Items()->Delete(0);
  // Index is the current position, so the item behind the deleted one moves up to 0.
  EXPECT_EQ(lv->Items()->Item(0)->Index(), 0);
  EXPECT_EQ(lv->Items()->Count(), 2);
  lv->Clear();
  EXPECT_EQ(lv->Selected(), nullptr);
}

TEST_F(QtControls, ListBoxAndMemo) {
  auto* box = new TListBox(form.get());
  box->SetParent(form.get());
  box->Items()->Add("eins");
  box->Items()->Add("zwei");
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  box->SetItemIndex(1);
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(clicks, 0);
  // The click goes to the viewport, the child widget in which Qt's item views receive the mouse;
  // visualItemRect is in its coordinates.
  click(box->List()->viewport(), box->List()->visualItemRect(box->List()->item(0)).center());
  EXPECT_EQ(box->ItemIndex(), 0);
  EXPECT_EQ(clicks, 1);
  box->Clear();
  EXPECT_EQ(box->ItemIndex(), -1);

  auto* memo = new TMemo(form.get());
  memo->SetParent(form.get());
  memo->SetReadOnly(true);
  // Read-only holds for the user's typing, not for code, so lines can still be added.
  memo->Lines()->Add("Befund");
  memo->Lines()->Add("zweite Zeile");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Get(1), "zweite Zeile");
  // The closing line break ends the second line and does not start an empty third one.
  memo->SetText("a\r\nb\r\n");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  memo->SetColor(clBlack);
  memo->Font()->SetColor(clWhite);
  EXPECT_EQ(memo->TextEdit()->palette().color(QPalette::Base), QColor(0, 0, 0));
  EXPECT_EQ(memo->TextEdit()->palette().color(QPalette::Text), QColor(255, 255, 255));
}

TEST_F(QtControls, TreeItemsOrderDeletionAndDrawing) {
  auto* tree = new TElTree(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 260, 200);
  TElTreeItems* items = tree->Items();
  TElTreeItem* patient = items->AddChild(nullptr, "Muster *01.01.1970");
  TElTreeItem* study = items->AddChild(patient, "CT 01.02.2020");
  TElTreeItem* s1 = items->AddChild(study, std::string(51, ' '));
  TElTreeItem* s2 = items->AddChild(study, std::string(51, ' '));
  TElTreeItem* other = items->AddChild(nullptr, "Andere");
  // Each item gets a string allocated here that the tree does not know how to free; the
  // OnItemDeletion handler below has to do it, so it must be set before an item is deleted.
  for (TElTreeItem* i : {patient, study, s1, s2, other}) i->Data = new std::string(i->Text());
  s1->SetOwnerHeight(true);
  s1->SetHeight(52);
  s1->MainStyle()->Picture()->SetSize(50, 50);
  EXPECT_EQ(items->Count(), 5);
  EXPECT_EQ(items->Item(3), s2);  // depth first
  EXPECT_EQ(items->Item(4), other);
  EXPECT_EQ(s2->Parent(), study);
  EXPECT_EQ(s2->Level(), 2);
  EXPECT_EQ(s2->Index(), 1);
  EXPECT_EQ(study->Count(), 2);
  EXPECT_EQ(s2->AbsoluteIndex(), 3);

  // true expands the whole branch. Without it s1 would lie in a collapsed study and have no row to
  // measure or paint.
  patient->Expand(true);
  EXPECT_TRUE(study->Expanded());
  EXPECT_EQ(tree->GetItemRect(s1).Height(), 52);
  std::vector<TElTreeItem*> painted;
  tree->OnItemPostDraw = [&](TObject*, TCanvas* c, TElTreeItem* item, TRect r, bool) {
    painted.push_back(item);
    if (item == s1) c->Draw(r.left, r.top, item->MainStyle()->Picture());
  };
  QImage shot(260, 200, QImage::Format_RGB32);
  // render paints synchronously into the image, so OnItemPostDraw has run for the visible items
  // when it returns.
  tree->View()->render(&shot);
  EXPECT_TRUE(std::find(painted.begin(), painted.end(), s1) != painted.end());

  // Deleting frees what the program attached, the children too.
  std::vector<std::string> freed;
  tree->OnItemDeletion = [&](TObject*, TElTreeItem* item) {
    auto* key = static_cast<std::string*>(item->Data);
    freed.push_back(*key);
    delete key;
    item->Data = nullptr;
  };
  study->Delete();
  // The study and its two series make three. The handler runs while Data is still readable and
  // clears it after freeing the string.
  EXPECT_EQ(freed.size(), 3u);
  EXPECT_EQ(items->Count(), 2);
  EXPECT_EQ(patient->Count(), 0);
  // Selection, focus and double click.
  tree->SetSelected(other);
  EXPECT_EQ(tree->Selected(), other);
  EXPECT_TRUE(other->Selected());
  tree->SetItemFocused(patient);
  EXPECT_EQ(tree->ItemFocused(), patient);
  // The tree goes with its form and frees the rest.
  form.reset();
  // The remaining patient and other bring the count from 3 to 5. The form is reset in the body
  // because the handler writes to the local freed, which would no longer exist in TearDown.
  EXPECT_EQ(freed.size(), 5u);
}

TEST_F(QtControls, TreeExpandChecksHintsAndDoubleClick) {
  auto* tree = new TElTree(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 200, 200);
  TElTreeItems* items = tree->Items();
  TElTreeItem* patient = items->AddChild(nullptr, "Muster");
  TElTreeItem* study = items->AddChild(patient, "CT");
  TElTreeItem* series = items->AddChild(study, "Serie");
  EXPECT_EQ(items->Add(study, "MR")->Parent(), patient);  // a sibling of the study
  EXPECT_EQ(patient->Children(1)->Text(), "MR");
  EXPECT_EQ(items->RootCount(), 1);
  // patient has two children, at 0 and 1, so index 2 is out of range and throws instead of
  // returning null.
  EXPECT_THROW(patient->Children(2), EInvalidOperation);

  patient->Expand(false);
  EXPECT_TRUE(patient->Expanded());
  EXPECT_FALSE(study->Expanded());
  patient->Expand(true);
  EXPECT_TRUE(study->Expanded());
  patient->Collapse(false);
  EXPECT_FALSE(patient->Expanded());
  // Collapsing without the recursive flag leaves the children's own state alone: study counts as
  // expanded although it is out of sight.
  EXPECT_TRUE(study->Expanded());
  patient->Collapse(true);
  EXPECT_FALSE(study->Expanded());

  // Check marks and hints reach the view only as asked.
  QAbstractItemModel* model = tree->View()->model();
  const QModelIndex pi = model->index(0, 0);
  series->SetChecked(true);
  patient->Hint = "Geburtsdatum";
  EXPECT_EQ(model->data(pi, Qt::ToolTipRole).toString().toStdString(), "Geburtsdatum");
  // An invalid value makes Qt draw no check box at all, whereas Unchecked would draw an empty one.
  // The item keeps its own mark meanwhile: series is checked before the boxes are switched on and
  // shows it afterwards.
  EXPECT_FALSE(model->data(pi, Qt::CheckStateRole).isValid());
  tree->SetShowCheckboxes(true);
  EXPECT_EQ(model->data(pi, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  patient->Expand(true);
  const QModelIndex si = model->index(0, 0, model->index(0, 0, pi));
  EXPECT_EQ(model->data(si, Qt::CheckStateRole).toInt(), int(Qt::Checked));

  // A double click reaches the program and, switched off, neither expands nor collapses.
  tree->SetExpandOnDblClick(false);
  int dbl = 0;
  tree->OnDblClick = [&](TObject*) { ++dbl; };
  QWidget* vp = tree->View()->viewport();
  const QPoint at = tree->View()->visualRect(pi).center();
  mouseAt(vp, QEvent::MouseButtonPress, at);
  mouseAt(vp, QEvent::MouseButtonRelease, at);
  mouseAt(vp, QEvent::MouseButtonDblClick, at);
  mouseAt(vp, QEvent::MouseButtonRelease, at);
  EXPECT_EQ(dbl, 1);
  EXPECT_TRUE(patient->Expanded());
  EXPECT_EQ(tree->Selected(), patient);
  // The row's rectangle is in viewport coordinates while GetItemAt expects those of the view, so
  // the point is mapped first.
  const QPoint client = vp->mapTo(tree->View(), at);
  EXPECT_EQ(tree->GetItemAt(client.x(), client.y()), patient);
}

TEST_F(QtControls, TreeButtonsArePicturesAndItsScrollBarIsFlat) {
  auto* tree = new TElTree(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 200, 120);
  tree->SetColor(clBlack);
  tree->SetBorderStyle(bsNone);
  TElTreeItem* patient = tree->Items()->AddChild(nullptr, "Muster");
  TElTreeItem* open = tree->Items()->AddChild(patient, "CT");
  // Twenty rows do not fit into a height of 120, which makes the vertical scroll bar appear for
  // the checks at the end.
  for (int i = 0; i < 20; ++i) tree->Items()->AddChild(open, "Serie");
  TElTreeItem* closed = tree->Items()->AddChild(patient, "MR");
  tree->Items()->AddChild(closed, "Serie");
  for (TBitmap* sign : {tree->PlusPicture(), tree->MinusPicture()}) {
    sign->SetPixelFormat(pf24bit);
    sign->SetSize(9, 9);
    sign->Canvas()->Brush->SetColor(clFuchsia);  // the bottom-left colour: transparent
    sign->Canvas()->FillRect(Rect(0, 0, 9, 9));
    sign->Canvas()->Brush->SetColor(sign == tree->PlusPicture() ? clLime : clRed);
    // Rect excludes its right and bottom edges, so 2 to 7 gives a 5 by 5 square. This is where the
    // 25 pixels of each count below come from.
    sign->Canvas()->FillRect(Rect(2, 2, 7, 7));
  }
  tree->SetCustomPlusMinus(true);
  tree->SetVertScrollBarStyle(TElScrollBarStyle{true, clBlue, clWhite, clWhite});
  patient->Expand(false);
  open->Expand(false);
  // Lets pending layout work finish, so that the row positions and the scroll bar are settled
  // before the picture is taken.
  QApplication::processEvents();
  QTreeView* view = tree->View();
  QImage shot(view->size(), QImage::Format_RGB32);
  view->render(&shot);
  const auto count = [&](QRgb colour, const QRect& area) {
    int n = 0;
    // QRect's right and bottom are the last pixels inside, unlike those of TRect, hence the <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += (shot.pixel(x, y) & 0xFFFFFF) == colour;
    return n;
  };
  // The expanded items show the minus picture, the collapsed one the plus, each in
  // the indentation step before its text; leaves and the key colour show nothing.
  const QModelIndex patientIndex = view->model()->index(0, 0);
  const QRect patientRow = view->visualRect(patientIndex);
  const QRect openRow = view->visualRect(view->model()->index(0, 0, patientIndex));
  EXPECT_EQ(count(0xFF0000, QRect(0, patientRow.top(), patientRow.left(), patientRow.height())), 25);
  EXPECT_EQ(count(0xFF0000, QRect(0, openRow.top(), openRow.left(), openRow.height())), 25);
  // Over the whole view 50 is just the two expanded rows at 25 each, so no leaf shows a minus
  // picture.
  EXPECT_EQ(count(0xFF0000, shot.rect()), 50);
  EXPECT_EQ(count(0xFF00FF, shot.rect()), 0);
  // The collapsed item comes after the 20 series and is out of view until now. Its rectangle is
  // read after scrolling, as visualRect follows the scroll position.
  view->scrollToBottom();
  view->render(&shot);
  const QRect closedRow = view->visualRect(view->model()->index(1, 0, patientIndex));
  EXPECT_EQ(count(0x00FF00, QRect(0, closedRow.top(), closedRow.left(), closedRow.height())), 25);
  // The flat bar: a blue track, white arrows and a white bar.
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  const QImage track = bar->grab().toImage();
  int blue = 0, white = 0;
  for (int y = 0; y < track.height(); ++y)
    for (int x = 0; x < track.width(); ++x) {
      blue += (track.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
      white += (track.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    }
  EXPECT_GT(blue, track.width() * track.height() / 4);
  EXPECT_GT(white, track.width() * 4);
  // Samples the centre of a square as wide as the bar at its top end, where the arrow is drawn.
  const QRgb topArrow = track.pixel(track.width() / 2, track.width() / 2);
  EXPECT_EQ(topArrow & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(QtControls, TreeDragStartsAfterTheDragDistance) {
  auto* tree = new TElTree(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 200, 200);
  TElTreeItem* item = tree->Items()->AddChild(nullptr, "Serie");
  int drags = 0;
  tree->OnOleDragStart = [&](TObject*) { ++drags; };
  QWidget* vp = tree->View()->viewport();
  const QPoint at = tree->View()->visualRect(tree->View()->model()->index(0, 0)).center();
  mouseAt(vp, QEvent::MouseButtonPress, at);
  // The press alone selects the item, before any release, so a drag that follows starts with it
  // selected.
  EXPECT_EQ(tree->Selected(), item);
  // Built by hand because a move has no triggering button but a held one. One pixel is below Qt's
  // start drag distance and must not begin a drag; the 30 pixels further down are well beyond it.
  QMouseEvent near(QEvent::MouseMove, QPointF(at + QPoint(1, 0)), QPointF(at + QPoint(1, 0)),
                   vp->mapToGlobal(QPointF(at + QPoint(1, 0))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &near);
  EXPECT_EQ(drags, 0);
  const QPoint far = at + QPoint(30, 0);
  QMouseEvent move(QEvent::MouseMove, QPointF(far), QPointF(far), vp->mapToGlobal(QPointF(far)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  // The same move again while the button is still held: one press starts one drag, however many
  // moves follow.
  QApplication::sendEvent(vp, &move);
  EXPECT_EQ(drags, 1);
  mouseAt(vp, QEvent::MouseButtonRelease, far);
}

}  // namespace
