/*
 * Converts between BMP file bytes and QImage. Reading checks the header, then gathers bit masks
 * and colour table while a running position moves past them, and finally decodes either run-length
 * data or fixed-size rows; a failed check throws EInvalidGraphic through fail. Writing goes the
 * other way, with a 40-byte header, an optional colour table and uncompressed rows. Multi-byte
 * header fields go through the little-endian helpers, so neither alignment nor host byte order
 * matters for them.
 */
#include "BmpFile.h"

#include "EInvalidGraphic.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kInvalid = "Bitmap image is not valid";
constexpr int64_t kMaxPixels = int64_t(1) << 28;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

[[noreturn]] void fail(const char* why) { throw EInvalidGraphic(std::string(kInvalid) + ": " + why); }

// One channel of a bit-field pixel, scaled to 0..255.
uint32_t field(uint32_t v, uint32_t mask) {
  // An empty mask gives 0 and must return here, since the loop below would find no set bit to stop
  // at.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t m = mask >> shift;
  uint32_t value = (v >> shift) & m;
  // Stretches the channel so that its maximum becomes 255: a 5-bit 31 gives 255 and 16 gives 131.
  // The 64-bit product keeps wide masks from overflowing.
  return m == 0xFF ? value : uint32_t(uint64_t(value) * 255 / m);
}

