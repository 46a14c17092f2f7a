#include "DisplayBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct Tap {
  int32_t first = 0;
  std::vector<float> weights;
};

double triangle(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

// Keys' cubic convolution with a = -0.5.
double cubic(double x) {
  x = std::fabs(x);
  if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
  if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
  return 0.0;
}

// Filter taps per output sample; when shrinking, the kernel is widened so that
// every input sample contributes.
std::vector<Tap> taps(int32_t in, int32_t out, TResampleMode mode) {
  std::vector<Tap> result(static_cast<size_t>(out));
  const double scale = static_cast<double>(in) / out;
  for (int32_t i = 0; i < out; ++i) {
    Tap& tap = result[static_cast<size_t>(i)];
    if (mode == rsNearest) {
      tap.first = std::min(in - 1, static_cast<int32_t>((i + 0.5) * scale));
      tap.weights = {1.0f};
      continue;
    }
    const double radius = mode == rsCubic ? 2.0 : 1.0;
    const double stretch = std::max(scale, 1.0);
    const double centre = (i + 0.5) * scale - 0.5;
    const auto lo = static_cast<int32_t>(std::floor(centre - radius * stretch));
    const auto hi = static_cast<int32_t>(std::ceil(centre + radius * stretch));
    std::vector<double> w;
    double sum = 0.0;
    for (int32_t j = lo; j <= hi; ++j) {
      const double v = (mode == rsCubic ? cubic : triangle)((j - centre) / stretch);
      w.push_back(v);
      sum += v;
    }
    // Samples outside the image repeat the edge sample.
    tap.first = lo;
    for (double v : w) tap.weights.push_back(static_cast<float>(sum != 0.0 ? v / sum : 0.0));
  }
  return result;
}

int32_t clampIndex(int32_t j, int32_t n) { return std::min(std::max(j, 0), n - 1); }

uint8_t toByte(float v) { return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, std::round(v)))); }

}  // namespace

int ResampleDisplayBitmap(TDisplayBitmap* bitmap, int32_t width, int32_t height, TResampleMode mode) {
  if (!bitmap || width < 1 || height < 1 || (mode != rsNearest && mode != rsLinear && mode != rsCubic))
    return kBitmapBadArgument;
  if (!(bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) || !bitmap->Data) return kBitmapNotAllocated;
  const int channels = bitmap->BitsPerPixel / 8;
  const int32_t inW = bitmap->Width, inH = bitmap->Height;
  const std::vector<Tap> across = taps(inW, width, mode), down = taps(inH, height, mode);

  // Horizontal pass into floats, then vertical pass into the new pixels.
  std::vector<float> middle(static_cast<size_t>(width) * inH * channels);
  for (int32_t y = 0; y < inH; ++y) {
    const uint8_t* in = bitmap->Data + static_cast<size_t>(y) * bitmap->BytesPerLine;
    float* out = middle.data() + static_cast<size_t>(y) * width * channels;
    for (int32_t x = 0; x < width; ++x) {
      const Tap& tap = across[static_cast<size_t>(x)];
      for (int c = 0; c < channels; ++c) {
        float v = 0.0f;
        for (size_t k = 0; k < tap.weights.size(); ++k)
          v += tap.weights[k] * in[clampIndex(tap.first + static_cast<int32_t>(k), inW) * channels + c];
        out[x * channels + c] = v;
      }
    }
  }

  TDisplayBitmap result = *bitmap;
  result.Flags &= ~DISPLAY_BITMAP_ALLOCATED;
  result.Data = nullptr;
  if (InitDisplayBitmap(&result, width, height, bitmap->BitsPerPixel) != kBitmapOk) return kBitmapBadArgument;
  const int rc = AllocateDisplayBitmap(&result);
  if (rc != kBitmapOk) return rc;
  for (int32_t y = 0; y < height; ++y) {
    const Tap& tap = down[static_cast<size_t>(y)];
    uint8_t* out = result.Data + static_cast<size_t>(y) * result.BytesPerLine;
    for (int32_t x = 0; x < width * channels; ++x) {
      float v = 0.0f;
      for (size_t k = 0; k < tap.weights.size(); ++k)
        v += tap.weights[k] *
             middle[static_cast<size_t>(clampIndex(tap.first + static_cast<int32_t>(k), inH)) * width * channels + x];
      out[x] = toByte(v);
    }
  }
  std::copy(std::begin(bitmap->Colors), std::end(bitmap->Colors), result.Colors);
  result.WindowCentre = bitmap->WindowCentre;
  result.WindowWidth = bitmap->WindowWidth;
  result.Rotation = bitmap->Rotation;
  result.Mirrored = bitmap->Mirrored;
  result.Inverted = bitmap->Inverted;
  FreeDisplayBitmap(bitmap);
  *bitmap = result;
  return kBitmapOk;
}
