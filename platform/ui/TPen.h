#pragma once
// The canvas pen of the form class library; its GDI pen is made when first needed.
#include "Colors.h"
#include "GdiTypes.h"
#include <functional>

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen {
public:
  TPen();
  ~TPen();
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;

  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  int Width() const { return m_width; }
  void SetWidth(int width);
  TPenStyle Style() const { return m_style; }
  void SetStyle(TPenStyle style);
  void Assign(const TPen& other);
  HPEN Handle();

  std::function<void()> OnChange;

private:
  void changed();
  TColor m_color = clBlack;
  int m_width = 1;
  TPenStyle m_style = psSolid;
  HPEN m_handle = nullptr;
};
