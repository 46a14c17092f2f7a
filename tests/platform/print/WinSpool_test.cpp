/*
 * Checks the Windows-style spooler calls against a fake print server: listing queues, reading
 * status and jobs, page geometry, and the wait for a printer change. A FakePrinterBackend declared
 * in a test acts as the server while it is in scope, and queues are added to it before they are
 * opened or given a device context. The ChangeWait fixture runs the wait on a second thread; a
 * test then alters the server, the orientation default or the stop object and reads the outcome
 * from a future. The poll interval and the orientation default outlast a handle, so tests that
 * change them put them back.
 */
#include "FakePrinterBackend.h"
#include "PrintDocument.h"
#include "WinSpool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Keeps the order of the enumeration, because the tests compare the whole list. A failed call is
// recorded as a test failure, yet the names gathered so far are still returned.
std::vector<std::string> printerNames() {
  std::vector<PRINTER_INFO_4> list;
  EXPECT_TRUE(EnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, list));
  std::vector<std::string> names;
  for (const auto& p : list) names.push_back(p.pPrinterName);
  return names;
}

// Sizes and margins are in hundredths of a millimetre, the margins in the order left, top, right,
// bottom. 21000 by 29700 is thus 210 by 297 mm, with 5, 4, 3 and 6 mm that cannot be printed on.
FakePrinterBackend::Printer a4Printer(int dpi) {
  FakePrinterBackend::Printer p;
  p.State.ResolutionX = p.State.ResolutionY = dpi;
  p.HasMedia = true;
  p.Media = TPrinterMedia{"iso_a4_210x297mm", 21000, 29700, 500, 400, 300, 600};
  return p;
}

TEST(Spooler, ListsTheServersPrintersDefaultFirstThenThePdfPrinter) {
  FakePrinterBackend server;
  server.Add("laser");
  FakePrinterBackend::Printer def;
  def.IsDefault = true;
  server.Add("office", def);
  server.Add(PdfPrinterName);  // a queue of that name stays behind the built-in one
  // Three queues were added and three names come back: the default moves ahead of laser although
  // it was added later, and the server's own PDF queue does not show up as a fourth entry.
  EXPECT_EQ(printerNames(), (std::vector<std::string>{"office", "laser", "PDF-Datei"}));
  EXPECT_EQ(DefaultPrinterName(), "office");
}

TEST(Spooler, WithoutAServerOnlyThePdfPrinterIsThere) {
  // The test main points the CUPS client at a socket that does not exist.
  EXPECT_EQ(printerNames(), (std::vector<std::string>{"PDF-Datei"}));
  EXPECT_EQ(DefaultPrinterName(), "PDF-Datei");
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinter("laser", &h, nullptr));
  ASSERT_TRUE(OpenPrinter(PdfPrinterName, &h, nullptr));
  PRINTER_INFO_2 info;
  ASSERT_TRUE(GetPrinter(h, info));
  EXPECT_EQ(info.Status, 0u);
  EXPECT_EQ(info.cJobs, 0u);
  ASSERT_TRUE(info.pDevMode);
  EXPECT_EQ(info.pDevMode->dmPaperSize, DMPAPER_A4);
  EXPECT_TRUE(info.pDevMode->dmFormName.empty());
  // Starts with one stale entry, so the check below proves that EnumJobs empties the list and does
  // not merely leave it alone.
  std::vector<JOB_INFO_2> jobs{JOB_INFO_2{}};
  EXPECT_TRUE(EnumJobs(h, 0, 20, jobs));
  EXPECT_TRUE(jobs.empty());
  EXPECT_TRUE(ClosePrinter(h));
}

TEST(Spooler, ReportsStatusJobsAndPaperOfAPrinter) {
  FakePrinterBackend server;
  FakePrinterBackend::Printer p = a4Printer(600);
  p.State.State = 4;
  p.State.Reasons = {"media-empty-error"};
  p.State.QueuedJobs = 3;
  // One job state per queued job. The checks below expect 5 to read as printing, 3 as no status at
  // all and 4 as paused.
  p.Jobs = {5, 3, 4};
  server.Add("laser", p);
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinter("laser", &h, nullptr));
  PRINTER_INFO_2 info;
  ASSERT_TRUE(GetPrinter(h, info));
  EXPECT_EQ(info.Status, PRINTER_STATUS_PRINTING | PRINTER_STATUS_PAPER_OUT);
  EXPECT_EQ(info.cJobs, 3u);
  EXPECT_EQ(info.pDevMode->dmPaperSize, DMPAPER_A4);
  // The paper size is given in tenths of a millimetre here: 21000 hundredths become 2100.
  EXPECT_EQ(info.pDevMode->dmPaperWidth, 2100);
  EXPECT_EQ(info.pDevMode->dmPaperLength, 2970);
  std::vector<JOB_INFO_2> jobs;
  ASSERT_TRUE(EnumJobs(h, 0, 20, jobs));
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].Status, JOB_STATUS_PRINTING);
  EXPECT_EQ(jobs[2].Status, JOB_STATUS_PAUSED);
  // The first job counts from zero and the result replaces the old list, so this yields just the
  // second job, the one in state 3.
  ASSERT_TRUE(EnumJobs(h, 1, 1, jobs));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Status, 0u);

  // Gone from the server while open: pending deletion; the handle still answers.
  server.Remove("laser");
  ASSERT_TRUE(GetPrinter(h, info));
  EXPECT_EQ(info.Status, PRINTER_STATUS_PENDING_DELETION);
  EXPECT_TRUE(ClosePrinter(h));
  // A closed handle is stale.
  EXPECT_FALSE(GetPrinter(h, info));
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_FALSE(SetPrinter(h, info, 0));
  EXPECT_FALSE(EnumJobs(h, 0, 1, jobs));
}

