#include "Printf.h"

#include "CustomizeViewportForm.h"
#include "FakePrinterBackend.h"
#include "FlatFrames.h"
#include "FormTables.h"
#include "Printernotifythread.h"
#include "SideBySideMonitors.h"
#include "TPageControl.h"
#include "ThemeColors.h"
#include "UiTestHelpers.h"

#include <QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(PrintStatusTexts, TestedInTableOrder) {
  EXPECT_EQ(TPrintForm::PrinterStatusText(0), "Bereit");
  EXPECT_EQ(TPrintForm::PrinterStatusText(0x90), "Kein Papier - Drucker Ausgeschalten");
  EXPECT_EQ(TPrintForm::PrinterStatusText(0x1000000 | 0x1), "Pause - Power Save Modus");
  EXPECT_EQ(TPrintForm::PrinterStatusText(0x4), "Drucker gelöscht");
  EXPECT_EQ(TPrintForm::JobStatusText(0), "Bereit");
  EXPECT_EQ(TPrintForm::JobStatusText(0x202), "Druck Fehler - Druck Fehler");
  EXPECT_EQ(TPrintForm::JobStatusText(0x10 | 0x1), "Pause - Druckauftrag wird ausgeführt");
  EXPECT_EQ(TPrintForm::JobStatusText(0x8 | 0x400), "Druckauftrag wird übertragen - Benutzer Eingriff Notwendig");
}

TEST(PrintStatusTexts, PaperFormat) {
  DEVMODE d;
  d.dmFormName = "A4";
  d.dmPaperSize = 1;
  EXPECT_EQ(TPrintForm::PaperFormatText(d), "A4");
  d.dmFormName.clear();
  d.dmPaperSize = 77;
  EXPECT_EQ(TPrintForm::PaperFormatText(d), "A4 - gedreht");
  d.dmPaperSize = 90;
  EXPECT_EQ(TPrintForm::PaperFormatText(d), "12x11");
  d.dmPaperSize = 256;
  d.dmPaperWidth = 2100;
  d.dmPaperLength = 2970;
  EXPECT_EQ(TPrintForm::PaperFormatText(d), "2100x2970");
  d.dmPaperSize = 0;
  EXPECT_EQ(TPrintForm::PaperFormatText(d), "2100x2970");
}

FakePrinterBackend::Printer printer(int state, std::vector<std::string> reasons, std::vector<int> jobs,
                                    int dpiX = 600, int dpiY = 600) {
  FakePrinterBackend::Printer p;
  p.State.State = state;
  p.State.Reasons = std::move(reasons);
  p.State.QueuedJobs = int(jobs.size());
  p.State.ResolutionX = dpiX;
  p.State.ResolutionY = dpiY;
  p.Jobs = std::move(jobs);
  return p;
}

// The dialog as slot 17 of the tool windows, on a print server in memory that the
// watchers look at every 10 ms.
class PrintDialog : public testing::Test {
protected:
  void SetUp() override {
    SetPrinterPollInterval(10ms);
    server.Add("laser", printer(3, {}, {}));
    server.Add("jammed", printer(3, {"media-empty-error", "offline-report"}, {6}, 600, 300));
    server.Add("busy", printer(4, {}, {}));
    server.Add("working", printer(3, {}, {5}));
    form = new TPrintForm(nullptr);
    ControlTable[17] = form;
    form->FillPrinterList();
  }
  void TearDown() override {
    delete form;
    EXPECT_EQ(ControlTable[17], nullptr);
    EXPECT_EQ(PrinterWatcher, nullptr);
    EXPECT_EQ(PrinterNames, nullptr);
    EXPECT_EQ(PrinterDC, nullptr);
    SetPrinterPollInterval(2000ms);
  }
  int IndexOf(const std::string& name) { return form->PrinterList->Items()->IndexOf(name); }
  // Chooses the printer and returns once its watcher has looked at it again after the
  // snapshot it compares with (open, snapshot, one poll).
  void Choose(const std::string& name) {
    form->PrinterList->SetItemIndex(IndexOf(name));
    form->PrinterListChange(form->PrinterList);
    const int queries = server.StateQueries();
    if (name == PdfPrinterName) return;  // the built-in printer asks no server
    while (server.StateQueries() < queries + 3 && PrinterWatcher && !PrinterWatcher->Finished())
      std::this_thread::yield();
  }
  std::string Labels() {
    return form->PrintStatus->Caption() + " | " + form->Jobcount->Caption() + " | " + form->lblRes->Caption() +
           " | " + form->lblFormat->Caption();
  }

