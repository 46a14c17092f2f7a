/*
 * Holds 8-bit and 24-bit images in a plain struct that owns its pixel buffer while
 * DISPLAY_BITMAP_ALLOCATED is set. A bitmap is initialised, then given pixels, and only then can
 * it be edited, copied or painted; those calls check this state first and report a kBitmap code.
 * Operations that need a new buffer build it beside the old one and put the old header back if
 * memory runs out. Rows are stored bottom-up and 24-bit pixels as blue, green, red. Flipping,
 * mirroring, turning and inverting also update the Rotation, Mirrored and Inverted fields to match
 * the pixels.
 */
#include "DisplayBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int32_t strideFor(int32_t width, int32_t bitsPerPixel) {
  // Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes of which 15 are used. The product is taken in 64 bits because width times
  // depth can exceed int32_t.
  return static_cast<int32_t>(((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 4);
}

bool validDepth(int32_t bitsPerPixel) { return bitsPerPixel == 8 || bitsPerPixel == 24; }

// The precondition for touching pixels. The stride test lets loops over Width stay inside a row; a
// stride larger than needed is accepted.
bool isAllocated(const TDisplayBitmap* bitmap) {
  return bitmap && (bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap->Data && bitmap->Width > 0 &&
         bitmap->Height > 0 && validDepth(bitmap->BitsPerPixel) &&
         bitmap->BytesPerLine >= strideFor(bitmap->Width, bitmap->BitsPerPixel);
}

void greyColors(TDisplayColor* colors) {
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    colors[i] = TDisplayColor{v, v, v, 0};
  }
}

int bytesPerPixel(const TDisplayBitmap* bitmap) { return bitmap->BitsPerPixel / 8; }

// y counts from the bottom of the picture. The offset is computed in size_t, since it can exceed
// 32 bits in a large bitmap.
uint8_t* row(TDisplayBitmap* bitmap, int32_t y) {
  return bitmap->Data + static_cast<size_t>(y) * static_cast<size_t>(bitmap->BytesPerLine);
}

const uint8_t* row(const TDisplayBitmap* bitmap, int32_t y) {
  return bitmap->Data + static_cast<size_t>(y) * static_cast<size_t>(bitmap->BytesPerLine);
}

// Gives a bitmap new pixels of the given size; the old ones are freed.
// Pixels come zeroed unless the caller writes every one of them itself; the row
// padding is always zero.
int reshape(TDisplayBitmap* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel, bool zeroed = true) {
  const int32_t stride = strideFor(width, bitsPerPixel);
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  auto* data = static_cast<uint8_t*>(zeroed ? std::calloc(static_cast<size_t>(stride), static_cast<size_t>(height))
                                            : std::malloc(bytes > 0 ? bytes : 1));
  if (!data) return kBitmapNoMemory;
  // Without zeroing, only the bytes behind the last pixel are cleared: one per row for 5 pixels of
  // 24 bits.
  const size_t used = static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel / 8);
  if (!zeroed && used < static_cast<size_t>(stride))
    for (int32_t y = 0; y < height; ++y) std::memset(data + static_cast<size_t>(y) * stride + used, 0, stride - used);
  // The old pixels go only once the new ones exist, so a failed call leaves the bitmap as it was.
  // Colours and the remaining fields carry over.
  if (bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) std::free(bitmap->Data);
  bitmap->StructSize = sizeof(TDisplayBitmap);
  bitmap->Width = width;
  bitmap->Height = height;
  bitmap->BitsPerPixel = bitsPerPixel;
  bitmap->BytesPerLine = stride;
  bitmap->Data = data;
  bitmap->Flags |= DISPLAY_BITMAP_ALLOCATED;
  return kBitmapOk;
}

