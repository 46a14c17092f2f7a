#pragma once
// The shape of an image's pixels, from its spacings.

// How much wider (X) and taller (Y) a pixel of an image shows than its finer
// side, along the axes as shown: 1 and 1 for square pixels. An image of
// columns x rows then extends columns x X by rows x Y, its true proportions.
struct TPixelAspect {
  double X = 1;
  double Y = 1;
  bool Square() const { return X == 1 && Y == 1; }
};

// The aspect of pixels Row millimetres apart between rows and Column between
// columns; square where either spacing is not above 0.
TPixelAspect PixelAspectOfSpacing(double Row, double Column);
