#pragma once
// Layout codes: the image grids of a viewport (1..3, 5..9, 11..15), which the
// viewports, the toolbar, the browser panels, the print dialog and the print
// templates speak in.
#include <cstdint>

// Rows and columns of an image grid.
struct TGridSize {
  int32_t Rows = 0;
  int32_t Columns = 0;
  int32_t Panels() const { return Rows * Columns; }
};

// The grid of a layout code; 0 x 0 for any other code.
TGridSize LayoutGrid(int32_t code);

// The layout code of a grid of columns x rows; 0 when no code has that grid.
int32_t LayoutCodeOfGrid(int32_t columns, int32_t rows);
