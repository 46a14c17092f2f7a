/*
 * Declares the constants, plain structures and functions that drawing code calls. The usual path
 * is to create a pen, brush, font or bitmap, select it into a device context, draw, select the
 * former object back and then delete the new one. That last order matters, because the handle
 * table refuses to delete an object that is still selected. Text colours, alignment, clipping and
 * the viewport origin are state of the context, so a change carries over to later calls on it.
 */
#pragma once
// The drawing calls of the Windows API (GDI) over our canvas. A device context
// (HDC) is a TCanvas; GDI objects live in a handle table, so a stale or deleted
// handle makes a call fail instead of touching freed memory.
#include "Colors.h"
#include "GdiTypes.h"
#include <cstdint>

class TCanvas;

// Pens
enum : int {
  // One value packs four fields, each read through its mask. PS_GEOMETRIC | PS_JOIN_MITER |
  // PS_ENDCAP_FLAT | PS_DASH is 0x12201, and masking with PS_STYLE_MASK gives back 1, PS_DASH. The
  // zero members (solid, round cap, round join, cosmetic) have no bit to test, so mask first and
  // then compare.
  PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
  PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0xF,
  PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00,
  PS_JOIN_ROUND = 0, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000,
  PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000
};
// Brushes
enum : UINT { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3 };
// Serves both ways: it describes a brush to create, for a geometric pen too, and receives the
// description of an existing one from GetObject.
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  uintptr_t lbHatch;  // BS_PATTERN: the HBITMAP
};
// Stock objects
enum : int {
  // These numbers index the stock array of the handle table, which has DEFAULT_GUI_FONT + 1 = 18
  // slots; a higher number needs a larger array. Unlisted numbers in between, such as 9 or 14, are
  // empty slots.
  WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
  NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
  ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEFAULT_PALETTE = 15, DEFAULT_GUI_FONT = 17
};
// Object types (GetObjectType)
enum : DWORD { OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7, OBJ_REGION = 8 };

// Fonts
enum : int { FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_BOLD = 700, FW_HEAVY = 900 };
enum : BYTE { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, OEM_CHARSET = 255 };
enum : BYTE {
  DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3,
  ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5
};
enum : BYTE {
  // Pitch sits in the low bits and family in the high four, so both share the one byte of
  // lfPitchAndFamily: FF_SWISS | VARIABLE_PITCH is 0x22.
  DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0x00, FF_ROMAN = 0x10,
  FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50
};
enum : DWORD { RASTER_FONTTYPE = 1, DEVICE_FONTTYPE = 2, TRUETYPE_FONTTYPE = 4 };
// Counts bytes with the terminating zero, which leaves 31 for the name, and fewer characters than
// that where UTF-8 needs several bytes for one.
constexpr int LF_FACESIZE = 32;
// Holds no pointers, so a plain assignment copies the whole description, face name included.
struct LOGFONT {
  LONG lfHeight;  // < 0: character height, > 0: cell height, in pixels; 0: default
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];  // UTF-8
};
struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  // The four character fields are single bytes and cannot name a character above 255, although the
  // text calls take UTF-8.
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
// The data argument is as wide as a pointer, so a caller can pass the address of its own state
// through to the callback.
typedef int (*FONTENUMPROC)(const LOGFONT* lf, const TEXTMETRIC* tm, DWORD fontType, intptr_t data);

// Palettes
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
// A variable-length structure: allocate room for the entries beyond the first. For 16 colours that
// is 8 + 15 * 4 = 68 bytes; sizeof alone covers one colour.
struct LOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];  // palNumEntries entries follow
};

// Bitmaps
enum : DWORD { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
enum : UINT { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
// Blue comes first here but red comes first in PALETTEENTRY, so convert between them field by
// field; a raw memory copy would swap red and blue.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
// Rows of a DIB are padded to a multiple of 4 bytes. At 24 bits a row of 10 pixels has 30 bytes of
// colour but takes 32, so step through rows by the padded size.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // > 0: rows bottom-up; < 0: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // In the DIB format 0 means a full table for the depth, which is 256 colours at 8 bits, not an
  // empty one.
  DWORD biClrUsed;
  DWORD biClrImportant;
};
// The array has one slot only to give the table a place. An 8-bit image with a full RGBQUAD table
// needs 40 + 256 * 4 = 1064 bytes.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];  // the colour table follows (DIB_PAL_COLORS: WORD indices)
};
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

// Raster operations
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008,
                NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// Paints the brush where the (monochrome) source is 1 and keeps the destination elsewhere.
constexpr DWORD ROP_DSPDxax = 0x00E20746;

// Alpha blending
enum : BYTE { AC_SRC_OVER = 0, AC_SRC_ALPHA = 1 };
struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};

// Text
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// The alignments overlap: TA_CENTER (6) contains the bit of TA_RIGHT (2), and TA_BASELINE (24)
// that of TA_BOTTOM (8). Mask with the wider value and compare; a bare test for TA_RIGHT would
// also accept centred text.
enum : UINT {
  TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
  TA_BOTTOM = 8, TA_BASELINE = 24
};
enum : UINT {
  // DT_TOP and DT_LEFT are 0, so they apply when no other flag of their direction is set and
  // cannot be tested for with a mask.
  DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
  DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
  DT_END_ELLIPSIS = 0x8000, DT_HIDEPREFIX = 0x100000
};
enum : UINT { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };

