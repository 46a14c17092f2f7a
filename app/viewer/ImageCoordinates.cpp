/*
 * Converts points between the screen and the stored image, and measures distances in millimetres.
 * A TImageView holds the placement: the corner and scale of the image as shown, its size, its
 * transform slots and the pixel spacings. Going to the image, the corner and scale are taken off
 * first and the slots undone after; going to the screen, the slots come first. The free functions
 * build a centred view for one call, while MakeImageView derives one from an image's record and
 * header.
 */
#include "ImageCoordinates.h"

#include "ImageTransforms.h"
#include "RenderRecords.h"
#include "TImageRecord.h"
#include "ViewportGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A zero, negative, infinite or NaN scale counts as 1, which keeps the divisions by it defined.
double usable(double z) { return z > 0 && std::isfinite(z) ? z : 1.0; }

// A slot (0..3) whose mark is 1, and whether its kind is 2.
struct TSlot {
  int index;
  bool plain;  // kind 2
};

// The slots are four pairs of mark and kind; pairs with a mark other than 1 are skipped, and the
// rest run in the order 0 to 3.
template <class F>
void eachActingSlot(const int16_t* slots, F&& f) {
  for (int k = 0; k < 4; ++k)
    if (slots[2 * k] == 1) f(TSlot{k, slots[2 * k + 1] == 2});
}

// A point of the image as shown (c x r) back to the image as stored.
void undoSlots(double& u, double& v, const int16_t* slots, double c, double r) {
  // Each case is the inverse of the same case in applySlots, so the two must change together. Slot
  // 1 of kind 2 with c = 100 takes the shown point (10, 20) to the stored point (20, 90), and
  // applySlots takes that back to (10, 20).
  eachActingSlot(slots, [&](TSlot s) {
    switch (s.index) {
      case 0:
        if (!s.plain) std::swap(u, v);
        break;
      case 1:
        if (s.plain) {
          // Keeps the old u, which v still needs after u is overwritten.
          const double w = u;
          u = v;
          v = c - w;
        } else {
          u = c - u;
        }
        break;
      case 2:
        if (s.plain) {
          u = c - u;
          v = r - v;
        } else {
          const double w = u;
          u = r - v;
          v = c - w;
        }
        break;
      default:
        if (s.plain) {
          const double w = u;
          u = r - v;
          v = w;
        } else {
          v = r - v;
        }
        break;
    }
  });
}

// A point of the image as stored to the image as shown (c x r).
void applySlots(double& u, double& v, const int16_t* slots, double c, double r) {
  eachActingSlot(slots, [&](TSlot s) {
    switch (s.index) {
      case 0:
        // Kind 2 in slot 0 leaves the point as it is.
        if (!s.plain) std::swap(u, v);
        break;
      case 1:
        if (s.plain) {
          const double w = u;
          u = c - v;
          v = w;
        } else {
          u = c - u;
        }
        break;
      case 2:
        if (s.plain) {
          u = c - u;
          v = r - v;
        } else {
          const double w = u;
          u = c - v;
          v = r - w;
        }
        break;
      default:
        if (s.plain) {
          const double w = u;
          u = v;
          v = r - w;
        } else {
          v = r - v;
        }
        break;
    }
  });
}

// The view of the centred image at scale z moved by the pan.
TImageView centredView(const int16_t* slots, double z, int32_t panY, int32_t panX, int32_t rows, int32_t columns,
                       int32_t height, int32_t width) {
  TImageView view;
  std::copy(slots, slots + 8, view.Slots);
  z = usable(z);
  view.ScaleX = view.ScaleY = z;
  // A positive pan moves the image left, and below it up: 400 columns at scale 1 in a width of 500
  // leave 50 on each side, and a pan of 10 puts the left edge at 40.
  view.Left = (width - columns * z) / 2 - panX;
  view.Top = (height - rows * z) / 2 - panY;
  view.Rows = rows;
  view.Columns = columns;
  return view;
}

// The spacings that turn pixels of the image into millimetres, between rows
// and between columns; both 0 for an image without a pixel spacing. An axis the
// file gives no value for takes the other one's.
void measuringSpacing(const TImageRecord& record, double& row, double& column) {
  row = column = 0;
  // PixelSpacing decides whether the image can be measured at all; without it the two axis values
  // are not even looked at.
  if (!(record.PixelSpacing > 0) || !std::isfinite(record.PixelSpacing)) return;
  const auto usable = [](float v) { return v > 0 && std::isfinite(v); };
  row = usable(record.SpacingRow)      ? record.SpacingRow
        : usable(record.SpacingColumn) ? record.SpacingColumn
                                       : record.PixelSpacing;
  // Falls back on row, which is settled by now: a file with only a column spacing of 0.5 gets 0.5
  // for both, one with neither gets PixelSpacing twice.
  column = usable(record.SpacingColumn) ? record.SpacingColumn : row;
}

}  // namespace

