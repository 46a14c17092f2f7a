#pragma once
// The windows the scan benchmarks run the real scan and the first picture with: the main
// window with the rendering library and its store, one monitor with its browser panel,
// and four viewports in layout 3 that note when they painted their first image.
#include "BenchProcess.h"
#include "BrowserKey.h"
#include "CoreFlags.h"
#include "Dicom.h"
#include "Folders.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "QVConfigRepository.h"
#include "Settings.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"
#include "TQVPath.h"

#include <array>
#include <memory>

#include <time.h>

namespace bench {

// The processor time of the calling thread.
inline double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A viewport that notes when it painted its first image, in wall time, in the process's
// processor time and in the main thread's; the rest of the series is not loaded.
class TimedViewport : public TFORM_MAIN {
public:
  using TFORM_MAIN::TFORM_MAIN;
  void RedrawViewport() override {
    TFORM_MAIN::RedrawViewport();
    if (FSeriesSlot != 199 && painted == Clock::time_point()) {
      painted = Clock::now();
      paintedCpu = ownCpuMs();
      paintedThreadCpu = threadCpuMs();
      // The rest of the series is not part of the first picture.
      AbortFlag = true;
    }
  }
  Clock::time_point painted;
  double paintedCpu = 0;
  double paintedThreadCpu = 0;
};

class BrowserPanel : public TForm {
public:
  BrowserPanel() : TForm(nullptr), tree(new TElTree(this)) {
    tree->Name = "ElTree1";
    tree->SetParent(this);
    tree->OnItemDeletion = [](TObject*, TElTreeItem* item) { FreeItemKey(item); };
  }
  TElTree* tree;
};

// The application and the program folder with its configurations: before any window.
inline void StartProgram() {
  Application->Initialize();
  SetExeFolder(XLUMO_BIN_DIR "/");
  QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(TQVPath(XLUMO_BIN_DIR "/"));
}

// The rendering library and the store of the form, which becomes the main window; false
// when the library does not load.
inline bool SetUpMainWindow(TNEWDATAFORM* form) {
  NEWDATAFORM = form;
  if (!form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR "/", "CalyxorV.so") || form->RenderLib.BindEntries() < 17)
    return false;
  form->Store.AllocStore();
  form->RenderLib.WireStore(form->Store);
  form->Store.SetSink(form);
  form->AttachIndexStore(form->Store);
  form->Loader.SetSink(form);
  return true;
}

// One monitor of 1920 x 1080 with its browser panel.
inline BrowserPanel* SetUpMonitor() {
  MonitorList[1] = std::make_unique<TMonitorRecord>();
  MonitorList[1]->Width = 1920;
  MonitorList[1]->Height = 1080;
  MonitorList[1]->Used = true;
  MonitorList[1]->Menu = 1;
  MonitorCount = 1;
  auto* panel = new BrowserPanel;
  PanelFormTable[0] = panel;
  return panel;
}

// The host window of the monitor with its four viewports, shown; scout images hidden and
// CT and MR in layout 3.
inline std::array<TimedViewport*, 4> SetUpViewports() {
  ScoutHidden = true;
  VPCTMR = 3;
  auto* host = new TForm(nullptr);
  host->SetBounds(0, 0, 1920, 1080);
  host->Tag = 3;
  HostFormTable[0] = host;
  std::array<TimedViewport*, 4> viewports{};
  for (size_t k = 0; k < 4; ++k) {
    viewports[k] = new TimedViewport(host, 1, 1, 267 + 826 * static_cast<int>(k % 2), 82 + 499 * static_cast<int>(k / 2),
                                     826, 499);
    viewports[k]->SetParent(host);
    ViewportTable[k] = viewports[k];
    viewports[k]->Show();
    viewports[k]->FormShow(viewports[k]);
  }
  host->Show();
  return viewports;
}

}  // namespace bench
