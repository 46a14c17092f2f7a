#pragma once
// Points of an image panel and points of the image, in hundredths of an image
// pixel, following zoom, pan and the image's flips and rotations.
//
// z is the scale (displayed pixels per image pixel; 0 or less, or not finite,
// counts as 1), panX and panY the pan in pixels, rows and columns the image's
// header values (already exchanged by a quarter turn), height and width the
// panel's. The transform slots are the eight entries of the image's record;
// a slot acts when its mark is 1.
#include "ViewportGeometry.h"

#include <cstdint>

struct THeaderInfo;
struct TImageRecord;

void ScreenToImage(int32_t& x, int32_t& y, const int16_t* slots, double z, int32_t panY, int32_t panX,
                   int32_t rows, int32_t columns, int32_t height, int32_t width);
void ImageToScreen(int32_t& x, int32_t& y, const int16_t* slots, double z, int32_t panY, int32_t panX,
                   int32_t rows, int32_t columns, int32_t height, int32_t width);

// A point along an image's own axes, not rounded: X across its columns, Y down
// its rows; in image pixels, or in the patient in millimetres.
struct TImagePoint {
  double X = 0;
  double Y = 0;
};

// One image as a panel shows it: its columns x rows (as shown, exchanged by a
// quarter turn) fill the rectangle whose top left corner is (Left, Top), at
// ScaleX and ScaleY panel pixels per image pixel. Image points are those of
// the image as stored, before its flips and rotations.
struct TImageView {
  int16_t Slots[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  double Left = 0;
  double Top = 0;
  double ScaleX = 1;
  double ScaleY = 1;
  int32_t Rows = 0;
  int32_t Columns = 0;
  // Millimetres per pixel between rows and between columns; 0 where the
  // image gives none.
  double SpacingRow = 0;
  double SpacingColumn = 0;

  // In place, in hundredths of an image pixel; panel points are truncated.
  void ToImage(int32_t& x, int32_t& y) const;
  void ToScreen(int32_t& x, int32_t& y) const;
  // The image point under a panel point, in image pixels.
  TImagePoint ToImagePixels(double x, double y) const;
  // An image point in pixels as it lies in the patient: in millimetres, each
  // axis at its own spacing. An image without spacing stays in pixels, which
  // it shows square.
  TImagePoint InPatient(TImagePoint pixels) const;
  // The length in millimetres between two panel points, each axis of the
  // image at its own spacing; 0 for an image without spacing.
  double Millimetres(double x1, double y1, double x2, double y2) const;
  bool Measurable() const { return SpacingRow > 0 && SpacingColumn > 0; }
};

// The aspect of the image's pixels along its axes as shown (its spacings,
// exchanged by a quarter turn); 1 and 1 for square pixels or an image without
// spacing.
TPixelAspect PixelAspect(const TImageRecord& record);

// The view of an image in a panel of the given size as the render places it
// (the fit, the pan and the zoom of its record, at its pixel aspect).
TImageView MakeImageView(const TImageRecord& record, const THeaderInfo& header, int32_t width, int32_t height);
