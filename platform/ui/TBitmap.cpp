/*
 * Keeps the pixels as a QImage inside a GDI table object, so the bitmap handle, the memory canvas
 * and direct pixel access all reach the same image. Resizing, converting, assigning and loading
 * build a complete new image and hand it to setImage, which stores it with its format and calls
 * changed. That drops the cached palette handle and fires OnChange, so other state such as m_alpha
 * and m_palette is set beforehand. m_format is the format asked for, while the image may be stored
 * with more bits.
 */
#include "TBitmap.h"

#include "AtomicFile.h"
#include "BmpFile.h"
#include "EInvalidGraphic.h"
#include "Gdi.h"
#include "GdiObject.h"
#include "RasterOps.h"
#include "TCanvas.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <QFileInfo>

namespace {

// The bits really stored per pixel. Formats that share a storage, such as pf15bit and pf24bit, can
// be switched without converting pixels.
int storageBits(TPixelFormat f) {
  switch (f) {
    case pf1bit: return 1;
    case pf4bit:
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit:
    case pf24bit: return 24;
    default: return 32;
  }
}

// The alpha format matters for 32-bit storage only, where afDefined and afPremultiplied share the
// premultiplied format.
QImage::Format storageFormat(TPixelFormat f, TAlphaFormat alpha) {
  switch (storageBits(f)) {
    case 1: return QImage::Format_Mono;
    case 8: return QImage::Format_Indexed8;
    case 24: return QImage::Format_BGR888;
    default:
      return alpha == afIgnored ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  }
}

// Swaps the byte order: a COLORREF has red in its lowest byte, a QRgb has it above green and blue.
// So 0x0000FF, pure red, becomes 0xFFFF0000.
QVector<QRgb> qtable(const std::vector<uint32_t>& colors) {
  QVector<QRgb> t;
  for (uint32_t c : colors) t << qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  return t;
}

// A new image of the format, black.
QImage blank(int w, int h, QImage::Format f, const QVector<QRgb>& table) {
  QImage img(w, h, f);
  if (img.isNull()) throw EInvalidGraphic("Out of memory for a bitmap of " + std::to_string(w) +
                                          " x " + std::to_string(h));
  if (f == QImage::Format_Mono) img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  if (f == QImage::Format_Indexed8) img.setColorTable(table);
  // RGB32 expects 0xFF in its unused top byte. For the others zero means entry 0 of the colour
  // table, black in BGR888, or fully transparent black in the premultiplied format.
  if (f == QImage::Format_RGB32)
    img.fill(0xFF000000u);
  else
    img.fill(0);
  return img;
}

}  // namespace

TBitmap::TBitmap() : m_canvas(std::make_unique<TCanvas>(DeviceContext::Kind::Memory)) {
  m_handle = static_cast<HBITMAP>(GdiTable::add(std::make_unique<GdiObject>(GdiKind::Bitmap)));
  m_canvas->DC()->Select(m_handle);
  // Forwards drawing on the canvas to the bitmap's own OnChange, looked up at each call, so it may
  // be set later. The captured this is one reason the bitmap cannot be copied.
  m_canvas->OnChange = [this] {
    if (OnChange) OnChange();
  };
}

TBitmap::~TBitmap() {
  // The canvas goes first, so that its device context no longer uses the bitmap when the handle is
  // deleted.
  m_canvas.reset();
  DeleteObject(m_handle);
  if (m_paletteHandle) DeleteObject(m_paletteHandle);
}

// Looked up through the handle on each call, so no pointer into the table is kept. The image lives
// outside this object, which is why a const method can return it for writing.
QImage& TBitmap::image() const { return GdiTable::find(m_handle)->image; }
QImage& TBitmap::Image() { return image(); }
const QImage& TBitmap::Image() const { return image(); }

int TBitmap::Width() const { return image().width(); }
int TBitmap::Height() const { return image().height(); }
bool TBitmap::Empty() const { return image().isNull() || Width() <= 0 || Height() <= 0; }

