/*
 * Implements the flat GDI calls on top of two handle lookups, GdiTable for drawing objects and
 * DeviceContext for contexts. Calls on a context look it up, return a failure value when there is
 * none, and otherwise hand the work to the context, which holds the drawing state. Object creators
 * fill a GdiObject and give it to the table, whose handle they return. Contexts made or adopted
 * here stay in an owned list until DeleteDC. Bitmaps are QImages and regions QRegions, so much of
 * the remaining code translates between GDI's row padding, row order and edges and Qt's.
 */
#include "Gdi.h"

#include "DeviceContext.h"
#include "FontResolver.h"
#include "GdiObject.h"
#include "RasterOps.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

DeviceContext* dcOf(HDC dc) { return DeviceContext::FromHandle(dc); }

// A negative length means the text ends at its terminator. Otherwise exactly that many bytes are
// read, with no terminator looked for, so the caller must own them all. Null text is an empty
// string whatever the length.
std::string textOf(const char* text, int length) {
  if (!text) return std::string();
  return length < 0 ? std::string(text) : std::string(text, size_t(length));
}

// FillRect and FrameRect also take a system colour index + 1 in place of a brush.
GdiObject* brushOf(HBRUSH brush, GdiObject& sysBrush) {
  // Value 1 stands for colour index 0, because 0 is the null handle. Real brush handles must lie
  // above this range or they would be taken for colours. The result may point at the caller's
  // sysBrush and is valid no longer than that.
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v >= 1 && v <= uintptr_t(COLOR_MENUBAR) + 1) {
    sysBrush.color = GetSysColor(int(v - 1));
    return &sysBrush;
  }
  return GdiTable::find(brush, GdiKind::Brush);
}

// The largest bitmap we make: 2^28 pixels (1 GiB at 32 bits).
bool sizeOk(int64_t w, int64_t h) { return w > 0 && h > 0 && w * h <= (int64_t(1) << 28); }

// Format_Mono keeps the leftmost pixel in the highest bit and BGR888 stores blue first, both as
// GDI does, so rows can be copied byte for byte. Depths not listed become 32 bits.
QImage::Format formatFor(int bpp) {
  switch (bpp) {
    case 1: return QImage::Format_Mono;
    case 8: return QImage::Format_Indexed8;
    case 24: return QImage::Format_BGR888;
    default: return QImage::Format_RGB32;
  }
}

template <class T>
T handleOf(HGDIOBJ h) {
  return static_cast<T>(h);
}

}  // namespace

// --- objects ------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
  auto o = std::make_unique<GdiObject>(GdiKind::Pen);
  o->penStyle = DWORD(style);
  // A negative width becomes 0, which counts as a thin pen below.
  o->penWidth = width < 0 ? 0 : width;
  // Pens of width 0 or 1 skip this block and keep their dash pattern: PS_DASH at width 1 stays
  // dashed, at width 3 it turns solid. PS_NULL is left alone at any width, and PS_INSIDEFRAME lies
  // outside the dash range and keeps its style.
  if (o->penWidth > 1 && (style & PS_STYLE_MASK) != PS_NULL) {
    // Wide pens are geometric: round ends and joins; styled wide pens draw solid.
    o->penStyle = PS_GEOMETRIC | DWORD(style & PS_STYLE_MASK);
    if (o->penStyleKind() >= PS_DASH && o->penStyleKind() <= PS_DASHDOTDOT)
      o->penStyle = PS_GEOMETRIC | PS_SOLID;
  }
  o->color = color;
  return handleOf<HPEN>(GdiTable::add(std::move(o)));
}

