// The toolbar's window commands on two monitors: where the tool windows go, the editors,
// the report window and portal viewer taking the viewer area and giving it back, and
// the lookup-table switch with its setting.
#include "CoreFlags.h"
#include "FormConstructors.h"
#include "FormTables.h"
#include "IViewport.h"
#include "MonitorList.h"
#include "Paneltopform_r.h"
#include "Settings.h"
#include "TApplication.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"
#include "TSpeedButton.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Rectangles print as left, top, right, bottom.
static void PrintTo(const TRect& r, std::ostream* os) {
  *os << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}

namespace {

QRgb Rgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class DialogDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  void ShowImageWindow() override {
    calls.push_back(std::string("image window") + (ControlTable[11]->Visible() ? " (shown)" : ""));
  }
  void ReconvertAllImages() override { calls.push_back("reconvert"); }
  std::vector<std::string> calls;
};

// A viewport that takes its placement and shows one colour.
class AreaViewport : public TForm, public IViewport {
public:
  AreaViewport() : TForm(nullptr) { SetColor(clBlue); }
  void SetPlacement(const std::array<int32_t, 4>& P) override { SetBounds(P[0], P[1], P[2], P[3]); }
};

std::vector<int32_t> LutCalls;
int16_t RecordLutIndex(int32_t Index) {
  LutCalls.push_back(Index);
  return 0;
}

using Button = TSpeedButton* TNEWTOPFORM_R::*;

// Monitor 0: 1280 x 1024 at (1920, 0), panel on the left; monitor 1 the same at
// (3200, 0) with the panel on the right. Each has a host with its toolbar, and four
// viewports in layout 1.
class ToolbarDialogs : public testing::Test {
protected:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    savedConfig = config ? config : "";
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    Application->Initialize();
    savedLut = Lut;
    form = new DialogDataform(nullptr);
    NEWDATAFORM = form;
    for (int32_t m = 0; m < 2; ++m) {
      auto r = std::make_unique<TMonitorRecord>();
      r->Left = 1920 + 1280 * m;
      r->Width = 1280;
      r->Height = 1024;
      r->Right = r->Left + r->Width;
      r->Bottom = r->Height;
      r->MonitorID = m;
      r->Used = true;
      r->Menu = m == 0 ? 1 : 0;
      MonitorList[static_cast<size_t>(m) + 1] = std::move(r);
      auto* host = new TForm(nullptr);
      host->SetColor(clBlack);
      host->SetBounds(1920 + 1280 * m, 0, 1280, 1024);
      host->Tag = -1;
      HostFormTable[static_cast<size_t>(m)] = host;
      auto* toolbar = new TNEWTOPFORM_R(host);
      toolbar->FMonitor = m;
      toolbar->SetParent(host);
      toolbar->SetBounds(m == 0 ? 270 : 0, 0, 1010, 80);
      toolbar->SetVisible(true);
      ControlTable[static_cast<size_t>(m)] = toolbar;
      for (size_t k = 0; k < 4; ++k) {
        auto* viewport = new AreaViewport();
        viewport->SetParent(host);
        ViewportTable[static_cast<size_t>(m) * 4 + k] = viewport;
      }
      // The report window and the portal viewer as the layout builder leaves them.
      ReportFormTable[static_cast<size_t>(m)] = hidden(host, clYellow);
      PortalViewerTable[static_cast<size_t>(m)] = hidden(host, clLime);
      host->Show();
    }
    MonitorCount = 2;
    for (int32_t m = 0; m < 2; ++m) form->SetMonitorLayout(m, 1);
    Application->ProcessMessages();
  }
  void TearDown() override {
    for (TForm* window : toolWindows) delete window;
    delete ControlTable[10];
    for (TForm*& viewport : ViewportTable) {
      delete viewport;
      viewport = nullptr;
    }
    for (TForm*& host : HostFormTable) {
      delete host;
      host = nullptr;
    }
    ControlTable.fill(nullptr);
    ReportFormTable.fill(nullptr);
    PortalViewerTable.fill(nullptr);
    FreeMonitorList();
    NEWDATAFORM = nullptr;
    delete form;
    ForceLayout = false;
    Lut = savedLut;
    LutCalls.clear();
    if (savedConfig.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  }

  static TForm* hidden(TForm* host, TColor colour) {
    auto* window = new TForm(host);
    window->SetColor(colour);
    window->SetParent(host);
    window->SetVisible(false);
    return window;
  }
  // A tool window in its slot, 200 x 150 at (5, 5).
  TForm* toolWindow(size_t slot) {
    auto* window = new TForm(nullptr);
    window->SetBounds(5, 5, 200, 150);
    ControlTable[slot] = window;
    toolWindows.push_back(window);
    return window;
  }
  TNEWTOPFORM_R* toolbar(int32_t m) { return static_cast<TNEWTOPFORM_R*>(ControlTable[static_cast<size_t>(m)]); }
  void click(int32_t m, Button button) {
    (toolbar(m)->*button)->Click();
    Application->ProcessMessages();
  }
  TForm* host(int32_t m) { return HostFormTable[static_cast<size_t>(m)]; }
  bool toolbarOnTop(int32_t m) { return host(m)->Controls(host(m)->ControlCount() - 1) == toolbar(m); }
  TForm* viewport(int32_t m, size_t k) { return ViewportTable[static_cast<size_t>(m) * 4 + k]; }
  // The colour the host shows at a point of the viewer area.
  QRgb areaPixel(int32_t m, int x, int y) {
    Application->ProcessMessages();
    return host(m)->Widget()->grab().toImage().pixel(x, y);
  }

  TempFolder folder;
  std::string savedConfig;
  int32_t savedLut = 0;
  DialogDataform* form = nullptr;
  std::vector<TForm*> toolWindows;
};