// Run-length rows (bottom-up) into an 8-bit image; pixels outside are dropped.
void decodeRle(const uint8_t* data, size_t size, bool four, QImage& img) {
  int w = img.width(), h = img.height();
  int x = 0, y = 0;
  size_t i = 0;
  auto put = [&](uint8_t index) {
    // Row 0 of the data is the bottom row of the image. x advances even when the pixel is dropped,
    // so an overlong run does not shift into the next row.
    if (x >= 0 && x < w && y >= 0 && y < h) img.scanLine(h - 1 - y)[x] = index;
    ++x;
  };
  while (i + 1 < size) {
    uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      // With 4 bits the value holds two pixels used in turn, high half first: count 3 with 0x12
      // gives 1, 2, 1.
      for (int k = 0; k < count; ++k)
        put(four ? uint8_t((k & 1) ? value & 0xF : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      if (i + 1 >= size) return;
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else {  // absolute run of `value` pixels, padded to 16 bits
      size_t bytes = four ? (size_t(value) + 1) / 2 : value;
      if (i + bytes > size) return;
      for (int k = 0; k < value; ++k) {
        uint8_t b = data[i + size_t(four ? k / 2 : k)];
        put(four ? uint8_t((k & 1) ? b & 0xF : b >> 4) : b);
      }
      // Skips the padding as well: 5 pixels of 4 bits take 3 bytes, and i moves on by 4.
      i += (bytes + 1) & ~size_t(1);
    }
    if (y >= h) return;
  }
}

}  // namespace

QImage BmpFile::read(const std::vector<uint8_t>& bytes, int* bitsPerPixel) {
  const size_t n = bytes.size();
  const uint8_t* p = bytes.data();
  if (n < 26 || p[0] != 'B' || p[1] != 'M') fail("no bitmap file header");
  uint32_t offBits = u32(p + 10);
  uint32_t hsize = u32(p + 14);
  // n is at least 26 here, so n - 14 cannot wrap. Once this passes, the whole header lies inside
  // the file and its fields can be read without further checks.
  if (hsize < 12 || hsize > n - 14) fail("header out of the file");
  // 64 bits wide, so that negating the lowest 32-bit height and multiplying width by height cannot
  // overflow.
  int64_t w, h;
  uint32_t planes, bits, comp = 0, clrUsed = 0;
  bool core = hsize < 40;
  if (core) {
    if (hsize != 12) fail("unknown header");
    w = u16(p + 18);
    h = u16(p + 20);
    planes = u16(p + 22);
    bits = u16(p + 24);
  } else {
    w = int32_t(u32(p + 18));
    h = int32_t(u32(p + 22));
    planes = u16(p + 26);
    bits = u16(p + 28);
    comp = u32(p + 30);
    clrUsed = u32(p + 46);
  }
  bool topDown = h < 0;
  if (topDown) h = -h;
  if (planes != 1) fail("planes");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    fail("bits per pixel");
  if (w <= 0 || h <= 0 || w * h > kMaxPixels) fail("size");
  bool rle = comp == 1 || comp == 2;
  if (comp > 3 || (comp == 1 && bits != 8) || (comp == 2 && bits != 4) ||
      (comp == 3 && bits != 16 && bits != 32) || (rle && topDown))
    fail("compression");

  size_t pos = 14 + hsize;
  uint32_t masks[3] = {0, 0, 0};
  if (comp == 3) {
    // The masks start at offset 54 in a header of 52 bytes or more, which pos has already passed.
    // With a shorter header they follow it, and pos must step over their 12 bytes to reach the
    // colour table or pixels.
    size_t at = hsize >= 52 ? 14 + 40 : pos;
    if (at + 12 > n) fail("bit fields out of the file");
    for (int i = 0; i < 3; ++i) masks[i] = u32(p + at + 4 * size_t(i));
    if (hsize < 52) pos += 12;
  } else if (bits == 16) {
    masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF;
  }

  QVector<QRgb> table;
  if (bits <= 8) {
    uint32_t max = 1u << bits;
    // A declared count of 0, or one too large for the depth, means the full table.
    uint32_t count = clrUsed && clrUsed < max ? clrUsed : max;
    size_t entry = core ? 3 : 4;
    // The table may not run into the pixel data when the header places that after it. An 8-bit
    // file with a 40-byte header, pixels at 310 and no declared count would need 1024 bytes from
    // 54 on, so count drops from 256 to (310 - 54) / 4 = 64.
    size_t limit = offBits > pos ? std::min<size_t>(offBits, n) : n;
    if (pos + count * entry > limit) {
      // Some writers store fewer entries than they declare: take what is there.
      count = uint32_t((limit > pos ? limit - pos : 0) / entry);
      if (count == 0) fail("colour table out of the file");
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = p + pos + i * entry;
      table << qRgb(e[2], e[1], e[0]);
    }
    pos += count * entry;
    while (uint32_t(table.size()) < max && bits == 1) table << qRgb(255, 255, 255);
  }
  // An offset of 0 means that the pixels follow directly after what has been read so far.
  size_t data = offBits ? offBits : pos;
  if (data >= n) fail("no pixel data");

  *bitsPerPixel = int(bits);
  int W = int(w), H = int(h);
  if (rle) {
    QImage img(W, H, QImage::Format_Indexed8);
    if (img.isNull()) fail("out of memory");
    img.setColorTable(table);
    img.fill(0);
    decodeRle(p + data, n - data, bits == 4, img);
    // The table may be shorter than the depth allows, so larger indices are pulled back to its
    // last entry. The same limit is applied to uncompressed 4-bit and 8-bit rows.
    int maxIndex = std::max(0, int(table.size()) - 1);
    for (int y = 0; y < H; ++y) {
      uchar* row = img.scanLine(y);
      for (int x = 0; x < W; ++x) row[x] = uchar(std::min<int>(row[x], maxIndex));
    }
    return img;
  }
  // Rows are padded to 4 bytes: 10 pixels of 24 bits need 30 bytes and take 32.
  int64_t stride = (w * bits + 31) / 32 * 4;
  // This single check covers every row, so the loops below read without testing bounds.
  if (int64_t(data) + stride * h > int64_t(n)) fail("pixel data truncated");

  QImage::Format format = bits == 1   ? QImage::Format_Mono
                          : bits <= 8 ? QImage::Format_Indexed8
                          : bits <= 24 ? QImage::Format_BGR888
                                       : QImage::Format_RGB32;
  QImage img(W, H, format);
  if (img.isNull()) fail("out of memory");
  if (bits <= 8) img.setColorTable(table);
  int maxIndex = std::max(0, int(table.size()) - 1);
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = p + data + size_t(stride) * size_t(topDown ? y : H - 1 - y);
    uchar* out = img.scanLine(y);
    switch (bits) {
      case 1:
        std::memcpy(out, row, size_t((W + 7) / 8));
        break;
      case 4:
        for (int x = 0; x < W; ++x)
          out[x] = uchar(std::min<int>((x & 1) ? row[x / 2] & 0xF : row[x / 2] >> 4, maxIndex));
        break;
      case 8:
        for (int x = 0; x < W; ++x) out[x] = uchar(std::min<int>(row[x], maxIndex));
        break;
      case 16:
        for (int x = 0; x < W; ++x) {
          uint32_t v = u16(row + 2 * x);
          // Format_BGR888 stores blue first, hence the reversed masks: 0x7C00 with the default
          // masks becomes 0, 0, 255.
          out[3 * x] = uchar(field(v, masks[2]));
          out[3 * x + 1] = uchar(field(v, masks[1]));
          out[3 * x + 2] = uchar(field(v, masks[0]));
        }
        break;
      case 24:
        std::memcpy(out, row, size_t(3 * W));
        break;
      default: {
        uint32_t* o = reinterpret_cast<uint32_t*>(out);
        for (int x = 0; x < W; ++x) {
          uint32_t v = u32(row + 4 * x);
          o[x] = 0xFF000000u | (field(v, masks[0]) << 16) | (field(v, masks[1]) << 8) |
                 field(v, masks[2]);
        }
        break;
      }
    }
  }
  return img;
}

