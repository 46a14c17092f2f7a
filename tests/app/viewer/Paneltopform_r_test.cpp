// The toolbar form on Qt's offscreen platform: its tabs and pages as a person sees
// them, the small-monitor layout, the button pictures and texts, the monitor of a
// button and the window buttons.
#include "ViewerTestSupport.h"

#include "Blend.h"
#include "Paneltopform_r.h"
#include "Folders.h"
#include "QVLanguage.h"
#include "RecordingOpener.h"
#include "TBitBtn.h"
#include "TBitmap.h"
#include "TFont.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "ThemeColors.h"
#include "UiTestHelpers.h"
#include "wAnimate.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>

namespace {

QRgb RgbOf(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

bool Near(QRgb a, QRgb b, int tolerance = 6) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int WhitePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      n += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
    }
  return n;
}

class ToolbarForm : public ViewerFormTest {
protected:
  void TearDown() override {
    toolbar.reset();
    ControlTable.fill(nullptr);
    ViewerFormTest::TearDown();
  }
  // The toolbar of monitor 0 as the layout builder makes it: shown first, then
  // given the width of the monitor less the browser panel.
  void Make(int32_t width, int32_t height, bool record = true) {
    if (record) {
      MonitorList[1] = std::make_unique<TMonitorRecord>();
      MonitorList[1]->Width = width;
      MonitorList[1]->Height = height;
      MonitorList[1]->Used = true;
      MonitorCount = 1;
    }
    toolbar = std::make_unique<TNEWTOPFORM_R>(nullptr);
    toolbar->FMonitor = 0;
    toolbar->Show();
    toolbar->SetBounds(0, 0, width - 267, 90);
    Application->ProcessMessages();
  }
  QImage Shot() {
    Application->ProcessMessages();
    return Grab(toolbar.get());
  }
  // The face of a tab, away from its bevel and caption.
  QRgb Face(const QImage& shot, TwColorBtn* tab) { return shot.pixel(tab->Left() + 5, tab->Top() + 4); }

  std::unique_ptr<TNEWTOPFORM_R> toolbar;
};

struct Monitor {
  const char* name;
  int32_t width, height;
  bool compact;
};
void PrintTo(const Monitor& m, std::ostream* os) { *os << m.name; }

class ToolbarScreen : public ToolbarForm, public testing::WithParamInterface<Monitor> {};

// A click on the third tab, "Messen", shows page 7: only that tab in the accent
// colour, the page full width 25 pixels below the top, the quit button at the right.
TEST_P(ToolbarScreen, TheThirdTabShowsTheMeasuringPageFullWidth) {
  const Monitor& m = GetParam();
  Make(m.width, m.height);
  const int32_t width = toolbar->Width();
  EXPECT_EQ(toolbar->WINDOW_CONTROL->Left(), width - 68);
  QImage shot = Shot();
  EXPECT_TRUE(Near(Face(shot, toolbar->MENU1), RgbOf(DialogAccentColor)));

  PressAndRelease(toolbar->MENU7);
  shot = Shot();
  EXPECT_EQ(toolbar->FCurrentPage, 7);
  EXPECT_TRUE(Near(Face(shot, toolbar->MENU7), RgbOf(DialogAccentColor)));
  for (TwColorBtn* tab : {toolbar->MENU1, toolbar->MENU2, toolbar->MENU3, toolbar->MENU5, toolbar->MENU6})
    EXPECT_TRUE(Near(Face(shot, tab), RgbOf(DialogBackColor))) << tab->Name;
  // The third tab from the left, at its place of the layout.
  EXPECT_EQ(toolbar->MENU7->Left(), m.compact ? 154 : 217);
  EXPECT_EQ(toolbar->MENU7->Width(), m.compact ? 80 : 110);
  EXPECT_EQ(toolbar->MENU3->Left(), m.compact ? 232 : 326);
  EXPECT_EQ(toolbar->MENU7->Font()->Name(), m.compact ? "Tahoma" : "MS Sans Serif");

  // The page: its gradient starts in the accent colour in row 25 at both ends;
  // above the tabs the background is black.
  EXPECT_EQ(toolbar->TOOLBOX8->Top(), 25);
  EXPECT_EQ(toolbar->TOOLBOX8->Width(), width);
  for (int x : {1, width - 2}) {
    EXPECT_TRUE(Near(shot.pixel(x, 25), RgbOf(DialogAccentColor), 12)) << x;
    EXPECT_TRUE(Near(shot.pixel(x, 84), RgbOf(DialogBackColor), 12)) << x;
  }
  EXPECT_TRUE(Near(shot.pixel(width / 2, 0), qRgb(0, 0, 0), 0));
  // The pictures of the page: the help button's shows white line art.
  TSpeedButton* help = toolbar->SpeedButton57;
  EXPECT_GT(WhitePixels(shot.copy(help->Left(), 25 + help->Top(), help->Width(), help->Height())), 20);
}

