#pragma once
// Painting a part of a display bitmap smoothed: the part is copied, coloured
// with the palette selected into the context, made 24-bit and resized to the
// destination.
#include "DisplayBitmap.h"
#include "GdiTypes.h"
#include "WinTypes.h"

void PaintResampled(HDC dc, const TDisplayBitmap* bitmap, const TDisplayRect& src, const TRect& dst,
                    TResampleMode mode);