// Rewrites every pixel from a copy of the old pixels: dst(x, y) = old(map(x, y)).
template <typename Map>
int remap(TDisplayBitmap* bitmap, int32_t width, int32_t height, Map map) {
  // A shallow copy that holds the old pixel pointer. It is written back whole if allocation fails;
  // otherwise its Data is freed at the end.
  TDisplayBitmap old = *bitmap;
  bitmap->Flags &= ~DISPLAY_BITMAP_ALLOCATED;  // keep the old pixels alive
  bitmap->Data = nullptr;
  const int rc = reshape(bitmap, width, height, old.BitsPerPixel);
  if (rc != kBitmapOk) {
    *bitmap = old;
    return rc;
  }
  const int bpp = bytesPerPixel(&old);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = row(bitmap, y);
    for (int32_t x = 0; x < width; ++x) {
      int32_t sx = 0, sy = 0;
      // map must return coordinates inside the old bitmap; they are not checked here.
      map(x, y, sx, sy);
      std::memcpy(out + x * bpp, row(&old, sy) + sx * bpp, static_cast<size_t>(bpp));
    }
  }
  std::free(old.Data);
  return kBitmapOk;
}

// A quarter turn into out (h wide, w high): out(x, y) = old(w-1-y, x) clockwise,
// old(y, h-1-x) the other way (rows are bottom-up). This part covers out rows
// y0..y1 and columns x0..x1, pixel by pixel.
template <int Bpp>
void turnPixels(const TDisplayBitmap& old, TDisplayBitmap* out, bool clockwise, int32_t y0, int32_t y1, int32_t x0,
                int32_t x1) {
  const int32_t w = old.Width, h = old.Height;
  const size_t stride = static_cast<size_t>(old.BytesPerLine);
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* o = row(out, y) + static_cast<size_t>(x0) * Bpp;
    // Along one output row the source column is fixed and the source row moves by one per pixel,
    // so a step is one stride up or down. For w = 3, h = 2, output (0, 0) comes from old (2, 0)
    // clockwise and from old (0, 1) the other way.
    const size_t column = static_cast<size_t>(clockwise ? w - 1 - y : y) * Bpp;
    const uint8_t* s = old.Data + static_cast<size_t>(clockwise ? x0 : h - 1 - x0) * stride + column;
    for (int32_t x = x0; x < x1; ++x, o += Bpp) {
      for (int b = 0; b < Bpp; ++b) o[b] = s[b];
      if (clockwise)
        s += stride;
      else
        s -= stride;
    }
  }
}

#if defined(__SSE2__)
// The bytes in one __m128i. It must stay a power of two for the rounding mask in turnBytes.
constexpr int32_t kBlock = 16;

// Sixteen rows of 16 bytes exchanged across the diagonal: x[j] becomes column j,
// from row 0 (byte 0) to row 15. Each stage interleaves twice as wide a unit.
void transpose16x16(__m128i (&x)[16]) {
  __m128i t[16];
  // Pairs neighbouring rows: t[0] holds columns 0 to 7 of rows 0 and 1, byte by byte in turn, and
  // t[8] columns 8 to 15 of the same rows.
  for (int i = 0; i < 8; ++i) {
    t[i] = _mm_unpacklo_epi8(x[2 * i], x[2 * i + 1]);
    t[i + 8] = _mm_unpackhi_epi8(x[2 * i], x[2 * i + 1]);
  }
  // Pairs become fours: x[0] now holds columns 0 to 3 of rows 0 to 3, and x[4] columns 4 to 7 of
  // those rows.
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 4; ++i) {
      x[i + 8 * h] = _mm_unpacklo_epi16(t[8 * h + 2 * i], t[8 * h + 2 * i + 1]);
      x[i + 8 * h + 4] = _mm_unpackhi_epi16(t[8 * h + 2 * i], t[8 * h + 2 * i + 1]);
    }
  // Fours become eights: t[0] holds columns 0 and 1 of rows 0 to 7, and t[1] the same columns of
  // rows 8 to 15.
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 2; ++i) {
      t[i + 4 * c] = _mm_unpacklo_epi32(x[2 * i + 4 * c], x[2 * i + 1 + 4 * c]);
      t[i + 4 * c + 2] = _mm_unpackhi_epi32(x[2 * i + 4 * c], x[2 * i + 1 + 4 * c]);
    }
  // The two halves meet: x[0] is column 0 of the sixteen rows and x[1] is column 1.
  for (int c = 0; c < 8; ++c) {
    x[2 * c] = _mm_unpacklo_epi64(t[2 * c], t[2 * c + 1]);
    x[2 * c + 1] = _mm_unpackhi_epi64(t[2 * c], t[2 * c + 1]);
  }
}
#endif