TEST(Spooler, APageKnowsItsGeometryBeforeTheDocumentAndTurnsWithTheOrientationDefault) {
  FakePrinterBackend server;
  server.Add("laser", a4Printer(600));
  HDC dc = CreateDC(nullptr, "laser", nullptr, nullptr);
  ASSERT_TRUE(dc);
  // A4 at 600 dpi less 5 and 3 mm at the sides, 4 and 6 mm at top and bottom.
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 4961);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 7016);
  // Offsets are the left and top margins in dots: 5 mm * 600 / 25.4 = 118.1 gives 118, and 4 mm
  // gives 94.5, just under the half, so 94.
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 118);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 94);
  // The printable width is the sheet less both side margins: 210 - 5 - 3 = 202 mm, which is 4771.7
  // dots and rounds to 4772.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4772);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 6780);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  // The clip box covers the printable area, not the sheet, so it ends at HORZRES and VERTRES.
  RECT clip{};
  GetClipBox(dc, &clip);
  EXPECT_EQ(clip.right, 4772);
  EXPECT_EQ(clip.bottom, 6780);
  EXPECT_TRUE(DeleteDC(dc));

  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinter("laser", &h, nullptr));
  PRINTER_INFO_2 info;
  ASSERT_TRUE(GetPrinter(h, info));
  // dmFields names the member that SetPrinter is meant to take over, here the orientation.
  info.pDevMode->dmFields = DM_ORIENTATION;
  info.pDevMode->dmOrientation = DMORIENT_LANDSCAPE;
  EXPECT_TRUE(SetPrinter(h, info, 0));
  ASSERT_TRUE(GetPrinter(h, info));
  EXPECT_EQ(info.pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_TRUE(ClosePrinter(h));
  // The new default applies to a context created after the change, even though the handle that set
  // it is closed. Width and height trade places.
  dc = CreateDC(nullptr, "laser", nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 6780);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 4772);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 7016);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 142);  // the portrait sheet's bottom margin
  EXPECT_TRUE(DeleteDC(dc));
  // Another printer keeps its own default.
  EXPECT_EQ(PrinterOrientation(PdfPrinterName), DMORIENT_PORTRAIT);

  // Portrait is put back because the default outlives the handle; a later test that opens a queue
  // called laser should not find it turned.
  ASSERT_TRUE(OpenPrinter("laser", &h, nullptr));
  info.pDevMode->dmOrientation = DMORIENT_PORTRAIT;
  EXPECT_TRUE(SetPrinter(h, info, 0));
  EXPECT_TRUE(ClosePrinter(h));
  EXPECT_EQ(PrinterOrientation("laser"), DMORIENT_PORTRAIT);
}

