#include "TBrowserThumbnail.h"

#include "DisplaySurface.h"
#include "Gdi.h"
#include "MediumFiles.h"
#include "QVFileWriter.h"
#include "SysUtils.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TImageLoader.h"
#include "TImageStore.h"
#include "TNEWDATAFORM.h"
#include "TRenderLibTable.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int32_t kConvertFlags = 0x40;

// The scout mark: five parallel lines, from and to.
constexpr int kScoutLines[5][4] = {
    {5, 25, 40, 8}, {7, 28, 42, 11}, {9, 31, 44, 14}, {11, 34, 46, 17}, {13, 37, 48, 20}};

class FrameBitmap {
public:
  FrameBitmap() : bitmap{} {}
  ~FrameBitmap() { FreeDisplayBitmap(&bitmap); }
  FrameBitmap(const FrameBitmap&) = delete;
  FrameBitmap& operator=(const FrameBitmap&) = delete;
  bool Allocated() const { return (bitmap.Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap.Data; }
  TDisplayBitmap bitmap;
};

bool IsGreyRamp(const TDisplayBitmap& bitmap) {
  for (int i = 0; i < 256; ++i) {
    const TDisplayColor& c = bitmap.Colors[i];
    if (c.Red != i || c.Green != i || c.Blue != i) return false;
  }
  return true;
}

// The distinct colours of a picture, up to a limit, each with the index it
// gets in their sorted order: a small open-addressed table, as a thumbnail has
// 2,500 pixels and rarely more than a few dozen colours.
class ColourIndex {
public:
  // False when there are more than 256 colours.
  bool Collect(const std::vector<COLORREF>& pixels) {
    for (const COLORREF colour : pixels) {
      const size_t at = Slot(colour);
      if (FSlots[at] != kEmpty) continue;
      if (FColours.size() == 256) return false;
      FSlots[at] = colour;
      FColours.push_back(colour);
    }
    std::sort(FColours.begin(), FColours.end());
    for (size_t i = 0; i < FColours.size(); ++i) FIndex[Slot(FColours[i])] = static_cast<uint8_t>(i);
    return true;
  }
  const std::vector<COLORREF>& Colours() const { return FColours; }
  uint8_t IndexOf(COLORREF colour) const { return FIndex[Slot(colour)]; }

private:
  static constexpr size_t kSlots = 1024;                 // a power of two, well above 256
  static constexpr COLORREF kEmpty = 0xFFFFFFFF;         // no RGB value
  size_t Slot(COLORREF colour) const {
    size_t at = (colour * 2654435761u) >> 22 & (kSlots - 1);
    while (FSlots[at] != kEmpty && FSlots[at] != colour) at = (at + 1) & (kSlots - 1);
    return at;
  }
  std::vector<COLORREF> FSlots = std::vector<COLORREF>(kSlots, kEmpty);
  std::vector<uint8_t> FIndex = std::vector<uint8_t>(kSlots, 0);
  std::vector<COLORREF> FColours;
};

// The picture in 8 bits with its exact colours (in the order of their RGB
// values) when there are at most 256; otherwise with the standard palette for
// its conversion.
void ToExactPalette(TBitmap& picture) {
  const int width = picture.Width(), height = picture.Height();
  std::vector<COLORREF> pixels;
  pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = picture.ScanLine(y);
    for (int x = 0; x < width; ++x) pixels.push_back(RGB(line[3 * x + 2], line[3 * x + 1], line[3 * x]));
  }
  ColourIndex colours;
  if (!colours.Collect(pixels)) {
    picture.SetPixelFormat(pf8bit);
    return;
  }
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + colours.Colours().size() * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(colours.Colours().size());
  PALETTEENTRY* entry = palette->palPalEntry;
  for (const COLORREF colour : colours.Colours())
    *entry++ = {GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
  HPALETTE handle = CreatePalette(palette);
  if (!handle) {
    picture.SetPixelFormat(pf8bit);
    return;
  }
  // Each pixel takes the index of its own colour, as the conversion would find it.
  picture.SetSize(0, 0);
  picture.SetPalette(handle);
  DeleteObject(handle);
  picture.SetPixelFormat(pf8bit);
  picture.SetSize(width, height);
  const COLORREF* pixel = pixels.data();
  for (int y = 0; y < height; ++y) {
    uint8_t* line = picture.ScanLine(y);
    for (int x = 0; x < width; ++x) line[x] = colours.IndexOf(*pixel++);
  }
}

// Not synced to disk: a thumbnail lost in a crash is written again by the next scan,
// and syncing would cost more than drawing.
bool WriteThumbnailFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return QVFileWriter::replace(
      path, [&bytes](QVFileSink& file) { return file.write(bytes.data(), bytes.size()); });
}

}  // namespace

