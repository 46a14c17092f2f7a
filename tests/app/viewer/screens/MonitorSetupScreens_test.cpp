/*
 * Drives the monitor setup window with simulated clicks and checks the tiles it paints, the table
 * it fills and the ini file written through the toolbar button. The window gets pointers to a
 * result table and a counter, and saving writes the chosen monitors there, while closing with the
 * X leaves them alone. Tests that open it modally queue their clicks with a zero timer first,
 * because the opening call returns only after the window has closed. One fixture needs a desktop
 * of two monitors and the other a desktop of one, so they cannot pass in the same environment.
 */
#include "MonitorList.h"
#include "MonitorSetup.h"
#include "MonitorSetupForm.h"
#include "MonitorSetupTestSupport.h"
#include "Paneltopform_r.h"
#include "SideBySideMonitors.h"
#include "TScreen.h"
#include "TTimer.h"
#include "ThemeColors.h"
#include "UiTestHelpers.h"
#include "WinApi.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// TColor holds blue, green and red from the high byte down, so this is red 4D, green 84, blue C1.
constexpr TColor CoverColor = 0x00C1844D;

// A point of tile k in the window's client coordinates.
QPoint InTile(TQRBMonitorForm* Form, size_t k, int X, int Y) {
  // A tile's position is relative to the tile area, so both offsets are added. A missing tile
  // makes at() throw instead of reading past the end.
  const TQRBMonitor* tile = Form->Tiles().at(k);
  return QPoint(Form->TileArea->Left() + tile->Left() + X, Form->TileArea->Top() + tile->Top() + Y);
}

TColor TilePixel(const QImage& Image, TQRBMonitorForm* Form, size_t k, int X, int Y) {
  const QPoint p = InTile(Form, k, X, Y);
  return PixelColor(Image, p.x(), p.y());
}

// The menu bar stands on the given side of a 260 x 146 tile, the viewports are black.
void ExpectMenuSide(const QImage& Image, TQRBMonitorForm* Form, size_t k, int Side) {
  // Side 1 is the left edge and side 2 the right one. The samples at x = 20 and 230 swap with the
  // side; the two inner points must be black either way.
  SCOPED_TRACE("tile " + std::to_string(k + 1) + " side " + std::to_string(Side));
  const int menuX = Side == 1 ? 20 : 230;
  const int viewX = Side == 1 ? 230 : 20;
  EXPECT_EQ(TilePixel(Image, Form, k, menuX, 70), ThemeColorLight);
  EXPECT_EQ(TilePixel(Image, Form, k, viewX, 70), clBlack);
  EXPECT_EQ(TilePixel(Image, Form, k, 100, 30), clBlack);
  EXPECT_EQ(TilePixel(Image, Form, k, 150, 110), clBlack);
}

// Accepts the limits in either order and includes both, since a channel may rise or fall along the
// gradient.
bool Between(int Value, int A, int B) { return Value >= std::min(A, B) && Value <= std::max(A, B); }

// Checks for two monitors before building the window, and hands it the table and the counter that
// saving fills.
class TwoScreens : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(Screen->MonitorCount(), 2);
    Form.reset(new TQRBMonitorForm(nullptr, 2));
    Form->SetResultBuffers(Table.data(), MaxMonitors, &Count);
  }

  SetupProfile Profile;
  std::array<std::unique_ptr<TMonitorRecord>, MaxMonitors> Table;
  // Starts at -1, a value no saved result has, so an untouched counter can be told from an empty
  // result.
  int32_t Count = -1;
  // Declared last and so destroyed first: the window holds pointers to Table and Count, which must
  // outlive it.
  std::unique_ptr<TQRBMonitorForm> Form;
};

// As on Windows, the screen is the primary monitor; the desktop spans both.
TEST_F(TwoScreens, TheScreenIsThePrimaryMonitorAndTheDesktopSpansBoth) {
  EXPECT_EQ(Screen->Width(), 1920);
  EXPECT_EQ(Screen->Height(), 1080);
  EXPECT_EQ(Screen->DesktopRect(), Rect(0, 0, 3840, 1080));
}