TEST(Spooler, ResolutionAndPaperFallBackTo300DpiAndA4) {
  FakePrinterBackend server;
  FakePrinterBackend::Printer plain;
  server.Add("raw", plain);
  FakePrinterBackend::Printer uneven = a4Printer(600);
  uneven.State.ResolutionY = 300;
  server.Add("uneven", uneven);
  HDC dc = CreateDC(nullptr, "raw", nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  // Without media the page is a full A4 sheet with no margins: 210 mm at 300 dpi is 2480.3 dots,
  // hence 2480.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3508);
  DeleteDC(dc);
  dc = CreateDC(nullptr, "uneven", nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  // Each axis uses its own resolution: 297 - 4 - 6 = 287 mm at 300 dpi is 3389.8 dots, hence 3390.
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3390);
  DeleteDC(dc);
  EXPECT_EQ(CreateDC(nullptr, "missing", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDC(nullptr, nullptr, nullptr, nullptr), nullptr);
}

// The change wait of one printer, run on a thread of its own as the watcher runs it.
class ChangeWait : public testing::Test {
protected:
  // The change handle is made before the thread starts. Some tests alter the server without
  // checking that the wait has begun, so a change that falls between these two steps must still
  // end it.
  void SetUp() override {
    SetPrinterPollInterval(10ms);
    FakePrinterBackend::Printer p;
    p.State.QueuedJobs = 0;
    server.Add("laser", p);
    ASSERT_TRUE(OpenPrinter("laser", &printer, nullptr));
    change = FindFirstPrinterChangeNotification(printer, PRINTER_CHANGE_ALL, 0, nullptr);
    ASSERT_NE(change, INVALID_HANDLE_VALUE);
    result = std::async(std::launch::async, [this] { return WaitForPrinterChange(change, stop); });
  }
  void TearDown() override {
    // The signal comes first so that a wait still running returns. The future is no longer valid
    // once a test has called get, or if SetUp stopped early. The handles are closed only after the
    // thread has finished with them.
    stop.Signal();
    if (result.valid()) result.wait();
    FindClosePrinterChangeNotification(change);
    ClosePrinter(printer);
    SetPrinterPollInterval(2000ms);
  }
  // Still waiting after several polls.
  bool StillWaiting() {
    // Three further state queries show that the thread went on polling after this call. The loop
    // ends only if that count rises, so call this while the wait is expected to be running.
    const int polls = server.StateQueries();
    while (server.StateQueries() < polls + 3) std::this_thread::yield();
    return result.wait_for(0ms) == std::future_status::timeout;
  }

  FakePrinterBackend server;
  HANDLE printer = nullptr;
  HANDLE change = nullptr;
  TPrinterWaitStop stop;
  std::future<DWORD> result;
};

TEST_F(ChangeWait, ANewJobEndsTheWait) {
  EXPECT_TRUE(StillWaiting());
  server.Change("laser", [](FakePrinterBackend::Printer& p) {
    p.State.QueuedJobs = 1;
    p.Jobs = {3};
  });
  // WAIT_OBJECT_0 means that the printer changed, WAIT_OBJECT_0 + 1 that the stop object was
  // signalled.
  EXPECT_EQ(result.get(), WAIT_OBJECT_0);
}

TEST_F(ChangeWait, APausedPrinterEndsTheWait) {
  server.Change("laser", [](FakePrinterBackend::Printer& p) {
    p.State.State = 5;
    p.State.Reasons = {"paused"};
  });
  EXPECT_EQ(result.get(), WAIT_OBJECT_0);
}

TEST_F(ChangeWait, ARemovedPrinterEndsTheWait) {
  server.Remove("laser");
  EXPECT_EQ(result.get(), WAIT_OBJECT_0);
}

TEST_F(ChangeWait, ANewOrientationDefaultEndsTheWait) {
  PRINTER_INFO_2 info;
  ASSERT_TRUE(GetPrinter(printer, info));
  info.pDevMode->dmFields = DM_ORIENTATION;
  info.pDevMode->dmOrientation = DMORIENT_LANDSCAPE;
  // This change goes through SetPrinter and not through the fake server, so the wait has to watch
  // the orientation default as well as the server's state.
  SetPrinter(printer, info, 0);
  EXPECT_EQ(result.get(), WAIT_OBJECT_0);
  info.pDevMode->dmOrientation = DMORIENT_PORTRAIT;
  SetPrinter(printer, info, 0);
}

TEST_F(ChangeWait, StopEndsTheWait) {
  EXPECT_TRUE(StillWaiting());
  stop.Signal();
  EXPECT_EQ(result.get(), WAIT_OBJECT_0 + 1);
}

TEST(ChangeWaitStop, WakesAWaitOfAnHourAtOnce) {
  FakePrinterBackend server;
  server.Add("laser");
  // With a poll an hour away, only the signal can end the wait within the five seconds allowed
  // below.
  SetPrinterPollInterval(std::chrono::hours(1));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinter("laser", &printer, nullptr));
  const HANDLE change = FindFirstPrinterChangeNotification(printer, PRINTER_CHANGE_ALL, 0, nullptr);
  TPrinterWaitStop stop;
  auto result = std::async(std::launch::async, [&] { return WaitForPrinterChange(change, stop); });
  // Whether the wait has begun or not, the signal ends it.
  std::this_thread::sleep_for(50ms);
  const auto start = std::chrono::steady_clock::now();
  stop.Signal();
  EXPECT_EQ(result.get(), WAIT_OBJECT_0 + 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  FindClosePrinterChangeNotification(change);
  ClosePrinter(printer);
  SetPrinterPollInterval(2000ms);
}

TEST(ChangeWaitHandles, StaleHandlesFail) {
  TPrinterWaitStop stop;
  EXPECT_EQ(FindFirstPrinterChangeNotification(nullptr, PRINTER_CHANGE_ALL, 0, nullptr), INVALID_HANDLE_VALUE);
  // The stop object is never signalled here, so a null handle has to fail at once; a wait would
  // hang the test.
  EXPECT_EQ(WaitForPrinterChange(nullptr, stop), WAIT_FAILED);
  EXPECT_FALSE(FindClosePrinterChangeNotification(nullptr));
}

}  // namespace