TBrowserThumbnail::TBrowserThumbnail(TImageStore& Store, const TRenderLibTable& RenderLib)
    : FStore(Store), FLib(RenderLib) {}

TBrowserThumbnail::~TBrowserThumbnail() = default;

TDisplayRect TBrowserThumbnail::PictureRect(int32_t Columns, int32_t Rows, const TPixelAspect& Aspect) {
  const double size = kThumbnailSize;
  if (Aspect.Square()) {
    const double s = std::min(size / Columns, size / Rows);
    const double left = std::trunc(28 - (Columns * s - 3) / 2);
    const double top = std::trunc(28 - (Rows * s - 3) / 2);
    return TDisplayRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                        static_cast<int32_t>(std::trunc(Columns * s + left - 5)),
                        static_cast<int32_t>(std::trunc(Rows * s + top - 5))};
  }
  // The longer side spans what a square picture spans, (4, 4) to (49, 49); the
  // shorter one keeps the proportion, centred alike.
  const double width = Columns * Aspect.X, height = Rows * Aspect.Y;
  const double longer = std::max(width, height);
  const auto span = [&](double extent, int32_t& from, int32_t& to) {
    const double length = std::max(1.0, std::round(45 * extent / longer));
    from = static_cast<int32_t>(std::round(26.5 - length / 2));
    to = from + static_cast<int32_t>(length);
  };
  TDisplayRect rect{};
  span(width, rect.Left, rect.Right);
  span(height, rect.Top, rect.Bottom);
  return rect;
}

std::string TBrowserThumbnail::ThumbnailPath(const std::string& Path) {
  const std::string folder = TNEWDATAFORM::FolderOfPath(Path);
  const std::string name = TNEWDATAFORM::FileNameOfPath(Path);
  if (folder != FFolder || (!FThumbFolder.empty() && !DirectoryExists(FThumbFolder))) {
    FFolder = folder;
    TCaseBlindFolders folders;
    FThumbFolder = folders.Find(folder, "thumb", true);
    if (FThumbFolder.empty()) FThumbFolder = folder + "/Thumb";
    // A read-only medium: no thumbnails for this folder.
    if (!ForceDirectories(FThumbFolder)) FThumbFolder.clear();
  }
  return FThumbFolder.empty() ? std::string() : FThumbFolder + "/" + name + ".bmp";
}

int32_t TBrowserThumbnail::CreateThumbnail(const std::string& Path, bool IsScout) {
  THeaderInfo header{};
  FLib.P_GetDOHeaderInfoEx(FStore.FileMemory(0, 0), &header, 0);
  return CreateThumbnail(Path, IsScout, header);
}

int32_t TBrowserThumbnail::CreateThumbnail(const std::string& Path, bool IsScout, const THeaderInfo& Header,
                                           const std::string& Series, const std::string& Order) {
  if (TNEWDATAFORM::FolderOfPath(Path) == "0") return kThumbnailNotWritten;
  const std::string target = ThumbnailPath(Path);
  const std::string series = Series.empty() ? "P" + Path : "S" + Series;
  const auto kept = FKept.find(series);
  if (target.empty() && kept != FKept.end() && kept->second.Order <= Order) return kThumbnailNotWritten;
  auto picture = std::make_unique<TBitmap>();
  if (!Draw(FStore.FileMemory(0, 0), IsScout, Header, *picture)) return kThumbnailNoFrame;
  if (!target.empty() && WriteThumbnailFile(target, picture->SaveToBytes())) return kThumbnailOk;
  if (kept == FKept.end() || Order < kept->second.Order) FKept[series] = TKeptPicture{Order, Path, std::move(picture)};
  return kThumbnailNotWritten;
}

