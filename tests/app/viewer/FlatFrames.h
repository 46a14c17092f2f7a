#pragma once
// Where a person sees the white frame of a dialog's flat control in a picture of its
// window: the outline around the box of a check box, the ring of a radio button, the
// rectangle around an edit or a combo box. Also: whether a control lies whole inside
// its window.
#include "TForm.h"
#include "wBtn2.h"
#include "wEdit.h"

#include <QImage>
#include <QPoint>

#include <string>
#include <vector>

// The control's top-left corner in the client area of its window.
inline QPoint OriginInWindow(const TControl* Control) {
  QPoint at;
  for (const TControl* c = Control; c && !dynamic_cast<const TForm*>(c); c = c->Parent())
    at += QPoint(c->Left(), c->Top());
  return at;
}

// Points of the control's frame, in the control, that the white frame covers.
inline std::vector<QPoint> WhiteFramePoints(const TControl* Control) {
  const int w = Control->Width(), h = Control->Height();
  if (dynamic_cast<const TwkFlatCustomCheckBox*>(Control)) {
    // The 13-pixel box, centred on the height: the middle of each side.
    const int top = (h - 13) / 2;
    return {{0, top + 6}, {12, top + 6}, {6, top}, {6, top + 12}};
  }
  if (dynamic_cast<const TwkFlatCustomRadioButton*>(Control)) {
    // The 12-pixel ring at (1, 1), centred on the height: its outermost pixels.
    const int top = 1 + (h - 12) / 2;
    return {{1, top + 5}, {12, top + 5}, {6, top}, {6, top + 11}};
  }
  // Edits and combo boxes: the left side, and the top and bottom left of the drop button.
  return {{0, h / 2}, {w / 3, 0}, {w / 3, h - 1}};
}

// The frame points of the control, in the picture of its window, that are not white;
// each as "name x,y".
inline std::vector<std::string> MissingWhiteFrame(const QImage& Window, const TControl* Control) {
  std::vector<std::string> missing;
  const QPoint origin = OriginInWindow(Control);
  for (const QPoint& p : WhiteFramePoints(Control)) {
    const QPoint at = origin + p;
    if ((Window.pixel(at) & 0xFFFFFF) != 0xFFFFFF)
      missing.push_back(Control->Name + " " + std::to_string(at.x()) + "," + std::to_string(at.y()));
  }
  return missing;
}