// Edges
enum : UINT {
  // Each edge is one outer and one inner border combined: EDGE_RAISED is 1 + 4 = 5, EDGE_ETCHED is
  // sunken outside and raised inside, 2 + 4 = 6. BDR_OUTER and BDR_INNER are the masks that split
  // them again.
  BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
  BDR_OUTER = 0x3, BDR_INNER = 0xC, EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6,
  EDGE_BUMP = 0x9
};
enum : UINT {
  // The low four bits choose sides, and BF_RECT is all four; the values from 0x800 up are
  // modifiers that combine with them.
  BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_TOPLEFT = 0x3,
  BF_BOTTOMRIGHT = 0xC, BF_RECT = 0xF, BF_MIDDLE = 0x800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000,
  BF_FLAT = 0x4000, BF_MONO = 0x8000
};

// Device capabilities
enum : int {
  TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12,
  PLANES = 14, NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90,
  SIZEPALETTE = 104, PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112,
  PHYSICALOFFSETY = 113
};
// Answers to the TECHNOLOGY query, not DrawText flags in spite of the prefix: DT_RASPRINTER and
// DT_RIGHT are both 2.
enum : int { DT_RASDISPLAY = 1, DT_RASPRINTER = 2 };
// A bit within the RASTERCAPS answer, so test it with a mask.
enum : int { RC_PALETTE = 0x100 };

// Regions
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

constexpr UINT GDI_ERROR = 0xFFFFFFFFu;
// Not constexpr, because a reinterpret_cast is not allowed in a constant expression. The value is
// not null, so a plain null test does not catch it; it cannot equal an object handle either, as
// those ids are multiples of 8.
inline const HGDIOBJ HGDI_ERROR = reinterpret_cast<HGDIOBJ>(~uintptr_t(0));
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

// Objects
HPEN CreatePen(int style, int width, COLORREF color);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HFONT CreateFontIndirect(const LOGFONT* lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                 DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                 DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                 const char* face);
HPALETTE CreatePalette(const LOGPALETTE* palette);
HGDIOBJ GetStockObject(int index);
// The table refuses an object whose selection count is above zero, so select another object into
// the context first and look at the result.
BOOL DeleteObject(HGDIOBJ object);
DWORD GetObjectType(HGDIOBJ object);
// BITMAP for bitmaps, LOGFONT for fonts, LOGBRUSH for brushes, WORD (entry count) for palettes.
int GetObject(HGDIOBJ object, int size, void* out);

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Only top-down sections (negative height) hand out their bits.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                         void* section, DWORD offset);
// The info block is not const, because the call can write the format and the colour table back
// into it.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
// The system's own bitmaps by number (the name is MAKEINTRESOURCE(OBM_...)), drawn by
// us; the caller deletes the handle. Null for a number we do not have.
enum : WORD { OBM_COMBO = 32738 };
// The name carries a number in place of an address and must not be read as a string.
HBITMAP LoadBitmap(HINSTANCE instance, const char* name);

// Device contexts
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// A saved state also counts as a holder of its objects, so a pen that was selected at the time of
// the save cannot be deleted just because another one replaced it.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
// Keep the returned former object and select it back before deleting the new one.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
int GetDeviceCaps(HDC dc, int index);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* org);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
// The clip calls answer with a region kind, not a BOOL. An empty clip gives NULLREGION, which is 1
// and so passes a test for nonzero; compare with RGN_ERROR to detect failure.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC dc, HRGN region);
int GetClipBox(HDC dc, RECT* rect);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
int SetStretchBltMode(HDC dc, int mode);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// Drawing
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
// Takes no source context, so it suits operations on brush and destination alone, such as PATCOPY,
// PATINVERT or DSTINVERT.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);

// Text (UTF-8; length -1 means up to the terminating zero)
BOOL TextOut(HDC dc, int x, int y, const char* text, int length);
// The length is unsigned here, so a -1 arrives as 0xFFFFFFFF.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                UINT length, const int* dx);
// The rectangle is not const because DT_CALCRECT stores the measured size in it.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm);
// Screen faces from fontconfig, one call per family; printers list none.
int EnumFontFamilies(HDC dc, const char* family, FONTENUMPROC proc, intptr_t data);

// Blits
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop);
BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                    int wSrc, int hSrc, UINT transparent);
BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int wSrc, int hSrc, BLENDFUNCTION blend);
// Returns the number of rows copied, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int wSrc,
                  int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Regions
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
// The destination handle is passed by value, so it has to name an existing region; the call cannot
// hand back a new one.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
BOOL PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, RECT* rect);
int OffsetRgn(HRGN region, int dx, int dy);

// For tests: every face resolves to one installed family, unhinted, so text
// extents are the same on every machine.
void SetDeterministicFonts(bool on);
