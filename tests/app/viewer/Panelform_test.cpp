/*
 * Drives the browser panels of the left and right side inside a test data form and checks them in
 * two ways: by pixels of a grabbed panel and by the calls the form records. The fixture enters
 * each panel in the global panel and monitor tables, which the panels' handlers use to find their
 * monitor. Image rows go in through the form's BuildBrowserTree, mouse input through Qt events or
 * direct clicks. Expected text widths are measured with the same font calls, so they hold for
 * whichever font stands in on the machine.
 */
#include "Panelform.h"
#include "Panelform_r.h"

#include "Gdi.h"
#include "QVLanguage.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TDOWNPANELFORM.h"
#include "TElTree.h"
#include "TLabel.h"
#include "TPanel.h"
#include "TScreen.h"
#include "TSpeedButton.h"
#include "TempFolder.h"
#include "ThemeColors.h"
#include "ViewerTestSupport.h"
#include "WinApi.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Calls = std::vector<std::string>;

// Delivers the event at once, before returning. A move names no button of its own but lists the
// held ones; a release has to be sent with none held, hence the parameter.
void mouseAt(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
  const QPointF global = w->mapToGlobal(QPointF(at));
  QMouseEvent e(type, QPointF(at), QPointF(at), global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Rows with the same series number share columns 3, 12 and 14 and differ in column 11, so twelve
// of them become one series row counting twelve images. The path in column 5 also leads to the
// thumbnail.
TIndexRow imageRow(int series, int image, const std::string& path, const std::string& modality = "CT") {
  TIndexRow row;
  row.Column(0) = "MUSTER^ERIKA";
  row.Column(2) = "03.04.2020";
  row.Column(3) = std::to_string(series);
  row.Column(5) = path;
  row.Column(6) = "01.02.1950";
  row.Column(7) = modality;
  row.Column(8) = "F";
  row.Column(11) = "1.2." + std::to_string(series) + "." + std::to_string(image);
  row.Column(12) = "Serie " + std::to_string(series);
  row.Column(13) = "0";
  row.Column(14) = "1.2." + std::to_string(series);
  return row;
}

// The ink of text on the panel's dark background: how much red it adds.
int inkMass(const QImage& shot, const QRect& area) {
  // 0x40 is taken off as the background's share and darker pixels count as nothing, so a full
  // white pixel adds 255 - 64 = 191. Heavier strokes give a larger sum for the same text.
  int mass = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) mass += std::max(0, qRed(shot.pixel(x, y)) - 0x40);
  return mass;
}

// Leftmost and rightmost column with ink.
std::pair<int, int> inkSpan(const QImage& shot, const QRect& area) {
  // Both stay -1 when no pixel is bright enough, and a width taken from them is then 0.
  int first = -1, last = -1;
  for (int x = area.left(); x <= area.right(); ++x)
    for (int y = area.top(); y <= area.bottom(); ++y)
      if (qRed(shot.pixel(x, y)) > 0x80) {
        if (first < 0) first = x;
        // Columns run from left to right, so the latest hit is the rightmost; one bright pixel
        // settles a column.
        last = x;
        break;
      }
  return {first, last};
}

// The width of the ink of a text in the series rows' font.
int inkWidth(const std::string& text) {
  // Draws white on a bitmap of 200 x 20, so the text has to fit in the 190 pixels right of x 10.
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(200, 20);
  const HDC dc = bmp.Canvas()->Handle();
  const HFONT font = CreateFont(-8, 0, 0, 0, FW_THIN, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  const HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOut(dc, 10, 2, text.c_str(), static_cast<int>(text.size()));
  // The old font goes back into the device context first, because a font must not be deleted while
  // it is selected.
  SelectObject(dc, old);
  DeleteObject(font);
  const auto span = inkSpan(bmp.Image(), QRect(0, 0, 200, 20));
  // Last column minus first, one less than the number of columns. The tests take the same
  // difference from the grabbed rows, so the two can be compared.
  return span.second - span.first;
}

// Owns the language table and the panels, while the program's globals hold plain pointers to them.
// The order in TearDown follows from that.
class BrowserPanel : public ViewerFormTest {
protected:
  void SetUp() override {
    ViewerFormTest::SetUp();
    language = std::make_unique<QVLanguage>("Deutsch", XLUMO_DATA_DIR "/qvlanguage.dat");
    CurrentLanguage = language.get();
  }
  void TearDown() override {
    // The source may be a lambda over locals of a test that has ended, so it goes first. The
    // panels go before the language pointer is cleared and before the base class takes down the
    // form.
    SetMouseButtonSource(nullptr);
    panels.clear();
    CurrentLanguage = nullptr;
    ViewerFormTest::TearDown();
  }
  // Makes a panel for a monitor and enters both in the globals. The panel table counts from 0 and
  // the monitor list from 1: monitor 3 goes to PanelFormTable[3] and MonitorList[4], and the count
  // becomes 4. The fixture keeps the panel, so the returned pointer is not to be deleted.
  template <class Panel>
  Panel* makePanel(const TMonitorRecord& monitor = TMonitorRecord()) {
    auto* panel = new Panel(nullptr);
    panels.emplace_back(panel);
    panel->MonitorIndex = monitor.MonitorID;
    PanelFormTable[static_cast<size_t>(monitor.MonitorID)] = panel;
    MonitorList[static_cast<size_t>(monitor.MonitorID) + 1] = std::make_unique<TMonitorRecord>(monitor);
    MonitorCount = monitor.MonitorID + 1;
    return panel;
  }
  // The row of an item in a grab of its panel.
  static QRect rowOf(TNEWPANELFORM* panel, TElTreeItem* item) {
    // The tree reports the row in its own coordinates; mapped to the panel's widget they match the
    // pixels of a grab.
    const TRect r = panel->ElTree1->GetItemRect(item);
    const QPoint at = panel->ElTree1->Widget()->mapTo(panel->Widget(), QPoint(r.left, r.top));
    return QRect(at, QSize(r.Width(), r.Height()));
  }
  // Mouse events are sent to the view's viewport, whose origin can differ from that of the view,
  // so the centre is converted to it.
  QPoint centreInViewport(TNEWPANELFORM* panel, TElTreeItem* item) {
    const TRect r = panel->ElTree1->GetItemRect(item);
    return panel->ElTree1->View()->viewport()->mapFrom(panel->ElTree1->View(),
                                                       QPoint(r.left + r.Width() / 2, r.top + r.Height() / 2));
  }

  std::unique_ptr<QVLanguage> language;
  std::vector<std::unique_ptr<TNEWPANELFORM>> panels;
};

TEST_F(BrowserPanel, SeriesRowsShowThumbnailCountAndLoadedState) {
  TempFolder folder;
  folder.makeFolder("Thumb");
  TBitmap thumbnail;
  thumbnail.SetPixelFormat(pf24bit);
  thumbnail.SetSize(50, 50);
  thumbnail.Canvas()->Brush->SetColor(clRed);
  thumbnail.Canvas()->FillRect(TRect(0, 0, 50, 50));
  // An image at IM101 has its thumbnail at Thumb/IM101.bmp in the same folder. Plain red makes it
  // easy to tell from text and background.
  for (int series : {1, 2, 3}) thumbnail.SaveToFile(folder / ("Thumb/IM" + std::to_string(series) + "01.bmp"));

  TNEWPANELFORM* panel = makePanel<TNEWPANELFORM>();
  panel->SetBounds(0, 0, 268, 801);
  // Series 2 gets twelve images and the others one, to show both the plural and the singular of
  // the count.
  for (int series : {1, 2, 3})
    for (int image = 1; image <= (series == 2 ? 12 : 1); ++image)
      form->BuildBrowserTree(nullptr, imageRow(series, image, folder / ("IM" + std::to_string(series) + "01")));
  panel->Show();
  panel->ElTree1->FullExpand();
  TElTreeItems* items = panel->ElTree1->Items();
  // Items are counted through all levels: 0 is the patient, 1 the study, and the series start at
  // 2.
  TElTreeItem* loadedActive = items->Item(2);
  TElTreeItem* loaded = items->Item(3);
  TElTreeItem* other = items->Item(4);
  // Checked marks a series as loaded, and Tag 1 in addition as that of the active viewport. Both
  // are set before the grab, since they decide colour and weight of the text.
  loadedActive->SetChecked(true);
  loadedActive->Tag = 1;
  loaded->SetChecked(true);
  const QImage shot = Grab(panel);

  for (TElTreeItem* item : {loadedActive, loaded, other}) {
    const QRect row = rowOf(panel, item);
    // 50 pixels of thumbnail and one of frame above and below; the offsets used from here on rely
    // on it.
    ASSERT_EQ(row.height(), 52);
    // The thumbnail at the top-left corner, inside a one-pixel frame.
    EXPECT_EQ(shot.pixel(row.left() + 1, row.top() + 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(row.left() + 48, row.top() + 48) & 0xFFFFFF, 0xFF0000u);
    for (QPoint edge : {QPoint(row.left(), row.top() + 25), QPoint(row.left() + 150, row.top()),
                        QPoint(row.left() + 150, row.bottom()), QPoint(row.right(), row.top() + 25)})
      EXPECT_EQ(shot.pixel(edge) & 0xFFFFFF, Rgb(ThemeColorDark) & 0xFFFFFF);
    // Text from x + 55: light yellow for a loaded series, white otherwise.
    int yellow = 0, white = 0;
    for (int y = row.top() + 2; y < row.bottom(); ++y)
      for (int x = row.left() + 55; x < row.left() + 160; ++x) {
        const QRgb p = shot.pixel(x, y);
        // Only bright pixels are judged, as the soft edges of letters have mixed colours. Blue far
        // below red is yellow, blue close to red is white, and what lies between counts as
        // neither: with red 255, blue 128 is yellow, 240 white and 200 nothing.
        if (qRed(p) < 0xC0 || qGreen(p) < 0xC0) continue;
        yellow += qBlue(p) < qRed(p) - 0x40;
        white += qBlue(p) > qRed(p) - 0x20;
      }
    EXPECT_GT(item->Checked() ? yellow : white, 8);
    EXPECT_EQ(item->Checked() ? white : yellow, 0);
    // The strip between thumbnail and text stays dark, so the text does not touch the picture.
    for (int x = row.left() + 50; x < row.left() + 55; ++x) EXPECT_LT(qRed(shot.pixel(x, row.top() + 10)), 0x80);
  }
  // "Serie #1" of the active viewport's series is drawn heavier than "Serie #2".
  const auto line = [&](TElTreeItem* item, int dy) {
    // The row has three lines of text, starting 4, 19 and 34 pixels below its top.
    const QRect row = rowOf(panel, item);
    return QRect(row.left() + 53, row.top() + dy, 105, 12);
  };
  // At least a fifth more ink: 1000 for the plain line asks for more than 1200. The texts differ
  // in one digit only, which alone should not make up that much.
  EXPECT_GT(inkMass(shot, line(loadedActive, 4)), inkMass(shot, line(loaded, 4)) * 6 / 5);
  // "1 Bild" and "12  Bilder", two blanks before the word.
  const auto width = [&](TElTreeItem* item) {
    const auto span = inkSpan(shot, line(item, 34));
    return span.second - span.first;
  };
  EXPECT_NEAR(width(other), inkWidth("1 Bild"), 1);
  EXPECT_NEAR(width(loaded), inkWidth("12  Bilder"), 1);
  // Shows that the second blank changes the width at all; without that the check above could not
  // tell one blank from two.
  EXPECT_GT(inkWidth("12  Bilder"), inkWidth("12 Bilder"));
}

// A series without any picture used to be a blank row.
TEST_F(BrowserPanel, ASeriesWithoutPictureStillShowsItsTexts) {
  TempFolder folder;
  TNEWPANELFORM* panel = makePanel<TNEWPANELFORM>();
  panel->SetBounds(0, 0, 268, 801);
  for (int image = 1; image <= 3; ++image) form->BuildBrowserTree(nullptr, imageRow(4, image, folder / "IM401"));
  panel->Show();
  panel->ElTree1->FullExpand();
  TElTreeItem* series = panel->ElTree1->Items()->Item(2);
  // Makes sure the row really has no picture; otherwise the test would pass on the ordinary
  // drawing of a row.
  ASSERT_TRUE(series->StylesCount() == 0 || !series->Styles(0)->HasPicture());
  const QImage shot = Grab(panel);
  const QRect row = rowOf(panel, series);
  EXPECT_EQ(shot.pixel(row.left() + 150, row.top()) & 0xFFFFFF, Rgb(ThemeColorDark) & 0xFFFFFF);
  const auto span = inkSpan(shot, QRect(row.left() + 53, row.top() + 34, 105, 12));
  EXPECT_NEAR(span.second - span.first, inkWidth("3  Bilder"), 1);
  EXPECT_GT(inkMass(shot, QRect(row.left() + 53, row.top() + 4, 105, 12)), 0);
  EXPECT_GT(inkMass(shot, QRect(row.left() + 53, row.top() + 19, 105, 12)), 0);
}

TEST_F(BrowserPanel, TwinsRunTheirGradientsFromOppositeSides) {
  for (bool right : {false, true}) {
    SCOPED_TRACE(right ? "right" : "left");
    // The right panel is used through the left one's type, so the same checks serve both.
    TNEWPANELFORM* panel = right ? makePanel<TNEWPANELFORM_R>() : makePanel<TNEWPANELFORM>();
    panel->Show();
    const QImage shot = Grab(panel);
    // The sample points below are fixed, so a panel of another size would be read in the wrong
    // places.
    ASSERT_EQ(shot.size(), QSize(268, 601));
    const QRgb first = Rgb(right ? ThemeColorLight : ThemeColorDark);
    const QRgb last = Rgb(right ? ThemeColorDark : ThemeColorLight);
    // The background beside the logo and the empty tree.
    EXPECT_TRUE(Near(shot.pixel(1, 30), first, 3));
    EXPECT_TRUE(Near(shot.pixel(266, 30), last, 3));
    EXPECT_TRUE(Near(shot.pixel(1, 200), first, 3));
    EXPECT_TRUE(Near(shot.pixel(262, 200), last, 3));
    EXPECT_EQ(panel->ElLabel1->Caption(), "Patienten:");
    EXPECT_EQ(panel->ElLabel4->Caption(), "Orientierung:");
    // The labels show in white.
    int white = 0;
    for (int x = 7; x < 100; ++x)
      for (int y = 64; y < 90; ++y) white += (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 30);
    // The table holds plain pointers, so it is emptied before the panels are deleted and the next
    // pass makes its own.
    PanelFormTable.fill(nullptr);
    panels.clear();
  }
}

TEST_F(BrowserPanel, ButtonsKeepToTheBottomAndActOnTheirMonitor) {
  TMonitorRecord monitor;
  monitor.MonitorID = 3;
  TNEWPANELFORM* panel = makePanel<TNEWPANELFORM>(monitor);
  panel->SetBounds(0, 0, 268, 801);
  // The panel is made 801 high instead of 601. The buttons move down by those 200 pixels and the
  // tree grows by them.
  EXPECT_EQ(panel->LayoutButtons[0]->Top(), 386 + 200);
  EXPECT_EQ(panel->GridButtonsSel[7]->Top(), 538 + 200);
  EXPECT_EQ(panel->ElTree1->Height(), 168 + 200);
  Calls expected;
  const char* layouts[] = {"BUTTON_1", "BUTTON_1X1", "BUTTON_1X1U", "BUTTON_2X2"};
  // Each layout has a plain button and a "_sel" one, and both must ask for the same layout on
  // monitor 3.
  for (const std::string suffix : {"", "_sel"})
    for (int code = 0; code < 4; ++code) {
      dynamic_cast<TSpeedButton*>(panel->FindComponent(layouts[code] + suffix))->Click();
      expected.push_back("layout 3 " + std::to_string(code));
    }
  // Buttons 1 to 8 and 9 to 16 run through the same codes, which leave out 4. Button 12 gives
  // index 11 % 8 = 3, so code 5.
  const int grids[] = {1, 2, 3, 5, 6, 7, 8, 9};
  for (int n = 1; n <= 16; ++n) {
    dynamic_cast<TSpeedButton*>(panel->FindComponent("SpeedButton" + std::to_string(n)))->Click();
    expected.push_back("grid " + std::to_string(grids[(n - 1) % 8]));
  }
  EXPECT_EQ(form->calls, expected);
  EXPECT_FALSE(panel->LayoutButtonsSel[0]->Visible());
}

TEST_F(BrowserPanel, ADoubleClickOpensTheRowUnlessASeriesIsLoading) {
  TNEWPANELFORM* panel = makePanel<TNEWPANELFORM>();
  form->BuildBrowserTree(nullptr, imageRow(1, 1, "/nowhere/IM1"));
  panel->Show();
  panel->ElTree1->FullExpand();
  TElTreeItem* series = panel->ElTree1->Items()->Item(2);
  QWidget* vp = panel->ElTree1->View()->viewport();
  const QPoint at = centreInViewport(panel, series);
  // The four events Qt delivers for a real double click; the second press arrives as the double
  // click itself.
  const auto doubleClick = [&] {
    mouseAt(vp, QEvent::MouseButtonPress, at);
    mouseAt(vp, QEvent::MouseButtonRelease, at, Qt::NoButton);
    mouseAt(vp, QEvent::MouseButtonDblClick, at);
    mouseAt(vp, QEvent::MouseButtonRelease, at, Qt::NoButton);
  };
  SeriesBusy = true;
  doubleClick();
  EXPECT_TRUE(form->calls.empty());
  SeriesBusy = false;
  // The open fails with an exception, which must not leave the handler. "open busy" shows that the
  // flag was set during the call, and it has to be cleared afterwards, or no further series could
  // be opened.
  form->onOpen = [] { throw std::runtime_error("damaged file"); };
  doubleClick();
  EXPECT_EQ(form->calls, (Calls{"open busy " + ItemKeyText(series)}));
  EXPECT_FALSE(SeriesBusy);
  // The double click must not fold the study row above the series.
  EXPECT_TRUE(panel->ElTree1->Items()->Item(1)->Expanded());
}

TEST_F(BrowserPanel, DraggingASeriesRowPostsItsMovesAndOneDrop) {
  TNEWPANELFORM* panel = makePanel<TNEWPANELFORM>();
  form->BuildBrowserTree(nullptr, imageRow(1, 1, "/nowhere/IM1"));
  panel->Show();
  panel->ElTree1->FullExpand();
  TElTreeItems* items = panel->ElTree1->Items();
  QWidget* vp = panel->ElTree1->View()->viewport();
  bool leftDown = false;
  // The drag asks this source whether the left button is down, so the test can hold and release it
  // apart from the Qt events.
  SetMouseButtonSource([&] { return leftDown ? unsigned(MK_LBUTTON) : 0u; });
  const auto drag = [&](TElTreeItem* item) {
    const QPoint at = centreInViewport(panel, item);
    mouseAt(vp, QEvent::MouseButtonPress, at);
    mouseAt(vp, QEvent::MouseMove, at + QPoint(30, 0));
    mouseAt(vp, QEvent::MouseButtonRelease, at + QPoint(30, 0), Qt::NoButton);
  };
  // A study or patient row, or a series without the left button held, makes no window.
  const int forms = Screen->FormCount();
  leftDown = true;
  drag(items->Item(0));
  drag(items->Item(1));
  leftDown = false;
  drag(items->Item(2));
  // Moves and drops are posted, so they reach the form only when messages are processed; without
  // this the empty lists would prove nothing.
  Application->ProcessMessages();
  EXPECT_EQ(Screen->FormCount(), forms);
  EXPECT_TRUE(form->calls.empty());
  EXPECT_TRUE(form->drags.empty());

  // The series picture follows the pointer until the button is released.
  TElTreeItem* series = items->Item(2);
  POINT start{};
  GetCursorPos(&start);
  leftDown = true;
  // Both timers are set before the drag, because drag() does not return until the button is up.
  // The pointer moves after 40 ms and the button is released after 120 ms, which leaves time for
  // the move to be seen.
  QTimer::singleShot(40, [&] { SetCursorPos(start.x + 40, start.y + 25); });
  QTimer::singleShot(120, [&] { leftDown = false; });
  drag(series);
  Application->ProcessMessages();
  EXPECT_EQ(Screen->FormCount(), forms);
  EXPECT_EQ(form->calls, (Calls{"thumbnail " + ItemKeyText(series)}));
  EXPECT_EQ(form->DragItem, series);
  ASSERT_GE(form->drags.size(), 2u);
  EXPECT_EQ(form->count(WM_DATAFORM_SERIESDROP - WM_USER), 1);
  // The drop comes last and carries no position, so the place of the drop is that of the move
  // before it.
  const ViewerDataform::Drag last = form->drags.back();
  EXPECT_EQ(last.code, WM_DATAFORM_SERIESDROP - WM_USER);
  EXPECT_EQ(last.x, 0);
  EXPECT_EQ(last.y, 0);
  const ViewerDataform::Drag moved = form->drags[form->drags.size() - 2];
  EXPECT_EQ(moved.code, WM_DATAFORM_SERIESDRAG - WM_USER);
  const TRect r = panel->ElTree1->GetItemRect(series);
  // The picture starts 54 pixels right of the row's left edge on the screen and follows the
  // pointer by 40 across and 25 down.
  EXPECT_EQ(moved.x, r.left + TNEWDATAFORM::GetScreenLeft(panel->ElTree1) + 54 + 40);
  EXPECT_EQ(moved.y, r.top + TNEWDATAFORM::GetScreenTop(panel->ElTree1) + 25);
}

TEST_F(BrowserPanel, TheGaugeShowsProgressAndTogglesTheDownloadWindow) {
  TMonitorRecord monitor;
  monitor.Left = 100;
  monitor.Top = 10;
  monitor.Width = 1920;
  monitor.Right = 2020;
  TNEWPANELFORM* panel = makePanel<TNEWPANELFORM>(monitor);
  panel->Show();
  form->SetPanelGauges("50");
  const QImage shot = Grab(panel);
  // The gauge's position counts from inside the panel's border, which is one pixel wide in the
  // grab.
  const QPoint gauge(1 + panel->GAU_COMPL->Left(), 1 + panel->GAU_COMPL->Top());
  EXPECT_EQ(shot.pixel(gauge + QPoint(10, 3)) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shot.pixel(gauge + QPoint(130, 3)) & 0xFFFFFF, Rgb(DialogSelectColor) & 0xFFFFFF);

  // A click creates and shows the window, the next hides it, the third shows it again.
  PressAndRelease(panel->GAU_COMPL);
  TDOWNPANELFORM* window = form->DownloadPanel;
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(window->Owner(), form);
  // The panel's width of 268 plus the monitor's left edge of 100, less an overlap of 8, gives 360.
  EXPECT_EQ(window->Left(), 268 + 100 - 8);
  EXPECT_EQ(window->Top(), 10 + panel->GAU_COMPL->Top());
  panel->GAU_COMPLClick(panel->GAU_COMPL);
  EXPECT_FALSE(window->Visible());
  panel->GAU_COMPLClick(panel->GAU_COMPL);
  EXPECT_EQ(form->DownloadPanel, window);
  EXPECT_TRUE(window->Visible());
}

// The shows and hides of the program's top-level windows, in order.
class WindowShows : public QObject {
public:
  // A filter on the application sees the events of every object, so it picks out top-level windows
  // itself and must be removed before it is destroyed.
  WindowShows() { qApp->installEventFilter(this); }
  ~WindowShows() override { qApp->removeEventFilter(this); }
  // Of one window: "show" and "hide".
  Calls Of(TWinControl* Window) const {
    Calls of;
    // The stored widgets are only compared, never used, so entries of windows deleted since do no
    // harm.
    for (const auto& [widget, what] : FSeen)
      if (widget == Window->Widget()) of.push_back(what);
    return of;
  }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (widget && widget->isWindow() && (Event->type() == QEvent::Show || Event->type() == QEvent::Hide))
      FSeen.emplace_back(widget, Event->type() == QEvent::Show ? "show" : "hide");
    // False lets the event go on to its widget; the class only watches.
    return false;
  }

private:
  std::vector<std::pair<QWidget*, std::string>> FSeen;
};

// Fault: the gauge's first click mapped the new download window, withdrew it and mapped
// it again at once; the window manager could take the second map for the window it still
// managed and then carry out the withdrawal: the click showed nothing, the next one hid
// the window that was not there (one first click in eight on a busy machine). The window
// is mapped once by the click that shows it, whether the click or a download list made it.
TEST_F(BrowserPanel, TheGaugesFirstClickMapsTheDownloadWindowOnce) {
  for (const bool madeByAList : {false, true}) {
    SCOPED_TRACE(madeByAList ? "made by a download list" : "made by the click");
    TNEWPANELFORM* panel = makePanel<TNEWPANELFORM>();
    panel->Show();
    // Made anew in each pass, so the list starts empty and no earlier window can be mixed in.
    const WindowShows shows;
    if (madeByAList) form->ShowDownloadPanel();
    PressAndRelease(panel->GAU_COMPL);
    TDOWNPANELFORM* window = form->DownloadPanel;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(shows.Of(window), (Calls{"show"}));
    // Each later click changes it once.
    PressAndRelease(panel->GAU_COMPL);
    PressAndRelease(panel->GAU_COMPL);
    EXPECT_EQ(shows.Of(window), (Calls{"show", "hide", "show"}));
    // The next pass has to start with a window of its own making.
    delete window;
  }
}

// Fault: "Downloads:" in a wider stand-in for its serif face ran under the gauge.
TEST_F(BrowserPanel, NoLabelRunsIntoItsNeighbour) {
  for (const bool right : {false, true}) {
    TNEWPANELFORM* panel = right ? makePanel<TNEWPANELFORM_R>() : makePanel<TNEWPANELFORM>();
    panel->Show();
    TWinControl* parent = panel->ElLabel1->Parent();
    for (TLabel* label : {panel->ElLabel1, panel->ElLabel2, panel->ElLabel3, panel->ElLabel4}) {
      TBitmap scratch;
      scratch.Canvas()->Font->Assign(*label->Font());
      // The rectangle is measured from the caption in the label's own font, as the label's bounds
      // need not show how far the text reaches.
      const TRect text = Bounds(label->Left(), label->Top(), scratch.Canvas()->TextWidth(label->Caption()),
                                scratch.Canvas()->TextHeight(label->Caption()));
      EXPECT_LE(text.right, parent->ClientWidth()) << label->Name << " right " << right;
      for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* other = parent->Controls(i);
        if (other == label || !other->Visible()) continue;
        const TRect o = other->BoundsRect();
        // Right and bottom edges are exclusive, so rectangles that only touch do not overlap.
        const bool overlaps = text.left < o.right && o.left < text.right && text.top < o.bottom && o.top < text.bottom;
        EXPECT_FALSE(overlaps) << label->Name << " over " << other->Name << " right " << right;
      }
    }
    // The gauge's row on screen: the label's white ink ends before the gauge begins.
    const QImage shot = Grab(panel);
    const TRect gauge = panel->GAU_COMPL->BoundsRect();
    int last = -1;
    for (int x = 1 + panel->ElLabel2->Left(); x < 1 + gauge.left; ++x)
      for (int y = 1 + gauge.top; y < 1 + gauge.bottom; ++y)
        if (qGray(shot.pixel(x, y)) > 200) last = x;
    // Ink more than 40 pixels into the label proves that the text was drawn; an empty label would
    // pass the next check.
    EXPECT_GT(last, 1 + panel->ElLabel2->Left() + 40) << "no text; right " << right;
    // In the grab the gauge starts at gauge.left + 1, so at least two columns before it stay free
    // of bright ink.
    EXPECT_LT(last, gauge.left - 1) << "right " << right;
  }
}

TEST_F(BrowserPanel, OnTheRightTheDownloadWindowEndsInsideThePanel) {
  TMonitorRecord monitor;
  monitor.Width = 1920;
  monitor.Right = 1920;
  TNEWPANELFORM* panel = makePanel<TNEWPANELFORM_R>(monitor);
  panel->Show();
  panel->GAU_COMPLClick(panel->GAU_COMPL);
  TDOWNPANELFORM* window = form->DownloadPanel;
  ASSERT_NE(window, nullptr);
  const int panelLeft = monitor.Right - panel->Width();
  // Mirrors the left side: the window reaches 8 pixels into the panel, so with a panel 268 wide,
  // starting at 1652, it ends at 1660.
  EXPECT_EQ(window->Left() + window->Width(), panelLeft + 8);
  EXPECT_EQ(panel->GAU_COMPL->Top(), 304 + 6);
}

}  // namespace
