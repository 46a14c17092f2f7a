#include "TBrowserThumbnail.h"

#include "DicomFiles.h"
#include "RunProgram.h"
#include "RenderLibrary.h"
#include "StoreFile.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TImageStore.h"
#include "TIndexRowReader.h"

#include <QImage>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

namespace {

using dicomfiles::Image;

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0;
constexpr TColor kYellow = 0x00FFFF;

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Thumbnails : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(store.AllocStore(), kStoreOk);
    Library().WireStore(store);
  }
  void TearDown() override { store.ClearStore(); }

  // A white image of columns x rows (every value above its window) held as the
  // scratch image, and its thumbnail written.
  int32_t Create(uint16_t columns, uint16_t rows, bool scout, const std::string& name = "IM1",
                 const std::string& spacing = "0.5\\0.5") {
    Image image;
    image.columns = columns;
    image.rows = rows;
    image.centre = "0";
    image.width = "10";
    image.pixelSpacing = spacing;
    const std::string path = folder / name;
    EXPECT_TRUE(dicomfiles::write(image, path));
    return CreateOf(path, scout);
  }
  // The thumbnail of a file written before.
  int32_t CreateOf(const std::string& path, bool scout) {
    uint64_t size = 0;
    EXPECT_EQ(ReadFileIntoStore(store, 0, 0, path, size), kStoreFileOk);
    return writer.CreateThumbnail(path, scout);
  }
  // The picture as written: 50 x 50 pixels, 8 bits.
  void Load(TBitmap& picture, const std::string& thumb = "Thumb", const std::string& name = "IM1") {
    picture.LoadFromFile(folder / (thumb + "/" + name + ".bmp"));
    EXPECT_EQ(picture.Width(), 50);
    EXPECT_EQ(picture.Height(), 50);
    EXPECT_EQ(picture.PixelFormat(), pf8bit);
  }

  dicomfiles::TempFolder folder;
  TImageStore store;
  TBrowserThumbnail writer{store, Library()};
};

TEST(ThumbnailRect, FitsTheImageIntoTheSquare) {
  const TDisplayRect square = TBrowserThumbnail::PictureRect(512, 512);
  EXPECT_EQ((std::vector<int32_t>{square.Left, square.Top, square.Right, square.Bottom}),
            (std::vector<int32_t>{4, 4, 49, 49}));
  const TDisplayRect wide = TBrowserThumbnail::PictureRect(512, 256);
  EXPECT_EQ((std::vector<int32_t>{wide.Left, wide.Top, wide.Right, wide.Bottom}),
            (std::vector<int32_t>{4, 17, 49, 37}));
}

TEST_F(Thumbnails, WideImageOnBlack) {
  ASSERT_EQ(Create(64, 32, false), kThumbnailOk);
  TBitmap picture;
  Load(picture);
  TCanvas& c = *picture.Canvas();
  EXPECT_EQ(c.Pixel(4, 17), kWhite);
  EXPECT_EQ(c.Pixel(48, 36), kWhite);
  EXPECT_EQ(c.Pixel(3, 17), kBlack);
  EXPECT_EQ(c.Pixel(4, 16), kBlack);
  EXPECT_EQ(c.Pixel(49, 36), kBlack);
  EXPECT_EQ(c.Pixel(48, 37), kBlack);
  EXPECT_EQ(c.Pixel(5, 25), kWhite);  // no scout mark
}

TEST_F(Thumbnails, ScoutCarriesFiveYellowLines) {
  ASSERT_EQ(Create(32, 32, true), kThumbnailOk);
  TBitmap picture;
  Load(picture);
  TCanvas& c = *picture.Canvas();
  for (auto [x, y] : {std::pair{5, 25}, {7, 28}, {9, 31}, {11, 34}, {13, 37}}) EXPECT_EQ(c.Pixel(x, y), kYellow);
  EXPECT_EQ(c.Pixel(30, 30), kWhite);
}

// A frame this large is windowed straight into the small picture; it lies
// where the whole frame's picture lies and still takes the scout mark.
TEST_F(Thumbnails, LargeWideScoutOnBlack) {
  ASSERT_EQ(Create(512, 256, true), kThumbnailOk);
  TBitmap picture;
  Load(picture);
  TCanvas& c = *picture.Canvas();
  EXPECT_EQ(c.Pixel(4, 17), kWhite);
  EXPECT_EQ(c.Pixel(48, 36), kWhite);
  EXPECT_EQ(c.Pixel(3, 17), kBlack);
  EXPECT_EQ(c.Pixel(4, 16), kBlack);
  EXPECT_EQ(c.Pixel(49, 36), kBlack);
  EXPECT_EQ(c.Pixel(48, 37), kBlack);
  for (auto [x, y] : {std::pair{5, 25}, {7, 28}, {9, 31}, {11, 34}, {13, 37}}) EXPECT_EQ(c.Pixel(x, y), kYellow);
}