void ScreenToImage(int32_t& x, int32_t& y, const int16_t* slots, double z, int32_t panY, int32_t panX,
                   int32_t rows, int32_t columns, int32_t height, int32_t width) {
  centredView(slots, z, panY, panX, rows, columns, height, width).ToImage(x, y);
}

void ImageToScreen(int32_t& x, int32_t& y, const int16_t* slots, double z, int32_t panY, int32_t panX,
                   int32_t rows, int32_t columns, int32_t height, int32_t width) {
  centredView(slots, z, panY, panX, rows, columns, height, width).ToScreen(x, y);
}

TImagePoint TImageView::ToImagePixels(double x, double y) const {
  TImagePoint p{(x - Left) / usable(ScaleX), (y - Top) / usable(ScaleY)};
  // The slots work in unscaled pixels, so the scale has to be gone before they are undone.
  undoSlots(p.X, p.Y, Slots, Columns, Rows);
  return p;
}

void TImageView::ToImage(int32_t& x, int32_t& y) const {
  const TImagePoint p = ToImagePixels(x, y);
  // Integer image points are in hundredths of a stored pixel: x = 150 with Left 40 and ScaleX 2 is
  // pixel 55, given as 5500 when no slot acts.
  x = TruncToInt32(p.X * 100);
  y = TruncToInt32(p.Y * 100);
}

void TImageView::ToScreen(int32_t& x, int32_t& y) const {
  double u = x * 0.01, v = y * 0.01;
  applySlots(u, v, Slots, Columns, Rows);
  x = TruncToInt32(Left + u * usable(ScaleX));
  y = TruncToInt32(Top + v * usable(ScaleY));
}

TImagePoint TImageView::InPatient(TImagePoint pixels) const {
  if (!Measurable()) return pixels;
  // The spacing between columns runs along X, the one between rows along Y.
  return TImagePoint{pixels.X * SpacingColumn, pixels.Y * SpacingRow};
}

double TImageView::Millimetres(double x1, double y1, double x2, double y2) const {
  // Without this test InPatient would hand back plain pixels, and their distance would pass for
  // millimetres.
  if (!Measurable()) return 0;
  // Both ends go back to the stored axes first, because the spacings belong to those. Ends 30
  // columns and 40 rows apart at a spacing of 0.5 give 15 and 20, so 25 mm.
  const TImagePoint a = InPatient(ToImagePixels(x1, y1)), b = InPatient(ToImagePixels(x2, y2));
  return std::hypot(b.X - a.X, b.Y - a.Y);
}

TPixelAspect PixelAspect(const TImageRecord& record) {
  double row = 0, column = 0;
  measuringSpacing(record, row, column);
  TPixelAspect aspect = PixelAspectOfSpacing(row, column);
  // The spacings follow the stored axes, the aspect those of the image as shown, and a quarter
  // turn exchanges them.
  if (HasQuarterTurn(record.TransformHistory)) std::swap(aspect.X, aspect.Y);
  return aspect;
}

TImageView MakeImageView(const TImageRecord& record, const THeaderInfo& header, int32_t width, int32_t height) {
  TImageView view;
  TRect placed;
  const TPixelAspect aspect = PixelAspect(record);
  if (ImagePlacement(header.Columns * aspect.X, header.Rows * aspect.Y, height, width, record.ZoomIncrement,
                     record.PanX, record.PanY, placed, !aspect.Square())) {
    std::copy(std::begin(record.TransformHistory), std::end(record.TransformHistory), view.Slots);
    view.Left = placed.left;
    view.Top = placed.top;
    // Taken from the placed rectangle and not from the zoom, so the pixel aspect is already in the
    // scales: 512 columns placed 768 wide give 1.5.
    view.ScaleX = static_cast<double>(placed.Width()) / header.Columns;
    view.ScaleY = static_cast<double>(placed.Height()) / header.Rows;
    view.Rows = header.Rows;
    view.Columns = header.Columns;
  } else {
    view = centredView(record.TransformHistory, 1.0, PercentOf(record.PanY, width), PercentOf(record.PanX, width),
                       header.Rows, header.Columns, height, width);
  }
  // Neither branch sets the spacings, so this serves both.
  measuringSpacing(record, view.SpacingRow, view.SpacingColumn);
  return view;
}
