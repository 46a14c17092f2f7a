#pragma once
// The layout of DrawText without painting: accelerator marks, line breaks, tab
// stops and the underlined accelerator, from the format flags and a font's metrics.
#include "GdiTypes.h"

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QFontMetrics;

// What the layout needs of a font.
struct DrawTextMetrics {
  std::function<int(const QString&)> advance;
  // The text cut at the right with an ellipsis so that it fits the width.
  std::function<QString(const QString&, int)> elide;
  int ascent = 0, descent = 0, leading = 0;
  int underlinePos = 0, lineWidth = 0;

  static DrawTextMetrics of(const QFontMetrics& metrics);
};

// A piece of a line between tabs; x from the line's left edge.
struct DrawTextRun {
  QString text;
  int x = 0;
};

struct DrawTextLine {
  QString text;                   // accelerator marks removed, tabs kept
  int width = 0;                  // tabs expanded when DT_EXPANDTABS
  std::vector<DrawTextRun> runs;  // empty pieces left out
  QRect underline;                // the accelerator's bar from the line's top left; empty: none
};

struct DrawTextLayout {
  std::vector<DrawTextLine> lines;
  int lineHeight = 0;  // with the external leading when DT_EXTERNALLEADING
  int width = 0;       // of the widest line
  int height = 0;      // of all lines
};

// Lines of text as DrawText shows them in a rectangle of that width.
DrawTextLayout layoutDrawText(const QString& text, UINT format, const DrawTextMetrics& metrics,
                              int width);
