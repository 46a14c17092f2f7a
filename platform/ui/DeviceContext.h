#pragma once
// A device context as GDI keeps it: a drawing target, the selected pen, brush,
// font and palette, the text and background colours, origin and clipping. Every
// GDI call in Gdi.h works on one of these; TCanvas owns one.
//
// Targets: an image (1, 8, 24 or 32 bits per pixel; QPainter draws on 24 and 32
// bits, our own pixel code on 8 and 1 bits and for every blit), or a painter
// (printer and PDF pages), whose pixels cannot be read back.
#include "Gdi.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class QImage;
class QPainter;
class QRectF;
class QRegion;
struct GdiObject;

class DeviceContext {
public:
  enum class Kind { Memory, Display, Printer };

  explicit DeviceContext(Kind kind = Kind::Memory);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  HDC Handle() const;
  // The live context behind a handle, or nullptr for a stale one.
  static DeviceContext* FromHandle(HDC dc);

  // The image stays owned by the caller and must outlive the binding.
  void BindImage(QImage* image, Kind kind);
  void BindPainter(QPainter* painter, int width, int height, int dpi, Kind kind);
  void Unbind();

  // A printer's page, known before a painter draws on it: the printable area (the
  // context's width and height, origin at its corner), the sheet and the offsets of
  // the printable area on it, in device pixels.
  struct PageGeometry {
    int width = 0, height = 0;
    int dpiX = 300, dpiY = 300;
    int physicalWidth = 0, physicalHeight = 0;
    int offsetX = 0, offsetY = 0;
  };
  void SetPage(const PageGeometry& page);
  // Null for a context without a page.
  const PageGeometry* Page() const;

  // 24-bit pixels of a blit source, top row first: blue, green, red, or red, green,
  // blue when Rgb.
  struct PixelRows {
    const uint8_t* First = nullptr;
    ptrdiff_t Step = 0;  // from one row to the next; negative for bottom-up rows
    int Width = 0, Height = 0;
    bool Rgb = false;
    const uint8_t* Row(int y) const { return First + y * Step; }
  };

  // Something the context carries for its owner (a printer's document), destroyed
  // first when the context is.
  struct Attachment {
    virtual ~Attachment() = default;
    // A plain copy of 24-bit rows onto the painter of this context, offered before it
    // is drawn as an image; the painter's clip is set. True when the attachment drew it.
    virtual bool DrawRows(QPainter& painter, const QRectF& target, const PixelRows& rows) {
      (void)painter, (void)target, (void)rows;
      return false;
    }
  };
  void Attach(std::unique_ptr<Attachment> attachment);
  Attachment* Attached() const;
  QImage* Image() const;
  QPainter* Painter() const;
  Kind DeviceKind() const;
  int Width() const;
  int Height() const;
  int Dpi() const;
  int DpiY() const;

  // Selection (SelectObject); returns the previous object of that kind or nullptr.
  HGDIOBJ Select(HGDIOBJ object);
  HGDIOBJ Current(UINT objectType) const;
  HPALETTE SelectPalette(HPALETTE palette);
  int Save();
  bool Restore(int saved);

  COLORREF SetTextColor(COLORREF c);
  COLORREF TextColor() const;
  COLORREF SetBkColor(COLORREF c);
  COLORREF BkColor() const;
  int SetBkMode(int mode);
  int BkMode() const;
  UINT SetTextAlign(UINT align);
  UINT TextAlign() const;
  POINT SetOrigin(POINT origin);
  POINT Origin() const;
  POINT SetBrushOrigin(POINT origin);
  int SetStretchMode(int mode);
  POINT MoveTo(int x, int y);
  POINT Position() const;

  // Clipping, in logical coordinates.
  int IntersectClip(const RECT& r);
  int ExcludeClip(const RECT& r);
  int SelectClip(const QRegion* deviceRegion);
  int ClipBox(RECT* r) const;
  // The colour a COLORREF stands for here (palette index and relative values resolved).
  COLORREF Resolve(COLORREF c) const;

  bool LineTo(int x, int y);
  bool Polyline(const POINT* points, int count);
  bool Polygon(const POINT* points, int count);
  bool Rectangle(int l, int t, int r, int b);
  bool Ellipse(int l, int t, int r, int b);
  bool Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye);
  bool FillRect(const RECT& r, GdiObject* brush);
  bool FrameRect(const RECT& r, GdiObject* brush);
  bool PatBlt(int x, int y, int w, int h, DWORD rop);
  bool DrawFocusRect(const RECT& r);
  bool DrawEdge(RECT* r, UINT edge, UINT flags);
  COLORREF GetPixel(int x, int y) const;
  COLORREF SetPixel(int x, int y, COLORREF c);

  bool TextOut(int x, int y, const std::string& text);
  bool ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text);
  int DrawText(const std::string& text, RECT* rect, UINT format);
  SIZE TextExtent(const std::string& text) const;
  TEXTMETRIC TextMetrics() const;

  bool StretchBlt(int x, int y, int w, int h, DeviceContext* src, int xs, int ys, int ws, int hs,
                  DWORD rop);
  bool TransparentBlt(int x, int y, int w, int h, DeviceContext* src, int xs, int ys, int ws,
                      int hs, COLORREF transparent);
  bool AlphaBlend(int x, int y, int w, int h, DeviceContext* src, int xs, int ys, int ws, int hs,
                  BLENDFUNCTION blend);
  int StretchDIBits(int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                    const BITMAPINFO* info, UINT usage, DWORD rop);

  // Objects selected into this context: the GDI calls read them.
  GdiObject* SelectedBrush() const;
  GdiObject* SelectedPalette() const;

  struct Impl;

private:
  std::unique_ptr<Impl> d;
};

// Hands a context to GDI: DeleteDC deletes it.
HDC AdoptDeviceContext(std::unique_ptr<DeviceContext> context);