// 8-bit pixels: whole 16 x 16 blocks through register transposes, the edges
// (and everything without SSE2) pixel by pixel.
void turnBytes(const TDisplayBitmap& old, TDisplayBitmap* out, bool clockwise) {
  const int32_t w = old.Width, h = old.Height;
#if defined(__SSE2__)
  // Rounds down to whole blocks: a width of 37 gives wb = 32 and leaves 5 columns for turnPixels.
  const int32_t wb = w & ~(kBlock - 1), hb = h & ~(kBlock - 1);
  const size_t stride = static_cast<size_t>(old.BytesPerLine);
  __m128i m[kBlock];
  // Tiles of 4 x 4 blocks, so that the cache lines read and written are used whole.
  constexpr int32_t kTile = 4 * kBlock;
  for (int32_t r0 = 0; r0 < hb; r0 += kTile)
    for (int32_t c0 = 0; c0 < wb; c0 += kTile)
      for (int32_t r = r0; r < std::min(r0 + kTile, hb); r += kBlock)
        for (int32_t c = c0; c < std::min(c0 + kTile, wb); c += kBlock) {
          // Counter-clockwise the rows go in from the top, so each column comes out reversed.
          for (int i = 0; i < kBlock; ++i)
            m[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                old.Data + static_cast<size_t>(clockwise ? r + i : r + kBlock - 1 - i) * stride + c));
          transpose16x16(m);
          for (int j = 0; j < kBlock; ++j) {
            // Old column c + j becomes one output row. Counter-clockwise, old row r + 15 lands
            // leftmost, at x = h - 16 - r: with h = 20 and r = 0 the block fills x = 4 to 19.
            uint8_t* to = clockwise ? row(out, w - 1 - c - j) + r : row(out, c + j) + (h - kBlock - r);
            // Rows are padded to four bytes only, so a block need not start on a 16-byte boundary
            // and the unaligned store is required.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), m[j]);
          }
        }
#else
  const int32_t wb = 0, hb = 0;
#endif
  // The blocks leave an L-shaped rest. For w = 37, h = 20 the first call fills output rows 0 to 4
  // completely and the second fills columns 16 to 19 of rows 5 to 36. With wb and hb at 0 the
  // first call does the whole picture and the second has no rows.
  if (clockwise) {
    turnPixels<1>(old, out, true, 0, w - wb, 0, h);
    turnPixels<1>(old, out, true, w - wb, w, hb, h);
  } else {
    // The mirror image of the case above: the leftover old columns end up in the last output rows,
    // and the leftover old rows in the first output columns.
    turnPixels<1>(old, out, false, wb, w, 0, h);
    turnPixels<1>(old, out, false, 0, wb, 0, h - hb);
  }
}

// Handles ownership as remap does, but swaps width and height and skips the zeroing, which the
// turn would overwrite anyway.
int quarterTurn(TDisplayBitmap* bitmap, bool clockwise) {
  TDisplayBitmap old = *bitmap;
  bitmap->Flags &= ~DISPLAY_BITMAP_ALLOCATED;  // keep the old pixels alive
  bitmap->Data = nullptr;
  // The turn writes every pixel.
  const int rc = reshape(bitmap, old.Height, old.Width, old.BitsPerPixel, false);
  if (rc != kBitmapOk) {
    *bitmap = old;
    return rc;
  }
  if (old.BitsPerPixel == 8)
    turnBytes(old, bitmap, clockwise);
  else
    turnPixels<3>(old, bitmap, clockwise, 0, old.Width, 0, old.Height);
  std::free(old.Data);
  return kBitmapOk;
}