INSTANTIATE_TEST_SUITE_P(Table, ToolbarScreen,
                         testing::Values(Monitor{"full_hd", 1920, 1080, false}, Monitor{"small", 800, 600, true}),
                         [](const auto& i) { return std::string(i.param.name); });

struct Compact {
  const char* name;
  int32_t width, height;
  bool record;
  bool compact;
};
void PrintTo(const Compact& c, std::ostream* os) { *os << c.name; }
class CompactLayout : public ToolbarForm, public testing::WithParamInterface<Compact> {};

// Tabs 80 wide from 76 on (from 800 pixels up); the buttons of pages 1, 5, 6 and 7
// spread over the monitor width less 270, hidden ones included; pages 3 and 4 keep
// their places. The full form needs more than 800 x 600 and room for all its buttons.
TEST_P(CompactLayout, AppliesToMonitorsOf800By600OrLessOrTooNarrowForTheFullForm) {
  const Compact& c = GetParam();
  Make(c.width < 600 ? 600 : c.width, c.height, c.record);
  if (c.record) MonitorList[1]->Width = c.width;
  toolbar->Hide();
  toolbar->Show();
  if (c.width >= 800 || !c.compact) {
    EXPECT_EQ(toolbar->MENU2->Left(), c.compact ? 76 : 108);
    EXPECT_EQ(toolbar->MENU6->Width(), c.compact ? 80 : 110);
  }
  EXPECT_EQ(toolbar->MENU4->Font()->Name(), "MS Sans Serif");
  const float step = c.width > 270 ? static_cast<float>(c.width - 270) / 10 : 0;  // page 1 holds ten buttons
  TControl* lut = toolbar->MainButLUT2;  // the tenth, hidden
  EXPECT_EQ(lut->Left(), c.compact ? static_cast<int32_t>(9 * step) : 9 * 62);
  EXPECT_EQ(lut->Width(), c.compact ? static_cast<int32_t>(step) : 60);
  // Page 2: its 3D buttons, 284 pixels from the separator to the close button's right
  // edge, end at the room's end; the six image buttons share what is left.
  // Where that leaves less than 26 pixels to each image button, both shrink alike.
  const int32_t room = std::max(0, c.width - 270);
  const int32_t images = room >= 284 + 6 * 26 ? room - 284 : room * 6 * 26 / (284 + 6 * 26);
  EXPECT_EQ(toolbar->Panel2->Left(), c.compact ? images : 6 * 62);
  if (room >= 284 + 6 * 26 || !c.compact)
    EXPECT_EQ(toolbar->SpeedButton71->Left() + toolbar->SpeedButton71->Width(),
              c.compact ? images + 284 : 9 * 62 + 98);
  else
    EXPECT_LE(toolbar->SpeedButton71->Left() + toolbar->SpeedButton71->Width(), room);
  EXPECT_EQ(toolbar->SpeedButton13->Left(), c.compact ? static_cast<int32_t>(5 * (images / 6.0f)) : 5 * 62);
  EXPECT_EQ(toolbar->SpeedButton30->Left(), 0) << "page 3 keeps its places";
  EXPECT_EQ(toolbar->SpeedButton29->Left(), 2 * 62) << "page 3 keeps its places";
}

class EveryButtonWithin : public ToolbarForm, public testing::WithParamInterface<Monitor> {};

