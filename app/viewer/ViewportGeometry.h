#pragma once
// The arithmetic of a viewport, free of windows: image grids and panel places,
// the scroll range, the fit of an image, the units of zoom and pan, the pan
// limit, the visible part of a bitmap, the magnifier and zooming about a point.
//
// Floating-point results become integers by truncation toward zero; a value
// that is not finite counts as 0 and one beyond 32 bits as the nearest limit.
#include "DisplayBitmap.h"
#include "LayoutCode.h"
#include "PixelAspect.h"
#include "WinTypes.h"

#include <cstdint>
#include <vector>

int32_t TruncToInt32(double value);

// Panel n (1..20) of the grid in an area of the given size: one pixel inside
// its cell and two smaller. False when the grid has fewer panels than n.
bool PanelPlace(int32_t n, TGridSize grid, int32_t areaWidth, int32_t areaHeight, TRect& place);

// Scroll rows of a series of count images: the rows that do not fit; 0 when
// every image fits or the grid is empty.
int32_t ScrollRangeMax(TGridSize grid, int32_t count);

// The fit of an image of columns x rows into an area: the destination
// rectangle and the fit percentage. False (nothing computed) when either
// image size is 0 or less. The rectangle is 8 pixels smaller than the scaled
// image on both sides; with keepProportions only the longer side loses them
// and the other shrinks in proportion.
struct TFitResult {
  TRect Rect;
  int32_t FitPercent = 0;
};
bool FitRect(double columns, double rows, int32_t areaHeight, int32_t areaWidth, TFitResult& fit,
             bool keepProportions = false);

// Zoom and pan are kept in 1/100000 of the target width W: PercentOf turns a
// kept value into percentage points or pixels, PercentTo back. W below 1
// counts as 1.
int32_t PercentOf(int32_t value, int32_t width);
int32_t PercentTo(int32_t value, int32_t width);
// The kept value that PercentOf turns back into exactly these percentage
// points: that of PercentTo can come back a point short.
int32_t PercentToWhole(int32_t points, int32_t width);

// Pulls a pan back so that at least a fifth of the target width of the image
// stays inside the target. True when it changed a pan.
bool ClampPan(int32_t& panX, int32_t& panY, int32_t zoom, int32_t fitPercent, int32_t height, int32_t width,
              double rows, double columns);

// Moves the fit rectangle by the pan and grows it by the zoom about its
// centre (all in pixels of a target W wide). Returns the percentage the image
// is then shown at; fitPercent becomes that of the moved rectangle. At 100 %
// the rectangle is the image's own size about the same centre: one image
// pixel on one pixel of the target.
int32_t ApplyPanZoom(TRect& dst, int32_t& fitPercent, int32_t panX, int32_t panY, int32_t zoom, int32_t width,
                     double columns, double rows);

// Where an image of columns x rows is drawn in a W x H target: its fit
// rectangle moved by the pan and grown by the zoom. False when the image has
// no size.
bool ImagePlacement(double columns, double rows, int32_t height, int32_t width, int32_t zoom, int32_t panX,
                    int32_t panY, TRect& placed, bool keepProportions = false);

// The whole pixels of the columns x rows bitmap (rows counted from its bottom)
// that cover the W x H target's part of an image placed at dst. dst becomes
// the rectangle that part fills at the placement's scale, so that every pixel
// stays where the placement puts it; it reaches past the target by less than
// one image pixel, which the target clips. An image outside the target gives
// an empty part.
TDisplayRect VisibleSourceRect(TRect& dst, int32_t columns, int32_t rows, int32_t width, int32_t height);

// Where a block of width x height whose top left corner the drawing puts at
// "at" goes so that it stays inside the area and off the avoided rectangle:
// pushed back inside, then moved right of or below the avoided rectangle,
// whichever moves it less and still fits (below when neither fits). An empty
// area leaves it where it is; a block larger than the area keeps its top left
// corner inside.
POINT KeepBlockInside(POINT at, int32_t width, int32_t height, const TRect& area, const TRect& avoid);

// Moves a block in one direction ((0, 1) down, (0, -1) up, (1, 0) right or
// (-1, 0) left) just past each box in its way, until it overlaps none of them.
// False, the block left where it was, when that would take it out of the area.
bool MoveBlockClear(TRect& block, int32_t dx, int32_t dy, const std::vector<TRect>& boxes, const TRect& area);

// The magnifier: a square of squareWidth x squareHeight centred on (x, y) of
// the target showing the image there enlarged factor times more. The scale is
// per shown extent; the source is in pixels of the columns x rows bitmap. False
// when the scale or the factor is not above 0.
struct TMagnifierRects {
  TRect Square;
  TDisplayRect Source;
};
bool MagnifierRects(int32_t columns, int32_t rows, const TPixelAspect& aspect, int32_t height, int32_t width,
                    int32_t panYPixels, int32_t panXPixels, double scale, int32_t squareWidth, int32_t squareHeight,
                    double factor, int32_t x, int32_t y, TMagnifierRects& rects);

// The pan change in pixels that keeps the image point under the anchor in
// place when the zoom goes from oldPoints to newPoints (percentage points on
// top of the fit). extent is the image's columns (rows), panelExtent the panel
// width (height), pan and anchor in pixels along the same axis.
int32_t ZoomAnchorShift(int32_t newPoints, int32_t oldPoints, double extent, int32_t pan, int32_t anchor,
                        int32_t fitPercent, int32_t panelExtent);

// The window drag: a move from the start point changes a start value (the
// centre across the panel width, the width across its height) by its factor
// per pixel: twice the start value, at least 100, per extent (below 1 counts
// as 1), between 0.05 and 10. From equal to To leaves Current.
float WindowDragFactor(int32_t startValue, int32_t extent);
int32_t WindowDragValue(int32_t startValue, int32_t extent, int32_t from, int32_t to, int32_t current);

// The edge drag: a whole extent of movement changes the start value by 30;
// the result lies in 1 .. highest.
int32_t EdgeDragValue(int32_t startValue, int32_t delta, int32_t extent, int32_t highest);

// The drag zoom: the total percentage after dy pixels from the start total,
// within 20 .. 900 widened to include the start.
constexpr int32_t ZoomDragMin = 20;
constexpr int32_t ZoomDragMax = 900;
int32_t DragZoomTotal(int32_t startTotal, int32_t dy);

// The font height of printed texts for a layout font size and a printer
// resolution (0: 300 dpi).
int32_t PrinterFontHeight(int32_t fontSize, int32_t dpi);

// The font height of an overlay font size: the character height of
// FontSize x 0.75 pixels, never taller than the room it is drawn in (at least
// one pixel), so that any size read from a layout still draws letters.
int32_t OverlayFontHeight(int32_t fontSize, int32_t room);
// A font height (negative: character height) whose size is held to the room.
int32_t FontHeightWithin(int32_t height, int32_t room);
// A margin of screen pixels (96 dpi) at a printer resolution (0: 300 dpi), never
// narrower than on screen.
int32_t PrinterTextMargin(int32_t screenMargin, int32_t dpi);
