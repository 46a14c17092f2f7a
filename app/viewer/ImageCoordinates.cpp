#include "ImageCoordinates.h"

#include "RenderRecords.h"
#include "TImageRecord.h"
#include "ViewportGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

double usable(double z) { return z > 0 && std::isfinite(z) ? z : 1.0; }

// A slot (0..3) whose mark is 1, and whether its kind is 2.
struct TSlot {
  int index;
  bool plain;  // kind 2
};

template <class F>
void eachActingSlot(const int16_t* slots, F&& f) {
  for (int k = 0; k < 4; ++k)
    if (slots[2 * k] == 1) f(TSlot{k, slots[2 * k + 1] == 2});
}

}  // namespace

double ImageScale(int32_t zoomIncrement, int32_t fitPercent, int32_t width, int32_t height) {
  const int32_t fit = width < 1 || height < 1 ? 0 : fitPercent;
  return usable((static_cast<double>(PercentOf(zoomIncrement, width)) + fit) * 0.01);
}

void ScreenToImage(int32_t& x, int32_t& y, const int16_t* slots, double z, int32_t panY, int32_t panX,
                   int32_t rows, int32_t columns, int32_t height, int32_t width) {
  z = usable(z);
  const double c = columns, r = rows;
  double u = ((c * z - width) / 2 + panX) / z + x / z;
  double v = ((r * z - height) / 2 + panY) / z + y / z;
  eachActingSlot(slots, [&](TSlot s) {
    switch (s.index) {
      case 0:
        if (!s.plain) std::swap(u, v);
        break;
      case 1:
        if (s.plain) {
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
  x = TruncToInt32(u * 100);
  y = TruncToInt32(v * 100);
}

void ImageToScreen(int32_t& x, int32_t& y, const int16_t* slots, double z, int32_t panY, int32_t panX,
                   int32_t rows, int32_t columns, int32_t height, int32_t width) {
  z = usable(z);
  const double c = columns, r = rows;
  double u = x * 0.01;
  double v = y * 0.01;
  eachActingSlot(slots, [&](TSlot s) {
    switch (s.index) {
      case 0:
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
  x = TruncToInt32((width - c * z) / 2 - panX + u * z);
  y = TruncToInt32((height - r * z) / 2 - panY + v * z);
}

TImageView MakeImageView(const TImageRecord& record, const THeaderInfo& header, int32_t width, int32_t height) {
  TImageView view;
  std::copy(std::begin(record.TransformHistory), std::end(record.TransformHistory), view.Slots);
  view.Scale = ImageScale(record.ZoomIncrement, record.FitPercent, width, height);
  view.PanX = PercentOf(record.PanX, width);
  view.PanY = PercentOf(record.PanY, width);
  view.Rows = header.Rows;
  view.Columns = header.Columns;
  view.Height = height;
  view.Width = width;
  return view;
}