void TBitmap::SetWidth(int width) { SetSize(width, Height()); }
void TBitmap::SetHeight(int height) { SetSize(Width(), height); }

// Palette builds the handle again on demand, so a palette handle fetched earlier must not be used
// after a change.
void TBitmap::changed() {
  if (m_paletteHandle) DeleteObject(m_paletteHandle);  // still selected: that context keeps it
  m_paletteHandle = nullptr;
  if (OnChange) OnChange();
}

void TBitmap::setImage(const QImage& img, TPixelFormat format) {
  image() = img;
  m_format = format;
  changed();
}

void TBitmap::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (width == Width() && height == Height()) return;
  // The limit is 2^28 pixels: 16384 x 16384 just passes, 16385 x 16384 throws. The product is
  // taken in 64 bits because it could overflow an int.
  if (int64_t(width) * height > (int64_t(1) << 28))
    throw EInvalidGraphic("Bitmap too large: " + std::to_string(width) + " x " +
                          std::to_string(height));
  // A zero side drops the image but keeps m_format, which the next SetSize uses again.
  if (width == 0 || height == 0) {
    setImage(QImage(), m_format);
    return;
  }
  QImage::Format f = storageFormat(m_format, m_alpha);
  QVector<QRgb> table = f == QImage::Format_Indexed8 ? qtable(paletteColors()) : QVector<QRgb>();
  QImage next = blank(width, height, f, table);
  const QImage& old = image();
  // The kept indices need the old colour table to keep their colours.
  if (!old.isNull() && old.format() == f) {
    // Keep the pixels that still fit, top left.
    if (f == QImage::Format_Indexed8) next.setColorTable(old.colorTable());
    int w = std::min(width, old.width()), h = std::min(height, old.height());
    // Bytes per row to copy, without padding: 10 pixels take (10 + 7) / 8 = 2 bytes in monochrome
    // and 10 * 24 / 8 = 30 bytes in 24 bits.
    int bytes = f == QImage::Format_Mono ? (w + 7) / 8 : w * old.depth() / 8;
    for (int y = 0; y < h; ++y) {
      uchar* dst = next.scanLine(y);
      const uchar* src = old.constScanLine(y);
      // The last byte is only partly used, so it is merged bit by bit. For w = 10 one whole byte
      // is copied, then keep is 0xFF << 6 cut to 0xC0: the top two bits come from the old row and
      // the other six stay black.
      if (f == QImage::Format_Mono && w % 8) {
        std::memcpy(dst, src, size_t(bytes - 1));
        uchar keep = uchar(0xFF << (8 - w % 8));
        dst[bytes - 1] = uchar((src[bytes - 1] & keep) | (dst[bytes - 1] & ~keep));
      } else {
        std::memcpy(dst, src, size_t(bytes));
      }
    }
  }
  setImage(next, m_format);
}