// ---- tool windows ----------------------------------------------------------------------

// A 200 x 150 window centred on monitor 0 or 1.
constexpr int32_t kCentreLeft0 = 1920 + 640 - 100, kCentreLeft1 = 3200 + 640 - 100, kCentreTop = 512 - 75;

struct ToolRow {
  const char* name;
  Button button;
  size_t slot;
  int32_t left0, left1;  // left on monitor 0 (panel left) and 1 (panel right)
  int32_t top;
  bool toFront;
};

const ToolRow kToolRows[] = {
    {"presets", &TNEWTOPFORM_R::SpeedButton17, 11, 1920 + 270, 3200, 80, true},
    {"cine", &TNEWTOPFORM_R::SpeedButton11, 13, 1920 + 320, 3200 + 50, 80, true},
    {"smoothing", &TNEWTOPFORM_R::SpeedButton46, 14, 1920 + 270, 3200, 80, false},
    {"settings", &TNEWTOPFORM_R::SpeedButton45, 20, 1920 + 270, 3200, 80, true},
    {"compare", &TNEWTOPFORM_R::Blend, 16, kCentreLeft0, kCentreLeft1, kCentreTop, true},
    {"print", &TNEWTOPFORM_R::SpeedButton20, 17, kCentreLeft0, kCentreLeft1, kCentreTop, true},
    {"palette", &TNEWTOPFORM_R::SpeedButton58, 19, 1920 + 270, 3200, 80, true},
};

// Each window goes onto the monitor whose toolbar was clicked: beside the panel, top at
// 80, or centred there (the windows that would be centred on the screen); a visible
// window is only moved; the rows that say so bring the toolbar in front of a window
// laid over it.
TEST_F(ToolbarDialogs, ToolWindowsGoOntoTheToolbarsMonitor) {
  for (const ToolRow& row : kToolRows) {
    SCOPED_TRACE(row.name);
    TForm* window = toolWindow(row.slot);
    for (int32_t m : {0, 1}) {
      window->Hide();
      window->SetBounds(5, 5, 200, 150);
      hidden(host(m), clRed)->Show();  // over the toolbar
      ASSERT_FALSE(toolbarOnTop(m));
      click(m, row.button);
      EXPECT_TRUE(window->Visible()) << m;
      EXPECT_EQ(window->Left(), m == 0 ? row.left0 : row.left1) << m;
      EXPECT_EQ(window->Top(), row.top) << m;
      EXPECT_EQ(window->Width(), 200);
      EXPECT_EQ(toolbarOnTop(m), row.toFront) << m;
    }
    // Shown already: the other monitor's toolbar moves it there and it stays shown.
    click(0, row.button);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->Left(), row.left0);
  }
}

