// Window regions: the shape of a window, which clips its painting and hit-testing.
#include "GdiObject.h"
#include "TWinControl.h"

#include <QWidget>

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  TWinControl* control = TWinControl::FindControl(hWnd);
  if (!control) return 0;
  QRegion region;
  if (hRgn) {
    GdiObject* object = GdiTable::find(hRgn, GdiKind::Region);
    if (!object) return 0;
    region = object->region;
    // The window owns the region now, as on Windows.
    DeleteObject(hRgn);
  }
  if (region.isEmpty())
    control->Widget()->clearMask();
  else
    control->Widget()->setMask(region);
  if (bRedraw) control->Invalidate();
  return 1;
}

int GetWindowRgn(HWND hWnd, HRGN hRgn) {
  TWinControl* control = TWinControl::FindControl(hWnd);
  GdiObject* object = hRgn ? GdiTable::find(hRgn, GdiKind::Region) : nullptr;
  if (!control || !object) return RGN_ERROR;
  const QRegion mask = control->Widget()->mask();
  if (mask.isEmpty()) return RGN_ERROR;
  object->region = mask;
  return mask.rectCount() > 1 ? COMPLEXREGION : SIMPLEREGION;
}
