#pragma once
// Display bitmaps: the frames that the rendering library produces and the viewer
// flips, rotates, inverts, resamples and paints. The record is plain C, so it
// crosses the rendering library's boundary unchanged; the operations are C++.
#include <stdint.h>
#include <stddef.h>

#define DISPLAY_BITMAP_ALLOCATED 0x1u  // Flags bit 0: Data holds the pixels

// One colour-table entry, in the order of a device-independent bitmap.
typedef struct TDisplayColor {
  uint8_t Blue;
  uint8_t Green;
  uint8_t Red;
  uint8_t Reserved;
} TDisplayColor;

typedef struct TDisplayBitmap {
  uint32_t StructSize;   // sizeof(TDisplayBitmap) once initialised
  int32_t Width;
  int32_t Height;
  int32_t BitsPerPixel;  // 8 (indices into Colors) or 24 (blue, green, red)
  int32_t BytesPerLine;  // row stride, a multiple of 4
  // The window the pixels were converted with (0/0 when unknown). Callers may
  // clear both before a re-conversion; nothing depends on them.
  int32_t WindowCentre;
  int32_t WindowWidth;
  uint32_t Flags;        // DISPLAY_BITMAP_ALLOCATED
  // The orientation and inversion the pixels carry: mirrored left to right
  // first (Mirrored), then turned Rotation quarter turns clockwise; Inverted
  // when the values are inverted. The operations below keep them up to date,
  // and a re-conversion by the rendering library reproduces them.
  int32_t Rotation;      // 0..3
  int32_t Mirrored;      // 0 or 1
  int32_t Inverted;      // 0 or 1
  uint8_t* Data;         // Height rows of BytesPerLine bytes, the bottom row first
  TDisplayColor Colors[256];
} TDisplayBitmap;

#ifdef __cplusplus

// Rectangles: left and top inclusive, right and bottom exclusive. Rectangles
// into a display bitmap count rows from its bottom row (row 0).
struct TDisplayRect {
  int32_t Left;
  int32_t Top;
  int32_t Right;
  int32_t Bottom;
};

struct TDisplayPalette {
  TDisplayColor Entries[256];
};

enum TResampleMode : int32_t {
  rsNearest = 0,
  rsLinear = 2,
  rsCubic = 4,
};

// Fill values of a rotation: a palette index when the high byte is 1
// (0x010000FE is entry 254), else a COLORREF 0x00BBGGRR.
constexpr uint32_t kPaletteIndexFlag = 0x01000000u;

// What a device context offers for painting display bitmaps. Implemented by the
// drawing layer over its canvases and by TDisplaySurface over plain memory.
class IDisplayTarget {
public:
  virtual ~IDisplayTarget() = default;
  // The 256 colours of the palette selected into the target, or null.
  virtual const TDisplayColor* SelectedPalette() const = 0;
  // Draws src of the bitmap (rows counted from its bottom) scaled into dst,
  // nearest neighbour; 8-bit pixels are looked up in colors.
  virtual void StretchRows(const TDisplayRect& dst, const TDisplayRect& src,
                           const TDisplayBitmap& bitmap, const TDisplayColor* colors) = 0;
};

// Results: 0 on success, negative on bad arguments or when memory runs out.
constexpr int kBitmapOk = 0;
constexpr int kBitmapBadArgument = -1;
constexpr int kBitmapNotAllocated = -2;
constexpr int kBitmapNoMemory = -3;

// Prepares an empty bitmap: size, depth, stride and a grey colour table; no
// pixels yet. Whatever the record held before is overwritten, not freed.
int InitDisplayBitmap(TDisplayBitmap* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel);
// Allocates zeroed pixels for an initialised bitmap (frees older ones first).
int AllocateDisplayBitmap(TDisplayBitmap* bitmap);
// Frees the pixels; the size, depth and colour table stay.
void FreeDisplayBitmap(TDisplayBitmap* bitmap);

// Copies a rectangle (x, y from the bottom row) of source into target, which
// becomes a new bitmap of the source's depth, colours and orientation record.
// The rectangle is clipped to the source; an empty result is an error.
int CopyDisplayBitmapRect(TDisplayBitmap* target, const TDisplayBitmap* source, int32_t x,
                          int32_t y, int32_t width, int32_t height);
// Converts to 8 or 24 bits per pixel; target may be source. 24 to 8 bits gives
// grey levels with a grey colour table.
int ConvertDisplayBitmap(TDisplayBitmap* target, const TDisplayBitmap* source, int32_t bitsPerPixel);

int FlipDisplayBitmap(TDisplayBitmap* bitmap);    // top to bottom
int MirrorDisplayBitmap(TDisplayBitmap* bitmap);  // left to right
// Turns by an angle in hundredths of a degree, clockwise, in quarter turns
// (9000, 18000, 27000, negative ones too). With resize the bitmap takes the
// turned size; without, it keeps its size and uncovered pixels get fill.
int RotateDisplayBitmap(TDisplayBitmap* bitmap, int32_t angle, bool resize, uint32_t fill);
int InvertDisplayBitmap(TDisplayBitmap* bitmap);
// Resamples in place to width x height.
int ResampleDisplayBitmap(TDisplayBitmap* bitmap, int32_t width, int32_t height, TResampleMode mode);
// A grey picture of stored words, each shown as Levels[word] (0 to 255): row y,
// counted from the bottom, starts at Bottom + y * Step; words of 8 bits, or of
// 16 bits little endian.
struct TGreyWords {
  const uint8_t* Bottom;
  ptrdiff_t Step;
  bool Sixteen;
  const float* Levels;
};
// Resamples a grey picture of width x height words with the linear filter of
// ResampleDisplayBitmap into bitmap: an initialised 8-bit bitmap of the wanted
// size, allocated here.
int ResampleGreyWords(TDisplayBitmap* bitmap, int32_t width, int32_t height, const TGreyWords& words);

// Counts the pixels per grey level (8-bit: per index; 24-bit: per luminance)
// into table[0 .. entries-1]; the table is cleared first.
int DisplayBitmapHistogram(const TDisplayBitmap* bitmap, uint32_t* table, int32_t entries);
int GetDisplayBitmapColors(const TDisplayBitmap* bitmap, int32_t first, int32_t count, TDisplayColor* colors);
int SetDisplayBitmapColors(TDisplayBitmap* bitmap, int32_t first, int32_t count, const TDisplayColor* colors);
// The palette to select into a device context before painting the bitmap.
TDisplayPalette MakeDisplayPalette(const TDisplayBitmap* bitmap);
// Paints src (rows from the bottom; null: the whole bitmap) into dst of the
// target. 8-bit pixels go through the target's selected palette when it has one,
// else through the bitmap's colour table.
int PaintDisplayBitmap(IDisplayTarget& target, const TDisplayBitmap* bitmap, const TDisplayRect* src,
                       const TDisplayRect& dst);

// The colour of a pixel as 0x00RRGGBB, with y counted from the top row.
uint32_t DisplayBitmapPixel(const TDisplayBitmap* bitmap, int32_t x, int32_t y);

#endif