// Each axis at its own pixel spacing: a picture keeps the image's shape in
// millimetres, its longer side as long as a square picture's. The sample medium's
// topogram (500 x 187.5 mm in 512 x 512 pixels) was drawn square, and an image of
// 293 x 109 mm in 400 x 16 pixels as a line.
TEST_F(Thumbnails, NonSquarePixelsKeepTheImagesShape) {
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", folder / "medium"}), 0);
  ASSERT_TRUE(dicomfiles::copyShownWhite(folder / "medium/CT/IM00000", folder / "topogram"));
  struct Case {
    const char* name;
    double width, height;  // millimetres
  };
  for (const Case& c : {Case{"topogram", 500, 187.5}, Case{"flat", 293, 109}, Case{"tall", 50, 90}}) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const int32_t created = name == "topogram" ? CreateOf(folder / name, false)
                            : name == "flat"   ? Create(400, 16, false, name, "6.8125\\0.7325")
                                               : Create(100, 60, false, name, "1.5\\0.5");
    ASSERT_EQ(created, kThumbnailOk);
    TBitmap picture;
    Load(picture, "Thumb", name);
    const QImage image = picture.Image().convertToFormat(QImage::Format_RGB32);
    QRect white;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) white |= QRect(x, y, 1, 1);
    EXPECT_EQ(std::max(white.width(), white.height()), 45);
    EXPECT_NEAR(double(white.width()) / white.height() / (c.width / c.height), 1.0, 0.02)
        << white.width() << " x " << white.height();
  }
}

TEST_F(Thumbnails, ExistingThumbFolderAndFileAreReused) {
  ASSERT_EQ(mkdir((folder / "THUMB").c_str(), 0755), 0);
  ASSERT_TRUE(dicomfiles::writeBytes(folder / "THUMB/IM1.bmp", "old"));
  ASSERT_EQ(Create(16, 16, false), kThumbnailOk);
  TBitmap picture;
  Load(picture, "THUMB");
  EXPECT_FALSE(IsFolder(folder / "Thumb"));
  // Nothing is left of the temporary file.
  int entries = 0;
  if (DIR* dir = opendir((folder / "THUMB").c_str())) {
    while (readdir(dir)) ++entries;
    closedir(dir);
  }
  EXPECT_EQ(entries, 3);
}

TEST_F(Thumbnails, FrameThatCannotBeConvertedWritesNothing) {
  Image image;
  image.noPixels = true;
  ASSERT_TRUE(dicomfiles::write(image, folder / "IM1"));
  uint64_t size = 0;
  ASSERT_EQ(ReadFileIntoStore(store, 0, 0, folder / "IM1", size), kStoreFileOk);
  EXPECT_EQ(writer.CreateThumbnail(folder / "IM1", false), kThumbnailNoFrame);
  struct stat st {};
  EXPECT_NE(stat((folder / "Thumb/IM1.bmp").c_str(), &st), 0);
}

// The file scan writes a thumbnail per image; a folder without room for one
// (here a file stands where the thumb folder would go) still gets its rows, and
// its pictures are kept for the browser.
TEST_F(Thumbnails, FileScanWritesThumbnailsWhereItCan) {
  TIndexRowTable images, reports;
  TIndexRowReader reader(images, reports);
  reader.Attach(&store, &Library(), &writer);
  ASSERT_TRUE(dicomfiles::write(Image(), folder / "IM1"));
  uint64_t size = 0;
  ASSERT_EQ(reader.AddFileToList(folder / "IM1", size), kRowsOk);
  TBitmap picture;
  Load(picture);

  dicomfiles::TempFolder readOnly;
  ASSERT_TRUE(dicomfiles::writeBytes(readOnly / "Thumb", "a file"));
  ASSERT_TRUE(dicomfiles::write(Image(), readOnly / "IM1"));
  EXPECT_EQ(reader.AddFileToList(readOnly / "IM1", size), kRowsOk);
  const TBitmap* kept = writer.KeptPicture(readOnly / "IM1");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Image().convertToFormat(QImage::Format_RGB32), picture.Image().convertToFormat(QImage::Format_RGB32));
  writer.DropKeptPictures();
  EXPECT_FALSE(writer.KeptPicture(readOnly / "IM1"));
  EXPECT_EQ(images.size(), 2u);
  EXPECT_FALSE(IsFolder(readOnly / "Thumb"));
  EXPECT_EQ(images.back().Caption, "Doe^John");
}

// A read-only folder used to draw and keep a picture of every file: now only the one
// that the browser shows, of the first image of each series item (each CR image is one).
TEST_F(Thumbnails, AReadOnlyFolderKeepsOnePicturePerSeriesItem) {
  TIndexRowTable images, reports;
  TIndexRowReader reader(images, reports);
  reader.Attach(&store, &Library(), &writer);
  ASSERT_TRUE(dicomfiles::writeBytes(folder / "Thumb", "a file"));
  const auto write = [&](const std::string& name, const std::string& modality, const std::string& number) {
    Image image;
    image.modality = modality;
    image.instanceNumber = number;
    image.sopUid = "1.2.826.0.1.3680043.9.7433.9.1." + name.substr(2);
    if (modality == "CR") image.seriesUid = "1.2.826.0.1.3680043.9.7433.10";
    ASSERT_TRUE(dicomfiles::write(image, folder / name));
  };
  write("CT3", "CT", "3");
  write("CT1", "CT", "1");
  write("CT2", "CT", "2");
  write("CR1", "CR", "1");
  write("CR2", "CR", "2");
  for (const char* name : {"CT3", "CT1", "CT2", "CR1", "CR2"}) {
    uint64_t size = 0;
    EXPECT_EQ(reader.AddFileToList(folder / name, size), kRowsOk) << name;
  }
  EXPECT_EQ(images.size(), 5u);
  for (const auto& [name, kept] : {std::pair<const char*, bool>{"CT1", true}, {"CT2", false}, {"CT3", false},
                                   {"CR1", true}, {"CR2", true}})
    EXPECT_EQ(writer.KeptPicture(folder / name) != nullptr, kept) << name;
}

}  // namespace
