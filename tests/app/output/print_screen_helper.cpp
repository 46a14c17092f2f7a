// Shows the print dialog on the X server of the environment with a series of nine
// CT images (written by DCMTK, each one constant grey) on its series page, and writes
// a grab of the whole screen: print_screen_helper FOLDER SHOT.png. FOLDER takes the
// images. Run under xvfb-session by the print dialog's screen test.
#include "ConstantCt.h"
#include "Dicom.h"
#include "FormTables.h"
#include "Printf.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct NoViewports : ILoadSink {
  std::vector<ILoadViewport*> Viewports() override { return {}; }
  void ProcessMessages() override {}
};

bool LoadNineImages(TNEWDATAFORM& form, const std::string& folder) {
  std::vector<TLoadRow> rows;
  for (int n = 1; n <= 9; ++n) {
    const dicomfiles::Image image = ConstantCt(n);
    const std::string path = folder + "/im" + std::to_string(n) + ".dcm";
    if (!dicomfiles::write(image, path)) return false;
    rows.push_back({path, false});
  }
  form.Loader.LoadSeries(nullptr, 0, 0, rows);
  return form.Store.SeriesRecords(0)->ImageCount == 9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: print_screen_helper FOLDER SHOT.png\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  Application->Initialize(argc, argv);
  QVLanguage language("Deutsch", XLUMO_DATA_DIR "/qvlanguage.dat");
  CurrentLanguage = &language;
  auto* form = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = form;
  NoViewports sink;
  int status = 0;
  if (form->Store.AllocStore() != kStoreOk || !form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll")) {
    status = 3;
  } else {
    form->RenderLib.BindEntries();
    form->RenderLib.WireStore(form->Store);
    form->Loader.SetSink(&sink);
    if (!LoadNineImages(*form, argv[1])) status = 3;
  }
  if (status == 0) {
    auto* dialog = new TPrintForm(nullptr);
    ControlTable[17] = dialog;
    dialog->Show();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) Application->ProcessMessages();
    // The window system's activation, or ours when it gave none.
    dialog->FormActivate(dialog);
    if (auto* page = dynamic_cast<TFORM_MAIN*>(ControlTable[23])) {
      page->FSeriesSlot = 0;
      page->UpdateScrollBar();
      page->RedrawViewport();
      dialog->UpdatePageCount();
    }
    clock.restart();
    while (clock.elapsed() < 700) Application->ProcessMessages();
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(argv[2], "PNG")) status = 4;
    delete dialog;
  }
  form->Loader.SetSink(nullptr);
  NEWDATAFORM = nullptr;
  delete form;
  CurrentLanguage = nullptr;
  return status;
}
