// RERAZ.so through its entries, bound by name as the viewer binds them, drawing into a
// recording surface.
#include "Palette3d.h"
#include "Phantom.h"
#include "Scene.h"
#include "Volume.h"
#include "Volume3dRecords.h"
#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The library's entries as function pointers, null until bind finds their names. The signatures
// are written out by hand and nothing checks them against the library, so a changed entry must be
// changed here too.
struct Entries {
  void* module = nullptr;
  int16_t (*InitD3D)(void*, intptr_t, int32_t, int32_t, int32_t) = nullptr;
  void (*NewD3DWindowsize)(int32_t, int32_t) = nullptr;
  void (*GetFeatures)(void*) = nullptr;
  void (*SetPatientData)(const void*) = nullptr;
  int16_t (*RenderScene)() = nullptr;
  void (*AddSeries)(const TMPRImageRecord*, int32_t, int32_t, int32_t) = nullptr;
  void (*RemoveSeries)(int32_t) = nullptr;
  int16_t (*ReconstructCor)(TMPRImageRecord*, int32_t, int32_t, int32_t) = nullptr;
  int16_t (*ReconstructSag)(TMPRImageRecord*, int32_t, int32_t, int32_t) = nullptr;
  int32_t (*GetOrientation)(int32_t) = nullptr;
  void (*SetMode)(int32_t) = nullptr;
  int16_t (*GetOptImageCount)(int32_t) = nullptr;
  void (*SetPalette)(int32_t) = nullptr;

  // F is deduced from the member passed in, so the address is cast to the type declared there; an
  // unknown name leaves the member null.
  template <class F>
  void bind(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(module, name));
  }
  Entries() {
    module = dlopen((std::string(XLUMO_BIN_DIR) + "/RERAZ.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // After a failed load the pointers stay null. The null module then fails the assertion in
    // SetUp, which keeps the test body from calling them.
    if (!module) return;
    bind(InitD3D, "InitD3D");
    bind(NewD3DWindowsize, "NewD3DWindowsize");
    bind(GetFeatures, "GetFeatures");
    bind(SetPatientData, "SetPatientData");
    bind(RenderScene, "RenderScene");
    bind(AddSeries, "AddSeries");
    bind(RemoveSeries, "RemoveSeries");
    bind(ReconstructCor, "ReconstructSeries_COR_from_TRA");
    bind(ReconstructSag, "ReconstructSeries_SAG_from_TRA");
    bind(GetOrientation, "GetOrientation");
    bind(SetMode, "SetMode");
    bind(GetOptImageCount, "GetOptImageCount");
    bind(SetPalette, "SetPalette");
  }
};

Entries& lib() {
  static Entries e;  // loaded once, never unloaded, as the viewer does
  return e;
}

// A render window as the library sees it, recording what it is given.
struct TestSurface {
  TD3DSurface s{};
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0;
  std::vector<TD3DText> texts;
  int invalidations = 0;

  TestSurface(int32_t w, int32_t h) {
    s.Size = sizeof s;
    // The callbacks below are lambdas without captures, as plain function pointers must be, and
    // find their object through Host. The object therefore has to stay at its address while the
    // library knows the surface.
    s.Host = this;
    s.Width = w;
    s.Height = h;
    s.Present = [](void* host, const uint8_t* px, int32_t w, int32_t h, int32_t stride, const TD3DText* t, int32_t n) {
      auto* self = static_cast<TestSurface*>(host);
      self->width = w;
      self->height = h;
      self->pixels.assign(size_t(w) * h, 0);
      // Rows are copied one at a time because stride may be larger than the w * 4 bytes of a row.
      // The copy has no gaps, which is what at() relies on.
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(self->pixels.data() + size_t(y) * w, px + size_t(y) * stride, size_t(w) * 4);
      self->texts.assign(t, t + n);
    };
    // Only counts the request. Nothing is redrawn by it, so a test calls paint() itself after a
    // change.
    s.Invalidate = [](void* host) { ++static_cast<TestSurface*>(host)->invalidations; };
  }
  // Detach starts out null and stays so for a surface that never reached InitD3D, hence the check.
  ~TestSurface() {
    if (s.Detach) s.Detach(&s);
  }
  // Needs a successful InitD3D first, since this struct leaves Paint null.
  void paint() { s.Paint(&s); }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  // The centre of the pixels brighter than a level inside a rectangle.
  bool centroid(int x0, int y0, int x1, int y1, uint32_t level, double& cx, double& cy) const {
    // The pixels are grey, so the lowest byte stands for the level. The limit of 230 shuts out the
    // rod, whose 250 would pull the centre away from the sphere with its 200.
    double sx = 0, sy = 0, n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((at(x, y) & 0xFF) >= level && (at(x, y) & 0xFF) < 230) {
          sx += x;
          sy += y;
          ++n;
        }
    // With no matching pixel the outputs stay untouched and no division by zero takes place.
    if (n == 0) return false;
    cx = sx / n;
    cy = sy / n;
    return true;
  }
};

class Library3d : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(lib().module, nullptr) << dlerror();
    // The library stays loaded from test to test, and so do its series and palette; both are put
    // back here. The mode is not, so each test that paints sets its own.
    lib().RemoveSeries(0);
    lib().SetPalette(1);
  }
};

