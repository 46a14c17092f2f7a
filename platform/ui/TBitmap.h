#pragma once
// The bitmap of the form class library: 1, 8, 24 or 32 bits per pixel with a canvas,
// a palette, and BMP files in the Windows layout. New bitmaps are black; changing
// Monochrome or PixelFormat converts the pixels.
#include "GdiTypes.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class TCanvas;

// pf4bit is kept in 8 bits and pf15bit/pf16bit in 24 bits.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
// Whether the fourth byte of a 32-bit bitmap is alpha for AlphaBlend (canvas drawing
// leaves it 0, as GDI does, when ignored).
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };

class TBitmap {
public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const;
  int Height() const;
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);
  bool Empty() const;

  TPixelFormat PixelFormat() const { return m_format; }
  void SetPixelFormat(TPixelFormat format);
  bool Monochrome() const;
  void SetMonochrome(bool mono);
  TAlphaFormat AlphaFormat() const { return m_alpha; }
  void SetAlphaFormat(TAlphaFormat format);

  // The palette (8-bit: the colour table); the handle stays owned by the bitmap.
  HPALETTE Palette();
  // Copies the entries; an 8-bit bitmap keeps its indices under the new colours.
  void SetPalette(HPALETTE palette);

  TCanvas* Canvas() const { return m_canvas.get(); }
  HBITMAP Handle() const { return m_handle; }
  // Takes the pixels of a bitmap handle over and deletes the handle.
  void SetHandle(HBITMAP Value);
  // Row y from the top in the Windows layout of the pixel format (1 bit MSB first,
  // 24 bits B, G, R, 32 bits B, G, R, A), rows padded to 4 bytes.
  uint8_t* ScanLine(int y);
  QImage& Image();
  const QImage& Image() const;

  void Assign(const TBitmap* source);
  // Throw EInvalidGraphic when the file cannot be read or is not a valid BMP.
  void LoadFromFile(const std::string& path);
  void LoadFromBytes(const std::vector<uint8_t>& bytes);
  // Writes through a temporary file and a rename; throws EInvalidGraphic on failure.
  void SaveToFile(const std::string& path) const;
  std::vector<uint8_t> SaveToBytes() const;

  std::function<void()> OnChange;

private:
  void changed();
  void setImage(const QImage& image, TPixelFormat format);
  QImage& image() const;
  std::vector<uint32_t> paletteColors() const;

  HBITMAP m_handle = nullptr;
  std::unique_ptr<TCanvas> m_canvas;
  TPixelFormat m_format = pfDevice;
  TAlphaFormat m_alpha = afIgnored;
  std::vector<uint32_t> m_palette;  // COLORREF entries when not 8-bit
  HPALETTE m_paletteHandle = nullptr;
};