  FakePrinterBackend server;
  TPrintForm* form = nullptr;
};

TEST_F(PrintDialog, ListsThePrintersAndShowsTheChosenOnesStatus) {
  ASSERT_EQ(PrinterNames->Count(), 5);
  EXPECT_EQ(PrinterNames->Strings(4), "PDF-Datei");
  EXPECT_EQ(form->PrinterList->Items()->Count(), 5);
  EXPECT_EQ(form->PrinterList->Items()->Strings(0), "laser");
  Choose("laser");
  EXPECT_EQ(Labels(), "Bereit | 0 | 600 dpi | A4");
  EXPECT_TRUE(PrinterDC);
  Choose("jammed");
  EXPECT_EQ(Labels(), "Kein Papier - Drucker Ausgeschalten - Druck Fehler | 1 | 600x300 | A4");
  Choose("busy");
  EXPECT_EQ(Labels(), "Drucken | 0 | 600 dpi | A4");
  Choose("working");
  EXPECT_EQ(Labels(), "Druckauftrag wird ausgeführt | 1 | 600 dpi | A4");
  Choose("PDF-Datei");
  EXPECT_EQ(Labels(), "Bereit | 0 | 300 dpi | A4");
  // An index past the end, or none, changes nothing.
  form->SelectPrinter(5);
  form->SelectPrinter(-1);
  EXPECT_EQ(Labels(), "Bereit | 0 | 300 dpi | A4");
}

// Fault: the editor opened centred on the primary screen, whatever monitor showed the
// dialog. It opens centred on the monitor under the dialog's centre.
TEST_F(PrintDialog, ItsTemplateEditorOpensOnTheDialogsMonitor) {
  UseSideBySideMonitors(2, 1280, 1024);
  form->SetBounds(1280 + 500, 100, form->Width(), form->Height());
  form->wColorBtn2->Click();
  FreeMonitorList();
  TForm* editor = nullptr;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* e = dynamic_cast<TCustomizeViewportForm*>(form->Components(i))) editor = e;
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->Visible());
  EXPECT_EQ(editor->BoundsRect(), Bounds(1280 + 640 - 380, 512 - 285, 760, 570));
}

TEST_F(PrintDialog, ARemovedPrinterIsReportedAndLeavesTheList) {
  ScriptedMessageBoxes boxes;
  server.Remove("busy");
  Choose("busy");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "Dieser Drucker kann nicht verwendet werden! Bitte wählen Sie einen anderen Drucker aus.");
  EXPECT_EQ(boxes.boxes[0].caption, "");
  EXPECT_EQ(boxes.boxes[0].type, UINT(MB_OK));
  EXPECT_EQ(PrinterNames->Count(), 4);
  EXPECT_EQ(IndexOf("busy"), -1);
  EXPECT_EQ(PrinterNames->IndexOf("busy"), -1);
  EXPECT_EQ(PrinterDC, nullptr);
}

TEST_F(PrintDialog, AChangeOfTheChosenPrinterRefreshesTheLabelsAndStartsTheNextWatcher) {
  Choose("laser");
  TPrinterNotifythread* first = PrinterWatcher;
  ASSERT_TRUE(first);
  server.Change("laser", [](FakePrinterBackend::Printer& p) {
    p.State.QueuedJobs = 1;
    p.Jobs = {3};
  });
  ASSERT_TRUE(PumpUntil([&] { return form->Jobcount->Caption() == "1"; }, 10000));
  EXPECT_NE(PrinterWatcher, first);
  EXPECT_FALSE(PrinterWatcher->Finished());
  const int queries = server.StateQueries();
  while (server.StateQueries() < queries + 3) std::this_thread::yield();
  server.Change("laser", [](FakePrinterBackend::Printer& p) {
    p.State.State = 5;
    p.State.Reasons = {"paused"};
  });
  ASSERT_TRUE(PumpUntil([&] { return form->PrintStatus->Caption() == "Pause"; }, 10000));
}