// In declaration order this is the fixture's first test, so none of the others has called InitD3D
// yet. A test with a surface placed above it would take that condition away.
TEST_F(Library3d, ExportsTheFifteenEntriesAndWorksBeforeInit) {
  for (const char* name : {"InitD3D", "NewD3DWindowsize", "GetFeatures", "SetPatientData", "RenderScene",
                           "SetDisplayProperties", "AddSeries", "RemoveSeries", "ReconstructSeries_COR_from_TRA",
                           "ReconstructSeries_SAG_from_TRA", "GetOrientation", "SetMode", "GetOptImageCount",
                           "SetPalette", "ValidateSeries"})
    EXPECT_NE(dlsym(lib().module, name), nullptr) << name;
  Phantom p;
  // 68 is the size of one record in bytes, the third argument the number of records and the last
  // the series number, the one RemoveSeries and GetOrientation take.
  lib().AddSeries(p.records.data(), 68, int32_t(p.records.size()), 0);
  lib().SetMode(1);
  EXPECT_EQ(lib().RenderScene(), 0);
  uint32_t features[7] = {};
  lib().GetFeatures(features);
  EXPECT_EQ(features[0], 28u);
  EXPECT_EQ(lib().InitD3D(nullptr, 0, 10, 10, 0), -1);
}

TEST_F(Library3d, MaximumIntensityShowsTheSphereAtItsPlace) {
  Phantom p;
  TestSurface surface(256, 256);
  ASSERT_EQ(lib().InitD3D(&surface.s, 0, 256, 256, 0), 0);
  lib().AddSeries(p.records.data(), 68, int32_t(p.records.size()), 0);
  lib().SetMode(2);
  EXPECT_GT(surface.invalidations, 0);
  surface.paint();
  ASSERT_EQ(surface.width, 256);
  // The volume's 44.8 mm fill the frame: voxel centre x maps to (x + 0.5) * 4.
  const double scale = 256.0 / Phantom::kSize;
  double cx = 0, cy = 0;
  // A level of 150 lies between the background of 20 and the sphere's 200. The centre is expected
  // at x = 42.5 * 4 = 170 and y = 22.5 * 4 = 90, give or take half a voxel.
  ASSERT_TRUE(surface.centroid(0, 0, 256, 256, 150, cx, cy));
  EXPECT_NEAR(cx, (Phantom::kSphereX + 0.5) * scale, 2.0);
  EXPECT_NEAR(cy, (Phantom::kSphereY + 0.5) * scale, 2.0);
  // The rod runs through all slices, so its 250 (0xFA) is the maximum at pixel (66, 178). The
  // background pixel below falls on voxel (1, 62), far from both shapes, and shows 20 (0x14).
  EXPECT_EQ(surface.at(int((Phantom::kRodX + 0.5) * scale), int((Phantom::kRodY + 0.5) * scale)), 0xFAFAFAu);
  EXPECT_EQ(surface.at(5, 250), 0x141414u);  // background
}