// Nothing is created, shown or raised for an empty slot, nor by a control that lies on
// no toolbar.
TEST_F(ToolbarDialogs, EmptySlotsAndStrayControlsDoNothing) {
  for (const ToolRow& row : kToolRows) {
    hidden(host(0), clRed)->Show();
    click(0, row.button);
    EXPECT_FALSE(toolbarOnTop(0)) << row.name;
  }
  EXPECT_TRUE(form->calls.empty());
  TForm* presets = toolWindow(11);
  TForm stray(nullptr);
  toolbar(0)->SpeedButton17Click(&stray);
  EXPECT_FALSE(presets->Visible());
  EXPECT_TRUE(form->calls.empty());
}

TEST_F(ToolbarDialogs, PresetsShowTheImagesOwnWindowOnceVisible) {
  toolWindow(11);
  click(0, &TNEWTOPFORM_R::SpeedButton17);
  EXPECT_EQ(form->calls, std::vector<std::string>{"image window (shown)"});
}

// ---- editors -----------------------------------------------------------------------------

TEST_F(ToolbarDialogs, EveryEditorClickMakesAnotherWindowOwnedByTheToolbarOnItsMonitor) {
  const auto saved = FormConstructors;
  std::vector<TForm*> made;
  for (TFormKind kind : {TFormKind::TemplateEditor, TFormKind::OverlayEditor})
    SetFormConstructor(kind, [&made, kind](TComponent* Owner, const TFormArgs&) {
      auto* editor = new TForm(Owner);
      editor->Name = kind == TFormKind::TemplateEditor ? "template" : "overlay";
      editor->SetBounds(5, 5, 200, 150);
      made.push_back(editor);
      return editor;
    });
  click(0, &TNEWTOPFORM_R::SpeedButton27);
  click(0, &TNEWTOPFORM_R::SpeedButton27);
  click(1, &TNEWTOPFORM_R::SpeedButton22);
  FormConstructors = saved;
  ASSERT_EQ(made.size(), 3u);
  EXPECT_NE(made[0], made[1]);
  const std::vector<std::string> names{"overlay", "overlay", "template"};
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i]->Name, names[i]);
    EXPECT_TRUE(made[i]->Visible());
    EXPECT_EQ(made[i]->Parent(), nullptr);
    EXPECT_EQ(made[i]->Owner(), toolbar(i < 2 ? 0 : 1));
    // Centred on the toolbar's monitor.
    EXPECT_EQ(made[i]->Left(), i < 2 ? kCentreLeft0 : kCentreLeft1);
    EXPECT_EQ(made[i]->Top(), kCentreTop);
  }
}

// ---- the viewer area ---------------------------------------------------------------------

// The report window covers the viewer area (beside the panel on monitor 0, at the left
// edge on monitor 1); the second click brings back the host's layout, although it is the
// one stored, and closes the report selection.
TEST_F(ToolbarDialogs, ReportWindowTakesTheViewerAreaAndGivesItBack) {
  for (int32_t m : {0, 1}) {
    SCOPED_TRACE(m);
    const int32_t x0 = m == 0 ? 270 : 0;
    TForm* report = ReportFormTable[static_cast<size_t>(m)];
    delete ControlTable[10];
    ControlTable[10] = new TForm(nullptr);
    ControlTable[10]->Show();
    ASSERT_TRUE(viewport(m, 2)->Visible());
    EXPECT_EQ(areaPixel(m, x0 + 100, 500), Rgb(clBlue));

    click(m, &TNEWTOPFORM_R::SpeedButton28);
    EXPECT_TRUE(report->Visible());
    EXPECT_EQ(report->BoundsRect(), TRect(x0, 80, x0 + 1010, 1024));
    for (size_t k = 0; k < 4; ++k) EXPECT_FALSE(viewport(m, k)->Visible()) << k;
    EXPECT_EQ(areaPixel(m, x0 + 100, 500), Rgb(clYellow));
    EXPECT_EQ(areaPixel(m, x0 + 1000, 1000), Rgb(clYellow));

    click(m, &TNEWTOPFORM_R::SpeedButton28);
    EXPECT_FALSE(report->Visible());
    EXPECT_FALSE(ControlTable[10]->Visible());
    EXPECT_FALSE(ForceLayout);
    EXPECT_EQ(host(m)->Tag, 1);
    EXPECT_TRUE(viewport(m, 2)->Visible());
    EXPECT_TRUE(viewport(m, 3)->Visible());
    // The layout's own placement (with no active viewport the last two take it): the
    // viewports leave 267 x 82 to panel and toolbar.
    const int32_t vx = m == 0 ? 267 : 0;
    EXPECT_EQ(viewport(m, 3)->BoundsRect(), TRect(vx + 506, 82, vx + 1012, 1024));
    EXPECT_EQ(areaPixel(m, x0 + 100, 500), Rgb(clBlue));
  }
}

