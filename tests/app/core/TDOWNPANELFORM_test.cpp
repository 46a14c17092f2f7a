// The download panel as the download commands fill it, and the two other portal
// windows, drawn offscreen.
#include "DataformTestSupport.h"

#include "CommandText.h"
#include "TChangeWWWForm.h"
#include "TDcmDownLoadThread.h"
#include "TWebPortalViewer.h"
#include "ThemeColors.h"
#include "WinApi.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

COLORREF pixel(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

// A point of the control in its form.
QPoint inForm(const TControl* control, int x, int y) {
  // Stops at the form, whose own position must not be added because the grabbed picture starts at
  // the form's corner.
  for (const TControl* c = control; c && c->Parent(); c = c->Parent()) x += c->Left(), y += c->Top();
  return QPoint(x, y);
}

QImage grab(TForm* form) {
  Application->ProcessMessages();
  return form->Widget()->grab().toImage();
}

bool inRegion(TForm* form, int x, int y) {
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  // An EXPECT and not an ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a bool.
  EXPECT_NE(GetWindowRgn(form->Handle(), region), RGN_ERROR);
  const bool inside = PtInRegion(region, x, y);
  DeleteObject(region);
  return inside;
}

// The top corners are cut off by the window region, the bottom ones are not.
void expectRoundTopCorners(TForm* form) {
  // For a window of 284 by 224 the points are (1, 1) and (282, 1) outside, and (142, 0), (0, 223)
  // and (283, 223) inside.
  const int w = form->Width(), h = form->Height();
  EXPECT_FALSE(inRegion(form, 1, 1));
  EXPECT_FALSE(inRegion(form, w - 2, 1));
  EXPECT_TRUE(inRegion(form, w / 2, 0));
  EXPECT_TRUE(inRegion(form, 0, h - 1));
  EXPECT_TRUE(inRegion(form, w - 1, h - 1));
}

// The title strip runs from the dark to the light theme colour.
void expectTitleStrip(const QImage& shot) {
  EXPECT_EQ(pixel(shot, 0, 20), ThemeColorDark);
  EXPECT_EQ(pixel(shot, shot.width() - 1, 20), ThemeColorLight);
}

class DownloadPanel : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<RecordingDataform>(nullptr);
    // Asking for the handle creates the window, which has to exist before commands can be posted
    // to it.
    form->Handle();
    NEWDATAFORM = form.get();
  }
  void TearDown() override {
    // The global is cleared before the form is freed, so it does not point to a dead form in
    // between.
    NEWDATAFORM = nullptr;
    form.reset();
  }
  void command(const std::string& text) {
    ASSERT_TRUE(PostDataformCommand(CommandPrefix + text));
    // Posting just queues the command; it takes effect when the messages are handled here, so
    // callers can check the result at once.
    Application->ProcessMessages();
  }

  // Declared before the form and so destroyed after it.
  CoreReset reset;
  std::unique_ptr<RecordingDataform> form;
};

TEST_F(DownloadPanel, ShowsTheProgressOfFileAndListWithValuesAtTheRightMargin) {
  command("DOWN_SHOW");
  TDOWNPANELFORM* panel = form->DownloadPanel;
  ASSERT_NE(panel, nullptr);
  // The command creates the panel but leaves it hidden; the test shows it itself once the values
  // are in.
  EXPECT_FALSE(panel->Visible());
  EXPECT_EQ(panel->ClientWidth(), 284);
  EXPECT_EQ(panel->ClientHeight(), 224);
  for (const char* text : {"FDON:50.00", "PREM:25.00", "CSPE:1,234.50 kb/s", "TREM:2.00 sec", "F1o2:3 of 12",
                           "QUEU:1", "DSTA:Connected to 127.0.0.1"})
    command(text);
  panel->Show();
  const QImage shot = grab(panel);

  // A white bar over half of the file gauge and a quarter of the list gauge.
  for (const auto& [gauge, percent] : {std::pair<TwGauge*, int>{panel->GAU_FILE, 50}, {panel->GAU_COMPL, 25}}) {
    SCOPED_TRACE(gauge->Name);
    // The gauge has a border of 2 pixels on each side. With an inner width of 200 the bar would be
    // 100 pixels at 50 percent and 50 at 25, and any remainder is dropped.
    const int inner = gauge->Width() - 4;
    // The first and the last row inside the border, so the bar must fill the whole height.
    for (int y : {2, gauge->Height() - 3}) {
      int white = 0;
      for (int x = 2; x < gauge->Width() - 2; ++x) {
        const QPoint at = inForm(gauge, x, y);
        white += pixel(shot, at.x(), at.y()) == clWhite;
      }
      EXPECT_EQ(white, inner * percent / 100) << "row " << y;
    }
    const QPoint empty = inForm(gauge, gauge->Width() - 4, gauge->Height() - 3);
    EXPECT_EQ(pixel(shot, empty.x(), empty.y()), ThemeColorButton);
  }

  // Each value's letters (light, smoothed at their edges) end at the right margin, 12
  // pixels from the edge.
  for (TLabel* value : {panel->DOWN_SPEED, panel->DOWNLOAD_REMAIN, panel->DOWNLOAD_OF, panel->DOWNLOAD_QUEUE}) {
    SCOPED_TRACE(value->Name);
    EXPECT_EQ(inForm(value, value->Width(), 0).x(), 284 - 12);
    // Starts at -1, so a label that draws no light pixel fails the check below. The threshold of
    // 128 leaves out the faint edge pixels, and the last bright one must lie in columns 269 to
    // 271.
    int rightmost = -1;
    for (int y = 0; y < value->Height(); ++y)
      for (int x = 0; x < value->Width(); ++x) {
        const QPoint at = inForm(value, x, y);
        if (qGray(shot.pixel(at)) > 128) rightmost = std::max(rightmost, at.x());
      }
    EXPECT_GE(rightmost, 284 - 12 - 3);
    EXPECT_LT(rightmost, 284 - 12);
  }
  EXPECT_EQ(panel->DOWN_SPEED->Caption(), "1,234.50 kb/s");

  expectTitleStrip(shot);
  EXPECT_EQ(pixel(shot, 5, 215), ThemeColorDark);
  const QPoint button = inForm(panel->wColorBtn1, 6, 6);
  EXPECT_EQ(pixel(shot, button.x(), button.y()), ThemeColorLight);
  expectRoundTopCorners(panel);
}