// Every variant of the same series makes the same volume.
struct Variant {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; they change the
  // phantom in place before it is added.
  void (*apply)(Phantom&);
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// WithParamInterface adds the parameter to the existing fixture, whose SetUp still runs before
// each row.
class Variants : public Library3d, public testing::WithParamInterface<Variant> {};

TEST_P(Variants, GiveTheSameProjection) {
  Phantom plain, changed;
  GetParam().apply(changed);
  TestSurface surface(128, 128);
  ASSERT_EQ(lib().InitD3D(&surface.s, 0, 128, 128, 0), 0);
  lib().SetMode(2);
  lib().AddSeries(plain.records.data(), 68, int32_t(plain.records.size()), 0);
  surface.paint();
  // A copy, because the next paint overwrites the surface's pixels. The second AddSeries uses
  // number 0 again and so replaces the plain series.
  const std::vector<uint32_t> expected = surface.pixels;
  lib().AddSeries(changed.records.data(), 68, int32_t(changed.records.size()), 0);
  surface.paint();
  EXPECT_EQ(surface.pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Variants,
    testing::Values(
        Variant{"flipped", [](Phantom& p) { for (auto& b : p.bitmaps) FlipDisplayBitmap(b.get()); }},
        Variant{"inverted", [](Phantom& p) { for (auto& b : p.bitmaps) InvertDisplayBitmap(b.get()); }},
        Variant{"mirrored", [](Phantom& p) { for (auto& b : p.bitmaps) MirrorDisplayBitmap(b.get()); }},
        Variant{"turned", [](Phantom& p) { for (auto& b : p.bitmaps) RotateDisplayBitmap(b.get(), 9000, true, 0); }},
        Variant{"turned_mirrored_inverted",
                [](Phantom& p) {
                  for (auto& b : p.bitmaps) {
                    // Mirroring and turning do not commute, so this row passes only if the library
                    // undoes them in the right order. The turn has the opposite sign to the one in
                    // the row "turned".
                    MirrorDisplayBitmap(b.get());
                    RotateDisplayBitmap(b.get(), -9000, true, 0);
                    InvertDisplayBitmap(b.get());
                  }
                }},
        Variant{"reversed", [](Phantom& p) { std::reverse(p.records.begin(), p.records.end()); }},
        Variant{"odd_and_empty_records_skipped",
                [](Phantom& p) {
                  // Static, because the record keeps a pointer to it that AddSeries reads after
                  // this lambda has returned.
                  static TDisplayBitmap odd;
                  InitDisplayBitmap(&odd, 10, 10, 8);
                  AllocateDisplayBitmap(&odd);
                  // Copies the geometry of a real slice, so that only the 10 x 10 bitmap, or the
                  // missing one, sets the extra records apart.
                  TMPRImageRecord extra = p.records.front();
                  extra.Bitmap = &odd;
                  // Put in front of the fourth slice, so skipping it must not leave a gap in the
                  // volume. With the empty record at the end, AddSeries gets 42 records for 40
                  // slices.
                  p.records.insert(p.records.begin() + 3, extra);
                  extra.Bitmap = nullptr;
                  p.records.push_back(extra);
                }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Library3d, VolumeRenderingWithPaletteFourIsInColour) {
  Phantom p;
  TestSurface surface(128, 128);
  ASSERT_EQ(lib().InitD3D(&surface.s, 0, 128, 128, 0), 0);
  lib().AddSeries(p.records.data(), 68, int32_t(p.records.size()), 0);
  lib().SetMode(2);
  lib().SetPalette(4);
  surface.paint();
  int coloured = 0;
  for (uint32_t px : surface.pixels) {
    const int r = px >> 16 & 0xFF, b = px & 0xFF;
    // The margin of 5 keeps small rounding differences between the channels from counting as
    // colour.
    if (r > b + 5) ++coloured;  // grey would have r == b
  }
  EXPECT_GT(coloured, 50);
}

TEST_F(Library3d, TwoDimensionalMprHasFourCellsWithPatientData) {
  Phantom p;
  TestSurface surface(400, 300);
  ASSERT_EQ(lib().InitD3D(&surface.s, 0, 400, 300, 0), 0);
  lib().AddSeries(p.records.data(), 68, int32_t(p.records.size()), 0);
  // Zeroed first, so the fields that are not filled in are empty strings.
  TPatientDataBlock block{};
  std::strcpy(block.Name, "Müller Jürgen");
  std::strcpy(block.BirthDate, "19600101");
  lib().SetPatientData(&block);
  lib().SetMode(1);
  surface.paint();
  // Counts the pixels that are not black; the right and bottom limits are exclusive. The
  // rectangles below leave out columns 199 and 200 and rows 149 and 150, where the four cells of
  // 200 x 150 meet.
  const auto lit = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += surface.at(x, y) != 0;
    return n;
  };
  EXPECT_GT(lit(0, 0, 199, 149), 1000);      // axial
  EXPECT_GT(lit(201, 0, 400, 149), 500);     // coronal
  EXPECT_GT(lit(0, 151, 199, 300), 500);     // sagittal
  EXPECT_EQ(lit(205, 155, 400, 300), 0);     // patient data: text only
  // Texts reach the host as a list beside the pixels, which is why the fourth cell is black and
  // yet has content. An X of 200 or more puts the first text in the right half.
  ASSERT_GE(surface.texts.size(), 2u);
  EXPECT_STREQ(surface.texts[0].Text, "Müller Jürgen");
  EXPECT_GE(surface.texts[0].X, 200);
  // A click in the axial cell moves the planes of the other two.
  const std::vector<uint32_t> before = surface.pixels;
  surface.s.Input(&surface.s, D3D_INPUT_PRESS, 40, 40, D3D_BUTTON_LEFT, 0);
  surface.s.Input(&surface.s, D3D_INPUT_RELEASE, 40, 40, 0, 0);
  surface.paint();
  EXPECT_NE(surface.pixels, before);
}

TEST_F(Library3d, ADragChangesTheFrameAtHalfResolution) {
  Phantom p;
  TestSurface surface(128, 128);
  ASSERT_EQ(lib().InitD3D(&surface.s, 0, 128, 128, 0), 0);
  lib().AddSeries(p.records.data(), 68, int32_t(p.records.size()), 0);
  lib().SetMode(2);
  surface.paint();
  const std::vector<uint32_t> before = surface.pixels;
  surface.s.Input(&surface.s, D3D_INPUT_PRESS, 64, 64, D3D_BUTTON_LEFT, 0);
  // The button is still down when the frame is painted, so this is a picture from the middle of a
  // drag.
  surface.s.Input(&surface.s, D3D_INPUT_MOVE, 90, 70, D3D_BUTTON_LEFT, 0);
  surface.paint();
  EXPECT_NE(surface.pixels, before);
  // At half resolution one sample fills a block of 2 x 2 pixels, so its top left and bottom right
  // pixel must agree. 128 is even, so x + 1 and y + 1 stay inside the frame.
  for (int y = 0; y < 128; y += 2)
    for (int x = 0; x < 128; x += 2) ASSERT_EQ(surface.at(x, y), surface.at(x + 1, y + 1)) << x << "," << y;
  surface.s.Input(&surface.s, D3D_INPUT_RELEASE, 90, 70, 0, 0);
}

TEST_F(Library3d, ReconstructionsFillTheGeometryOfTheirPlanes) {
  Phantom p;
  lib().AddSeries(p.records.data(), 68, int32_t(p.records.size()), 0);
  // Planes across the slices are counted in pixels of the slice, giving 64 each way, and not by
  // the 40 slices.
  EXPECT_EQ(lib().GetOptImageCount(2), Phantom::kSize);
  EXPECT_EQ(lib().GetOptImageCount(3), Phantom::kSize);
  // Room for 70 records, of which the call fills 64; the return value tells how many count.
  std::vector<TMPRImageRecord> planes(70);
  EXPECT_EQ(lib().ReconstructCor(planes.data(), 68, 70, 1), Phantom::kSize);
  EXPECT_EQ(planes[0].Bitmap, nullptr);
  // Neighbouring planes lie one pixel row apart, 0.7 mm. Inside a plane, the rows are one slice
  // apart, so the first spacing is 1.5 mm.
  EXPECT_NEAR(planes[1].ImagePosition[1] - planes[0].ImagePosition[1], Phantom::kPixel, 1e-4);
  EXPECT_FLOAT_EQ(planes[0].PixelSpacing[0], Phantom::kSlice);
  EXPECT_FLOAT_EQ(planes[0].ImageOrientation[5], -1.0f);  // columns run down the slices
  EXPECT_EQ(lib().ReconstructSag(nullptr, 68, 0, 2), 0);
  EXPECT_EQ(lib().ReconstructSag(planes.data(), 60, 10, 2), 0);  // another record size
  // These records have geometry but no bitmaps, so the orientation reported for series 1 comes
  // from the geometry alone. Series 2 was never added, hence the -1.
  lib().AddSeries(planes.data(), 68, 64, 1);
  EXPECT_EQ(lib().GetOrientation(1), 1);
  EXPECT_EQ(lib().GetOrientation(2), -1);
  Phantom single(1);
  // Replaces series 0 by a single slice, across which no planes can be cut.
  lib().AddSeries(single.records.data(), 68, 1, 0);
  EXPECT_EQ(lib().GetOptImageCount(2), 0);
}

TEST_F(Library3d, TheSceneIsDrawnIntoWhicheverSurfacePaints) {
  Phantom p;
  TestSurface first(64, 64), second(96, 80);
  ASSERT_EQ(lib().InitD3D(&first.s, 0, 64, 64, 0), 0);
  ASSERT_EQ(lib().InitD3D(&second.s, 0, 96, 80, 0), 0);
  lib().AddSeries(p.records.data(), 68, int32_t(p.records.size()), 0);
  lib().SetMode(2);
  // Painted in the reverse order of the InitD3D calls: the later call must not cut off the earlier
  // surface, and each keeps its own size.
  second.paint();
  first.paint();
  EXPECT_EQ(second.width, 96);
  EXPECT_EQ(first.width, 64);
  EXPECT_NE(std::count(first.pixels.begin(), first.pixels.end(), 0u), 64 * 64);
}

TEST(Palettes, FilesAreInterpolatedAndOnlyBareNamesRead) {
  volume3d::TransferTable t;
  // A line holds the index, red, green, blue and opacity. The lines may come in any order, and
  // comments and unreadable lines are skipped.
  ASSERT_TRUE(volume3d::ParsePalette("# comment\n100 200 0 0 0.5\n0 0 0 0 0\nbroken line\n", t));
  // Index 50 lies halfway between the lines for 0 and 100: red is 200 / 2 = 100 and opacity 0.5 /
  // 2 = 0.25.
  EXPECT_EQ(t[50].r, 100);
  EXPECT_FLOAT_EQ(t[50].a, 0.25f);
  EXPECT_EQ(t[255].r, 200);  // beyond the last line
  EXPECT_FALSE(volume3d::ParsePalette("nothing here", t));
  // Section and key match whatever their case, and the blanks around the value are dropped.
  EXPECT_EQ(volume3d::IniValue("[mprpalette]\nMPR_PAL_2_FILE = a.pal \n", "MPRPalette", "mpr_pal_2_file"), "a.pal");
  const volume3d::TransferTable grey = volume3d::GreyRamp();
  const std::string folder = XLUMO_BIN_DIR;
  EXPECT_NE(volume3d::LoadPalette(4, folder)[200].a, grey[200].a);
  // A number without a palette falls back to the grey ramp instead of failing.
  EXPECT_EQ(volume3d::LoadPalette(99, folder)[200].a, grey[200].a);
}

TEST(VolumeBuilding, MoreThanTheMemoryLimitGivesAnEmptyScene) {
  Phantom p;
  // The phantom needs 64 * 64 * 40 = 163840 bytes of voxels, far above a limit of 1000.
  EXPECT_TRUE(volume3d::BuildVolume(p.records.data(), int32_t(p.records.size()), 1000).Empty());
  const volume3d::Volume v = volume3d::BuildVolume(p.records.data(), int32_t(p.records.size()), 1u << 30);
  EXPECT_EQ(v.nz, Phantom::kSlices);
  EXPECT_NEAR(v.sz, Phantom::kSlice, 1e-6);
  // The copies share the phantom's bitmaps, so p must outlive them.
  TMPRImageRecord noGeometry[3] = {p.records[0], p.records[1], p.records[2]};
  for (auto& r : noGeometry) std::memset(r.ImageOrientation, 0, sizeof r.ImageOrientation);
  const volume3d::Volume flat = volume3d::BuildVolume(noGeometry, 3, 1u << 30);
  EXPECT_FALSE(flat.hasGeometry);
  EXPECT_EQ(flat.nz, 3);
  // The positions are still 1.5 mm apart, but without an orientation they are not used; the slice
  // distance becomes the pixel size of 0.7 mm.
  EXPECT_NEAR(flat.sz, Phantom::kPixel, 1e-6);
}

// A volume removed and added again reuses its memory; a volume of another size,
// or no window left, gives the spare back.
TEST(VolumeBuilding, TheLastVolumesMemoryServesARefillOfItsSize) {
  constexpr uint64_t kBytes = uint64_t(5) << 20;
  // Drops whatever earlier tests left behind, since the checks below count the spare bytes.
  volume3d::ReleaseSpareVoxels();
  volume3d::VoxelBuffer first = volume3d::AllocateVoxels(kBytes);
  ASSERT_TRUE(first);
  const uint8_t* block = first.get();
  // Letting go of the buffer keeps its block as the spare, so the next request of this size gets
  // the same address.
  first.reset();
  EXPECT_GE(volume3d::SpareVoxelBytes(), kBytes);
  volume3d::VoxelBuffer refill = volume3d::AllocateVoxels(kBytes);
  EXPECT_EQ(refill.get(), block);
  EXPECT_EQ(volume3d::SpareVoxelBytes(), 0u);
  refill.reset();
  volume3d::VoxelBuffer other = volume3d::AllocateVoxels(3 * kBytes);
  ASSERT_TRUE(other);
  EXPECT_EQ(volume3d::SpareVoxelBytes(), 0u);  // the smaller block went back
  volume3d::VoxelBuffer small = volume3d::AllocateVoxels(kBytes);
  small.reset();
  // The smaller block became the spare one line earlier and now has to make way. The 15 MiB asked
  // for count as 16 MiB, because blocks are rounded up.
  other.reset();  // the larger of the two stays
  EXPECT_EQ(volume3d::SpareVoxelBytes(), uint64_t(16) << 20);
  volume3d::ReleaseSpareVoxels();
  EXPECT_EQ(volume3d::SpareVoxelBytes(), 0u);
}

// A volume of pseudo-random voxels, one voxel a millimetre, grey colours.
volume3d::Volume RandomVolume(int32_t nx, int32_t ny, int32_t nz) {
  volume3d::Volume v;
  v.nx = nx;
  v.ny = ny;
  v.nz = nz;
  for (int i = 0; i < 256; ++i) v.colours[size_t(i)] = TDisplayColor{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  v.voxels = volume3d::AllocateVoxels(uint64_t(nx) * ny * nz);
  // A fixed seed gives the same voxels in each run, so a failure can be repeated. The
  // multiplication wraps modulo 2 to the 32nd, which is well defined for unsigned numbers.
  uint32_t seed = 12345;
  for (size_t i = 0; i < size_t(nx) * ny * nz; ++i) {
    seed = seed * 1664525u + 1013904223u;
    v.voxels[i] = uint8_t(seed >> 24) / 2;  // below 128, so that the planted maxima decide
  }
  return v;
}

// The projection along the slices is the maximum of each column of voxels, whichever
// slice holds it and however many workers share the slices.
TEST(Projection, AlongTheSlicesIsTheMaximumOfEachColumn) {
  struct Case {
    int32_t nx, ny, nz;
  } cases[] = {{23, 17, 301}, {9, 5, 1}, {4, 3, 2}};
  for (const Case& c : cases) {
    for (int limit : {1, 0}) {
      SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << " x " << c.nz << " limit " << limit);
      volume3d::Volume v = RandomVolume(c.nx, c.ny, c.nz);
      // Plants one value of at least 128 in each column, in a slice that changes from column to
      // column. With 301 slices, column (1, 2) gets 131 in slice 13.
      for (int32_t y = 0; y < c.ny; ++y)
        for (int32_t x = 0; x < c.nx; ++x)
          v.voxels[(size_t((x * 7 + y * 3) % c.nz) * c.ny + y) * c.nx + x] = uint8_t(128 + (x + y) % 128);
      std::vector<uint32_t> expected;
      for (int32_t y = 0; y < c.ny; ++y)
        for (int32_t x = 0; x < c.nx; ++x) {
          uint8_t m = 0;
          for (int32_t z = 0; z < c.nz; ++z) m = std::max(m, v.At(x, y, z));
          // Spreads the grey value over the three colour bytes: 200 becomes 0xC8C8C8.
          expected.push_back(uint32_t(m) * 0x010101u);
        }
      volume3d::Scene scene;
      // The scene takes the volume over, so the expected picture has to be worked out before this
      // line.
      scene.SetVolume(std::move(v));
      scene.SetMode(volume3d::kVolume3d);
      volume3d::SetWorkerLimit(limit);
      volume3d::Frame frame;
      // A frame of nx x ny pixels gives each column of voxels exactly one pixel, so the comparison
      // needs no tolerance.
      scene.RenderFull(frame, c.nx, c.ny);
      // The limit is set for the library and not for the scene, so it is put back at once.
      volume3d::SetWorkerLimit(0);
      EXPECT_EQ(frame.pixels, expected);
    }
  }
}

// A projection writes every pixel of the frame it is given, the background too: a frame
// that showed another picture before shows no trace of it.
TEST(Projection, OverwritesEveryPixelOfAReusedFrame) {
  struct Case {
    const char* name;
    bool turned;
    int palette;
  } cases[] = {{"along_the_slices", false, 1}, {"turned_mip", true, 1}, {"turned_rendering", true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    volume3d::Scene scene;
    scene.SetVolume(RandomVolume(40, 30, 20));
    volume3d::Frame reused, fresh;
    scene.SetMode(volume3d::kVolume3d);
    // Already the size to be rendered, so no resizing can clear the old pixels. Their colour is
    // not a grey, which makes a leftover easy to tell.
    reused.width = reused.height = 90;
    reused.pixels.assign(90 * 90, 0xABCDEFu);
    scene.SetPalette(c.palette, c.palette == 1 ? volume3d::GreyRamp() : volume3d::LoadPalette(c.palette, XLUMO_BIN_DIR));
    if (c.turned) scene.SetRotation(volume3d::Turn(0, 0.5) * volume3d::Turn(1, 0.4));
    scene.RenderFull(reused, 90, 90);
    scene.RenderFull(fresh, 90, 90);
    EXPECT_EQ(std::count(reused.pixels.begin(), reused.pixels.end(), 0xABCDEFu), 0);
    EXPECT_GT(std::count(fresh.pixels.begin(), fresh.pixels.end(), 0u), 0);  // the frame has background
    EXPECT_EQ(reused.pixels, fresh.pixels);
  }
}

// Volumes of several huge pages are filled by many workers: every voxel of every slice
// arrives once, whether slices split pages or pages split slices.
TEST(VolumeBuilding, EveryVoxelOfALargeVolumeArrives) {
  struct Case {
    int width, height, slices;
    bool inverted;
  } cases[] = {{300, 299, 40, false}, {1500, 1500, 3, true}};
  // A slice of 300 x 299 has 89700 bytes, so a huge page of 2 MiB holds many; one of 1500 x 1500
  // has 2250000 bytes, more than a page.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // Different steps along the three axes make a shifted or swapped row or slice show up; the sum
    // wraps at 256.
    const auto value = [](int x, int y, int z) { return uint8_t(x * 3 + y * 5 + z * 7 + 1); };
    std::vector<std::unique_ptr<TDisplayBitmap>> bitmaps;
    std::vector<TMPRImageRecord> records;
    for (int z = 0; z < c.slices; ++z) {
      auto b = std::make_unique<TDisplayBitmap>();
      InitDisplayBitmap(b.get(), c.width, c.height, 8);
      AllocateDisplayBitmap(b.get());
      b->Inverted = c.inverted;
      // Rows are stored from the bottom up and BytesPerLine apart. An inverted bitmap holds 255
      // minus the value, which BuildVolume has to undo.
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          b->Data[size_t(c.height - 1 - y) * b->BytesPerLine + x] = uint8_t(value(x, y, z) ^ (c.inverted ? 255 : 0));
      TMPRImageRecord r;
      // No geometry at all, so the slices must stay in the order of the records.
      std::memset(&r, 0, sizeof r);
      r.Bitmap = b.get();
      records.push_back(r);
      bitmaps.push_back(std::move(b));
    }
    const volume3d::Volume v = volume3d::BuildVolume(records.data(), c.slices, 1u << 30);
    ASSERT_EQ(v.nz, c.slices);
    // Counts the mismatches and checks once, instead of reporting each of up to 6.75 million
    // voxels.
    int wrong = 0;
    for (int z = 0; z < c.slices; ++z)
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) wrong += v.At(x, y, z) != value(x, y, z);
    EXPECT_EQ(wrong, 0);
    for (auto& b : bitmaps) FreeDisplayBitmap(b.get());
  }
}

}  // namespace