// Turns the pixels a quarter turn clockwise `turns` times; rows are bottom-up,
// so a clockwise turn on screen maps the new (x, y) to the old (W-1-y, x).
int turn(TDisplayBitmap* bitmap, int turns) {
  const int32_t w = bitmap->Width, h = bitmap->Height;
  // Three clockwise turns are done as one the other way. A half turn reverses both axes and keeps
  // the size.
  switch (turns & 3) {
    case 1: return quarterTurn(bitmap, true);
    case 2:
      return remap(bitmap, w, h, [w, h](int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
        sx = w - 1 - x;
        sy = h - 1 - y;
      });
    case 3: return quarterTurn(bitmap, false);
    default:
      return kBitmapOk;
  }
}

uint8_t luminance(uint8_t r, uint8_t g, uint8_t b) {
  // The weights add up to 1000, so white stays 255, and adding 500 rounds to nearest: pure red
  // gives (76245 + 500) / 1000 = 76.
  return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

uint8_t nearestIndex(const TDisplayColor* colors, uint8_t r, uint8_t g, uint8_t b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 256; ++i) {
    const long dr = colors[i].Red - r, dg = colors[i].Green - g, db = colors[i].Blue - b;
    const long d = dr * dr + dg * dg + db * db;
    // A negative distance means nothing is chosen yet. The strict comparison keeps the lowest
    // index among equal distances.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace

int InitDisplayBitmap(TDisplayBitmap* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (!bitmap || width < 1 || height < 1 || !validDepth(bitsPerPixel)) return kBitmapBadArgument;
  // Overwrites the struct without freeing anything, so a bitmap that owns pixels must go through
  // FreeDisplayBitmap first.
  std::memset(bitmap, 0, sizeof(TDisplayBitmap));
  bitmap->StructSize = sizeof(TDisplayBitmap);
  bitmap->Width = width;
  bitmap->Height = height;
  bitmap->BitsPerPixel = bitsPerPixel;
  bitmap->BytesPerLine = strideFor(width, bitsPerPixel);
  greyColors(bitmap->Colors);
  return kBitmapOk;
}

int AllocateDisplayBitmap(TDisplayBitmap* bitmap) {
  if (!bitmap || bitmap->Width < 1 || bitmap->Height < 1 || !validDepth(bitmap->BitsPerPixel))
    return kBitmapBadArgument;
  // reshape reads Flags to decide whether to free old pixels, so the struct must have been
  // initialised. Calling this again replaces the pixels with zeroed ones.
  return reshape(bitmap, bitmap->Width, bitmap->Height, bitmap->BitsPerPixel);
}

void FreeDisplayBitmap(TDisplayBitmap* bitmap) {
  if (!bitmap) return;
  // Pixels set from outside, without the flag, are not freed; only the pointer is dropped. Size,
  // depth and colours remain, so the bitmap can be allocated again.
  if (bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) std::free(bitmap->Data);
  bitmap->Data = nullptr;
  bitmap->Flags &= ~DISPLAY_BITMAP_ALLOCATED;
}

int CopyDisplayBitmapRect(TDisplayBitmap* target, const TDisplayBitmap* source, int32_t x, int32_t y,
                          int32_t width, int32_t height) {
  if (!target || target == source) return kBitmapBadArgument;
  if (!isAllocated(source)) return kBitmapNotAllocated;
  // Clips the rectangle to the source, with y counted from the bottom row. The sums are 64-bit so
  // that x + width cannot overflow: x = -10 with width 50 gives columns 0 to 39.
  int64_t left = x, bottom = y, right = int64_t{x} + width, top = int64_t{y} + height;
  if (left < 0) left = 0;
  if (bottom < 0) bottom = 0;
  if (right > source->Width) right = source->Width;
  if (top > source->Height) top = source->Height;
  if (right <= left || top <= bottom) return kBitmapBadArgument;
  const auto w = static_cast<int32_t>(right - left), h = static_cast<int32_t>(top - bottom);
  TDisplayBitmap copy;
  if (InitDisplayBitmap(&copy, w, h, source->BitsPerPixel) != kBitmapOk) return kBitmapBadArgument;
  const int rc = AllocateDisplayBitmap(&copy);
  if (rc != kBitmapOk) return rc;
  const int bpp = bytesPerPixel(source);
  for (int32_t r = 0; r < h; ++r)
    std::memcpy(row(&copy, r), row(source, static_cast<int32_t>(bottom) + r) + left * bpp,
                static_cast<size_t>(w) * bpp);
  std::memcpy(copy.Colors, source->Colors, sizeof(copy.Colors));
  copy.WindowCentre = source->WindowCentre;
  copy.WindowWidth = source->WindowWidth;
  copy.Rotation = source->Rotation;
  copy.Mirrored = source->Mirrored;
  copy.Inverted = source->Inverted;
  // The target gives up its old pixels only after the copy is complete, so earlier failures leave
  // it untouched. The assignment then hands over the new buffer. The target must be initialised,
  // because its Flags are read here.
  FreeDisplayBitmap(target);
  *target = copy;
  return kBitmapOk;
}

int ConvertDisplayBitmap(TDisplayBitmap* target, const TDisplayBitmap* source, int32_t bitsPerPixel) {
  if (!target || !validDepth(bitsPerPixel)) return kBitmapBadArgument;
  if (!isAllocated(source)) return kBitmapNotAllocated;
  TDisplayBitmap result = *source;
  // Clearing the flag in the copied header keeps reshape from freeing the source's pixels.
  result.Flags &= ~DISPLAY_BITMAP_ALLOCATED;
  result.Data = nullptr;
  const int rc = reshape(&result, source->Width, source->Height, bitsPerPixel);
  if (rc != kBitmapOk) return rc;
  for (int32_t y = 0; y < source->Height; ++y) {
    const uint8_t* in = row(source, y);
    uint8_t* out = row(&result, y);
    for (int32_t x = 0; x < source->Width; ++x) {
      uint8_t r, g, b;
      if (source->BitsPerPixel == 8) {
        const TDisplayColor& c = source->Colors[in[x]];
        r = c.Red, g = c.Green, b = c.Blue;
      } else {
        b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
      }
      if (bitsPerPixel == 8) {
        // Equal 8-bit depths copy the index and keep the colour table; only 24-bit input is
        // reduced to brightness.
        out[x] = source->BitsPerPixel == 8 ? in[x] : luminance(r, g, b);
      } else {
        out[3 * x] = b, out[3 * x + 1] = g, out[3 * x + 2] = r;
      }
    }
  }
  // The new indexes are brightness levels, so they need the grey table to show as such.
  if (bitsPerPixel == 8 && source->BitsPerPixel == 24) greyColors(result.Colors);
  // Nothing reads the source after this point, so target and source may be the same bitmap.
  FreeDisplayBitmap(target);
  *target = result;
  return kBitmapOk;
}

int FlipDisplayBitmap(TDisplayBitmap* bitmap) {
  if (!isAllocated(bitmap)) return kBitmapNotAllocated;
  std::vector<uint8_t> line(static_cast<size_t>(bitmap->BytesPerLine));
  // Swaps rows from the outside in; the middle row of an odd height stays where it is.
  for (int32_t top = 0, bottom = bitmap->Height - 1; top < bottom; ++top, --bottom) {
    std::memcpy(line.data(), row(bitmap, top), line.size());
    std::memcpy(row(bitmap, top), row(bitmap, bottom), line.size());
    std::memcpy(row(bitmap, bottom), line.data(), line.size());
  }
  // A flip is a mirror followed by a half turn.
  bitmap->Mirrored ^= 1;
  // A mirror reverses the sense of the recorded turns and the half turn adds two: 0 becomes 2, 1
  // stays 1, and 3 gives -1 & 3 = 3.
  bitmap->Rotation = (2 - bitmap->Rotation) & 3;
  return kBitmapOk;
}

int MirrorDisplayBitmap(TDisplayBitmap* bitmap) {
  if (!isAllocated(bitmap)) return kBitmapNotAllocated;
  const int bpp = bytesPerPixel(bitmap);
  for (int32_t y = 0; y < bitmap->Height; ++y) {
    uint8_t* line = row(bitmap, y);
    // Exchanges whole pixels byte by byte, so the blue, green, red order within a pixel survives.
    for (int32_t l = 0, r = bitmap->Width - 1; l < r; ++l, --r)
      for (int k = 0; k < bpp; ++k) std::swap(line[l * bpp + k], line[r * bpp + k]);
  }
  bitmap->Mirrored ^= 1;
  // Mirroring turns a clockwise rotation into the opposite one: 1 becomes 3, while 0 and 2 stay.
  bitmap->Rotation = (4 - bitmap->Rotation) & 3;
  return kBitmapOk;
}

int RotateDisplayBitmap(TDisplayBitmap* bitmap, int32_t angle, bool resize, uint32_t fill) {
  if (!isAllocated(bitmap)) return kBitmapNotAllocated;
  if (angle % 9000 != 0) return kBitmapBadArgument;
  // 9000 units are one quarter turn. The second step brings negative remainders into 0 to 3: -9000
  // gives -1 + 4 = 3.
  const int turns = ((angle / 9000) % 4 + 4) % 4;
  if (turns == 0) return kBitmapOk;
  const int32_t w = bitmap->Width, h = bitmap->Height;
  int rc = turn(bitmap, turns);
  if (rc != kBitmapOk) return rc;
  bitmap->Rotation = (bitmap->Rotation + turns) & 3;
  if (resize || turns == 2 || w == h) return kBitmapOk;

  // Keep the old size: centre the turned pixels and fill around them.
  TDisplayBitmap turned = *bitmap;
  bitmap->Flags &= ~DISPLAY_BITMAP_ALLOCATED;
  bitmap->Data = nullptr;
  rc = reshape(bitmap, w, h, turned.BitsPerPixel);
  if (rc != kBitmapOk) {
    *bitmap = turned;
    return rc;
  }
  uint8_t pixel[3];
  // With the flag set, the low byte of fill is a colour table index; otherwise fill holds red in
  // its lowest byte, then green, then blue, so 0x0000FF is red. For 8-bit bitmaps only pixel[0] is
  // used, and it holds an index.
  if (fill & kPaletteIndexFlag) {
    const TDisplayColor& c = turned.Colors[fill & 0xFF];
    pixel[0] = turned.BitsPerPixel == 8 ? static_cast<uint8_t>(fill & 0xFF) : c.Blue;
    pixel[1] = c.Green;
    pixel[2] = c.Red;
  } else {
    const auto r = static_cast<uint8_t>(fill), g = static_cast<uint8_t>(fill >> 8),
               b = static_cast<uint8_t>(fill >> 16);
    pixel[0] = turned.BitsPerPixel == 8 ? nearestIndex(turned.Colors, r, g, b) : b;
    pixel[1] = g;
    pixel[2] = r;
  }
  const int bpp = bytesPerPixel(bitmap);
  // An offset is negative where the turned picture is larger, which crops it. For w = 100, h = 60
  // the turned size is 60 x 100, so dx = 20 and dy = -20: columns 20 to 79 show turned rows 20 to
  // 79, and the rest is filled.
  const int32_t dx = (w - turned.Width) / 2, dy = (h - turned.Height) / 2;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = row(bitmap, y);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = x - dx, sy = y - dy;
      if (sx >= 0 && sy >= 0 && sx < turned.Width && sy < turned.Height)
        std::memcpy(out + x * bpp, row(&turned, sy) + sx * bpp, static_cast<size_t>(bpp));
      else
        std::memcpy(out + x * bpp, pixel, static_cast<size_t>(bpp));
    }
  }
  std::free(turned.Data);
  return kBitmapOk;
}