TEST_F(PrintDialog, AReplacedWatcherNeverCallsBack) {
  Choose("laser");
  Choose("busy");
  // The first watcher may already be gone: the dialog frees stopped watchers once they
  // have ended, and the second may then have its address. Watchers are told apart by
  // what they do, not by address.
  TPrinterNotifythread* b = PrinterWatcher;
  ASSERT_NE(b, nullptr);
  server.Change("laser", [](FakePrinterBackend::Printer& p) { p.State.QueuedJobs = 4; });
  const int queries = server.StateQueries();
  ASSERT_TRUE(PumpUntil([&] { return server.StateQueries() >= queries + 3; }, 10000));
  Application->ProcessMessages();
  // A call back would have chosen "busy" again with a new watcher.
  EXPECT_EQ(PrinterWatcher, b);
  // Only changes of B count from now on.
  server.Change("busy", [](FakePrinterBackend::Printer& p) { p.State.State = 3; });
  // B's call back chose "busy" again, with a watcher of its own.
  ASSERT_TRUE(PumpUntil([&] { return form->PrintStatus->Caption() == "Bereit"; }, 10000));
  EXPECT_NE(PrinterWatcher, nullptr);
}

TEST_F(PrintDialog, NoCallBackWhileAJobRuns) {
  Choose("laser");
  TPrinterNotifythread* watcher = PrinterWatcher;
  form->FJobRunning = true;
  server.Change("laser", [](FakePrinterBackend::Printer& p) { p.State.QueuedJobs = 2; });
  ASSERT_TRUE(PumpUntil([&] { return watcher->Finished(); }, 10000));
  Application->ProcessMessages();
  EXPECT_EQ(PrinterWatcher, watcher);  // no next watcher until the job selects again
  EXPECT_EQ(form->Jobcount->Caption(), "0");
  form->FJobRunning = false;
  form->SelectPrinter(IndexOf("laser"));
  EXPECT_EQ(form->Jobcount->Caption(), "2");
}

TEST_F(PrintDialog, AWatchedPrinterThatVanishesIsReportedAtItsNextCallBack) {
  ScriptedMessageBoxes boxes;
  Choose("working");
  server.Remove("working");
  ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, 10000));
  EXPECT_EQ(IndexOf("working"), -1);
}

TEST_F(PrintDialog, PageShapeGivesTheOrientationOfTheNextContext) {
  Choose("laser");
  form->SetPrinterOrientation(IndexOf("laser"));
  EXPECT_EQ(PrinterOrientation("laser"), DMORIENT_PORTRAIT);
  form->VP_Back->SetBounds(4, 71, 492, 352);
  form->SetPrinterOrientation(IndexOf("laser"));
  EXPECT_EQ(PrinterOrientation("laser"), DMORIENT_LANDSCAPE);
  form->SelectPrinter(IndexOf("laser"));
  EXPECT_GT(GetDeviceCaps(PrinterDC, HORZRES), GetDeviceCaps(PrinterDC, VERTRES));
  form->VP_Back->SetBounds(71, 4, 352, 492);
  form->SetPrinterOrientation(IndexOf("laser"));
  form->SelectPrinter(IndexOf("laser"));
  EXPECT_LT(GetDeviceCaps(PrinterDC, HORZRES), GetDeviceCaps(PrinterDC, VERTRES));
  // Nothing for an index outside the list.
  form->SetPrinterOrientation(-1);
  form->SetPrinterOrientation(99);
}

TEST_F(PrintDialog, ShowsThePrinterGroupInWhiteOnTheDialogColour) {
  // Shown first: its first activation chooses the first printer.
  form->Show();
  Choose("jammed");
  const QImage shot = form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  form->Hide();
  ASSERT_EQ(shot.width(), 742);
  ASSERT_EQ(shot.height(), 562);
  const QColor back(0x1C, 0x37, 0x37);  // $37371C
  EXPECT_EQ(shot.pixelColor(600, 40), back);  // below the title strip
  EXPECT_EQ(shot.pixelColor(20, 30), back);
  EXPECT_EQ(shot.pixelColor(16 + 250, 48 + 250), QColor(Qt::black));  // the page image
  // White text of the status label, right-aligned at 182 in the group.
  const TRect status = form->PrintStatus->BoundsRect();
  EXPECT_EQ(status.right, 182);
  int white = 0;
  for (int y = status.top; y < status.bottom; ++y)
    for (int x = status.left; x < status.right; ++x)
      if (shot.pixelColor(530 + x, 296 + y) == QColor(Qt::white)) ++white;
  EXPECT_GT(white, 20);
  // "Kein Papier - ..." is long: the label reaches far left of its right edge.
  EXPECT_LT(status.left, 100);
}

