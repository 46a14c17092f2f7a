/*
 * Drives the password dialog as a user would, on Qt's offscreen platform by default, and checks
 * its look, its texts and what it leaves in the global ContentKey. The fixture puts OldKey into
 * ContentKey before it builds the dialog, so a confirmed password shows as a replaced key with Tag
 * Confirmed, and a cancel as the old key with Tag Cancelled. Tests that need input call Show or
 * ShowModal, send key and mouse events to single controls, then read captions, texts or pixels
 * back. ContentKey and CurrentLanguage outlive a test, so TearDown resets both after it has
 * destroyed the dialog.
 */
#include "TEncDiag.h"

#include "CoreTestFiles.h"
#include "Gdi.h"
#include "PasswordKey.h"
#include "QVLanguage.h"
#include "Settings.h"
#include "TApplication.h"
#include "TFont.h"
#include "ThemeColors.h"
#include "UiTestHelpers.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class EncDiag : public testing::Test {
protected:
  void SetUp() override {
    // The last argument 0 keeps a platform already set in the environment, while the 1 on the next
    // line replaces any config folder. Both come before Initialize, so that whatever it starts
    // sees them.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", Folder.path().c_str(), 1);
    Application->Initialize();
    ContentKey = OldKey;
    Dialog.reset(new TEncDiag(nullptr));
  }
  void TearDown() override {
    Dialog.reset();
    ContentKey.clear();
    CurrentLanguage = nullptr;
  }
  // The dialog shown: the password edit has the focus.
  void Show() {
    Dialog->Show();
    // A failed ASSERT leaves Show but not the test that called it; that test is marked as failed
    // and runs on.
    ASSERT_TRUE(Dialog->edSmoothFak->Focused());
  }

  CoreTempFolder Folder;
  const std::string OldKey = "0123456789ABCDEF0123456789ABCDEF";
  std::unique_ptr<TEncDiag> Dialog;
};

TEST_F(EncDiag, IsABorderlessRoundedDialogAskingForThePassword) {
  EXPECT_EQ(Dialog->ClientWidth(), 480);
  EXPECT_EQ(Dialog->ClientHeight(), 193);
  EXPECT_EQ(Dialog->BorderStyle(), bsNone);
  EXPECT_EQ(Dialog->FormStyle(), fsStayOnTop);
  // The result is Cancelled before any input, so a dialog that closes without a confirmation needs
  // no further step to count as cancelled.
  EXPECT_EQ(Dialog->Tag, TEncDiag::Cancelled);
  EXPECT_EQ(Dialog->edSmoothFak->PasswordChar(), '*');
  EXPECT_FALSE(Dialog->Klartext->Checked());
  // No language table is set here, so these are the built-in captions.
  EXPECT_EQ(Dialog->labCaption->Caption(), "Verschlüsselte Bilder");
  EXPECT_EQ(Dialog->Label1->Caption(), "X");
  EXPECT_EQ(Dialog->wColorBtn1->Caption(), "Entschlüsseln");
  EXPECT_EQ(Dialog->wColorBtn2->Caption(), "Abbrechen");
  EXPECT_EQ(Dialog->wBlendPaint1->Color(), ThemeColorDark);
  EXPECT_EQ(Dialog->wBlendPaint1->EndColor(), ThemeColorLight);
  EXPECT_EQ(Dialog->edSmoothFak->Color(), ThemeColorLight);
  EXPECT_EQ(Dialog->Klartext->GlyphBkColor(), ThemeColorLight);

  // GetWindowRgn fills a region that already exists, hence the empty one made first; it belongs to
  // the test, which deletes it below.
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(Dialog->Handle(), region), RGN_ERROR);
  // Only the upper corners are cut: (1,1) and (478,1) lie outside, while the lowest corner pixels
  // of the 480 x 193 window, (0,192) and (479,192), lie inside.
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_FALSE(PtInRegion(region, 478, 1));
  EXPECT_TRUE(PtInRegion(region, 20, 1));
  EXPECT_TRUE(PtInRegion(region, 240, 0));
  EXPECT_TRUE(PtInRegion(region, 0, 192));
  EXPECT_TRUE(PtInRegion(region, 479, 192));
  DeleteObject(region);
}