const TBitmap* TBrowserThumbnail::KeptPicture(const std::string& Path) const {
  for (const auto& [series, kept] : FKept)
    if (kept.Path == Path) return kept.Picture.get();
  return nullptr;
}

void TBrowserThumbnail::DropKeptPictures() { FKept.clear(); }

const TBitmap* TBrowserThumbnail::ErrorPicture(const std::string& ErrorImagePath) {
  if (FErrorPictureDrawn) return FErrorPicture.get();
  FErrorPictureDrawn = true;
  std::ifstream in(ErrorImagePath, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return nullptr;
  TDatasetHandle file{bytes.data(), bytes.size(), nullptr};
  THeaderInfo header{};
  auto picture = std::make_unique<TBitmap>();
  FLib.P_GetDOHeaderInfoEx(&file, &header, 0);
  const bool drawn = Draw(&file, false, header, *picture);
  FLib.P_FreeOffisDataset(&file);
  if (drawn) FErrorPicture = std::move(picture);
  return FErrorPicture.get();
}

bool TBrowserThumbnail::Draw(TDatasetHandle* File, bool IsScout, const THeaderInfo& Header, TBitmap& Picture) {
  TConvertParams convert{};
  // A plain grey frame comes back already resampled to the thumbnail's size
  // (its own size then comes from the header).
  const bool sized = Header.Columns > 0 && Header.Rows > 0;
  convert.Flags = sized ? kConvertFlags | RL_FLAG_REDUCED : kConvertFlags;
  TWindowParams window{};
  window.FirstConversion = 1;
  FrameBitmap frame;
  if (sized) InitDisplayBitmap(&frame.bitmap, kThumbnailSize, kThumbnailSize, 8);
  // The first conversion takes the file's own window, as the image is shown at first.
  const int16_t r = FLib.PV_DO2LEAD(File, &frame.bitmap, &convert, &window);
  if ((r < 0 && r != RL_WARN_INCOMPLETE && r != -8) || !frame.Allocated()) return false;

  const int32_t columns = Header.Columns > 0 ? Header.Columns : frame.bitmap.Width;
  const int32_t rows = Header.Rows > 0 ? Header.Rows : frame.bitmap.Height;
  // Each axis at its own pixel spacing: the picture keeps the image's proportions.
  float rowSpacing = 0, columnSpacing = 0;
  TImageLoader::ReadSpacing(FLib, File, rowSpacing, columnSpacing);
  const TPixelAspect aspect = PixelAspectOfSpacing(rowSpacing, columnSpacing);
  // Grey levels are resampled as they are and coloured afterwards; palette
  // indices only after they became colours.
  TDisplayBitmap& small = frame.bitmap;
  const bool resampled = sized && small.Width == kThumbnailSize && small.Height == kThumbnailSize;
  const bool grey = small.BitsPerPixel == 8 && IsGreyRamp(small);
  if ((!resampled && ((!grey && ConvertDisplayBitmap(&small, &small, 24) != 0) ||
                      ResampleDisplayBitmap(&small, kThumbnailSize, kThumbnailSize, rsLinear) != 0)) ||
      ConvertDisplayBitmap(&small, &small, 24) != 0)
    return false;
  TDisplaySurface surface(kThumbnailSize, kThumbnailSize, 0);
  PaintDisplayBitmap(surface, &small, nullptr, PictureRect(columns, rows, aspect));

  Picture.SetPixelFormat(pf24bit);
  Picture.SetSize(kThumbnailSize, kThumbnailSize);
  for (int y = 0; y < kThumbnailSize; ++y) {
    uint8_t* line = Picture.ScanLine(y);
    for (int x = 0; x < kThumbnailSize; ++x) {
      const uint32_t rgb = surface.Pixel(x, y);
      line[3 * x] = static_cast<uint8_t>(rgb);
      line[3 * x + 1] = static_cast<uint8_t>(rgb >> 8);
      line[3 * x + 2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
  if (IsScout) {
    TCanvas* canvas = Picture.Canvas();
    canvas->Pen->SetColor(static_cast<TColor>(RGB(255, 255, 0)));
    canvas->Pen->SetWidth(1);
    for (const auto& line : kScoutLines) {
      canvas->MoveTo(line[0], line[1]);
      canvas->LineTo(line[2], line[3]);
    }
  }
  ToExactPalette(Picture);
  return true;
}