// The radio buttons, the check box and the lists of both tabs each show a white frame,
// also while the mouse is over them.
TEST_F(PrintDialog, FlatControlsOfBothTabsShowTheirWhiteFrame) {
  form->Show();
  const std::vector<std::vector<TControl*>> tabs = {
      {form->wkRadioButton1, form->wkRadioButton2, form->cbScoutPrint, form->wkComboBox1, form->PrinterList},
      {form->rbVorPor, form->rbVorLan, form->wkComboBox2, form->wkComboBox3, form->PrinterList}};
  for (int tab : {0, 1}) {
    form->ElPageControl1->SetActivePageIndex(tab);
    for (bool hovered : {false, true}) {
      if (hovered)
        for (TControl* c : tabs[tab]) c->Perform(CM_MOUSEENTER);
      Application->ProcessMessages();
      const QImage shot = form->Widget()->grab().toImage();
      for (TControl* c : tabs[tab])
        EXPECT_EQ(MissingWhiteFrame(shot, c), std::vector<std::string>()) << "tab " << tab << (hovered ? " hovered" : "");
    }
  }
  form->Hide();
}

// A watcher that reports by counting, on the server's printer "laser".
std::atomic<int> calls{0};
void countCall() { ++calls; }

// The dialog reads the labels after arming its watcher: a change made before the
// watcher's thread first looks must still call back.
TEST_F(PrintDialog, AChangeBetweenArmingAndTheThreadsStartIsReported) {
  calls = 0;
  auto watcher = std::make_unique<TPrinterNotifythread>(true);
  watcher->SetOnChange(countCall);
  watcher->SetPrinterName("laser");
  ASSERT_TRUE(watcher->Arm());
  server.Change("laser", [](FakePrinterBackend::Printer& p) { p.State.QueuedJobs = 5; });
  watcher->Start();
  ASSERT_TRUE(PumpUntil([&] { return calls == 1; }, 10000));
  auto missing = std::make_unique<TPrinterNotifythread>(true);
  missing->SetPrinterName("no such printer");
  EXPECT_FALSE(missing->Arm());
}

TEST_F(PrintDialog, AStoppedWatcherNeverCallsBackEvenWithItsCallQueued) {
  calls = 0;
  auto watcher = std::make_unique<TPrinterNotifythread>(true);
  watcher->SetOnChange(countCall);
  watcher->SetPrinterName("laser");
  watcher->Start();
  const int polls = server.StateQueries();
  while (server.StateQueries() < polls + 2) std::this_thread::yield();
  server.Change("laser", [](FakePrinterBackend::Printer& p) { p.State.QueuedJobs = 9; });
  // A query after the change has seen it: the watcher waits in its synchronised call,
  // or is about to.
  const int seen = server.StateQueries();
  while (server.StateQueries() < seen + 1) std::this_thread::yield();
  watcher->Stop();
  ASSERT_TRUE(PumpUntil([&] { return watcher->Finished(); }, 10000));
  EXPECT_EQ(calls, 0);

  // Deleting a waiting watcher stops it at once, also with a long poll interval.
  SetPrinterPollInterval(std::chrono::hours(1));
  auto waiting = std::make_unique<TPrinterNotifythread>(true);
  waiting->SetOnChange(countCall);
  waiting->SetPrinterName("laser");
  waiting->Start();
  waiting.reset();
  EXPECT_EQ(calls, 0);
}

TEST_F(PrintDialog, AWatcherForAPrinterThatIsGoneEndsAtOnce) {
  calls = 0;
  TPrinterNotifythread watcher(true);
  watcher.SetOnChange(countCall);
  watcher.SetPrinterName("removed");
  watcher.Start();
  ASSERT_TRUE(PumpUntil([&] { return watcher.Finished(); }, 10000));
  EXPECT_EQ(calls, 0);
}

TEST(PrintDialogLifetime, DestroyingTheDialogMidWaitLeavesNoCallBack) {
  FakePrinterBackend server;
  server.Add("laser", printer(3, {}, {}));
  SetPrinterPollInterval(std::chrono::hours(1));
  auto* form = new TPrintForm(nullptr);
  ControlTable[17] = form;
  form->FillPrinterList();
  form->SelectPrinter(0);
  ASSERT_TRUE(PrinterWatcher);
  const auto start = std::chrono::steady_clock::now();
  delete form;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  server.Change("laser", [](FakePrinterBackend::Printer& p) { p.State.QueuedJobs = 1; });
  Application->ProcessMessages();
  EXPECT_EQ(PrinterWatcher, nullptr);
  EXPECT_EQ(ControlTable[17], nullptr);
  SetPrinterPollInterval(2000ms);
}

}  // namespace