TEST_F(DownloadPanel, XHidesItDownHideFreesItEvenWhileShown) {
  command("DOWN_SHOW");
  TDOWNPANELFORM* panel = form->DownloadPanel;
  ASSERT_NE(panel, nullptr);
  panel->Show();
  panel->Label7Click(panel->Label7);
  EXPECT_FALSE(panel->Visible());
  // Hidden, it goes on receiving the values; "Abbrechen" without a thread does nothing.
  command("QUEU:4");
  EXPECT_EQ(panel->DOWNLOAD_QUEUE->Caption(), "4");
  // The click below is meant for the case without a thread, so the test stops if an earlier one
  // left a thread behind.
  ASSERT_EQ(DownloadThread, nullptr);
  panel->wColorBtn1->Click();

  panel->Show();
  // Frees the panel although it is visible and clears the form's pointer, so the local pointer
  // must not be used from here on.
  command("DOWN_HIDE");
  EXPECT_EQ(form->DownloadPanel, nullptr);
  command("DOWN_SHOW");
  ASSERT_NE(form->DownloadPanel, nullptr);
  EXPECT_FALSE(form->DownloadPanel->Visible());
  // The count is back at "0" and not at the earlier 4, which shows that a new panel was made.
  EXPECT_EQ(form->DownloadPanel->DOWNLOAD_QUEUE->Caption(), "0");
}

TEST_F(DownloadPanel, APanelFreedByAnotherOwnerLeavesNoDanglingPointer) {
  // Guards against a panel owned by a browser panel outliving its pointer.
  auto* owner = new TForm(nullptr);
  form->DownloadPanel = new TDOWNPANELFORM(owner);
  // Deleting the owner frees the panel with it, without the form taking part, and the form's
  // pointer must still become null.
  delete owner;
  EXPECT_EQ(form->DownloadPanel, nullptr);
  // A value that arrives when there is no panel must be dropped without a crash.
  command("FDON:10");
}

TEST(PortalWindows, TheViewerIsEmptyAndTheSettingsWindowOnlyCloses) {
  CoreReset reset;
  TWebPortalViewer viewer(nullptr);
  EXPECT_EQ(viewer.ClientWidth(), 166);
  EXPECT_EQ(viewer.ClientHeight(), 66);
  EXPECT_EQ(viewer.BorderStyle(), bsNone);
  EXPECT_EQ(viewer.ControlCount(), 0);

  TChangeWWWForm settings(nullptr);
  EXPECT_EQ(settings.ClientWidth(), 483);
  EXPECT_EQ(settings.ClientHeight(), 197);
  settings.Show();
  const QImage shot = grab(&settings);
  expectTitleStrip(shot);
  EXPECT_EQ(settings.Label7->Caption(), "Webportal Einstellungen");
  for (TwColorBtn* button : {settings.wColorBtn1, settings.wColorBtn4}) {
    const QPoint face = inForm(button, 6, 6);
    EXPECT_EQ(pixel(shot, face.x(), face.y()), ThemeColorButton) << button->Caption();
  }
  EXPECT_EQ(settings.wColorBtn1->Caption(), "Abbrechen");
  EXPECT_EQ(settings.wColorBtn4->Caption(), "Speichern");
  expectRoundTopCorners(&settings);
  settings.wColorBtn4->Click();
  // The window may close through a queued message, so the queue is emptied before the check.
  Application->ProcessMessages();
  EXPECT_FALSE(settings.Visible());
  // Shown a second time to test the other way of closing, the label in the title strip.
  settings.Show();
  settings.Label8Click(settings.Label8);
  Application->ProcessMessages();
  EXPECT_FALSE(settings.Visible());
}

}  // namespace