TEST_F(TwoScreens, ShowsEachMonitorAsATileWithItsMenuOnTheOuterSide) {
  Form->Show();
  // (1920 - 600) / 2 = 660 and (1080 - 380) / 2 = 350.
  EXPECT_EQ(Form->BoundsRect(), Bounds(660, 350, 600, 380));  // centred on the primary
  ASSERT_EQ(Form->Tiles().size(), 2u);
  EXPECT_EQ(Form->Tiles()[0]->BoundsRect(), Bounds(20, 76, 260, 146));
  // The tiles touch as the monitors do: 20 + 260 = 280. Both directions share one scale, so 1920 x
  // 1080 becomes about 260 x 146.
  EXPECT_EQ(Form->Tiles()[1]->BoundsRect(), Bounds(280, 76, 260, 146));
  EXPECT_EQ(Form->TitleLabel->Caption(), "Monitor Setup");
  EXPECT_EQ(Form->SaveButton->Caption(), "Speichern");

  const QImage shot = GrabForm(Form.get());
  ASSERT_EQ(shot.size(), QSize(600, 380));
  ExpectMenuSide(shot, Form.get(), 0, 1);
  ExpectMenuSide(shot, Form.get(), 1, 2);
  EXPECT_EQ(PixelColor(shot, 25, 55), clGray);           // the tile area around the tiles
  EXPECT_EQ(PixelColor(shot, 10, 45), ThemeColorDark);   // the window
  // The exact shade depends on the position in the gradient, so each colour channel is just
  // required to lie between the two theme colours.
  const TColor strip = PixelColor(shot, 150, 28);        // the gradient of the title strip
  for (int shift : {0, 8, 16})
    EXPECT_TRUE(Between(strip >> shift & 0xFF, ThemeColorDark >> shift & 0xFF, ThemeColorLight >> shift & 0xFF));
  bool whiteTitle = false;
  const TRect title = Form->TitleLabel->BoundsRect();
  // Text edges may be smoothed, so a single pure white pixel within the label is enough.
  for (int y = title.top; y < title.bottom; ++y)
    for (int x = title.left; x < title.right; ++x) whiteTitle |= PixelColor(shot, x, y) == clWhite;
  EXPECT_TRUE(whiteTitle);
}

TEST_F(TwoScreens, ClicksSwitchTilesOffAndOnAndMoveTheirMenus) {
  Form->Show();
  TQRBMonitor* first = Form->Tiles()[0];
  TQRBMonitor* second = Form->Tiles()[1];

  // A right click switches the tile off. Its cover must then hide the menu side, the viewports and
  // the corner alike, which is why the four points are spread over the tile.
  PressAndRelease(first->Viewports[0], Qt::RightButton);
  EXPECT_FALSE(Form->TileEnabled(0));
  QImage shot = GrabForm(Form.get());
  for (QPoint p : {QPoint(20, 70), QPoint(100, 30), QPoint(240, 130), QPoint(5, 5)})
    EXPECT_EQ(TilePixel(shot, Form.get(), 0, p.x(), p.y()), CoverColor) << p.x() << "," << p.y();
  PressAndRelease(first->DisabledCover, Qt::LeftButton);  // a switched-off tile keeps its side
  EXPECT_EQ(Form->TileMenuSide(0), 1);
  PressAndRelease(first->DisabledCover, Qt::RightButton);
  EXPECT_TRUE(Form->TileEnabled(0));

  // A left click on the menu bar moves it to the other side, here from 2 to 1.
  PressAndRelease(second->MenuBar, Qt::LeftButton);
  EXPECT_EQ(Form->TileMenuSide(1), 1);
  shot = GrabForm(Form.get());
  ExpectMenuSide(shot, Form.get(), 0, 1);
  ExpectMenuSide(shot, Form.get(), 1, 1);
  // An index without a tile gives side 0 and not enabled, unlike the direct access through at().
  EXPECT_EQ(Form->TileMenuSide(7), 0);
  EXPECT_FALSE(Form->TileEnabled(7));
}

