/*
 * Draws lines, shapes, text and bitmaps on a device context, selecting pen, brush and font only
 * when a drawing needs them. Each bit in m_state says that the object's handle is in the context.
 * require selects what is missing, and a change to an object clears its bit and puts a stock
 * object in its place. Code that draws on a taken HDC must therefore call Handle again after
 * changing the pen, brush or font.
 */
#include "TCanvas.h"

#include "Gdi.h"
#include "TBitmap.h"

#include <vector>

TCanvas::TCanvas(DeviceContext::Kind kind)
    : Pen(new TPen), Brush(new TBrush), Font(new TFont),
      m_dc(std::make_unique<DeviceContext>(kind)) {
  // The canvas needs these three OnChange slots for itself: with another function in one of them,
  // a changed object would stay marked as selected with its old handle.
  Pen->OnChange = [this] { penChanged(); };
  Brush->OnChange = [this] { brushChanged(); };
  Font->OnChange = [this] { fontChanged(); };
}

TCanvas::~TCanvas() {
  m_dc.reset();  // releases the selected handles before their owners delete them
  delete Pen;
  delete Brush;
  delete Font;
}

void TCanvas::penChanged() {
  if (m_state & PenValid) m_dc->Select(GetStockObject(BLACK_PEN));
  m_state &= ~unsigned(PenValid);
}

void TCanvas::brushChanged() {
  // TBrush deletes its old handle right after this callback, and GDI does not delete a brush that
  // is still selected, so a stock brush takes its place first.
  if (m_state & BrushValid) m_dc->Select(GetStockObject(WHITE_BRUSH));
  m_state &= ~unsigned(BrushValid);
}

void TCanvas::fontChanged() {
  if (m_state & FontValid) m_dc->Select(GetStockObject(SYSTEM_FONT));
  m_state &= ~unsigned(FontValid);
}

void TCanvas::Refresh() {
  // Refresh treats all three objects as changed; nothing is selected again until the next require.
  penChanged();
  brushChanged();
  fontChanged();
}

void TCanvas::require(unsigned states) {
  // Only what is asked for and not yet selected: asking for pen and brush (3) with the brush (2)
  // in place leaves 1, the pen.
  unsigned missing = states & ~m_state;
  if (missing & PenValid) m_dc->Select(Pen->Handle());
  if (missing & BrushValid) {
    m_dc->Select(Brush->Handle());
    // Background colour and mode come with the brush, so values set on the context by hand last
    // only until the brush is next selected.
    m_dc->SetBkColor(ColorToRGB(Brush->Color()));
    m_dc->SetBkMode(Brush->Style() == bsClear ? TRANSPARENT : OPAQUE);
  }
  if (missing & FontValid) {
    m_dc->Select(Font->Handle());
    // The text colour is a property of the context, not of the font handle, so it has to be set
    // along with the font.
    m_dc->SetTextColor(ColorToRGB(Font->Color()));
  }
  m_state |= missing;
}

HDC TCanvas::Handle() {
  require(PenValid | BrushValid | FontValid);
  return m_dc->Handle();
}

void TCanvas::BindImage(QImage* image) { m_dc->BindImage(image, m_dc->DeviceKind()); }

void TCanvas::BindPainter(QPainter* painter, int width, int height, int dpi) {
  m_dc->BindPainter(painter, width, height, dpi, m_dc->DeviceKind());
}

void TCanvas::Unbind() { m_dc->Unbind(); }

TPoint TCanvas::PenPos() const {
  POINT p = m_dc->Position();
  return TPoint(p.x, p.y);
}

void TCanvas::SetPenPos(const TPoint& p) { m_dc->MoveTo(p.x, p.y); }

TRect TCanvas::ClipRect() {
  RECT r{};
  m_dc->ClipBox(&r);
  return TRect(r);
}

void TCanvas::MoveTo(int x, int y) { m_dc->MoveTo(x, y); }

void TCanvas::LineTo(int x, int y) {
  // Lines need the brush as well, because its background colour and mode are what GDI uses for the
  // gaps of a broken pen.
  require(PenValid | BrushValid);
  m_dc->LineTo(x, y);
  changed();
}

void TCanvas::Polyline(const TPoint* points, int count) {
  require(PenValid | BrushValid);
  std::vector<POINT> pts(points, points + count);
  m_dc->Polyline(pts.data(), count);
  changed();
}

void TCanvas::Polyline(std::initializer_list<TPoint> points) {
  Polyline(points.begin(), int(points.size()));
}

void TCanvas::Polygon(const TPoint* points, int count) {
  require(PenValid | BrushValid);
  std::vector<POINT> pts(points, points + count);
  m_dc->Polygon(pts.data(), count);
  changed();
}

void TCanvas::Polygon(std::initializer_list<TPoint> points) {
  Polygon(points.begin(), int(points.size()));
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
  require(PenValid | BrushValid);
  m_dc->Rectangle(l, t, r, b);
  changed();
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
  require(PenValid | BrushValid);
  m_dc->Ellipse(l, t, r, b);
  changed();
}

void TCanvas::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  require(PenValid | BrushValid);
  m_dc->Arc(l, t, r, b, xs, ys, xe, ye);
  changed();
}

void TCanvas::FillRect(const TRect& r) {
  require(BrushValid);
  ::FillRect(m_dc->Handle(), &r, Brush->Handle());
  changed();
}

void TCanvas::FrameRect(const TRect& r) {
  require(BrushValid);
  ::FrameRect(m_dc->Handle(), &r, Brush->Handle());
  changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
  require(BrushValid);
  m_dc->DrawFocusRect(r);
  changed();
}

TColor TCanvas::Pixel(int x, int y) { return TColor(m_dc->GetPixel(x, y)); }