// Fault guarded: at 800 x 600 the 3D buttons of page 2 ("2D VOL", "3D VOL", "Schließen")
// stood beyond the window; on a monitor 801 to 1002 pixels wide the full layout cut page
// 2's "Schließen" and page 7's last buttons and put the "Zoom" tab under the window
// buttons; below about 554 pixels the small layout's 3D buttons and tabs ran beyond the
// toolbar. At every width from the least host (534) up, every shown button of every
// page lies within the toolbar and shows its picture or caption there, and each tab
// can be clicked left of the window buttons.
TEST_P(EveryButtonWithin, TheToolbarOfTheMonitor) {
  const Monitor& m = GetParam();
  Make(m.width, m.height);
  const int32_t width = toolbar->Width();
  EXPECT_EQ(toolbar->MENU1->Font()->Name(), m.compact ? "Tahoma" : "MS Sans Serif");
  for (TwColorBtn* tab : {toolbar->MENU1, toolbar->MENU2, toolbar->MENU3, toolbar->MENU5, toolbar->MENU6,
                          toolbar->MENU7}) {
    EXPECT_GE(tab->Width(), 20) << tab->Name;
    EXPECT_LE(tab->Left() + tab->Width(), width) << tab->Name;
    EXPECT_LT(tab->Left() + tab->Width() / 2, toolbar->WINDOW_CONTROL->Left()) << tab->Name;
  }
  for (int32_t page = 1; page <= 7; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    toolbar->ShowMenuPage(page);
    const QImage shot = Shot();
    TWinControl* blend = dynamic_cast<TWinControl*>(toolbar->PagePanel(page)->Controls(0));
    ASSERT_NE(blend, nullptr);
    int shown = 0;
    for (int i = 0; i < blend->ControlCount(); ++i) {
      auto* button = dynamic_cast<TSpeedButton*>(blend->Controls(i));
      if (!button || !button->Visible()) continue;
      ++shown;
      EXPECT_GE(button->Left(), 0) << button->Name;
      EXPECT_LE(button->Left() + button->Width(), width) << button->Name;
      EXPECT_GT(WhitePixels(shot.copy(button->Left(), 25 + button->Top(), button->Width(), button->Height())), 10)
          << button->Name;
    }
    EXPECT_GE(shown, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryButtonWithin,
    testing::Values(Monitor{"w534_least_host", 534, 400, true}, Monitor{"w600", 600, 800, true},
                    Monitor{"w709", 709, 1080, true}, Monitor{"w800_h600", 800, 600, true},
                    Monitor{"w900_h1440_portrait", 900, 1440, true}, Monitor{"w1002", 1002, 1080, true},
                    Monitor{"w1003", 1003, 1080, false}, Monitor{"full_hd", 1920, 1080, false}),
    [](const auto& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Table, CompactLayout,
                         testing::Values(Compact{"w800_h600", 800, 600, true, true},
                                         Compact{"w1280_h600", 1280, 600, true, true},
                                         Compact{"w800_h1080", 800, 1080, true, true},
                                         Compact{"w801_h601_too_narrow_for_the_full_form", 801, 601, true, true},
                                         Compact{"w1003_h601", 1003, 601, true, false},
                                         Compact{"no_record", 800, 600, false, false},
                                         Compact{"w270_no_room", 270, 200, true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: the form was chosen only when the toolbar first showed, so a screen
// that shrank while the viewer ran kept the full tabs under the window buttons. Each
// fit to the host chooses it again, both ways.
TEST_F(ToolbarForm, EachFitToTheHostChoosesTheCompactOrTheFullFormAgain) {
  Make(1920, 1080);
  toolbar->MENU5Click(toolbar->MENU5);
  const auto expectForm = [this](bool compact) {
    EXPECT_EQ(toolbar->MENU5->BoundsRect(), compact ? Bounds(310, 1, 80, 26) : Bounds(435, 1, 110, 26));
    EXPECT_EQ(toolbar->MENU1->Font()->Name(), compact ? "Tahoma" : "MS Sans Serif");
    EXPECT_EQ(toolbar->MainButLUT2->Left(), compact ? 9 * 53 : 9 * 62);
    EXPECT_EQ(toolbar->SpeedButton54->BoundsRect(), compact ? Bounds(441, 0, 44, 60) : Bounds(9 * 62 + 56, 0, 60, 60));
    EXPECT_EQ(toolbar->FCurrentPage, 5);
    EXPECT_TRUE(toolbar->TOOLBOX6->Visible());
  };
  expectForm(false);
  MonitorList[1]->Width = 800;
  MonitorList[1]->Height = 600;
  toolbar->SetWidth(800 - 267);
  toolbar->FitToHost();
  expectForm(true);
  MonitorList[1]->Width = 1920;
  MonitorList[1]->Height = 1080;
  toolbar->SetWidth(1920 - 267);
  toolbar->FitToHost();
  expectForm(false);
  EXPECT_EQ(toolbar->MENU1->Font()->Height(), -11);
}

TEST_F(ToolbarForm, AResizeShowsTheLastPageAgainAndPageZeroShowsNothing) {
  Make(1920, 1080);
  toolbar->MENU2Click(toolbar->MENU2);
  toolbar->SetBounds(0, 0, 1200, 90);
  EXPECT_EQ(toolbar->TOOLBOX3->Width(), 1200);
  EXPECT_EQ(toolbar->WINDOW_CONTROL->Left(), 1200 - 68);
  EXPECT_TRUE(toolbar->TOOLBOX2->Visible()) << "earlier pages stay behind the front one";

  toolbar->ShowMenuPage(0);
  EXPECT_EQ(toolbar->FCurrentPage, 0);
  toolbar->SetBounds(0, 0, 1000, 90);
  EXPECT_EQ(toolbar->FCurrentPage, 0);
  EXPECT_EQ(toolbar->TOOLBOX3->Width(), 1200);
  for (int32_t page = 3; page <= 7; ++page) EXPECT_FALSE(toolbar->PagePanel(page)->Visible()) << page;
  toolbar->ShowMenuPage(4);  // the hidden tab's page
  EXPECT_TRUE(toolbar->TOOLBOX5->Visible());
  EXPECT_EQ(toolbar->TOOLBOX5->Width(), 1000);
}

// Each page's visible buttons show pictures (or captions) that differ from each other.
TEST_F(ToolbarForm, TheButtonsOfAPageShowDifferentPictures) {
  Make(1920, 1080);
  const TwBlendPaint* blends[] = {toolbar->BLEND2, toolbar->BLEND3, toolbar->BLEND4, toolbar->BLEND5,
                                  toolbar->BLEND6, toolbar->BLEND7, toolbar->BLEND8};
  for (int32_t page = 1; page <= 7; ++page) {
    toolbar->ShowMenuPage(page);
    const QImage shot = Shot();
    std::vector<std::pair<std::string, QImage>> pictures;
    const TwBlendPaint* blend = blends[page - 1];
    for (int i = 0; i < blend->ControlCount(); ++i) {
      auto* button = dynamic_cast<TSpeedButton*>(blend->Controls(i));
      if (!button || !button->Visible()) continue;
      const QImage picture = shot.copy(button->Left(), 25 + button->Top(), button->Width(), button->Height());
      EXPECT_GT(WhitePixels(picture), 10) << page << " " << button->Name;
      // A glyph is drawn whole: none is larger than its button.
      if (const TBitmap* glyph = button->Glyph(); glyph && !glyph->Empty()) {
        EXPECT_LE(glyph->Width(), button->Width()) << page << " " << button->Name;
        EXPECT_LE(glyph->Height(), button->Height()) << page << " " << button->Name;
      }
      for (const auto& [name, other] : pictures) EXPECT_NE(picture, other) << page << " " << button->Name << " " << name;
      pictures.emplace_back(button->Name, picture);
    }
    EXPECT_GE(pictures.size(), 3u) << page;
  }
}

TEST_F(ToolbarForm, TextsComeFromTheLanguageTableWhereTheyHaveANumber) {
  Make(1920, 1080);
  EXPECT_EQ(toolbar->SpeedButton74->Hint, "Verkleinern");
  QVLanguage language("Deutsch", XLUMO_DATA_DIR "/qvlanguage.dat");
  CurrentLanguage = &language;
  toolbar = std::make_unique<TNEWTOPFORM_R>(nullptr);
  CurrentLanguage = nullptr;
  EXPECT_EQ(toolbar->SpeedButton74->Hint, "Zoomen durch Aufziehen");
  EXPECT_EQ(toolbar->SpeedButton15->Hint, "Bilder horizontal Spiegeln");
  EXPECT_EQ(toolbar->SpeedButton71->Caption(), "Schließen");
  EXPECT_EQ(toolbar->SpeedButton72->Hint, "Öffne Paletten Auswahl");
  EXPECT_EQ(toolbar->MENU7->Caption(), "Messen");
  EXPECT_EQ(toolbar->MENU4->Caption(), "Scout");
}

TEST_F(ToolbarForm, TheMonitorOfAButtonIsThatOfItsToolbarWithinTwentyParents) {
  Make(1920, 1080);
  toolbar->FMonitor = 3;
  EXPECT_EQ(TNEWTOPFORM_R::MonitorOfSender(toolbar->SpeedButton47), 3);
  EXPECT_EQ(TNEWTOPFORM_R::MonitorOfSender(toolbar.get()), 3);
  EXPECT_EQ(TNEWTOPFORM_R::MonitorOfSender(nullptr), -1);
  TForm other(nullptr);
  EXPECT_EQ(TNEWTOPFORM_R::MonitorOfSender(&other), -1);
  // A chain of panels: the control at depth 20 still finds the toolbar, at 21 not.
  TWinControl* parent = toolbar.get();
  std::vector<TPanel*> chain;
  for (int depth = 1; depth <= 21; ++depth) {
    auto* panel = new TPanel(toolbar.get());
    panel->SetParent(parent);
    chain.push_back(panel);
    parent = panel;
  }
  EXPECT_EQ(TNEWTOPFORM_R::MonitorOfSender(chain[19]), 3);
  EXPECT_EQ(TNEWTOPFORM_R::MonitorOfSender(chain[20]), -1);
}

// The quit button posts: the main window closes after the click has returned.
TEST_F(ToolbarForm, QuitReturnsBeforeTheMainWindowCloses) {
  Make(1920, 1080);
  int closes = 0;
  form->OnClose = [&](TObject*, TCloseAction& Action) {
    ++closes;
    Action = caNone;
  };
  PressAndRelease(toolbar->BitBtn4);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(PumpUntil([&] { return closes == 1; }, 5000));
}

// The help page ships in the program folder, and the help button of every page, the
// hidden scout page's too, hands it to the desktop's handler.
TEST_F(ToolbarForm, EveryPagesHelpButtonOpensTheShippedHelpPage) {
  const std::string page = XLUMO_BIN_DIR "/xLumo.html";
  std::ifstream in(page);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("<html lang=\"de\">"), std::string::npos);
  EXPECT_NE(html.find("PDF-Datei"), std::string::npos);

  Make(1920, 1080);
  SetExeFolder(XLUMO_BIN_DIR "/");
  RecordingOpener opener;
  ScriptedMessageBoxes boxes;
  const std::pair<int32_t, TSpeedButton*> buttons[] = {
      {1, toolbar->SpeedButton19}, {2, toolbar->SpeedButton16}, {3, toolbar->SpeedButton30},
      {4, toolbar->SpeedButton34}, {5, toolbar->SpeedButton23}, {6, toolbar->SpeedButton36},
      {7, toolbar->SpeedButton57}};
  for (const auto& [number, button] : buttons) {
    toolbar->ShowMenuPage(number);
    Application->ProcessMessages();
    PressAndRelease(button);
    EXPECT_TRUE(PumpUntil([&] { return opener.Calls().size() == size_t(number); }, 10000)) << "page " << number;
  }
  for (const std::string& call : opener.Calls()) EXPECT_EQ(call, XLUMO_BIN_DIR "|" + page);
  EXPECT_TRUE(boxes.boxes.empty());
  SetExeFolder("");
}

}  // namespace