// Colours for 8 bits: the bitmap's palette, else the palette selected into its canvas,
// else the halftone palette.
std::vector<uint32_t> TBitmap::paletteColors() const {
  if (!m_palette.empty()) return m_palette;
  std::vector<uint32_t> colors;
  GdiObject* selected = m_canvas->DC()->SelectedPalette();
  // A stock palette counts as none selected.
  const std::vector<PALETTEENTRY>& entries =
      selected && !selected->stock ? selected->entries : HalftonePaletteEntries();
  for (const PALETTEENTRY& e : entries) colors.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
  return colors;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == pfCustom) return;
  QImage::Format target = storageFormat(format, m_alpha);
  const QImage& old = image();
  // The storage stays the same or there are no pixels, so only the label changes. An indexed image
  // also takes the colours of m_palette, if there are any, and keeps its indices.
  if (old.isNull() || old.format() == target) {
    if (old.format() == QImage::Format_Indexed8 && target == QImage::Format_Indexed8 &&
        !m_palette.empty())
      image().setColorTable(qtable(m_palette));
    m_format = format;
    changed();
    return;
  }
  int w = old.width(), h = old.height();
  QImage src = old;
  PixelImage in(src);
  std::vector<uint32_t> colors = paletteColors();
  QImage next = blank(w, h, target, qtable(colors));
  PixelImage out(next);
  // Monochrome to colour: 0 is the font colour, 1 the brush colour; colour to
  // monochrome: the brush colour becomes 1, everything else 0.
  COLORREF zero = ColorToRGB(m_canvas->Font->Color());
  // Cut to the 24 colour bits, as the pixel colours are in the comparison below.
  COLORREF one = ColorToRGB(m_canvas->Brush->Color()) & 0xFFFFFF;
  std::vector<uint32_t> row(static_cast<size_t>(w)), res(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    in.readRow(y, 0, w, row.data());
    for (int x = 0; x < w; ++x) {
      uint32_t v = row[size_t(x)];
      // Three cases: monochrome to colour picks one of the two canvas colours, anything to
      // monochrome yields a bit, and the rest converts by colour value. With a white brush, white
      // pixels become 1 and light grey ones 0, since the match is exact.
      if (in.depth() == 1 && out.depth() != 1) {
        res[size_t(x)] = out.rawOf(v ? one : zero);
      } else if (out.depth() == 1) {
        res[size_t(x)] = in.depth() == 1 ? v : ((in.colorOf(v) & 0xFFFFFF) == one ? 1u : 0u);
      } else {
        res[size_t(x)] = out.rawOf(in.colorOf(v));
      }
    }
    out.writeRow(y, 0, w, res.data());
  }
  setImage(next, format);
}

bool TBitmap::Monochrome() const { return storageBits(m_format) == 1; }

// The earlier colour format is not remembered: a pf8bit bitmap switched to monochrome and back
// ends up as pfDevice.
void TBitmap::SetMonochrome(bool mono) {
  if (mono == Monochrome()) return;
  if (mono)
    SetPixelFormat(pf1bit);
  else if (m_format == pf1bit)
    SetPixelFormat(pfDevice);
}

void TBitmap::SetAlphaFormat(TAlphaFormat format) {
  if (format == m_alpha) return;
  m_alpha = format;
  QImage::Format target = storageFormat(m_format, m_alpha);
  // Bitmaps stored in fewer than 32 bits have the same target before and after, so for them only
  // m_alpha changes.
  if (!image().isNull() && image().format() != target)
    setImage(image().convertToFormat(target), m_format);
}

// Built on first use and cached until changed drops it. An indexed image supplies its actual
// colour table, other formats the stored m_palette; without entries the result is null and nothing
// is cached.
HPALETTE TBitmap::Palette() {
  if (m_paletteHandle) return m_paletteHandle;
  std::vector<PALETTEENTRY> entries;
  if (image().format() == QImage::Format_Indexed8) {
    for (QRgb c : image().colorTable())
      entries.push_back({BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)), 0});
  } else {
    for (uint32_t c : m_palette) entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
  }
  if (entries.empty()) return nullptr;
  // LOGPALETTE ends in an array of entries, so the buffer needs room for them behind the header.
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(entries.size());
  std::copy(entries.begin(), entries.end(), lp->palPalEntry);
  m_paletteHandle = CreatePalette(lp);
  return m_paletteHandle;
}