int InvertDisplayBitmap(TDisplayBitmap* bitmap) {
  if (!isAllocated(bitmap)) return kBitmapNotAllocated;
  const size_t used = static_cast<size_t>(bitmap->Width) * bytesPerPixel(bitmap);
  for (int32_t y = 0; y < bitmap->Height; ++y) {
    uint8_t* line = row(bitmap, y);
    // In an 8-bit bitmap the index is reversed, 10 becoming 245, while the colour table stays. A
    // second call restores the pixels.
    for (size_t i = 0; i < used; ++i) line[i] = static_cast<uint8_t>(255 - line[i]);
  }
  bitmap->Inverted ^= 1;
  return kBitmapOk;
}

int DisplayBitmapHistogram(const TDisplayBitmap* bitmap, uint32_t* table, int32_t entries) {
  if (!table || entries < 1) return kBitmapBadArgument;
  if (!isAllocated(bitmap)) return kBitmapNotAllocated;
  std::memset(table, 0, sizeof(uint32_t) * static_cast<size_t>(entries));
  for (int32_t y = 0; y < bitmap->Height; ++y) {
    const uint8_t* line = row(bitmap, y);
    for (int32_t x = 0; x < bitmap->Width; ++x) {
      const uint8_t level = bitmap->BitsPerPixel == 8
                                ? line[x]
                                : luminance(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
      // Levels at or above `entries` are not counted, and entries beyond 255 stay 0. For 8-bit
      // bitmaps the level is the raw index, not the brightness of its colour.
      if (level < entries) ++table[level];
    }
  }
  return kBitmapOk;
}

int GetDisplayBitmapColors(const TDisplayBitmap* bitmap, int32_t first, int32_t count, TDisplayColor* colors) {
  // The colour table is part of the struct, so no pixels need to be allocated for reading or
  // setting it.
  if (!bitmap || !colors || first < 0 || count < 0 || first + count > 256) return kBitmapBadArgument;
  std::memcpy(colors, bitmap->Colors + first, sizeof(TDisplayColor) * static_cast<size_t>(count));
  return kBitmapOk;
}

int SetDisplayBitmapColors(TDisplayBitmap* bitmap, int32_t first, int32_t count, const TDisplayColor* colors) {
  if (!bitmap || !colors || first < 0 || count < 0 || first + count > 256) return kBitmapBadArgument;
  std::memcpy(bitmap->Colors + first, colors, sizeof(TDisplayColor) * static_cast<size_t>(count));
  return kBitmapOk;
}

TDisplayPalette MakeDisplayPalette(const TDisplayBitmap* bitmap) {
  TDisplayPalette palette;
  // Without a bitmap the palette is the grey ramp.
  if (bitmap)
    std::memcpy(palette.Entries, bitmap->Colors, sizeof(palette.Entries));
  else
    greyColors(palette.Entries);
  return palette;
}

int PaintDisplayBitmap(IDisplayTarget& target, const TDisplayBitmap* bitmap, const TDisplayRect* src,
                       const TDisplayRect& dst) {
  if (!isAllocated(bitmap)) return kBitmapNotAllocated;
  TDisplayRect source = src ? *src : TDisplayRect{0, 0, bitmap->Width, bitmap->Height};
  // A rectangle that reaches outside the bitmap is refused, not clipped as in
  // CopyDisplayBitmapRect.
  if (source.Left < 0 || source.Top < 0 || source.Right > bitmap->Width || source.Bottom > bitmap->Height ||
      source.Right <= source.Left || source.Bottom <= source.Top || dst.Right <= dst.Left ||
      dst.Bottom <= dst.Top)
    return kBitmapBadArgument;
  const TDisplayColor* colors = bitmap->Colors;
  // For 8-bit bitmaps a palette selected in the target takes precedence over the bitmap's own
  // colours.
  if (bitmap->BitsPerPixel == 8 && target.SelectedPalette()) colors = target.SelectedPalette();
  target.StretchRows(dst, source, *bitmap, colors);
  return kBitmapOk;
}

uint32_t DisplayBitmapPixel(const TDisplayBitmap* bitmap, int32_t x, int32_t y) {
  if (!isAllocated(bitmap) || x < 0 || y < 0 || x >= bitmap->Width || y >= bitmap->Height) return 0;
  // Here y counts from the top of the picture, so y = 0 reads the last stored row.
  const uint8_t* line = row(bitmap, bitmap->Height - 1 - y);
  if (bitmap->BitsPerPixel == 8) {
    const TDisplayColor& c = bitmap->Colors[line[x]];
    return (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
  }
  // Red lands in bits 16 to 23, the reverse of the fill order in RotateDisplayBitmap. A black
  // pixel gives 0, the same value as a position outside the bitmap.
  return (uint32_t{line[3 * x + 2]} << 16) | (uint32_t{line[3 * x + 1]} << 8) | line[3 * x];
}