void TCanvas::SetPixel(int x, int y, TColor color) {
  require(PenValid | BrushValid);
  m_dc->SetPixel(x, y, ColorToRGB(color));
  changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  require(FontValid | BrushValid);
  m_dc->TextOut(x, y, text);
  SIZE s = m_dc->TextExtent(text);
  // Moves the pen position to the end of the text, so the next output can go on from PenPos: text
  // 40 wide at x = 10 leaves it at 50.
  m_dc->MoveTo(x + s.cx, y);
  changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  require(FontValid | BrushValid);
  // The text is cut off at r; unless the brush is clear, the whole of r is first filled with the
  // background colour.
  m_dc->ExtTextOut(x, y, ETO_CLIPPED | (Brush->Style() != bsClear ? UINT(ETO_OPAQUE) : 0u), &r, text);
  changed();
}

int TCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }

int TCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }

TSize TCanvas::TextExtent(const std::string& text) {
  require(FontValid);
  SIZE s = m_dc->TextExtent(text);
  return TSize(s.cx, s.cy);
}

void TCanvas::Draw(int x, int y, TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) return;
  StretchDraw(Bounds(x, y, bitmap->Width(), bitmap->Height()), bitmap);
}

void TCanvas::StretchDraw(const TRect& r, TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) return;
  require(PenValid | BrushValid | FontValid);
  // A monochrome bitmap draws in black and white.
  bool mono = bitmap->Monochrome();
  COLORREF text = 0, bk = 0;
  if (mono) {
    // GDI turns the two bit values of a monochrome source into the text and background colours.
    // They are swapped after require, which could overwrite them, and put back below, because
    // require does not set them again while its bits are valid.
    text = m_dc->SetTextColor(RGB(0, 0, 0));
    bk = m_dc->SetBkColor(RGB(255, 255, 255));
  }
  m_dc->StretchBlt(r.left, r.top, r.Width(), r.Height(), bitmap->Canvas()->DC(), 0, 0,
                   bitmap->Width(), bitmap->Height(), m_copyMode);
  if (mono) {
    m_dc->SetTextColor(text);
    m_dc->SetBkColor(bk);
  }
  changed();
}

void TCanvas::CopyRect(const TRect& dst, TCanvas* src, const TRect& srcRect) {
  if (!src) return;
  require(PenValid | BrushValid | FontValid);
  // The source's colours are brought up to date too, since GDI compares with the source's
  // background colour when it copies colour to monochrome.
  src->require(BrushValid | FontValid);
  m_dc->StretchBlt(dst.left, dst.top, dst.Width(), dst.Height(), src->DC(), srcRect.left,
                   srcRect.top, srcRect.Width(), srcRect.Height(), m_copyMode);
  changed();
}

void TCanvas::BrushCopy(const TRect& dst, TBitmap* bitmap, const TRect& srcRect, TColor color) {
  if (!bitmap || bitmap->Empty()) return;
  require(PenValid | BrushValid | FontValid);
  DeviceContext* src = bitmap->Canvas()->DC();
  // A mask that is 1 where the bitmap has the colour ...
  TBitmap mask;
  mask.SetMonochrome(true);
  mask.SetSize(srcRect.Width(), srcRect.Height());
  // Copying colour to monochrome gives 1 exactly where a pixel equals the source's background
  // colour, so the wanted colour is made the background for this one copy.
  COLORREF oldBk = src->SetBkColor(ColorToRGB(color));
  mask.Canvas()->DC()->StretchBlt(0, 0, srcRect.Width(), srcRect.Height(), src, srcRect.left,
                                  srcRect.top, srcRect.Width(), srcRect.Height(), SRCCOPY);
  src->SetBkColor(oldBk);
  // ... then the bitmap, and the brush through the mask.
  m_dc->StretchBlt(dst.left, dst.top, dst.Width(), dst.Height(), src, srcRect.left, srcRect.top,
                   srcRect.Width(), srcRect.Height(), SRCCOPY);
  // Black and white turn the mask's bits into all zeros and all ones, as the raster operation
  // needs: ones take the brush, zeros keep the bitmap just drawn.
  COLORREF text = m_dc->SetTextColor(RGB(0, 0, 0));
  COLORREF bk = m_dc->SetBkColor(RGB(255, 255, 255));
  m_dc->StretchBlt(dst.left, dst.top, dst.Width(), dst.Height(), mask.Canvas()->DC(), 0, 0,
                   srcRect.Width(), srcRect.Height(), ROP_DSPDxax);
  m_dc->SetTextColor(text);
  m_dc->SetBkColor(bk);
  changed();
}

void Frame3D(TCanvas* canvas, TRect& r, TColor top, TColor bottom, int width) {
  if (!canvas) return;
  canvas->Pen->SetWidth(1);
  // Lines run through pixels, while r's right and bottom lie one past the last. A 10 x 10 r at 0,
  // 0 is drawn along 0 and 9; after one ring and the two increments at the end, it is 1, 1, 9, 9.
  --r.bottom;
  --r.right;
  while (width-- > 0) {
    canvas->Pen->SetColor(top);
    canvas->Polyline({TPoint(r.left, r.bottom), TPoint(r.left, r.top), TPoint(r.right, r.top)});
    canvas->Pen->SetColor(bottom);
    // A polyline leaves out its last pixel, so this one runs to left - 1 to cover the bottom-left
    // corner, which thus ends in the bottom colour.
    canvas->Polyline(
        {TPoint(r.right, r.top), TPoint(r.right, r.bottom), TPoint(r.left - 1, r.bottom)});
    InflateRect(&r, -1, -1);
  }
  ++r.bottom;
  ++r.right;
}
