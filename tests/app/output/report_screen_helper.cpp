// Shows a monitor's host window at desktop (0, 0), 1024 x 768, with its report window
// over the viewer area (270, 80) as the toolbar places it, showing a BDT report of the
// loaded patient through the program folder's Report.inf, and writes a grab of the
// whole screen: report_screen_helper FOLDER SHOT.png. FOLDER receives the report file.
// Run under xvfb-session by the report window's screen test.
#include "QVLanguage.h"
#include "Reportviewer.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: report_screen_helper FOLDER SHOT.png\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  QVLanguage language("Deutsch", XLUMO_BIN_DIR "/qvlanguage.dat");
  CurrentLanguage = &language;
  TREPORT_FORM::DataFolder = XLUMO_BIN_DIR;

  const std::string report = std::string(argv[1]) + "/befund.bdt";
  std::ofstream(report, std::ios::binary) << "0138000" "6200\r\n"
                                          << "0173101Mustermann\r\n"
                                          << "0133102Max\r\n"
                                          << "0173103" "02031960\r\n"
                                          << "0246320Befund vom 04.05.2006\r\n"
                                          << "0506220Kein Nachweis einer Raumforderung, Lunge frei.\r\n";
  auto* data = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = data;
  data->Store.AllocStore();
  data->Store.AllocImageRecords(0, 1);
  THeaderInfo* header = data->Store.HeaderInfos(0, 1);
  std::strcpy(header->PatientName, "Mustermann^Max");
  std::strcpy(header->LastName, "Mustermann");
  std::strcpy(header->FirstName, "Max");
  std::strcpy(header->BirthDate, "02.03.1960");
  TIndexRow row;
  row.Caption = "Mustermann^Max";
  row.Column(IndexColumn::BirthDate) = "02.03.1960";
  row.Column(IndexColumn::FileName) = report;
  // Filed under the patient of the folder's image, as the index files it.
  row.Patient = {true, row.Caption, row.Column(IndexColumn::BirthDate), "", ""};
  data->lvBDTList.push_back(row);

  auto* host = new TForm(nullptr);
  host->SetBorderStyle(bsNone);
  host->SetColor(clGray);
  host->SetBounds(0, 0, 1024, 768);
  host->Show();
  auto* window = new TREPORT_FORM(host);
  window->SetVisible(false);
  window->SetParent(host);
  window->SetBounds(270, 80, 1024 - 270, 768 - 80);
  window->Show();
  window->SetBounds(270, 80, 1024 - 270, 768 - 80);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 700) Application->ProcessMessages();
  const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(argv[2], "PNG");
  delete host;
  NEWDATAFORM = nullptr;
  delete data;
  CurrentLanguage = nullptr;
  return saved ? 0 : 4;
}
