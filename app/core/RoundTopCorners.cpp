/*
 * Shapes a form's window by combining GDI regions, then hands the result to the window.
 */
#include "RoundTopCorners.h"

#include "Gdi.h"
#include "TForm.h"

void RoundTopCorners(TForm* Form) {
  const int width = Form->Width();
  const int height = Form->Height();
  const HRGN region = CreateRectRgn(0, 0, width, height);
  const HRGN parts[4] = {CreateRectRgn(0, 0, 20, 20), CreateRectRgn(width - 20, 0, width, 20),
                         CreateEllipticRgn(0, 0, 40, 40), CreateEllipticRgn(width - 40, 0, width + 1, 40)};
  // The squares must go before the ellipses are added: both overlap there, so a later RGN_DIFF
  // would cut the arcs away again.
  CombineRgn(region, region, parts[0], RGN_DIFF);
  CombineRgn(region, region, parts[1], RGN_DIFF);
  CombineRgn(region, region, parts[2], RGN_OR);
  CombineRgn(region, region, parts[3], RGN_OR);
  for (HRGN part : parts) DeleteObject(part);
  SetWindowRgn(Form->Handle(), region, TRUE);  // the window owns the region now
}