TEST_F(TwoScreens, MiddleClickSplitsTheMonitorIntoTwoHalvesAndSavingOrdersThem) {
  Form->Show();
  // The second monitor is switched off before the first is split, so its state has to move along
  // from index 1 to index 2.
  PressAndRelease(Form->Tiles()[1]->DisabledCover, Qt::RightButton);
  PressAndRelease(Form->Tiles()[0]->Viewports[3], Qt::MiddleButton);
  Application->ProcessMessages();
  ASSERT_EQ(Form->Tiles().size(), 3u);
  ASSERT_EQ(Form->Monitors.size(), 3u);
  EXPECT_EQ(Form->Monitors[0].Right, 960);
  EXPECT_EQ(Form->Monitors[1].Left, 960);
  // The identifiers follow the position: the second monitor had 1 and gets 2 once the halves take
  // 0 and 1.
  EXPECT_EQ(Form->Monitors[2].MonitorID, 2);
  EXPECT_TRUE(Form->TileEnabled(0));
  EXPECT_TRUE(Form->TileEnabled(1));
  EXPECT_FALSE(Form->TileEnabled(2));  // switched off before the split, and still
  // Each half gets half the tile, 260 / 2 = 130, and the second starts at 20 + 130 = 150.
  EXPECT_EQ(Form->Tiles()[0]->BoundsRect(), Bounds(20, 76, 130, 146));
  EXPECT_EQ(Form->Tiles()[1]->BoundsRect(), Bounds(150, 76, 130, 146));

  PressAndRelease(Form->SaveButton, Qt::LeftButton);
  EXPECT_FALSE(Form->Visible());
  // Three tiles but two records, because the switched-off monitor is left out. The halves keep
  // their menus on the outer sides, 1 on the left and 2 on the right.
  ASSERT_EQ(Count, 2);
  EXPECT_EQ(Table[0]->Left, 0);
  EXPECT_EQ(Table[0]->Width, 960);
  EXPECT_EQ(Table[0]->Menu, 1);
  EXPECT_EQ(Table[1]->Left, 960);
  EXPECT_EQ(Table[1]->MonitorID, 1);
  EXPECT_EQ(Table[1]->Menu, 2);
}

// Fault guarded: a middle click that could not split did nothing, without a word.
TEST_F(TwoScreens, AMiddleClickThatCannotSplitSaysWhy) {
  Form->Show();
  // The first split succeeds, as 1920 / 2 = 960 is wide enough. The next would leave 960 / 2 =
  // 480, less than the 534 needed, and is refused with a message.
  PressAndRelease(Form->Tiles()[0]->Viewports[3], Qt::MiddleButton);
  Application->ProcessMessages();
  ASSERT_EQ(Form->Tiles().size(), 3u);
  ScriptedMessageBoxes boxes;
  PressAndRelease(Form->Tiles()[0]->Viewports[3], Qt::MiddleButton);
  Application->ProcessMessages();
  EXPECT_EQ(Form->Tiles().size(), 3u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "Der Monitor kann nicht geteilt werden: jede Hälfte wäre schmaler als 534 Pixel, die das Menü und ein "
            "Viewport nebeneinander brauchen.");
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Info");

  // A table that is full: the caller's maximum (10 for the viewer's own callers).
  Form->SetResultBuffers(Table.data(), 3, &Count);
  // The third tile is the unsplit monitor of 1920, wide enough for two halves, so the limit of
  // three records is the one reason left to refuse.
  PressAndRelease(Form->Tiles()[2]->Viewports[3], Qt::MiddleButton);
  Application->ProcessMessages();
  EXPECT_EQ(Form->Tiles().size(), 3u);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text,
            "Der Monitor kann nicht geteilt werden: xLumo nutzt höchstens 3 Monitore.");
}

