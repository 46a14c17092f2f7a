/*
 * Turns image sizes, panel sizes, zoom and pan into integer rectangles and amounts, keeping no
 * state between calls. ImagePlacement runs the main path: FitRect gives the unzoomed rectangle,
 * then ApplyPanZoom shifts and grows it. VisibleSourceRect can cut such a placement down to the
 * bitmap pixels that show. Stored zoom and pan depend on the target width, so one calculation
 * needs the same width throughout.
 */
#include "ViewportGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

int32_t TruncToInt32(double value) {
  if (!std::isfinite(value)) return 0;
  // The limits are tested before the cast because converting an out-of-range double to an integer
  // is undefined in C++.
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

namespace {

int32_t positiveOrOne(int32_t width) { return width < 1 ? 1 : width; }

}  // namespace

bool PanelPlace(int32_t n, TGridSize grid, int32_t areaWidth, int32_t areaHeight, TRect& place) {
  if (n < 1 || grid.Rows < 1 || grid.Columns < 1 || n > grid.Panels()) return false;
  const int32_t cellHeight = areaHeight / grid.Rows;
  const int32_t cellWidth = areaWidth / grid.Columns;
  // Rounds up, as n counts from 1: panel 5 of a grid 3 columns wide is in row (5 + 2) / 3 = 2,
  // column 4 % 3 + 1 = 2.
  const int32_t row = (n + grid.Columns - 1) / grid.Columns;
  const int32_t column = (n - 1) % grid.Columns + 1;
  place = Bounds((column - 1) * cellWidth + 1, (row - 1) * cellHeight + 1, cellWidth - 2, cellHeight - 2);
  return true;
}

int32_t ScrollRangeMax(TGridSize grid, int32_t count) {
  if (grid.Rows < 1 || grid.Columns < 1 || grid.Panels() >= count) return 0;
  // Rounds up so that a partly filled last row can be reached: 10 images in 2 x 3 panels give (10
  // - 6 + 2) / 3 = 2.
  return (count - grid.Panels() + grid.Columns - 1) / grid.Columns;
}

bool FitRect(double columns, double rows, int32_t areaHeight, int32_t areaWidth, TFitResult& fit,
             bool keepProportions) {
  if (columns <= 0 || rows <= 0) return false;
  // The scale is a 32-bit float, as the percentages derived from it.
  const float sx = static_cast<float>(areaWidth) / static_cast<float>(columns);
  const float sy = static_cast<float>(areaHeight) / static_cast<float>(rows);
  const double s = sx < sy ? sx : sy;
  // A 512 x 512 image in a 512 x 512 area has scale 1: left is 259 - 254.5, cut to 4, and right is
  // 512 + 4 - 8 = 508. The width of 504 then gives a fit of 98 %.
  const int32_t left = TruncToInt32((areaWidth / 2 + 3) - (columns * s - 3) * 0.5);
  const int32_t top = TruncToInt32((areaHeight / 2 + 3) - (rows * s - 3) * 0.5);
  fit.Rect = TRect(left, top, TruncToInt32(columns * s + left - 8), TruncToInt32(rows * s + top - 8));
  if (keepProportions) {
    // The same centre, one scale for both sides.
    const double k = std::max(0.0, s - 8 / std::max(columns, rows));
    // Half of left plus right of the rectangle above, before its right edge was truncated. The
    // smaller scale k takes 8 pixels off the longer side: 1000 x 500 at scale 1 becomes about 992
    // x 496.
    const double cx = (columns * s + left * 2 - 8) / 2, cy = (rows * s + top * 2 - 8) / 2;
    const int32_t l = TruncToInt32(cx - columns * k / 2), t = TruncToInt32(cy - rows * k / 2);
    fit.Rect = TRect(l, t, TruncToInt32(l + columns * k), TruncToInt32(t + rows * k));
  }
  fit.FitPercent = TruncToInt32(static_cast<double>(fit.Rect.right - fit.Rect.left) / columns * 100);
  return true;
}

int32_t PercentOf(int32_t value, int32_t width) {
  return TruncToInt32(value / (100000.0 / positiveOrOne(width)));
}

int32_t PercentTo(int32_t value, int32_t width) {
  return TruncToInt32(100000.0 / positiveOrOne(width) * value);
}

int32_t PercentToWhole(int32_t points, int32_t width) {
  const int32_t value = PercentTo(points, width);
  // At width 300, one point becomes 333 units, which PercentOf reads as 0.999 and cuts to 0; 334
  // comes back as 1.
  if (PercentOf(value, width) == points || points == 0) return value;
  // One unit further from 0 passes what PercentTo truncated.
  return points < 0 ? value - 1 : value + 1;
}

bool ClampPan(int32_t& panX, int32_t& panY, int32_t zoom, int32_t fitPercent, int32_t height, int32_t width,
              double rows, double columns) {
  const double x = (static_cast<double>(fitPercent) + PercentOf(zoom, width)) * 0.01;
  const int32_t g = TruncToInt32(columns * x);
  const int32_t h = TruncToInt32(rows * x);
  // The margin is a fifth of the width on both axes, and the vertical pan is converted by the
  // width too.
  const int32_t m = TruncToInt32(width * 0.2);
  const int32_t cx = (width - g) / 2;
  const int32_t cy = (height - h) / 2;
  const int32_t left = cx - PercentOf(panX, width);
  const int32_t top = cy - PercentOf(panY, width);
  bool clamped = false;
  // A positive pan moves the image left or up. With width 500 and a shown width of 400, m is 100
  // and cx is 50: a left edge at 398 or beyond gets pan -70000, which puts it at 400 and leaves
  // 100 pixels in view.
  if (left >= width - m - 2) {
    panX = -PercentTo(width - m - cx, width);
    clamped = true;
  }
  if (m >= left + g - 2) {
    panX = -PercentTo(m - cx - g, width);
    clamped = true;
  }
  if (m >= top + h - 2) {
    panY = -PercentTo(m - cy - h, width);
    clamped = true;
  }
  if (top >= height - m - 2) {
    panY = -PercentTo(height - m - cy, width);
    clamped = true;
  }
  return clamped;
}

int32_t ApplyPanZoom(TRect& dst, int32_t& fitPercent, int32_t panX, int32_t panY, int32_t zoom, int32_t width,
                     double columns, double rows) {
  const int32_t dx = PercentOf(panX, width);
  const int32_t dy = PercentOf(panY, width);
  dst.left -= dx;
  dst.right -= dx;
  dst.top -= dy;
  dst.bottom -= dy;
  // Taken before the zoom widens the rectangle; otherwise the zoom would count twice in the
  // returned percentage.
  fitPercent = columns > 0 ? TruncToInt32((dst.right - dst.left) / columns * 100) : 0;
  int32_t z = 0;
  if (zoom != 0) {
    z = PercentOf(zoom, width);
    // Zoom points are a percentage of the image's own size, not of the fitted rectangle: 25 points
    // on 512 columns add 128 pixels, 64 on each side.
    const int32_t ew = TruncToInt32(z * columns * 0.01);
    const int32_t eh = TruncToInt32(z * rows * 0.01);
    dst.left -= ew / 2;
    dst.right += ew / 2;
    dst.top -= eh / 2;
    dst.bottom += eh / 2;
  }
  const int32_t percent = TruncToInt32(static_cast<double>(fitPercent) + z);
  // With the 512-pixel image fitted to 504 (98 %), 2 points of zoom add 10 pixels and give 514;
  // this step trims that to 512 about the same centre.
  if (percent == 100 && columns > 0 && rows > 0) {
    // Whole percentages of the fit miss the image's own size by a few pixels.
    const int32_t w = TruncToInt32(std::round(columns)), h = TruncToInt32(std::round(rows));
    dst.left += (dst.right - dst.left - w) / 2;
    dst.top += (dst.bottom - dst.top - h) / 2;
    dst.right = dst.left + w;
    dst.bottom = dst.top + h;
  }
  return percent;
}

bool ImagePlacement(double columns, double rows, int32_t height, int32_t width, int32_t zoom, int32_t panX,
                    int32_t panY, TRect& placed, bool keepProportions) {
  TFitResult fit;
  // On failure the caller's rectangle is left untouched.
  if (!FitRect(columns, rows, height, width, fit, keepProportions)) return false;
  placed = fit.Rect;
  ApplyPanZoom(placed, fit.FitPercent, panX, panY, zoom, width, columns, rows);
  return true;
}

TDisplayRect VisibleSourceRect(TRect& dst, int32_t columns, int32_t rows, int32_t width, int32_t height) {
  TDisplayRect src{0, 0, columns, rows};
  if (dst.left >= 0 && dst.top >= 0 && dst.right <= width && dst.bottom <= height) return src;
  const TRect full = dst;
  if (columns <= 0 || rows <= 0 || full.Width() <= 0 || full.Height() <= 0) return TDisplayRect{0, 0, 0, 0};
  const double sx = static_cast<double>(full.Width()) / columns;
  const double sy = static_cast<double>(full.Height()) / rows;
  // Image columns and rows (rows from the top) from the first one that reaches
  // into the target to the last one that does.
  const auto first = [](double from, double scale, int32_t count) {
    return std::clamp<double>(std::floor(from / scale), 0, count);
  };
  const auto last = [](double to, double scale, int32_t count) {
    return std::clamp<double>(std::ceil(to / scale), 0, count);
  };
  // For 100 columns drawn 1000 wide from -255 in a target 500 wide, sx is 10, c0 is 25 and c1 is
  // 76. The rectangle becomes -5 to 505, so columns cut by the target's edges stay whole.
  const double c0 = first(-static_cast<double>(full.left), sx, columns);
  const double c1 = last(static_cast<double>(width) - full.left, sx, columns);
  const double r0 = first(-static_cast<double>(full.top), sy, rows);
  const double r1 = last(static_cast<double>(height) - full.top, sy, rows);
  if (c1 <= c0 || r1 <= r0) return TDisplayRect{0, 0, 0, 0};
  dst = TRect(full.left + TruncToInt32(std::lround(c0 * sx)), full.top + TruncToInt32(std::lround(r0 * sy)),
              full.left + TruncToInt32(std::lround(c1 * sx)), full.top + TruncToInt32(std::lround(r1 * sy)));
  // Turns rows counted from the top into rows from the bottom: of 100 rows, 10 to 30 become 70 to
  // 90.
  return TDisplayRect{static_cast<int32_t>(c0), rows - static_cast<int32_t>(r1), static_cast<int32_t>(c1),
                      rows - static_cast<int32_t>(r0)};
}

POINT KeepBlockInside(POINT at, int32_t width, int32_t height, const TRect& area, const TRect& avoid) {
  if (area.IsEmpty()) return at;
  const auto inside = [](LONG v, LONG size, LONG low, LONG high) { return std::max(low, std::min(v, high - size)); };
  POINT p{inside(at.x, width, area.left, area.right), inside(at.y, height, area.top, area.bottom)};
  const TRect block(p.x, p.y, p.x + width, p.y + height);
  // Edges that only touch do not count as covering, so a block moved to avoid.right or
  // avoid.bottom is clear.
  const bool covered = !avoid.IsEmpty() && block.left < avoid.right && avoid.left < block.right &&
                       block.top < avoid.bottom && avoid.top < block.bottom;
  if (!covered) return p;
  const bool rightFits = avoid.right + width <= area.right;
  const bool belowFits = avoid.bottom + height <= area.bottom;
  const LONG toRight = avoid.right - p.x, toBelow = avoid.bottom - p.y;
  // A tie goes below. The move changes one coordinate and keeps the other as already pushed
  // inside.
  if (rightFits && (!belowFits || toRight < toBelow))
    p.x = avoid.right;
  else
    p.y = avoid.bottom;
  return p;
}

bool MoveBlockClear(TRect& block, int32_t dx, int32_t dy, const std::vector<TRect>& boxes, const TRect& area) {
  const auto overlap = [](const TRect& a, const TRect& b) {
    return !b.IsEmpty() && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  TRect moved = block;
  // Moving one way, the block passes each box at most once.
  for (size_t pass = 0; pass <= boxes.size(); ++pass) {
    const auto hit = std::find_if(boxes.begin(), boxes.end(), [&](const TRect& b) { return overlap(moved, b); });
    if (hit == boxes.end()) {
      block = moved;
      return true;
    }
    // Brings the block's trailing edge to the box's far edge: moving down, a block with top 10
    // over a box with bottom 50 shifts by 40. A vertical direction is tested before a horizontal
    // one.
    const LONG shift = dy > 0   ? hit->bottom - moved.top
                       : dy < 0 ? hit->top - moved.bottom
                       : dx > 0 ? hit->right - moved.left
                                : hit->left - moved.right;
    moved = TRect(moved.left + (dx ? shift : 0), moved.top + (dy ? shift : 0), moved.right + (dx ? shift : 0),
                  moved.bottom + (dy ? shift : 0));
    // Tested only after a shift, so a block that overlaps nothing is accepted wherever it stands.
    if (moved.left < area.left || moved.top < area.top || moved.right > area.right || moved.bottom > area.bottom)
      return false;
  }
  return false;
}

bool MagnifierRects(int32_t columns, int32_t rows, const TPixelAspect& aspect, int32_t height, int32_t width,
                    int32_t panYPixels, int32_t panXPixels, double scale, int32_t squareWidth, int32_t squareHeight,
                    double factor, int32_t x, int32_t y, TMagnifierRects& rects) {
  const double enlarged = scale * factor;
  // Written as negated comparisons so that NaN is refused as well.
  if (!(scale > 0) || !(enlarged > 0) || !std::isfinite(enlarged) || !(aspect.X > 0) || !(aspect.Y > 0)) return false;
  // Shown extents first, then pixels of the bitmap along each axis.
  const int32_t sw = TruncToInt32(squareWidth / (enlarged * aspect.X));
  // A 300-pixel square at scale 1.5, factor 2 and aspect 1 covers 300 / 3 = 100 bitmap pixels.
  const int32_t sh = TruncToInt32(squareHeight / (enlarged * aspect.Y));
  // The image is centred in the panel, so half its overhang plus the pan lies left of the panel's
  // edge. Adding x and dividing by scale and aspect gives the column: 1000 columns at scale 1 in a
  // 600-wide panel put x = 300 at 200 + 300 = 500.
  int32_t cx = TruncToInt32((((columns * aspect.X * scale - width) * 0.5 + panXPixels) / scale + x / scale) / aspect.X);
  int32_t cy = TruncToInt32((((rows * aspect.Y * scale - height) * 0.5 + panYPixels) / scale + y / scale) / aspect.Y);
  cx -= sw / 2;
  cy -= sh / 2;
  // Rows are turned to count from the bottom. The source is not clipped, so near an image edge it
  // can reach outside the bitmap.
  rects.Source = TDisplayRect{cx, rows - cy - sh, cx + sw, rows - cy};
  rects.Square = TRect(x - squareWidth / 2, y - squareHeight / 2, x + squareWidth / 2, y + squareHeight / 2);
  return true;
}

int32_t ZoomAnchorShift(int32_t newPoints, int32_t oldPoints, double extent, int32_t pan, int32_t anchor,
                        int32_t fitPercent, int32_t panelExtent) {
  double g = (static_cast<double>(newPoints) + fitPercent) * 0.01;
  double h = (static_cast<double>(oldPoints) + fitPercent) * 0.01;
  // A scale of 0 would divide by zero below, so it counts as 1.
  if (g == 0) g = 1;
  if (h == 0) h = 1;
  // m and n are the image points under the anchor at the old and the new scale for the same pan.
  // With extent 1000, panel 500, fit 50, zoom 0 to 50 and anchor 500, m is 1000 and n is 750, so
  // the pan has to grow by 250 pixels.
  const int32_t m = TruncToInt32(((extent * h - panelExtent) * 0.5 + pan) / h + anchor / h);
  const int32_t n = TruncToInt32((pan + (extent * g - panelExtent) * 0.5) / g + anchor / g);
  return TruncToInt32(g * (static_cast<double>(m) - n));
}

float WindowDragFactor(int32_t startValue, int32_t extent) {
  const int32_t base = startValue < 100 ? 100 : startValue;
  // A start of 400 over an extent of 800 changes by 1 per pixel; 3000 over 500 would give 12 and
  // is held to 10.
  float factor = static_cast<float>(base) / static_cast<float>(positiveOrOne(extent)) * 2.0f;
  if (factor == 0.0f) factor = 0.05f;
  if (factor > 10.0f) factor = 10.0f;
  return factor;
}

int32_t WindowDragValue(int32_t startValue, int32_t extent, int32_t from, int32_t to, int32_t current) {
  if (to == from) return current;
  const double factor = WindowDragFactor(startValue, extent);
  // Reckoned from the start value, not the current one, so truncation does not add up over a drag.
  return TruncToInt32(startValue + factor * (static_cast<double>(to) - from));
}

int32_t EdgeDragValue(int32_t startValue, int32_t delta, int32_t extent, int32_t highest) {
  const double f = static_cast<double>(delta) / positiveOrOne(extent);
  // Summed in 64 bits so that a large start cannot overflow before the limits apply.
  const int64_t value = int64_t{startValue} + TruncToInt32(f * 30);
  if (value < 1) return 1;
  return value > highest ? highest : static_cast<int32_t>(value);
}

int32_t DragZoomTotal(int32_t startTotal, int32_t dy) {
  // Widening the range avoids a jump when a drag starts outside it: from 1200, a dy of -5 gives
  // 1195 rather than 900.
  const int64_t lowest = startTotal < ZoomDragMin ? startTotal : ZoomDragMin;
  const int64_t highest = startTotal > ZoomDragMax ? startTotal : ZoomDragMax;
  const int64_t total = int64_t{startTotal} + dy;
  return static_cast<int32_t>(total < lowest ? lowest : total > highest ? highest : total);
}

int32_t PrinterFontHeight(int32_t fontSize, int32_t dpi) {
  const float perDot = static_cast<float>(fontSize) / 120.0f;
  // Size 12 at 300 dpi gives 0.1 x 300 = 30 dots.
  return TruncToInt32(static_cast<double>(perDot) * (dpi == 0 ? 300 : dpi));
}

int32_t FontHeightWithin(int32_t height, int32_t room) {
  const int32_t most = room > 1 ? room : 1;
  // Limits the size but keeps the sign, which tells character height from cell height: -20 in a
  // room of 12 becomes -12.
  return height > most ? most : height < -most ? -most : height;
}

int32_t OverlayFontHeight(int32_t fontSize, int32_t room) {
  return FontHeightWithin(TruncToInt32(fontSize * -0.75), room);
}

int32_t PrinterTextMargin(int32_t screenMargin, int32_t dpi) {
  // 10 screen pixels become 31 at 300 dpi; at 72 dpi the result would be 7, so 10 is kept.
  const int32_t margin = TruncToInt32(screenMargin * (dpi == 0 ? 300 : dpi) / 96.0);
  return margin > screenMargin ? margin : screenMargin;
}
