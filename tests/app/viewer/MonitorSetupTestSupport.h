#pragma once
// Helpers of the monitor-setup tests: the setup window of a modal run, pixels of a
// grabbed window, and qorbo.ini in a temporary profile.
#include "MonitorSetupForm.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TForm.h"
#include "TIniFile.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>

// The setup window of the running modal loop, or null.
inline TQRBMonitorForm* OpenSetupForm() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* form = dynamic_cast<TQRBMonitorForm*>(Screen->Forms(i)); form && form->Modal()) return form;
  return nullptr;
}

inline QImage GrabForm(TForm* Form) {
  Application->ProcessMessages();
  return Form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The colour of a pixel as a TColor ($00BBGGRR).
inline TColor PixelColor(const QImage& Image, int X, int Y) {
  const QRgb p = Image.pixel(X, Y);
  return static_cast<TColor>(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

// A user profile of its own (qorbo.ini in <folder>/xlumo) and the shipped language
// table, for the life of the object.
class SetupProfile {
public:
  SetupProfile() : Language("Deutsch", std::string(XLUMO_DATA_DIR) + "/qvlanguage.dat") {
    setenv("XDG_CONFIG_HOME", Folder.path().c_str(), 1);
    Folder.makeFolder("xlumo");
    CurrentLanguage = &Language;
  }
  ~SetupProfile() {
    CurrentLanguage = nullptr;
    unsetenv("XDG_CONFIG_HOME");
  }
  std::string IniName() const { return Folder / "xlumo/qorbo.ini"; }
  std::string Read(const std::string& Key) const { return TIniFile(IniName()).ReadString("MonitorSettings", Key, "-"); }

  TempFolder Folder;
  QVLanguage Language;
};