// The custom dash array and its count are accepted but not used.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
  if (!brush) return nullptr;
  auto o = std::make_unique<GdiObject>(GdiKind::Pen);
  o->penStyle = style;
  // The minimum is taken while the width is still unsigned, so a huge value ends as 1000 and not
  // as a negative int. Cosmetic pens are one pixel wide whatever was asked.
  o->penWidth = int(std::min<DWORD>(width, 1000));
  if ((style & PS_TYPE_MASK) == PS_COSMETIC) o->penWidth = 1;
  o->color = brush->lbStyle == BS_NULL ? 0 : brush->lbColor;
  // A null brush gives a pen that draws nothing: the style bits are swapped for PS_NULL while the
  // type, cap and join bits stay.
  if (brush->lbStyle == BS_NULL) o->penStyle = (style & ~DWORD(PS_STYLE_MASK)) | PS_NULL;
  return handleOf<HPEN>(GdiTable::add(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto o = std::make_unique<GdiObject>(GdiKind::Brush);
  o->color = color;
  return handleOf<HBRUSH>(GdiTable::add(std::move(o)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  GdiObject* b = GdiTable::find(bitmap, GdiKind::Bitmap);
  if (!b || b->image.isNull()) return nullptr;
  auto o = std::make_unique<GdiObject>(GdiKind::Brush);
  o->brushStyle = BS_PATTERN;
  // The brush holds an image of its own, so the bitmap may be deleted afterwards. Monochrome stays
  // monochrome because GDI paints such patterns in the context's text and background colours,
  // which a conversion to RGB would fix too early.
  o->pattern = b->image.format() == QImage::Format_Mono
                   ? b->image.copy()
                   : b->image.convertToFormat(QImage::Format_RGB32);
  return handleOf<HBRUSH>(GdiTable::add(std::move(o)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  // For a pattern brush the lbHatch field carries the bitmap handle. Any style other than pattern
  // or null, hatches included, becomes a solid brush in lbColor.
  if (brush->lbStyle == BS_PATTERN)
    return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
  auto o = std::make_unique<GdiObject>(GdiKind::Brush);
  o->brushStyle = brush->lbStyle == BS_NULL ? BS_NULL : BS_SOLID;
  o->color = brush->lbColor;
  return handleOf<HBRUSH>(GdiTable::add(std::move(o)));
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  auto o = std::make_unique<GdiObject>(GdiKind::Font);
  o->font = *lf;
  // Forces a terminator, since the caller's structure may fill the whole face field.
  o->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return handleOf<HFONT>(GdiTable::add(std::move(o)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
  // Starting from zeros leaves a terminator after the bounded copy of the face name. A null face
  // leaves the name empty, for which FontResolver::family has a default.
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic != 0);
  lf.lfUnderline = BYTE(underline != 0);
  lf.lfStrikeOut = BYTE(strikeOut != 0);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palNumEntries == 0) return nullptr;
  auto o = std::make_unique<GdiObject>(GdiKind::Palette);
  // The structure declares a short array that runs on past its end; the caller must really supply
  // palNumEntries entries. They are copied, so the structure can go after the call.
  o->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return handleOf<HPALETTE>(GdiTable::add(std::move(o)));
}

HGDIOBJ GetStockObject(int index) {
  GdiObject* o = GdiTable::stock(index);
  return o ? o->handle : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) { return GdiTable::remove(object) ? TRUE : FALSE; }

DWORD GetObjectType(HGDIOBJ object) {
  // Contexts are not in GdiTable, so they need a lookup of their own before the objects are tried.
  if (DeviceContext::FromHandle(static_cast<HDC>(object))) return OBJ_DC;
  GdiObject* o = GdiTable::find(object);
  if (!o) return 0;
  switch (o->kind) {
    case GdiKind::Pen: return OBJ_PEN;
    case GdiKind::Brush: return OBJ_BRUSH;
    case GdiKind::Font: return OBJ_FONT;
    case GdiKind::Palette: return OBJ_PAL;
    case GdiKind::Bitmap: return OBJ_BITMAP;
    case GdiKind::Region: return OBJ_REGION;
  }
  return 0;
}

// A null buffer asks for the size needed, and one that is too small gets 0 and no partial copy.
// For a palette the answer is its entry count as a WORD. Pens and regions are not described and
// give 0.
int GetObject(HGDIOBJ object, int size, void* out) {
  GdiObject* o = GdiTable::find(object);
  if (!o) return 0;
  switch (o->kind) {
    case GdiKind::Bitmap: {
      if (!out) return int(sizeof(BITMAP));
      if (size < int(sizeof(BITMAP))) return 0;
      BITMAP bm{};
      bm.bmWidth = o->image.width();
      bm.bmHeight = o->image.height();
      bm.bmPlanes = 1;
      bm.bmBitsPixel = WORD(o->image.depth() == 24 ? 24 : o->image.depth());
      // Rows are reported padded to 16 bits: a monochrome bitmap 17 pixels wide gives (17 + 15) /
      // 16 * 2 = 4 bytes. The bits pointer stays null, so pixels have to be fetched through
      // GetDIBits.
      bm.bmWidthBytes = LONG((bm.bmWidth * bm.bmBitsPixel + 15) / 16 * 2);
      std::memcpy(out, &bm, sizeof bm);
      return int(sizeof bm);
    }
    case GdiKind::Font:
      if (!out) return int(sizeof(LOGFONT));
      if (size < int(sizeof(LOGFONT))) return 0;
      std::memcpy(out, &o->font, sizeof(LOGFONT));
      return int(sizeof(LOGFONT));
    case GdiKind::Brush: {
      if (!out) return int(sizeof(LOGBRUSH));
      if (size < int(sizeof(LOGBRUSH))) return 0;
      LOGBRUSH lb{o->brushStyle, o->color, 0};
      std::memcpy(out, &lb, sizeof lb);
      return int(sizeof lb);
    }
    case GdiKind::Palette: {
      if (!out || size < int(sizeof(WORD))) return int(sizeof(WORD));
      WORD n = WORD(o->entries.size());
      std::memcpy(out, &n, sizeof n);
      return int(sizeof n);
    }
    default: return 0;
  }
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  GdiObject* o = GdiTable::find(palette, GdiKind::Palette);
  if (!o) return 0;
  // Without a buffer the answer is the total number of entries, whatever start and count say.
  if (!entries) return UINT(o->entries.size());
  UINT n = 0;
  // Stops at the end of the palette: start 250 and count 10 on 256 entries copy 6 and return 6.
  for (UINT i = start; i < o->entries.size() && n < count; ++i, ++n) entries[n] = o->entries[i];
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  GdiObject* o = GdiTable::find(palette, GdiKind::Palette);
  // Stock palettes are shared by all users, so they cannot be changed.
  if (!o || !entries || o->stock) return 0;
  UINT n = 0;
  for (UINT i = start; i < o->entries.size() && n < count; ++i, ++n) o->entries[i] = entries[n];
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  GdiObject* o = GdiTable::find(palette, GdiKind::Palette);
  if (!o || o->entries.empty()) return CLR_INVALID;
  std::vector<COLORREF> table;
  for (const PALETTEENTRY& e : o->entries) table.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
  // The mask removes the top byte, where a COLORREF may carry palette flags that are not part of
  // the colour.
  return UINT(NearestIndex(table, color & 0xFFFFFF));
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  DeviceContext* c = dcOf(dc);
  return c ? c->SelectPalette(palette) : nullptr;
}

// True-colour targets have no hardware palette to map: nothing to realise.
UINT RealizePalette(HDC dc) {
  DeviceContext* c = dcOf(dc);
  if (!c || !c->SelectedPalette()) return GDI_ERROR;
  return 0;
}

// --- bitmaps ------------------------------------------------------------------------

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitCount, const void* bits) {
  if (!sizeOk(width, height)) return nullptr;
  // Depths are rounded up to one of the four that formatFor tells apart.
  int bpp = bitCount <= 1 ? 1 : bitCount <= 8 ? 8 : bitCount <= 24 ? 24 : 32;
  auto o = std::make_unique<GdiObject>(GdiKind::Bitmap);
  o->image = QImage(width, height, formatFor(bpp));
  if (o->image.isNull()) return nullptr;
  if (bpp == 1) o->image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // Gives 8-bit bitmaps a usable halftone palette from the start. CreateCompatibleBitmap puts the
  // source's table in its place, and CreateDIBSection the caller's when RGB colours are given.
  if (bpp == 8) {
    QVector<QRgb> table;
    for (const PALETTEENTRY& e : HalftonePaletteEntries()) table << qRgb(e.peRed, e.peGreen, e.peBlue);
    o->image.setColorTable(table);
  }
  // QImage leaves new pixels uninitialised; without this a bitmap made with no bits would show
  // random memory.
  o->image.fill(0);
  if (bits) {
    // Device-dependent rows: top-down, each padded to 16 bits.
    int rowBytes = (width * bpp + 15) / 16 * 2;
    const uchar* src = static_cast<const uchar*>(bits);
    int copy = std::min<int>(rowBytes, int(o->image.bytesPerLine()));
    for (int y = 0; y < height; ++y) std::memcpy(o->image.scanLine(y), src + size_t(y) * rowBytes, size_t(copy));
  }
  return handleOf<HBITMAP>(GdiTable::add(std::move(o)));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  DeviceContext* c = dcOf(dc);
  if (!c) return nullptr;
  // A memory context is compatible with the bitmap it holds (a fresh one: monochrome).
  int bpp = 32;
  if (c->DeviceKind() == DeviceContext::Kind::Memory && c->Image()) {
    QImage::Format f = c->Image()->format();
    bpp = f == QImage::Format_Mono || f == QImage::Format_MonoLSB ? 1
          : f == QImage::Format_Indexed8                         ? 8
          : f == QImage::Format_BGR888                           ? 24
                                                                 : 32;
  }
  HBITMAP bm = CreateBitmap(width, height, 1, UINT(bpp), nullptr);
  // The indices must mean the same colours in both bitmaps, so the table is copied as well. Depth
  // 8 is set only after an image was found above, so Image() is not null here.
  if (bm && bpp == 8) {
    GdiObject* o = GdiTable::find(bm, GdiKind::Bitmap);
    o->image.setColorTable(c->Image()->colorTable());
  }
  return bm;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD) {
  // Cleared first, so each failing path below leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  if (!info) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative height means top-down rows. It is widened before the sign changes, because the
  // smallest 32-bit value has no positive counterpart in 32 bits.
  int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
  int bpp = h.biBitCount;
  if (!sizeOk(h.biWidth, height) || (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32)) return nullptr;
  // QImage stores the top row first. A caller that wants the pixel pointer must therefore ask for
  // a negative height; one that passes no pointer may use either sign.
  if (bits && h.biHeight > 0) return nullptr;  // bottom-up rows cannot be handed out
  HBITMAP bm = CreateBitmap(h.biWidth, int(height), 1, UINT(bpp), nullptr);
  // Also catches a failed CreateBitmap, as a null handle finds no bitmap.
  GdiObject* o = GdiTable::find(bm, GdiKind::Bitmap);
  if (!o) return nullptr;
  if (bpp <= 8 && usage == DIB_RGB_COLORS) {
    // A biClrUsed of 0 means the full table, 2 colours at 1 bit and 256 at 8 bits. A smaller count
    // shortens it, and a larger one is ignored so that the loop stays within the table.
    size_t n = size_t(1) << bpp;
    if (h.biClrUsed && h.biClrUsed < n) n = h.biClrUsed;
    QVector<QRgb> table;
    for (size_t i = 0; i < n; ++i)
      table << qRgb(info->bmiColors[i].rgbRed, info->bmiColors[i].rgbGreen, info->bmiColors[i].rgbBlue);
    o->image.setColorTable(table);
  }
  // Taken after the colour table is in place. The pointer leads into the image's own buffer, so it
  // must not be used once the bitmap is deleted. The 32-bit row padding of QImage is also that of
  // a DIB.
  if (bits) *bits = o->image.bits();
  return bm;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
  GdiObject* o = GdiTable::find(bitmap, GdiKind::Bitmap);
  if (!o || !info) return 0;
  const QImage& img = o->image;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // On input the bit count is the caller's request, with 0 asking for the bitmap's own depth.
  // Whatever is not 8, 24 or 32 is delivered as 24, and the header is rewritten to say so, so
  // callers should read it back.
  int bpp = h.biBitCount ? h.biBitCount : (img.depth() == 24 ? 24 : img.depth());
  if (bpp != 8 && bpp != 24 && bpp != 32) bpp = 24;
  int w = img.width(), height = img.height();
  // DIB rows are padded to 32 bits: width 10 at 24 bits is (240 + 31) / 32 * 4 = 32 bytes, of
  // which 30 hold pixels.
  qsizetype stride = (qsizetype(w) * bpp + 31) / 32 * 4;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = w;
  // A height of 0 is filled in as positive, which means bottom-up. A height set by the caller is
  // kept, and its sign alone chooses the row order below.
  if (h.biHeight == 0) h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = WORD(bpp);
  h.biCompression = BI_RGB;
  h.biSizeImage = DWORD(stride * height);
  // Without a buffer the call just fills in the header. The size reported there is that of the
  // whole image, not of the lines asked for.
  if (!bits) return 1;
  bool bottomUp = h.biHeight > 0;
  QImage src = img.convertToFormat(bpp == 8 ? QImage::Format_Indexed8
                                   : bpp == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
  // All 256 entries are written, so at 8 bits the caller's structure needs room for a full colour
  // table. Indices beyond the image's own table become black.
  if (bpp == 8) {
    QVector<QRgb> table = src.colorTable();
    for (int i = 0; i < 256; ++i) {
      QRgb c = i < table.size() ? table[i] : 0;
      info->bmiColors[i] = RGBQUAD{BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0};
    }
  }
  uchar* out = static_cast<uchar*>(bits);
  UINT done = 0;
  for (UINT i = 0; i < lines; ++i) {
    int dibRow = int(start + i);
    if (dibRow >= height) break;
    int y = bottomUp ? height - 1 - dibRow : dibRow;
    std::memcpy(out + size_t(i) * size_t(stride), src.constScanLine(y),
                size_t(std::min<qsizetype>(stride, src.bytesPerLine())));
    ++done;
  }
  return int(done);
}

// --- device contexts ----------------------------------------------------------------

namespace {
// Contexts made by CreateCompatibleDC or handed over, owned until DeleteDC.
std::vector<std::unique_ptr<DeviceContext>>& ownedContexts() {
  // The list is allocated and not freed, so contexts still open at exit are not destroyed while
  // other static objects are being torn down.
  static auto* list = new std::vector<std::unique_ptr<DeviceContext>>;
  return *list;
}
}  // namespace

HDC AdoptDeviceContext(std::unique_ptr<DeviceContext> context) {
  if (!context) return nullptr;
  // The list takes ownership. When it grows it moves the pointers and not the contexts, so
  // contexts handed out earlier stay where they are.
  ownedContexts().push_back(std::move(context));
  return ownedContexts().back()->Handle();
}

// The reference context is ignored; the result is a memory context in every case.
HDC CreateCompatibleDC(HDC) {
  return AdoptDeviceContext(std::make_unique<DeviceContext>(DeviceContext::Kind::Memory));
}

// Deletes just the contexts in the owned list. A handle from elsewhere gives FALSE and is left
// untouched.
BOOL DeleteDC(HDC dc) {
  auto& list = ownedContexts();
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)->Handle() == dc) {
      // Out of the list first: what the context carries may look at the list.
      std::unique_ptr<DeviceContext> doomed = std::move(*it);
      list.erase(it);
      doomed.reset();
      return TRUE;
    }
  return FALSE;
}

int SaveDC(HDC dc) {
  DeviceContext* c = dcOf(dc);
  return c ? c->Save() : 0;
}

BOOL RestoreDC(HDC dc, int saved) {
  DeviceContext* c = dcOf(dc);
  return c && c->Restore(saved) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* c = dcOf(dc);
  if (!c) return nullptr;
  GdiObject* o = GdiTable::find(object);
  // Selecting a region sets the clip, and the result is the region kind cast to a handle, not the
  // previous object. Callers must not select it back or delete it.
  if (o && o->kind == GdiKind::Region) {
    int kind = c->SelectClip(&o->region);
    return reinterpret_cast<HGDIOBJ>(intptr_t(kind));
  }
  return c->Select(object);
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  DeviceContext* c = dcOf(dc);
  return c ? c->Current(type) : nullptr;
}

int GetDeviceCaps(HDC dc, int index) {
  DeviceContext* c = dcOf(dc);
  if (!c) return 0;
  int depth = 32;
  // A context without an image counts as 32 bits deep.
  if (c->Image()) depth = c->Image()->depth() == 24 ? 24 : c->Image()->depth();
  int dpi = c->Dpi();
  // Without page geometry the physical page equals the drawable area and the offsets are 0.
  const DeviceContext::PageGeometry* page = c->Page();
  switch (index) {
    case TECHNOLOGY: return c->DeviceKind() == DeviceContext::Kind::Printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES: return c->Width();
    case VERTRES: return c->Height();
    case PHYSICALWIDTH: return page ? page->physicalWidth : c->Width();
    case PHYSICALHEIGHT: return page ? page->physicalHeight : c->Height();
    case PHYSICALOFFSETX: return page ? page->offsetX : 0;
    case PHYSICALOFFSETY: return page ? page->offsetY : 0;
    // Millimetres are pixels * 25.4 / dpi, with both factors scaled by ten to stay in integers:
    // 960 pixels at 96 dpi give 960 * 254 / 960 = 254.
    case HORZSIZE: return MulDiv(c->Width(), 254, dpi * 10);
    case VERTSIZE: return MulDiv(c->Height(), 254, c->DpiY() * 10);
    case BITSPIXEL: return depth;
    case PLANES: return 1;
    // A depth of 8 gives 256 colours and a depth of 1 gives 2; deeper contexts report -1, GDI's
    // answer for more than a table can hold.
    case NUMCOLORS: return depth <= 8 ? 1 << depth : -1;
    case RASTERCAPS: return 0;
    case LOGPIXELSX: return dpi;
    case LOGPIXELSY: return c->DpiY();
    case SIZEPALETTE: return 0;
    default: return 0;
  }
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  DeviceContext* c = dcOf(dc);
  if (!c) return FALSE;
  // SetOrigin hands back the origin it replaces, which is what the caller gets in old and needs to
  // restore it.
  POINT o = c->SetOrigin(POINT{x, y});
  if (old) *old = o;
  return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* org) {
  DeviceContext* c = dcOf(dc);
  if (!c || !org) return FALSE;
  *org = c->Origin();
  return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
  DeviceContext* c = dcOf(dc);
  if (!c) return FALSE;
  POINT o = c->Origin();
  if (old) *old = o;
  c->SetOrigin(POINT{o.x + dx, o.y + dy});
  return TRUE;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* c = dcOf(dc);
  return c ? c->IntersectClip(RECT{left, top, right, bottom}) : RGN_ERROR;
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* c = dcOf(dc);
  return c ? c->ExcludeClip(RECT{left, top, right, bottom}) : RGN_ERROR;
}

int SelectClipRgn(HDC dc, HRGN region) {
  DeviceContext* c = dcOf(dc);
  if (!c) return RGN_ERROR;
  // A null region is a request of its own and is passed on. A handle that is not null but names no
  // region is an error and leaves the clip as it was.
  if (!region) return c->SelectClip(nullptr);
  GdiObject* o = GdiTable::find(region, GdiKind::Region);
  return o ? c->SelectClip(&o->region) : RGN_ERROR;
}

int GetClipBox(HDC dc, RECT* rect) {
  DeviceContext* c = dcOf(dc);
  return c ? c->ClipBox(rect) : RGN_ERROR;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) {
  DeviceContext* c = dcOf(dc);
  if (!c) return FALSE;
  POINT o = c->SetBrushOrigin(POINT{x, y});
  if (old) *old = o;
  return TRUE;
}

int SetStretchBltMode(HDC dc, int mode) {
  DeviceContext* c = dcOf(dc);
  return c ? c->SetStretchMode(mode) : 0;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* c = dcOf(dc);
  return c ? c->SetTextColor(color) : CLR_INVALID;
}
COLORREF GetTextColor(HDC dc) {
  DeviceContext* c = dcOf(dc);
  return c ? c->TextColor() : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  DeviceContext* c = dcOf(dc);
  return c ? c->SetBkColor(color) : CLR_INVALID;
}
COLORREF GetBkColor(HDC dc) {
  DeviceContext* c = dcOf(dc);
  return c ? c->BkColor() : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
  DeviceContext* c = dcOf(dc);
  return c ? c->SetBkMode(mode) : 0;
}
int GetBkMode(HDC dc) {
  DeviceContext* c = dcOf(dc);
  return c ? c->BkMode() : 0;
}
UINT SetTextAlign(HDC dc, UINT align) {
  DeviceContext* c = dcOf(dc);
  return c ? c->SetTextAlign(align) : GDI_ERROR;
}
UINT GetTextAlign(HDC dc) {
  DeviceContext* c = dcOf(dc);
  return c ? c->TextAlign() : GDI_ERROR;
}

// --- drawing ------------------------------------------------------------------------

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
  DeviceContext* c = dcOf(dc);
  if (!c) return FALSE;
  POINT o = c->MoveTo(x, y);
  if (old) *old = o;
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  DeviceContext* c = dcOf(dc);
  return c && c->LineTo(x, y) ? TRUE : FALSE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  DeviceContext* c = dcOf(dc);
  return c && c->Polyline(points, count) ? TRUE : FALSE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  DeviceContext* c = dcOf(dc);
  return c && c->Polygon(points, count) ? TRUE : FALSE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* c = dcOf(dc);
  return c && c->Rectangle(left, top, right, bottom) ? TRUE : FALSE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* c = dcOf(dc);
  return c && c->Ellipse(left, top, right, bottom) ? TRUE : FALSE;
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
  DeviceContext* c = dcOf(dc);
  return c && c->Arc(left, top, right, bottom, xStart, yStart, xEnd, yEnd) ? TRUE : FALSE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* c = dcOf(dc);
  // Room for brushOf to build a system colour brush in. It ends with this call, so the context
  // must not keep the pointer it is given.
  GdiObject sys(GdiKind::Brush);
  GdiObject* b = brushOf(brush, sys);
  if (!c || !rect || !b) return 0;
  return c->FillRect(*rect, b) ? 1 : 0;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* c = dcOf(dc);
  GdiObject sys(GdiKind::Brush);
  GdiObject* b = brushOf(brush, sys);
  if (!c || !rect || !b) return 0;
  return c->FrameRect(*rect, b) ? 1 : 0;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  if (!rect) return FALSE;
  // DSTINVERT needs neither brush nor source, and a second call on the same rectangle restores the
  // pixels.
  return PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                DSTINVERT);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  DeviceContext* c = dcOf(dc);
  return c && c->PatBlt(x, y, width, height, rop) ? TRUE : FALSE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  DeviceContext* c = dcOf(dc);
  // The order of the tests matters, since rect is dereferenced in the last one.
  return c && rect && c->DrawFocusRect(*rect) ? TRUE : FALSE;
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  DeviceContext* c = dcOf(dc);
  return c && c->DrawEdge(rect, edge, flags) ? TRUE : FALSE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DeviceContext* c = dcOf(dc);
  return c ? c->GetPixel(x, y) : CLR_INVALID;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DeviceContext* c = dcOf(dc);
  return c ? c->SetPixel(x, y, color) : CLR_INVALID;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) {
  // Success is judged by the colour SetPixel returns, so CLR_INVALID is the one result that counts
  // as failure.
  return SetPixel(dc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

// --- text ---------------------------------------------------------------------------

BOOL TextOut(HDC dc, int x, int y, const char* text, int length) {
  DeviceContext* c = dcOf(dc);
  return c && c->TextOut(x, y, textOf(text, length)) ? TRUE : FALSE;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                UINT length, const int*) {
  DeviceContext* c = dcOf(dc);
  // The cast turns a length of 0xFFFFFFFF into -1, which textOf reads as terminated text. The
  // array of character spacings is not used.
  return c && c->ExtTextOut(x, y, options, rect, textOf(text, int(length))) ? TRUE : FALSE;
}

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  DeviceContext* c = dcOf(dc);
  return c ? c->DrawText(textOf(text, length), rect, format) : 0;
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
  DeviceContext* c = dcOf(dc);
  if (!c || !size) return FALSE;
  *size = c->TextExtent(textOf(text, length));
  return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
  DeviceContext* c = dcOf(dc);
  if (!c || !tm) return FALSE;
  *tm = c->TextMetrics();
  return TRUE;
}

// Calls proc for each matching face and stops at the first 0, which then becomes the result. The
// result is 1 when nothing matches, and also for printer contexts, which list no faces at all.
int EnumFontFamilies(HDC dc, const char* family, FONTENUMPROC proc, intptr_t data) {
  DeviceContext* c = dcOf(dc);
  if (!c || !proc) return 0;
  if (c->DeviceKind() == DeviceContext::Kind::Printer) return 1;
  int result = 1;
  for (const FontResolver::Face& face : FontResolver::screenFaces()) {
    // Null or empty lists every face. A given name must match exactly, upper and lower case
    // included.
    if (family && *family && std::strcmp(family, face.lf.lfFaceName) != 0) continue;
    // Just weight, character set and pitch are filled in. Heights and widths stay 0, so a callback
    // cannot take sizes from here.
    TEXTMETRIC tm{};
    tm.tmWeight = face.lf.lfWeight;
    tm.tmCharSet = face.lf.lfCharSet;
    tm.tmPitchAndFamily = face.lf.lfPitchAndFamily;
    result = proc(&face.lf, &tm, face.fontType, data);
    if (!result) break;
  }
  return result;
}

// --- blits --------------------------------------------------------------------------

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  // Equal source and target sizes make this a stretch by one, so plain and scaled copies share a
  // single path.
  return StretchBlt(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop) {
  DeviceContext* d = dcOf(dst);
  if (!d) return FALSE;
  // The source lookup may give null and is passed on like that, because operations such as
  // BLACKNESS take no source.
  return d->StretchBlt(x, y, width, height, dcOf(src), xSrc, ySrc, wSrc, hSrc, rop) ? TRUE : FALSE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                    int wSrc, int hSrc, UINT transparent) {
  DeviceContext* d = dcOf(dst);
  return d && d->TransparentBlt(x, y, width, height, dcOf(src), xSrc, ySrc, wSrc, hSrc, transparent)
             ? TRUE
             : FALSE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int wSrc, int hSrc, BLENDFUNCTION blend) {
  DeviceContext* d = dcOf(dst);
  return d && d->AlphaBlend(x, y, width, height, dcOf(src), xSrc, ySrc, wSrc, hSrc, blend) ? TRUE
                                                                                             : FALSE;
}

// The result is a number and not a BOOL, with 0 when there is no context.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int wSrc,
                  int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DeviceContext* c = dcOf(dc);
  return c ? c->StretchDIBits(x, y, width, height, xSrc, ySrc, wSrc, hSrc, bits, info, usage, rop)
           : 0;
}

// --- regions ------------------------------------------------------------------------

namespace {
HRGN addRegion(const QRegion& r) {
  auto o = std::make_unique<GdiObject>(GdiKind::Region);
  o->region = r;
  return handleOf<HRGN>(GdiTable::add(std::move(o)));
}
// A region of a single rectangle is simple. An ellipse is built from several and so normally
// counts as complex.
int kindOf(const QRegion& r) {
  return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
// Accepts the edges in either order and leaves out the right and bottom ones: left 10 and right 5
// become x 5 with width 5. Equal edges give width 0 and thus an empty region.
QRect ordered(int l, int t, int r, int b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return QRect(l, t, r - l, b - t);
}
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return addRegion(QRegion(ordered(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return addRegion(QRegion(ordered(left, top, right, bottom), QRegion::Ellipse));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  GdiObject* d = GdiTable::find(dst, GdiKind::Region);
  GdiObject* ra = GdiTable::find(a, GdiKind::Region);
  // RGN_COPY does not use b, so the first source stands in for it and the check below passes even
  // when b is null.
  GdiObject* rb = mode == RGN_COPY ? ra : GdiTable::find(b, GdiKind::Region);
  if (!d || !ra || !rb) return RGN_ERROR;
  switch (mode) {
    // Each result is complete before it is assigned, so dst may be one of the sources. It must
    // already exist as a region, and an unknown mode leaves it unchanged.
    case RGN_AND: d->region = ra->region & rb->region; break;
    case RGN_OR: d->region = ra->region | rb->region; break;
    case RGN_XOR: d->region = ra->region ^ rb->region; break;
    case RGN_DIFF: d->region = ra->region.subtracted(rb->region); break;
    case RGN_COPY: d->region = ra->region; break;
    default: return RGN_ERROR;
  }
  return kindOf(d->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  GdiObject* o = GdiTable::find(region, GdiKind::Region);
  // Right and bottom edges lie outside: a region made from 0, 0, 10, 10 contains (9, 9) but not
  // (10, 10).
  return o && o->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, RECT* rect) {
  GdiObject* o = GdiTable::find(region, GdiKind::Region);
  if (!o || !rect) return RGN_ERROR;
  // The far edges are worked out as start plus size, because QRect::right() and bottom() name the
  // last pixel inside, one less than a RECT holds.
  QRect b = o->region.boundingRect();
  *rect = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return kindOf(o->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  GdiObject* o = GdiTable::find(region, GdiKind::Region);
  if (!o) return RGN_ERROR;
  o->region.translate(dx, dy);
  return kindOf(o->region);
}
