#pragma once
// The canvas brush of the form class library: a colour, clear, or an 8 x 8 bitmap.
#include "Colors.h"
#include "GdiTypes.h"
#include <functional>

class TBitmap;

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
  TBrush();
  ~TBrush();
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;

  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return m_style; }
  void SetStyle(TBrushStyle style);
  // The pattern bitmap stays owned by the caller; nullptr goes back to the colour.
  TBitmap* Bitmap() const { return m_bitmap; }
  void SetBitmap(TBitmap* bitmap);
  void Assign(const TBrush& other);
  HBRUSH Handle();

  std::function<void()> OnChange;

private:
  void changed();
  TColor m_color = clWhite;
  TBrushStyle m_style = bsSolid;
  TBitmap* m_bitmap = nullptr;
  HBRUSH m_handle = nullptr;
};