// The portal viewer toggles the same way, and each of the two hides the other.
TEST_F(ToolbarDialogs, PortalViewerTogglesAndTakesTurnsWithTheReportWindow) {
  TForm* portal = PortalViewerTable[1];
  TForm* report = ReportFormTable[1];
  click(1, &TNEWTOPFORM_R::SpeedButton5);
  EXPECT_TRUE(portal->Visible());
  EXPECT_EQ(portal->BoundsRect(), TRect(0, 80, 1010, 1024));
  EXPECT_FALSE(viewport(1, 2)->Visible());
  EXPECT_EQ(areaPixel(1, 500, 500), Rgb(clLime));

  click(1, &TNEWTOPFORM_R::SpeedButton28);
  EXPECT_TRUE(report->Visible());
  EXPECT_FALSE(portal->Visible());
  EXPECT_EQ(areaPixel(1, 500, 500), Rgb(clYellow));

  click(1, &TNEWTOPFORM_R::SpeedButton5);
  EXPECT_TRUE(portal->Visible());
  EXPECT_FALSE(report->Visible());
  click(1, &TNEWTOPFORM_R::SpeedButton5);
  EXPECT_FALSE(portal->Visible());
  EXPECT_TRUE(viewport(1, 2)->Visible());
  EXPECT_EQ(areaPixel(1, 500, 500), Rgb(clBlue));
  // Monitor 0 was never touched.
  EXPECT_TRUE(viewport(0, 2)->Visible());
  EXPECT_FALSE(PortalViewerTable[0]->Visible());
}

// ---- lookup table ------------------------------------------------------------------------

// Lut 5 from the file becomes 0 with library index 1, and back; only the key changes.
TEST_F(ToolbarDialogs, LookupTableSwitchWritesOnlyItsKey) {
  folder.makeFolder("config/xlumo");
  folder.write("config/xlumo/qorbo.ini",
               "[ViewerSettings]\nLanguage=Deutsch\nLut=5\nSmoothOn=150\n[MonitorSettings]\nMonitorCount=2\n");
  Lut = 5;
  form->RenderLib.Entries.P_SetLUTIndex = RecordLutIndex;
  toolbar(0)->MainButLUT2Click(toolbar(0)->MainButLUT2);
  EXPECT_EQ(Lut, 0);
  EXPECT_EQ(LutCalls, std::vector<int32_t>{1});
  EXPECT_EQ(form->calls, std::vector<std::string>{"reconvert"});
  EXPECT_EQ(folder.read("config/xlumo/qorbo.ini"),
            "[ViewerSettings]\nLanguage=Deutsch\nLut=0\nSmoothOn=150\n[MonitorSettings]\nMonitorCount=2\n");

  toolbar(1)->MainButLUT2Click(toolbar(1)->MainButLUT2);
  EXPECT_EQ(Lut, 1);
  EXPECT_EQ(LutCalls, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(TIniFile(folder / "config/xlumo/qorbo.ini").ReadInteger("ViewerSettings", "Lut", -1), 1);
}

// A folder where qorbo.ini should be: the switch holds for this run, without a message.
TEST_F(ToolbarDialogs, LookupTableSwitchHoldsWhenTheSettingCannotBeWritten) {
  folder.makeFolder("config/xlumo/qorbo.ini");
  ScriptedMessageBoxes boxes;
  Lut = 0;
  form->RenderLib.Entries.P_SetLUTIndex = RecordLutIndex;
  toolbar(0)->MainButLUT2Click(toolbar(0)->MainButLUT2);
  EXPECT_EQ(Lut, 1);
  EXPECT_EQ(LutCalls, std::vector<int32_t>{0});
  EXPECT_EQ(form->calls, std::vector<std::string>{"reconvert"});
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
