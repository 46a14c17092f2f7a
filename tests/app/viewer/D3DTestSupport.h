#pragma once
// The 3D view's tests: the recording stand-in of the 3D library
// (reraz/recording_reraz.cpp), where its two builds lie and what it recorded of the
// viewer's calls, and a series with a bright ball in it.
#include "ViewportTestSupport.h"
#include "Volume3dRecords.h"

#include <dlfcn.h>

#include <cstdint>
#include <string>

// "full" has every entry, "missing" lacks SetPalette.
inline std::string standIn(const char* variant) {
  return std::string(XLUMO_TEST_BIN_DIR) + "/reraz_" + variant + "/RERAZ.so";
}

// The stand-in's record of calls (the module the view loaded: dlopen gives the same one).
struct Recorder {
  void* module;
  explicit Recorder(const std::string& path) : module(dlopen(path.c_str(), RTLD_NOW)) {}
  ~Recorder() {
    if (module) dlclose(module);
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  template <class F>
  F entry(const char* name) const {
    return reinterpret_cast<F>(dlsym(module, name));
  }
  std::string calls() const { return entry<const char* (*)()>("RecordedCalls")(); }
  void clear() const { entry<void (*)()>("ClearRecordedCalls")(); }
  int32_t count() const { return entry<int32_t (*)()>("RecordedRecordCount")(); }
  TMPRImageRecord record(int32_t i) const { return *entry<const TMPRImageRecord* (*)(int32_t)>("RecordedRecord")(i); }
  void setOptCount(int16_t n) const { entry<void (*)(int16_t)>("SetOptImageCount")(n); }
};

class D3DSeriesTest : public ViewportTest {
protected:
  // A series of slices 1 mm apart along z, 32 x 32 pixels of 1 mm.
  void LoadSlices(int32_t slot, int32_t count) {
    std::vector<dicomfiles::Image> images;
    for (int32_t i = 0; i < count; ++i) {
      dicomfiles::Image image = GreyCt(32);
      image.sopUid += "." + std::to_string(i);
      image.instanceNumber = std::to_string(i + 1);
      image.position = "0\\0\\" + std::to_string(i);
      image.pixelSpacing = "1\\1";
      images.push_back(image);
    }
    LoadSeries(slot, images);
  }
  // Paints a bright ball at (20, 12) in the middle slices, dim elsewhere, into frame 0 of
  // every image of the slot.
  void PaintBall(int32_t slot, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      TDisplayBitmap* b = form->Store.FrameBitmaps(slot, i + 1)->Frame(0);
      ASSERT_TRUE(b && b->Data && b->BitsPerPixel == 8);
      for (int32_t y = 0; y < b->Height; ++y)
        for (int32_t x = 0; x < b->Width; ++x) {
          const double dx = x - 20, dy = y - 12, dz = i - count / 2.0;
          b->Data[size_t(b->Height - 1 - y) * b->BytesPerLine + x] = dx * dx + dy * dy + dz * dz < 36 ? 220 : 10;
        }
    }
  }
};
