// "Befunde Drucken" on the toolbar with the monitor's real report window: what it prints
// and which message it shows.
#include "FakePrinterBackend.h"
#include "FormTables.h"
#include "Paneltopform_r.h"
#include "QVLanguage.h"
#include "Reportviewer.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TNEWDATAFORM.h"
#include "TRxRichEdit.h"
#include "TSpeedButton.h"
#include "TStrings.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> documents() {
  const std::string folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  return names;
}

void clearDocuments() {
  std::error_code ec;
  fs::remove_all(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString(), ec);
}

// The report window of monitor 0 shown with no report of the loaded patients, and the
// toolbar of that monitor.
class ToolbarReportPrint : public testing::Test {
protected:
  void SetUp() override {
    CurrentLanguage = &Language;
    TREPORT_FORM::DataFolder = folder.path();
    for (const char* name : {"ReportHead_s.bmp", "ReportHead_b.bmp"}) {
      TBitmap header;
      header.SetPixelFormat(pf24bit);
      header.SetSize(300, 78);
      header.Canvas()->FillRect(TRect(0, 0, 300, 78));
      header.SaveToFile(folder / name);
    }
    folder.write("Report.inf", "Befund: <inline> 6220</inline>\r\n");
    data = std::make_unique<TNEWDATAFORM>(nullptr);
    NEWDATAFORM = data.get();
    ASSERT_EQ(data->Store.AllocStore(), 0);
    report = new TREPORT_FORM(nullptr);
    ReportFormTable[0] = report;
    report->SetBounds(0, 0, 800, 900);
    report->Show();
    toolbar = std::make_unique<TNEWTOPFORM_R>(nullptr);
    clearDocuments();
  }
  void TearDown() override {
    clearDocuments();
    toolbar.reset();
    ReportFormTable[0] = nullptr;
    delete report;
    delete ControlTable[10];
    ControlTable[10] = nullptr;
    NEWDATAFORM = nullptr;
    data.reset();
    TREPORT_FORM::DataFolder.clear();
    CurrentLanguage = nullptr;
  }
  void print() { toolbar->SpeedButton29->Click(); }
  std::vector<std::string> shown() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes) texts.push_back(box.caption + ": " + box.text);
    return texts;
  }

  QVLanguage Language{"Deutsch", XLUMO_DATA_DIR "/qvlanguage.dat"};
  TempFolder folder;
  ScriptedMessageBoxes boxes;
  std::unique_ptr<TNEWDATAFORM> data;
  TREPORT_FORM* report = nullptr;
  std::unique_ptr<TNEWTOPFORM_R> toolbar;
};

// The window's own "nothing found" text, an empty edit and one of blank lines.
TEST_F(ToolbarReportPrint, NothingToPrintShowsTheErrorAndPrintsNothing) {
  ASSERT_EQ(report->REPORT_EDIT->Lines()->Strings(0), "Keinen passenden Befund gefunden!");
  print();
  report->REPORT_EDIT->Clear();
  print();
  report->REPORT_EDIT->Lines()->Add("  ");
  report->REPORT_EDIT->Lines()->Add("");
  print();
  const std::string error = "xLumo - Err: Es ist kein Befund zum Drucken vorhanden.";
  EXPECT_EQ(shown(), (std::vector<std::string>{error, error, error}));
  for (const auto& box : boxes.boxes) EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
  EXPECT_TRUE(documents().empty());
}

// With no print server the report goes to the built-in PDF printer under its title;
// the message comes after the job was taken and names the file, as the image print's.
TEST_F(ToolbarReportPrint, AReportPrintsAPdfAndNamesIt) {
  report->REPORT_EDIT->Clear();
  report->REPORT_EDIT->Lines()->Add("Befund vom 01.02.2026");
  report->REPORT_EDIT->Lines()->Add("Keinen passenden Befund gefunden!");
  print();
  const std::vector<std::string> files = documents();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("xLumo Befund ", 0), 0u) << files[0];
  const std::string folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  EXPECT_EQ(shown(), std::vector<std::string>{"xLumo - Info: Die PDF-Datei wurde gespeichert:\n" + folder + "/" +
                                              files[0]});
  EXPECT_EQ(boxes.boxes[0].type, UINT(MB_OK | MB_ICONINFORMATION));
}

// A printer that refuses the job shows its reason; one that takes it gets the report.
TEST_F(ToolbarReportPrint, APrinterJobSaysItWasSentOrWhyNot) {
  FakePrinterBackend server;
  FakePrinterBackend::Printer laser;
  laser.IsDefault = true;
  server.Add("laser", laser);
  server.RefuseJobs("server-error-busy");
  report->REPORT_EDIT->Clear();
  report->REPORT_EDIT->Lines()->Add("Befund");
  print();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
  EXPECT_NE(boxes.boxes[0].text.find("server-error-busy"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_TRUE(server.Submissions().empty());
  server.RefuseJobs("");
  print();
  EXPECT_EQ(server.Submissions().size(), 1u);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(shown()[1], "xLumo - Info: Der Befund wurde an den Drucker gesendet.");
  EXPECT_TRUE(documents().empty());
}

// A hidden report window makes the button do nothing, without a message.
TEST_F(ToolbarReportPrint, AHiddenReportWindowIsNotPrinted) {
  report->REPORT_EDIT->Clear();
  report->REPORT_EDIT->Lines()->Add("Befund");
  report->Hide();
  print();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(documents().empty());
}

}  // namespace