// The image format decides the depth; formats that have no direct counterpart here are converted
// first. A 4-bit file that was read as Format_Indexed8 is therefore written with 8 bits.
std::vector<uint8_t> BmpFile::write(const QImage& source) {
  QImage img = source;
  int bits;
  switch (img.format()) {
    case QImage::Format_Mono: bits = 1; break;
    case QImage::Format_MonoLSB: img = img.convertToFormat(QImage::Format_Mono); bits = 1; break;
    case QImage::Format_Indexed8: bits = 8; break;
    case QImage::Format_BGR888: bits = 24; break;
    case QImage::Format_RGB888: img = img.convertToFormat(QImage::Format_BGR888); bits = 24; break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: bits = 32; break;
    default: img = img.convertToFormat(QImage::Format_RGB32); bits = 32; break;
  }
  int w = img.width(), h = img.height();
  QVector<QRgb> table;
  if (bits <= 8) {
    table = img.colorTable();
    if (bits == 1 && table.size() < 2) table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    if (table.isEmpty()) table << qRgb(0, 0, 0);
    if (table.size() > (1 << bits)) table.resize(1 << bits);
  }
  size_t stride = (size_t(w) * size_t(bits) + 31) / 32 * 4;
  size_t tableBytes = size_t(table.size()) * 4;
  size_t off = 14 + 40 + tableBytes;
  // Zero-filled, so row padding and header fields not set below are 0.
  std::vector<uint8_t> out(off + stride * size_t(h), 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, uint32_t(out.size()));
  put32(out, 10, uint32_t(off));
  put32(out, 14, 40);
  put32(out, 18, uint32_t(w));
  put32(out, 22, uint32_t(h));
  put16(out, 26, 1);
  put16(out, 28, uint32_t(bits));
  put32(out, 30, 0);
  put32(out, 34, uint32_t(stride * size_t(h)));
  // 0 stands for a full table, so a count is stored only when there are fewer entries.
  put32(out, 46, bits <= 8 && table.size() < (1 << bits) ? uint32_t(table.size()) : 0);
  for (int i = 0; i < table.size(); ++i) {
    size_t at = 54 + 4 * size_t(i);
    out[at] = uint8_t(qBlue(table[i]));
    out[at + 1] = uint8_t(qGreen(table[i]));
    out[at + 2] = uint8_t(qRed(table[i]));
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* row = out.data() + off + stride * size_t(h - 1 - y);
    const uchar* in = img.constScanLine(y);
    switch (bits) {
      case 1: {
        size_t bytes = size_t((w + 7) / 8);
        std::memcpy(row, in, bytes);
        // Clears the bits beyond the width: with w = 10 the last byte keeps its top two bits, mask
        // 0xC0.
        if (w % 8) row[bytes - 1] &= uint8_t(0xFF << (8 - w % 8));
        break;
      }
      case 8: std::memcpy(row, in, size_t(w)); break;
      case 24: std::memcpy(row, in, size_t(3 * w)); break;
      default: {
        const uint32_t* px = reinterpret_cast<const uint32_t*>(in);
        bool alpha = img.format() != QImage::Format_RGB32;
        for (int x = 0; x < w; ++x) {
          // The top byte of Format_RGB32 carries no alpha and is written as 0; the ARGB formats
          // keep theirs as stored.
          uint32_t v = alpha ? px[x] : (px[x] & 0xFFFFFF);
          std::memcpy(row + 4 * x, &v, 4);
        }
        break;
      }
    }
  }
  return out;
}
