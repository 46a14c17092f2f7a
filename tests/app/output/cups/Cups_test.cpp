// The print dialog and the print documents on a real print server.
#include "CupsDaemon.h"
#include "FormTables.h"
#include "Printernotifythread.h"
#include "PrintDocument.h"
#include "PrinterBackend.h"
#include "Printf.h"
#include "UiTestHelpers.h"

#include <fstream>
#include <iterator>

using namespace std::chrono_literals;

namespace {

// Gives each test a freshly reset queue and a new print dialog filled from the server. The dialog
// is also entered in ControlTable[17]. Printer polling runs every 100 ms meanwhile, so that state
// changes reach the labels soon, and goes back to 2000 ms afterwards.
class OnPrintServer : public testing::Test {
protected:
  void SetUp() override {
    if (!CupsDaemon::SkipReason().empty()) GTEST_SKIP() << CupsDaemon::SkipReason();
    CupsDaemon::ResetQueue();
    SetPrinterPollInterval(100ms);
    form = new TPrintForm(nullptr);
    ControlTable[17] = form;
    form->FillPrinterList();
  }
  // Also runs when SetUp skipped; form is then still null, and deleting null does nothing.
  void TearDown() override {
    delete form;
    SetPrinterPollInterval(2000ms);
  }
  // Sets the index and then calls the change handler itself, so the dialog reacts as to a user's
  // choice.
  void Choose(const std::string& name) {
    form->PrinterList->SetItemIndex(form->PrinterList->Items()->IndexOf(name));
    form->PrinterListChange(form->PrinterList);
  }
  // Prints one page with a black square on the printer.
  int PrintPage(const std::string& printer) {
    HDC dc = CreateDC(nullptr, printer.c_str(), nullptr, nullptr);
    if (!dc) return 0;
    DOCINFO info;
    info.lpszDocName = "xLumo - PaperPrint";
    // The result stays 1 only if every step succeeds. After a failed start the && below leaves out
    // EndPage and EndDoc, but the DC is still deleted.
    int result = StartDoc(dc, &info) > 0 && StartPage(dc) > 0 ? 1 : 0;
    RECT square{100, 100, 400, 400};
    FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    result = result && EndPage(dc) > 0 && EndDoc(dc) > 0;
    DeleteDC(dc);
    return result;
  }
  TPrintForm* form = nullptr;
};

TEST_F(OnPrintServer, ListsTheQueueAndShowsItsState) {
  ASSERT_EQ(form->PrinterList->Items()->Count(), 2) << CupsDaemon::Log();
  EXPECT_EQ(form->PrinterList->Items()->Strings(0), "xlumo-test");
  EXPECT_EQ(form->PrinterList->Items()->Strings(1), "PDF-Datei");
  Choose("xlumo-test");
  EXPECT_EQ(form->PrintStatus->Caption(), "Bereit");
  EXPECT_EQ(form->Jobcount->Caption(), "0");
  EXPECT_EQ(form->lblRes->Caption(), "300 dpi");
  EXPECT_EQ(form->lblFormat->Caption(), "A4");
}

TEST_F(OnPrintServer, APausedQueueAndAWaitingJobReachTheLabels) {
  Choose("xlumo-test");
  // The queue is paused before printing so that the job has to wait; on a running queue the count
  // of 1 could pass unseen between two polls.
  ASSERT_EQ(CupsDaemon::Tool("cupsdisable", {"xlumo-test"}), 0);
  ASSERT_TRUE(WaitForServer([&] { return form->PrintStatus->Caption() == "Pause"; }, "\"Pause\" after cupsdisable"));
  ASSERT_EQ(PrintPage("xlumo-test"), 1) << GetPrintErrorText();
  ASSERT_TRUE(WaitForServer([&] { return form->Jobcount->Caption() == "1"; }, "a job count of 1"));
  EXPECT_EQ(form->PrintStatus->Caption(), "Pause");

  // Enabled again, the queue prints the job: a PDF of one A4 page arrives.
  ASSERT_EQ(CupsDaemon::Tool("cupsenable", {"xlumo-test"}), 0);
  ASSERT_TRUE(WaitForServer([&] { return form->Jobcount->Caption() == "0"; }, "the job's end"));
  std::ifstream in(CupsDaemon::OutputFile(), std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u) << CupsDaemon::Log();
  std::string info;
  // pdfinfo is optional: without it only the PDF header is checked, not the page count and size.
  if (ProgramInstalled("pdfinfo")) {
    ASSERT_EQ(RunProgram({"pdfinfo", CupsDaemon::OutputFile()}, &info), 0);
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  }
}

TEST_F(OnPrintServer, ADeletedQueueIsReportedAndItsWatcherEndsAtOnce) {
  // Created before the queue is deleted, so that it records the dialog's message. The next test's
  // ResetQueue adds the queue again.
  ScriptedMessageBoxes boxes;
  Choose("xlumo-test");
  ASSERT_EQ(CupsDaemon::Tool("lpadmin", {"-x", "xlumo-test"}), 0);
  ASSERT_TRUE(WaitForServer([&] { return !boxes.boxes.empty(); }, "the message on the deleted queue"));
  EXPECT_EQ(form->PrinterList->Items()->IndexOf("xlumo-test"), -1);

  // Created suspended, so the printer name is set before the thread runs. The queue is already
  // gone, and the thread must end by itself.
  TPrinterNotifythread watcher(true);
  watcher.SetPrinterName("xlumo-test");
  watcher.Start();
  EXPECT_TRUE(WaitForServer([&] { return watcher.Finished(); }, "the end of a watcher of a deleted queue"));
}

TEST_F(OnPrintServer, LandscapeStaysInTheProcess) {
  std::string before, after;
  // The options stored for the queue are read before and after; equal texts show that the
  // orientation was not saved outside the process.
  ASSERT_EQ(CupsDaemon::Tool("lpoptions", {"-p", "xlumo-test"}, &before), 0);
  Choose("xlumo-test");
  const int portraitWidth = GetDeviceCaps(PrinterDC, HORZRES), portraitHeight = GetDeviceCaps(PrinterDC, VERTRES);
  // Bounds wider than high (492 x 352) stand for landscape, so the printer DC's width and height
  // must change places.
  form->VP_Back->SetBounds(4, 71, 492, 352);
  form->SetPrinterOrientation(0);
  form->SelectPrinter(0);
  EXPECT_EQ(GetDeviceCaps(PrinterDC, HORZRES), portraitHeight);
  EXPECT_EQ(GetDeviceCaps(PrinterDC, VERTRES), portraitWidth);
  ASSERT_EQ(CupsDaemon::Tool("lpoptions", {"-p", "xlumo-test"}, &after), 0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(after.find("orientation"), std::string::npos) << after;
  // Back to portrait bounds, 352 wide and 492 high, with the orientation set again to match.
  form->VP_Back->SetBounds(71, 4, 352, 492);
  form->SetPrinterOrientation(0);
}

}  // namespace
