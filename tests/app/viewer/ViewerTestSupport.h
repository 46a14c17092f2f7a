#pragma once
// The main window as the viewer's forms reach it, recording what they ask of the core,
// and the application on Qt's offscreen platform.
#include "BrowserKey.h"
#include "CoreFlags.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "UiTestHelpers.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

class ViewerDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;

  struct Drag {
    int x, y, code;
  };
  void HandleDragMessage(int X, int Y, int Code) override { drags.push_back({X, Y, Code}); }
  void OpenBrowserItem(TElTreeItem* Item, TForm*) override {
    calls.push_back(std::string("open ") + (SeriesBusy ? "busy " : "") + ItemKeyText(Item));
    if (onOpen) onOpen();
  }
  void SetMonitorLayout(int32_t Monitor, int32_t Code) override {
    calls.push_back("layout " + std::to_string(Monitor) + " " + std::to_string(Code));
  }
  void SetImageGrid(int32_t Code) override { calls.push_back("grid " + std::to_string(Code)); }
  void DrawSeriesThumbnail(TImage*, TElTreeItem* Item, TElTree*) override {
    calls.push_back("thumbnail " + ItemKeyText(Item));
  }
  int count(int code) const {
    int n = 0;
    for (const Drag& d : drags) n += d.code == code;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<Drag> drags;
  std::function<void()> onOpen;
};

// The core's flags as at the start, the application on the offscreen platform and a
// recording main window as NEWDATAFORM.
inline ViewerDataform* StartViewerTest() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  AbortFlag = false;
  SeriesBusy = false;
  ListLoaded = false;
  auto* form = new ViewerDataform(nullptr);
  NEWDATAFORM = form;
  return form;
}

inline void EndViewerTest(ViewerDataform* form) {
  PanelFormTable.fill(nullptr);
  FreeMonitorList();
  NEWDATAFORM = nullptr;
  delete form;
}

// A test with the recording main window.
class ViewerFormTest : public testing::Test {
protected:
  void SetUp() override { form = StartViewerTest(); }
  void TearDown() override { EndViewerTest(form); }
  ViewerDataform* form = nullptr;
};

// What a person sees of a window: its widget with everything on it.
inline QImage Grab(TWinControl* control) { return control->Widget()->grab().toImage(); }

// A TColor as the screen shows it.
inline QRgb Rgb(TColor color) {
  return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

inline bool Near(QRgb a, QRgb b, int tolerance = 2) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