TEST_F(TwoScreens, TheTitleDragsTheWindow) {
  Form->Show();
  const int left = Form->Left();
  const int top = Form->Top();
  unsigned buttons = MK_LBUTTON;
  // The drag asks this source whether the button is still held, so the test decides when it ends.
  SetMouseButtonSource([&] { return buttons; });
  SetCursorPos(900, 360);
  int step = 0;
  TTimer steps(nullptr);
  steps.SetInterval(5);
  // Plays the user while the drag is running: it moves the cursor by (30, 20), waits until the
  // window has followed, and then releases the button. Releasing earlier could end the drag before
  // the move is seen.
  steps.OnTimer = [&](TObject*) {
    if (step == 0) {
      SetCursorPos(930, 380);
      ++step;
    } else if (step == 1 && Form->Left() == left + 30) {
      buttons = 0;
      ++step;
    }
  };
  PressAndRelease(Form->TitleLabel, Qt::LeftButton);
  // The source refers to a local variable and must be removed before the test returns.
  SetMouseButtonSource(nullptr);
  // Step 2 is reached only if the window followed the cursor before the release.
  EXPECT_EQ(step, 2);
  EXPECT_EQ(Form->Left(), left + 30);
  EXPECT_EQ(Form->Top(), top + 20);
  EXPECT_TRUE(Form->Visible());
}

// The toolbar's monitor button with what the user does in the window.
class ToolbarRun : public TwoScreens {
protected:
  // The action is queued before the click because the click blocks while the setup window is open.
  // Act has to close the window, otherwise the click does not return. Afterwards no setup window
  // may be left except the fixture's own.
  void Run(std::function<void(TQRBMonitorForm*)> Act, int32_t Monitor = 0) {
    TNEWTOPFORM_R toolbar(nullptr);
    toolbar.FMonitor = Monitor;
    bool acted = false;
    QTimer::singleShot(0, [&] {
      TQRBMonitorForm* setup = OpenSetupForm();
      if (!setup) return ADD_FAILURE() << "no setup window";
      EXPECT_TRUE(setup->Visible());
      Act(setup);
      acted = true;
    });
    toolbar.SpeedButton10Click(toolbar.SpeedButton10);
    EXPECT_TRUE(acted);
    for (int i = 0; i < Screen->FormCount(); ++i)  // deleted
      EXPECT_TRUE(Screen->Forms(i) == Form.get() || !dynamic_cast<TQRBMonitorForm*>(Screen->Forms(i)));
  }
};

TEST_F(ToolbarRun, SpeichernWritesTheChoiceAndKeepsTheKeysOfFurtherMonitors) {
  // The old file claims three monitors and has keys for the third. Saving two must lower the count
  // and leave those keys and the other section as they are.
  Profile.Folder.write("xlumo/qorbo.ini",
                       "[MonitorSettings]\nMonitorCount=3\nMonitor2->Left=3840\nMonitor2->Used=1\n"
                       "[ViewerSettings]\nLut=1\n");
  ScriptedMessageBoxes boxes;
  Run([](TQRBMonitorForm* setup) {
    PressAndRelease(setup->Tiles()[1]->MenuBar, Qt::LeftButton);
    PressAndRelease(setup->SaveButton, Qt::LeftButton);
  });
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Profile.Read("MonitorCount"), "2");
  // The right edge is stored under the key Rigth, and the tests hold the code to that spelling:
  // Monitor0->Right must not be written and reads as a dash. Monitor1->Menu is 1 because the click
  // moved that menu.
  const std::pair<const char*, const char*> written[] = {
      {"Monitor0->Left", "0"},         {"Monitor0->Top", "0"},      {"Monitor0->Rigth", "1920"},
      {"Monitor0->Bottom", "1080"},    {"Monitor0->Width", "1920"}, {"Monitor0->Height", "1080"},
      {"Monitor0->MonitorID", "0"},    {"Monitor0->Menu", "1"},     {"Monitor0->Used", "1"},
      {"Monitor1->Left", "1920"},      {"Monitor1->Rigth", "3840"}, {"Monitor1->MonitorID", "1"},
      {"Monitor1->Menu", "1"},         {"Monitor2->Left", "3840"},  {"Monitor2->Used", "1"},
      {"Monitor0->Right", "-"}};
  for (const auto& [key, value] : written) EXPECT_EQ(Profile.Read(key), value) << key;
  EXPECT_EQ(TIniFile(Profile.IniName()).ReadInteger("ViewerSettings", "Lut", 0), 1);
}

