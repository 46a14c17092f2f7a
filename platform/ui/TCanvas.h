#pragma once
// The canvas of the form class library: Pen, Brush and Font objects over a device
// context. The canvas selects its objects into the context before it draws with
// them (and when its Handle is taken), so GDI calls on Handle() see them too.
#include "DeviceContext.h"
#include "TBrush.h"
#include "TFont.h"
#include "TPen.h"
#include "GdiTypes.h"
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class TBitmap;

class TCanvas {
public:
  explicit TCanvas(DeviceContext::Kind kind = DeviceContext::Kind::Display);
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen* const Pen;
  TBrush* const Brush;
  TFont* const Font;

  // The device context, with the canvas's pen, brush and font selected.
  HDC Handle();
  DeviceContext* DC() const { return m_dc.get(); }
  // Draw on an image (not owned) or through a painter (printer and PDF pages).
  void BindImage(QImage* image);
  void BindPainter(QPainter* painter, int width, int height, int dpi);
  void Unbind();

  DWORD CopyMode() const { return m_copyMode; }
  void SetCopyMode(DWORD rop) { m_copyMode = rop; }
  TPoint PenPos() const;
  void SetPenPos(const TPoint& p);
  TRect ClipRect();

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const TPoint* points, int count);
  void Polyline(std::initializer_list<TPoint> points);
  void Polygon(const TPoint* points, int count);
  void Polygon(std::initializer_list<TPoint> points);
  void Rectangle(int l, int t, int r, int b);
  void Rectangle(const TRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void Ellipse(int l, int t, int r, int b);
  void Ellipse(const TRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  void Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void DrawFocusRect(const TRect& r);

  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);

  void TextOut(int x, int y, const std::string& text);
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  TSize TextExtent(const std::string& text);

  // The bitmap at its own size, or stretched, with CopyMode.
  void Draw(int x, int y, TBitmap* bitmap);
  void StretchDraw(const TRect& r, TBitmap* bitmap);
  void CopyRect(const TRect& dst, TCanvas* src, const TRect& srcRect);
  // Copies the bitmap, painting the brush where it has the given colour.
  void BrushCopy(const TRect& dst, TBitmap* bitmap, const TRect& srcRect, TColor color);

  // Forgets which pen, brush and font the device context holds, so that the next use
  // selects them again: for after the context was restored under the canvas.
  void Refresh();

  // Runs after each drawing of the canvas's own methods (GDI calls on Handle() do not).
  std::function<void()> OnChange;

private:
  enum State : unsigned { PenValid = 1, BrushValid = 2, FontValid = 4 };
  void require(unsigned states);
  void penChanged();
  void brushChanged();
  void fontChanged();
  void changed() {
    if (OnChange) OnChange();
  }

  std::unique_ptr<DeviceContext> m_dc;
  unsigned m_state = 0;
  DWORD m_copyMode = 0x00CC0020;  // SRCCOPY
};

// Draws Width rings of a 3D frame inside r: top and left in top, bottom and right in
// bottom; r shrinks by Width.
void Frame3D(TCanvas* canvas, TRect& r, TColor top, TColor bottom, int width);