void TBitmap::SetPalette(HPALETTE palette) {
  std::vector<PALETTEENTRY> entries(256);
  UINT n = GetPaletteEntries(palette, 0, 256, entries.data());
  m_palette.clear();
  for (UINT i = 0; i < n; ++i)
    m_palette.push_back(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
  // If the handle yields no entries, m_palette is emptied but an indexed image keeps its colour
  // table.
  if (image().format() == QImage::Format_Indexed8 && n > 0) image().setColorTable(qtable(m_palette));
  changed();
}

// An empty bitmap has height 0, so every index throws. Writing through the pointer does not fire
// OnChange, and the pointer is void once the image is replaced.
uint8_t* TBitmap::ScanLine(int y) {
  if (y < 0 || y >= Height()) throw EInvalidGraphic("Scan line index out of range");
  return image().scanLine(y);
}

void TBitmap::Assign(const TBitmap* source) {
  if (!source || source == this) return;
  m_alpha = source->m_alpha;
  m_palette = source->m_palette;
  // A deep copy, so the two bitmaps share no pixels. It comes last because setImage fires
  // OnChange, and a handler should see the new palette and alpha format.
  setImage(source->image().copy(), source->m_format);
}

// An unknown handle or the bitmap's own is ignored. Handle() keeps its value, as only the pixels
// move over; the format is inferred from the image, and a layout not listed counts as pf32bit.
void TBitmap::SetHandle(HBITMAP Value) {
  GdiObject* o = GdiTable::find(Value, GdiKind::Bitmap);
  if (!o || Value == m_handle) return;
  const QImage::Format f = o->image.format();
  const TPixelFormat format = f == QImage::Format_Mono || f == QImage::Format_MonoLSB ? pf1bit
                              : f == QImage::Format_Indexed8                         ? pf8bit
                              : f == QImage::Format_BGR888                           ? pf24bit
                                                                                     : pf32bit;
  m_alpha = afIgnored;
  m_palette.clear();
  if (format == pf1bit || format == pf8bit)
    for (QRgb c : o->image.colorTable()) m_palette.push_back(RGB(qRed(c), qGreen(c), qBlue(c)));
  setImage(o->image.copy(), format);
  // Deleted only after the copy, because o points into the object behind this handle.
  DeleteObject(Value);
}

void TBitmap::LoadFromBytes(const std::vector<uint8_t>& bytes) {
  int bits = 0;
  // Read before any member is touched, so a file that makes it throw leaves the bitmap as it was.
  // The file's own depth comes back in bits and decides m_format, whatever the storage of img.
  QImage img = BmpFile::read(bytes, &bits);
  TPixelFormat f = bits == 1    ? pf1bit
                   : bits == 4  ? pf4bit
                   : bits == 8  ? pf8bit
                   : bits == 16 ? pf16bit
                   : bits == 24 ? pf24bit
                                : pf32bit;
  m_alpha = afIgnored;
  m_palette.clear();
  if (img.format() == QImage::Format_Indexed8 || img.format() == QImage::Format_Mono)
    for (QRgb c : img.colorTable()) m_palette.push_back(RGB(qRed(c), qGreen(c), qBlue(c)));
  setImage(img, f);
}

void TBitmap::LoadFromFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    throw EInvalidGraphic("Cannot open file \"" + path + "\"");
  // A thumbnail or header bitmap; anything larger than a full-size bitmap is no BMP.
  if (file.size() > (qint64(1) << 30)) throw EInvalidGraphic("Bitmap file too large: " + path);
  QByteArray data = file.readAll();
  LoadFromBytes(std::vector<uint8_t>(data.begin(), data.end()));
}

std::vector<uint8_t> TBitmap::SaveToBytes() const {
  if (Empty()) throw EInvalidGraphic("Cannot save an empty bitmap");
  // Only the stored image is passed on, not m_format, so a pf16bit bitmap is handed over as its
  // 24-bit image.
  return BmpFile::write(image());
}

void TBitmap::SaveToFile(const std::string& path) const {
  // Encoded first, so an empty bitmap throws before the file on disk is touched.
  std::vector<uint8_t> bytes = SaveToBytes();
  if (!uidetail::WriteFileAtomically(path, std::string(bytes.begin(), bytes.end())))
    throw EInvalidGraphic("Cannot create file \"" + path + "\"");
}