// Fault: opened from the second monitor, the window lay across both. It is centred on
// the monitor of the toolbar.
TEST_F(ToolbarRun, TheWindowOpensCentredOnTheToolbarsMonitor) {
  UseSideBySideMonitors(2, 1920, 1080);
  TRect placed;
  Run([&](TQRBMonitorForm* setup) {
    // Taken while the window is open, since it is deleted by the time Run returns.
    placed = setup->BoundsRect();
    PressAndRelease(setup->CloseLabel, Qt::LeftButton);
  }, 1);
  FreeMonitorList();
  // The middle of the second monitor is x = 1920 + 960 and y = 540; less half the window, 300 and
  // 190, this gives (2580, 350).
  EXPECT_EQ(placed, Bounds(1920 + 960 - 300, 540 - 190, 600, 380));
}

TEST_F(ToolbarRun, ClosingWithTheXWritesNothing) {
  Run([](TQRBMonitorForm* setup) { PressAndRelease(setup->CloseLabel, Qt::LeftButton); });
  EXPECT_FALSE(std::filesystem::exists(Profile.IniName()));
}

TEST_F(ToolbarRun, AnUnwritableQorboIniIsReported) {
  // A folder in place of the ini file makes the write fail whatever rights the test runs with.
  Profile.Folder.makeFolder("xlumo/qorbo.ini");
  ScriptedMessageBoxes boxes;
  Run([](TQRBMonitorForm* setup) { PressAndRelease(setup->SaveButton, Qt::LeftButton); });
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Die Monitoreinstellungen konnten nicht gespeichert werden.");
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
}

// Needs a desktop with one monitor. The global monitor list is emptied after each test, as the
// automatic mode fills it.
class OneScreen : public testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(Screen->MonitorCount(), 1); }
  void TearDown() override { FreeMonitorList(); }
  SetupProfile Profile;
};

// As the start-up runs it: the result straight into the monitor list.
TEST_F(OneScreen, AutomaticModeTakesTheOnlyMonitorWithoutAsking) {
  FreeMonitorList();
  auto* setup = new TQRBMonitorForm(nullptr, 1);
  // The global list is used from index 1, so the window gets the address of that entry as the
  // start of its table.
  setup->SetResultBuffers(&MonitorList[1], MaxMonitors, &MonitorCount);
  // With mode 1 and a single monitor this returns without any click.
  setup->ShowModal();
  EXPECT_FALSE(setup->Visible());
  setup->Close();
  delete setup;
  Application->ProcessMessages();  // the posted close finds no window

  ASSERT_EQ(MonitorCount, 1);
  ASSERT_TRUE(MonitorList[1]);
  const TMonitorRecord& r = *MonitorList[1];
  EXPECT_EQ(Bounds(r.Left, r.Top, r.Width, r.Height), Bounds(0, 0, 1920, 1080));
  EXPECT_EQ(r.Right, 1920);
  EXPECT_EQ(r.Bottom, 1080);
  EXPECT_EQ(r.MonitorID, 0);
  EXPECT_EQ(r.Menu, 1);
  EXPECT_TRUE(r.Used);
  EXPECT_FALSE(MonitorList[2]);
}

TEST_F(OneScreen, WithoutAutomaticModeTheWindowWaitsForTheUser) {
  std::array<std::unique_ptr<TMonitorRecord>, MaxMonitors> table;
  int32_t count = -1;
  TQRBMonitorForm setup(nullptr, 2);
  setup.SetResultBuffers(table.data(), MaxMonitors, &count);
  bool wasOpen = false;
  // Runs inside the modal loop. Mode 2 keeps the window open even with a single monitor, and
  // without this click ShowModal would not return.
  QTimer::singleShot(0, [&] {
    wasOpen = setup.Visible() && setup.Tiles().size() == 1;
    PressAndRelease(setup.CloseLabel, Qt::LeftButton);
  });
  setup.ShowModal();
  EXPECT_TRUE(wasOpen);
  // Closing with the X leaves both the counter and the table as they were.
  EXPECT_EQ(count, -1);
  EXPECT_FALSE(table[0]);
}

}  // namespace
