#pragma once
// Fonts by GDI description resolved through fontconfig (via Qt's font database):
// the faces the system names map to installed look-alikes. Internal.
#include "Gdi.h"
#include <QFont>
#include <QString>
#include <vector>

class FontResolver {
public:
  // The installed family that draws a face name.
  static QString family(const char* face);
  // The font for a GDI description; pixel sizes are device pixels.
  static QFont font(const LOGFONT& lf);
  // Screen faces: installed families plus the system's face names that resolve.
  struct Face {
    LOGFONT lf;
    DWORD fontType;
  };
  static std::vector<Face> screenFaces();
  // Whether every face resolves to the one test family.
  static bool deterministic();
};
