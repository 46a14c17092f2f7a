#pragma once
// Points of an image panel and points of the image, in hundredths of an image
// pixel, following zoom, pan and the image's flips and rotations.
//
// z is the scale (displayed pixels per image pixel; 0 or less, or not finite,
// counts as 1), panX and panY the pan in pixels, rows and columns the image's
// header values (already exchanged by a quarter turn), height and width the
// panel's. The transform slots are the eight entries of the image's record;
// a slot acts when its mark is 1.
#include <cstdint>

struct THeaderInfo;
struct TImageRecord;

// The scale of an image shown in a panel: (PercentOf(zoom, W) + fit) x 0.01;
// a panel without area has no fit.
double ImageScale(int32_t zoomIncrement, int32_t fitPercent, int32_t width, int32_t height);

void ScreenToImage(int32_t& x, int32_t& y, const int16_t* slots, double z, int32_t panY, int32_t panX,
                   int32_t rows, int32_t columns, int32_t height, int32_t width);
void ImageToScreen(int32_t& x, int32_t& y, const int16_t* slots, double z, int32_t panY, int32_t panX,
                   int32_t rows, int32_t columns, int32_t height, int32_t width);

// One image as a panel of the given size shows it.
struct TImageView {
  int16_t Slots[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  double Scale = 1;
  int32_t PanX = 0;  // pixels
  int32_t PanY = 0;
  int32_t Rows = 0;
  int32_t Columns = 0;
  int32_t Height = 0;
  int32_t Width = 0;

  void ToImage(int32_t& x, int32_t& y) const {
    ScreenToImage(x, y, Slots, Scale, PanY, PanX, Rows, Columns, Height, Width);
  }
  void ToScreen(int32_t& x, int32_t& y) const {
    ImageToScreen(x, y, Slots, Scale, PanY, PanX, Rows, Columns, Height, Width);
  }
};

TImageView MakeImageView(const TImageRecord& record, const THeaderInfo& header, int32_t width, int32_t height);