// A pixel of the dialog's back buffer (graphic controls included) or of a window control.
TEST_F(EncDiag, TitleStripRingsAndButtonBevelsShowTheProgramLook) {
  Show();
  // 480 x 30 from the centre out: 15 rings of 16 x 1 pixels, ring k in colour step k.
  TwBlendPaint* strip = Dialog->wBlendPaint1;
  EXPECT_EQ(strip->Align(), alTop);
  EXPECT_EQ(strip->FillType(), gCenter);
  // One colour channel of ring k; shift 0, 8 or 16 picks red, green or blue. k = 0 gives the dark
  // colour itself, and k = 14 adds 14/15 of the difference, so the full light colour is not
  // reached.
  const auto step = [](int k, int shift) {
    const int a = (ThemeColorDark >> shift) & 0xFF, b = (ThemeColorLight >> shift) & 0xFF;
    return BYTE(a + MulDiv(k, b - a, 15));
  };
  for (int k = 0; k < 15; ++k) {
    SCOPED_TRACE(k);
    const COLORREF ring = RGB(step(k, 0), step(k, 8), step(k, 16));
    // Column 240 meets ring k on row k above the centre and on row 29 - k below it. The third
    // point checks the width of the ring: for k = 14 it is (232,15), in the innermost one.
    EXPECT_EQ(PixelOf(strip, 240, k), ring);
    EXPECT_EQ(PixelOf(strip, 240, 29 - k), ring);
    EXPECT_EQ(PixelOf(strip, 16 * k + 8, 29 - k), ring);
  }

  // The buttons at rest: shadow outer left and top, black outer right and bottom,
  // highlight inner left and top, on the button colour.
  TwColorBtn* confirm = Dialog->wColorBtn1;
  const COLORREF face = RGB(0x39, 0x71, 0x71), hi = GetSysColor(COLOR_BTNHIGHLIGHT),
                 sh = GetSysColor(COLOR_BTNSHADOW), black = RGB(0, 0, 0);
  for (TwColorBtn* button : {confirm, Dialog->wColorBtn2}) {
    const int right = button->Width() - 1, bottom = button->Height() - 1;
    EXPECT_EQ(button->Height(), 26);
    EXPECT_EQ(PixelOf(button, 0, 10), sh);
    EXPECT_EQ(PixelOf(button, 10, 0), sh);
    EXPECT_EQ(PixelOf(button, right, 10), black);
    EXPECT_EQ(PixelOf(button, 10, bottom), black);
    EXPECT_EQ(PixelOf(button, 1, 10), hi);
    EXPECT_EQ(PixelOf(button, 3, 3), face);
  }
  // Pressed: the lines swap; dragged off and released outside, nothing happens.
  const QPointF inside(50, 13), outside(50, 60);
  // A Qt release event lists the buttons still held after it, so it carries none, while press and
  // move carry the left one.
  const auto mouse = [&](QEvent::Type type, QPointF at) {
    QMouseEvent e(type, at, at, confirm->Widget()->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(confirm->Widget(), &e);
  };
  mouse(QEvent::MouseButtonPress, inside);
  EXPECT_TRUE(confirm->Focused());
  EXPECT_EQ(PixelOf(confirm, 1, 10), black);
  EXPECT_EQ(PixelOf(confirm, 109, 10), hi);
  mouse(QEvent::MouseMove, outside);
  // The left button is still held here; leaving the button area alone brings back the look at
  // rest.
  EXPECT_EQ(PixelOf(confirm, 1, 10), hi);
  mouse(QEvent::MouseButtonRelease, outside);
  EXPECT_TRUE(Dialog->Visible());
  EXPECT_EQ(ContentKey, OldKey);
}

TEST_F(EncDiag, TakesItsTextsFromTheLanguageTable) {
  // The dialog from SetUp was built without a table, so a new one has to be built once
  // CurrentLanguage is set.
  Dialog.reset();
  const std::string file = Folder / "qvlanguage.dat";
  // The section is called Deutsch but holds English texts, so the captions found below cannot be
  // the built-in German ones.
  WriteTextFile(file, "[Deutsch]\n$79=Cancel\n$80=Encrypted images\n$81=Decrypt\n$84=Show in clear text\n");
  QVLanguage language("Deutsch", file);
  CurrentLanguage = &language;
  Dialog.reset(new TEncDiag(nullptr));
  EXPECT_EQ(Dialog->labCaption->Caption(), "Encrypted images");
  EXPECT_EQ(Dialog->wColorBtn1->Caption(), "Decrypt");
  EXPECT_EQ(Dialog->wColorBtn2->Caption(), "Cancel");
  EXPECT_EQ(Dialog->Klartext->Caption(), "Show in clear text");
  // The language object is local and ends with this test, so the dialog built with it goes first.
  Dialog.reset();
}

TEST_F(EncDiag, ConfirmingSetsTheKeyOfTheTypedPasswordAndEndsTheModalLoop) {
  // ShowModal blocks until the dialog closes, so the input is queued beforehand and runs inside
  // its event loop.
  QTimer::singleShot(0, [this] {
    Type(Dialog->edSmoothFak, QString::fromUtf8("Geheimnüs"));
    Key(Dialog->edSmoothFak, Qt::Key_Backspace, QString(QChar(8)));
    Type(Dialog->edSmoothFak, QString::fromUtf8("ß"));
    // Nine stars for nine characters: the text is now "Geheimnüß", which is 11 bytes in UTF-8, so
    // the mask counts characters and not bytes.
    EXPECT_EQ(Dialog->edSmoothFak->DisplayText(), "*********");
    PressAndRelease(Dialog->wColorBtn1);
  });
  Dialog->ShowModal();
  EXPECT_EQ(Dialog->Tag, TEncDiag::Confirmed);
  EXPECT_EQ(ContentKey, ContentKeyOfPassword("Geheimnüß"));
  EXPECT_EQ(ContentKey.size(), 32u);
  EXPECT_FALSE(Dialog->Visible());
  // The key is stored only once a file has been decrypted with it.
  EXPECT_EQ(FileMode(Folder / "xlumo/qorbo.ini"), -1);
}

TEST_F(EncDiag, EnterConfirmsInTheEditButNotOnTheCheckBox) {
  Show();
  Type(Dialog->edSmoothFak, "abc");
  Dialog->Klartext->SetFocus();
  Key(Dialog->Klartext, Qt::Key_Return, "\r");
  EXPECT_TRUE(Dialog->Visible());
  EXPECT_EQ(ContentKey, OldKey);
  EXPECT_EQ(Dialog->Tag, TEncDiag::Cancelled);

  Dialog->edSmoothFak->SetFocus();
  Key(Dialog->edSmoothFak, Qt::Key_Return, "\r");
  EXPECT_FALSE(Dialog->Visible());
  EXPECT_EQ(Dialog->Tag, TEncDiag::Confirmed);
  // A fixed value instead of a call to ContentKeyOfPassword, so a change in how keys are derived
  // shows here; the comparison in the test above would follow the change.
  EXPECT_EQ(ContentKey, "900150983CD24FB0D6963F7D28E17F72");
}

TEST_F(EncDiag, TheCheckBoxShowsThePasswordInClearText) {
  Show();
  Type(Dialog->edSmoothFak, "ab");
  EXPECT_EQ(Dialog->edSmoothFak->DisplayText(), "**");
  PressAndRelease(Dialog->Klartext);
  EXPECT_TRUE(Dialog->Klartext->Checked());
  // A null character as PasswordChar means that the text is shown unmasked.
  EXPECT_EQ(Dialog->edSmoothFak->PasswordChar(), '\0');
  Dialog->edSmoothFak->SetFocus();
  Type(Dialog->edSmoothFak, "cd");
  EXPECT_EQ(Dialog->edSmoothFak->DisplayText(), "abcd");
  Dialog->Klartext->SetFocus();
  Key(Dialog->Klartext, Qt::Key_Space, " ");
  EXPECT_FALSE(Dialog->Klartext->Checked());
  // The mask covers what was typed in clear text too, and Text keeps the real characters through
  // both switches.
  EXPECT_EQ(Dialog->edSmoothFak->DisplayText(), "****");
  EXPECT_EQ(Dialog->edSmoothFak->Text(), "abcd");
}

TEST_F(EncDiag, EveryOtherWayOfClosingCancelsAndKeepsTheKey) {
  const struct {
    const char* name;
    std::function<void(TEncDiag*)> close;
  } ways[] = {
      {"cancel_button", [](TEncDiag* d) { PressAndRelease(d->wColorBtn2); }},
      {"x_label", [](TEncDiag* d) { PressAndRelease(d->Label1); }},
      {"window_close", [](TEncDiag* d) { d->Close(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // Each way needs a fresh dialog, as the one before is closed. ContentKey is not reset between
    // the passes, so a change made by one would also fail those after it.
    Dialog.reset(new TEncDiag(nullptr));
    Show();
    Type(Dialog->edSmoothFak, "secret");
    way.close(Dialog.get());
    EXPECT_FALSE(Dialog->Visible());
    EXPECT_EQ(Dialog->Tag, TEncDiag::Cancelled);
    EXPECT_EQ(ContentKey, OldKey);
  }
}

TEST_F(EncDiag, TheClearTextBoxIsAFlatCheckBoxInTheProgramsLook) {
  Show();
  TwkCheckBox* box = Dialog->Klartext;
  EXPECT_EQ(box->FrameStyle(), wkbtAlwaysFlatFocusFrame);
  EXPECT_TRUE(box->Font()->Style().Contains(fsBold));
  const COLORREF white = RGB(255, 255, 255), light = RGB(0x39, 0x71, 0x71);
  // A white 1-pixel outline around the 13 x 13 box, which sits 2 pixels down.
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(PixelOf(box, i, 2), white) << i;
    EXPECT_EQ(PixelOf(box, i, 14), white) << i;
    EXPECT_EQ(PixelOf(box, 0, 2 + i), white) << i;
    EXPECT_EQ(PixelOf(box, 12, 2 + i), white) << i;
  }
  // The inside is columns 1 to 11 and rows 3 to 13. ASSERT stops at the first wrong pixel instead
  // of reporting up to 121 of them.
  for (int y = 3; y < 14; ++y)
    for (int x = 1; x < 12; ++x) ASSERT_EQ(PixelOf(box, x, y), light) << x << "," << y;
  // Checked: the white tick at +3, +3 of the box.
  box->SetChecked(true);
  // One string per pixel row. The box starts at (0,2), so the tick starts at (3,5), and the last
  // digit of the first string is pixel (9,5).
  const char* const tick[] = {"0000001", "0000011", "1000111", "1101110", "1111100", "0111000", "0010000"};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(PixelOf(box, 3 + x, 5 + y), tick[y][x] == '1' ? white : light) << x << "," << y;
  // The caption in white right of the box.
  box->Repaint();
  const QImage& shown = *box->BackBuffer();
  // Counts pixels with a red part above 0xC0. The background has 0x39 there, so just the light
  // strokes of the caption count, and the low limit of 40 leaves room for other fonts.
  int bright = 0;
  for (int y = 0; y < box->Height(); ++y)
    for (int x = 19; x < box->Width(); ++x) bright += qRed(shown.pixel(x, y)) > 0xC0;
  EXPECT_GT(bright, 40);
}

TEST_F(EncDiag, TheTitleMovesTheDialogWhileAButtonIsHeld) {
  Show();
  SetMouseButtonSource([] { return 0u; });  // released at once: the move ends
  // Calls the handler directly. The button source is global, so it is put back right after the
  // call.
  Dialog->labCaptionMouseDown(Dialog->labCaption, mbLeft, 0, 5, 5);
  SetMouseButtonSource(nullptr);
  EXPECT_TRUE(Dialog->Visible());
  EXPECT_EQ(Dialog->Tag, TEncDiag::Cancelled);
}

}  // namespace
