#include "DisplayBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The filter taps of every output sample, flat: sample i reads Count[i]
// inputs at Index[Offset[i] + k] (edge samples repeated) with Weight[Offset[i] + k].
struct Taps {
  std::vector<int32_t> Offset;
  std::vector<int32_t> Count;
  std::vector<int32_t> Index;
  std::vector<float> Weight;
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

int32_t clampIndex(int32_t j, int32_t n) { return std::min(std::max(j, 0), n - 1); }

// Filter taps per output sample; when shrinking, the kernel is widened so that
// every input sample contributes.
Taps taps(int32_t in, int32_t out, TResampleMode mode) {
  Taps result;
  result.Offset.reserve(static_cast<size_t>(out));
  result.Count.reserve(static_cast<size_t>(out));
  const double scale = static_cast<double>(in) / out;
  std::vector<double> w;
  for (int32_t i = 0; i < out; ++i) {
    result.Offset.push_back(static_cast<int32_t>(result.Index.size()));
    if (mode == rsNearest) {
      result.Count.push_back(1);
      result.Index.push_back(std::min(in - 1, static_cast<int32_t>((i + 0.5) * scale)));
      result.Weight.push_back(1.0f);
      continue;
    }
    const double radius = mode == rsCubic ? 2.0 : 1.0;
    const double stretch = std::max(scale, 1.0);
    const double centre = (i + 0.5) * scale - 0.5;
    const auto lo = static_cast<int32_t>(std::floor(centre - radius * stretch));
    const auto hi = static_cast<int32_t>(std::ceil(centre + radius * stretch));
    w.clear();
    double sum = 0.0;
    for (int32_t j = lo; j <= hi; ++j) {
      const double v = (mode == rsCubic ? cubic : triangle)((j - centre) / stretch);
      w.push_back(v);
      sum += v;
    }
    // Samples outside the image repeat the edge sample.
    result.Count.push_back(hi - lo + 1);
    for (int32_t j = lo; j <= hi; ++j) {
      result.Index.push_back(clampIndex(j, in));
      result.Weight.push_back(static_cast<float>(sum != 0.0 ? w[static_cast<size_t>(j - lo)] / sum : 0.0));
    }
  }
  return result;
}

// Rounded to the nearest integer, halves up, within 0..255, without branches
// so that a row converts in vector steps.
inline uint8_t toByte(float v) {
  float c = v > 0.0f ? v : 0.0f;
  c = c < 255.0f ? c : 255.0f;
  return static_cast<uint8_t>(static_cast<int32_t>(static_cast<double>(c) + 0.5));
}

}  // namespace

int ResampleDisplayBitmap(TDisplayBitmap* bitmap, int32_t width, int32_t height, TResampleMode mode) {
  if (!bitmap || width < 1 || height < 1 || (mode != rsNearest && mode != rsLinear && mode != rsCubic))
    return kBitmapBadArgument;
  if (!(bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) || !bitmap->Data) return kBitmapNotAllocated;
  const int channels = bitmap->BitsPerPixel / 8;
  const int32_t inW = bitmap->Width, inH = bitmap->Height;
  const Taps across = taps(inW, width, mode), down = taps(inH, height, mode);

  // Horizontal pass into floats, then vertical pass into the new pixels.
  const size_t lineFloats = static_cast<size_t>(width) * static_cast<size_t>(channels);
  std::vector<float> middle(lineFloats * static_cast<size_t>(inH));
  for (int32_t y = 0; y < inH; ++y) {
    const uint8_t* in = bitmap->Data + static_cast<size_t>(y) * bitmap->BytesPerLine;
    float* out = middle.data() + static_cast<size_t>(y) * lineFloats;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t* index = across.Index.data() + across.Offset[static_cast<size_t>(x)];
      const float* weight = across.Weight.data() + across.Offset[static_cast<size_t>(x)];
      const int32_t n = across.Count[static_cast<size_t>(x)];
      if (channels == 3) {
        float b = 0.0f, g = 0.0f, r = 0.0f;
        for (int32_t k = 0; k < n; ++k) {
          const uint8_t* p = in + 3 * index[k];
          b += weight[k] * p[0];
          g += weight[k] * p[1];
          r += weight[k] * p[2];
        }
        out[3 * x] = b;
        out[3 * x + 1] = g;
        out[3 * x + 2] = r;
      } else {
        float v = 0.0f;
        for (int32_t k = 0; k < n; ++k) v += weight[k] * in[index[k]];
        out[x] = v;
      }
    }
  }

  TDisplayBitmap result = *bitmap;
  result.Flags &= ~DISPLAY_BITMAP_ALLOCATED;
  result.Data = nullptr;
  if (InitDisplayBitmap(&result, width, height, bitmap->BitsPerPixel) != kBitmapOk) return kBitmapBadArgument;
  const int rc = AllocateDisplayBitmap(&result);
  if (rc != kBitmapOk) return rc;
  // Each output row sums its input rows in tap order, a whole row at a time.
  std::vector<float> sum(lineFloats);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t* index = down.Index.data() + down.Offset[static_cast<size_t>(y)];
    const float* weight = down.Weight.data() + down.Offset[static_cast<size_t>(y)];
    const int32_t n = down.Count[static_cast<size_t>(y)];
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (int32_t k = 0; k < n; ++k) {
      const float* line = middle.data() + static_cast<size_t>(index[k]) * lineFloats;
      const float w = weight[k];
      for (size_t x = 0; x < lineFloats; ++x) sum[x] += w * line[x];
    }
    uint8_t* out = result.Data + static_cast<size_t>(y) * result.BytesPerLine;
    for (size_t x = 0; x < lineFloats; ++x) out[x] = toByte(sum[x]);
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

namespace {

constexpr size_t kLanes = 8;
#if defined(__x86_64__)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Adds a row of words, each shown as levels[word] and weighted, to the sums of
// the output rows it reaches: sums[t][x] += weights[t] * level, in the order of
// t, for x from start to count.
void addWordRow(const TGreyWords& words, const uint8_t* in, size_t start, size_t count, float* const* sums,
                const float* weights, size_t targets) {
  for (size_t x = start; x < count; ++x) {
    const float level = words.Levels[words.Sixteen ? in[2 * x] | (in[2 * x + 1] << 8) : in[x]];
    for (size_t t = 0; t < targets; ++t) sums[t][x] += weights[t] * level;
  }
}

#if defined(__x86_64__)
// The same for 16-bit words, eight at a time, into Targets output rows (a row
// of a shrunk picture reaches one to three); multiplied and added apart (no FMA),
// so every processor sums to the same floats.
template <size_t Targets>
__attribute__((target("avx2"))) size_t addWordBlocksAvx2(const TGreyWords& words, const uint8_t* in, size_t count,
                                                           float* const* sums, const float* weights) {
  __m256 weight[Targets];
  for (size_t t = 0; t < Targets; ++t) weight[t] = _mm256_set1_ps(weights[t]);
  size_t x = 0;
  const float* levels = words.Levels;
  alignas(32) float looked[kLanes];
  for (; x + kLanes <= count; x += kLanes) {
    // Plain loads: on the processors measured, a gather was slower than eight of them.
    for (size_t j = 0; j < kLanes; ++j) looked[j] = levels[in[2 * (x + j)] | (in[2 * (x + j) + 1] << 8)];
    const __m256 level = _mm256_load_ps(looked);
    for (size_t t = 0; t < Targets; ++t) {
      float* sum = sums[t] + x;
      _mm256_storeu_ps(sum, _mm256_add_ps(_mm256_loadu_ps(sum), _mm256_mul_ps(weight[t], level)));
    }
  }
  return x;
}

__attribute__((target("avx2"))) void addWordRowAvx2(const TGreyWords& words, const uint8_t* in, size_t count,
                                                      float* const* sums, const float* weights, size_t targets) {
  size_t done = 0;
  if (targets == 1) done = addWordBlocksAvx2<1>(words, in, count, sums, weights);
  else if (targets == 2) done = addWordBlocksAvx2<2>(words, in, count, sums, weights);
  else if (targets == 3) done = addWordBlocksAvx2<3>(words, in, count, sums, weights);
  addWordRow(words, in, done, count, sums, weights, targets);
}
#endif

// The horizontal pass of one output row, kLanes outputs at a time (see GreyRowsPlan).
void sumAcross(const float* sum, const int32_t* index, const float* weight, size_t taps, size_t groups,
               float* out) {
  for (size_t g = 0; g < groups; ++g, out += kLanes) {
    float v[kLanes] = {};
    for (size_t k = 0; k < taps; ++k, index += kLanes, weight += kLanes)
      for (size_t j = 0; j < kLanes; ++j) v[j] += weight[j] * sum[index[j]];
    std::copy(v, v + kLanes, out);
  }
}

#if defined(__x86_64__)
// The same eight outputs at a time; multiplied and added apart, as above, so both give the same floats.
__attribute__((target("avx2"))) void sumAcrossAvx2(const float* sum, const int32_t* index, const float* weight,
                                                     size_t taps, size_t groups, float* out) {
  alignas(32) float looked[kLanes];
  for (size_t g = 0; g < groups; ++g, out += kLanes) {
    __m256 v = _mm256_setzero_ps();
    for (size_t k = 0; k < taps; ++k, index += kLanes, weight += kLanes) {
      for (size_t j = 0; j < kLanes; ++j) looked[j] = sum[index[j]];
      const __m256 s = _mm256_load_ps(looked);
      v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_loadu_ps(weight), s));
    }
    _mm256_storeu_ps(out, v);
  }
}
#endif

// The filter of ResampleGreyWords for one pair of sizes, with the output rows
// each input row adds to and their weights, so that the rows can be summed as
// they come and no input row is kept. The frames of a folder share their size,
// so the last plan is kept per thread, with the buffers of the passes.
struct GreyRowsPlan {
  int32_t Width = 0, Height = 0, OutW = 0, OutH = 0;
  std::vector<int32_t> First;  // input row y adds to Target[First[y] .. First[y + 1] - 1]
  std::vector<int32_t> Target;
  std::vector<float> Weight;
  // The horizontal taps in groups of kLanes outputs: tap k of output g * kLanes + j
  // at [(g * LaneTaps + k) * kLanes + j]. Missing taps and outputs weigh 0 at
  // input 0; they add nothing, so each output sums the terms of its own taps in order.
  size_t LaneGroups = 0, LaneTaps = 0;
  std::vector<int32_t> LaneIndex;
  std::vector<float> LaneWeight;
  std::vector<float> Sums, Row;
  std::vector<float*> Targets;

  static GreyRowsPlan& Of(int32_t width, int32_t height, int32_t outW, int32_t outH) {
    thread_local GreyRowsPlan kept;
    if (kept.Width != width || kept.Height != height || kept.OutW != outW || kept.OutH != outH)
      kept.Build(width, height, outW, outH);
    return kept;
  }

  void Build(int32_t width, int32_t height, int32_t outW, int32_t outH) {
    Width = width;
    Height = height;
    OutW = outW;
    OutH = outH;
    const Taps across = taps(width, outW, rsLinear);
    LaneGroups = (static_cast<size_t>(outW) + kLanes - 1) / kLanes;
    LaneTaps = static_cast<size_t>(*std::max_element(across.Count.begin(), across.Count.end()));
    LaneIndex.assign(LaneGroups * LaneTaps * kLanes, 0);
    LaneWeight.assign(LaneIndex.size(), 0.0f);
    for (size_t x = 0; x < static_cast<size_t>(outW); ++x)
      for (size_t k = 0; k < static_cast<size_t>(across.Count[x]); ++k) {
        const size_t at = ((x / kLanes) * LaneTaps + k) * kLanes + x % kLanes;
        LaneIndex[at] = across.Index[static_cast<size_t>(across.Offset[x]) + k];
        LaneWeight[at] = across.Weight[static_cast<size_t>(across.Offset[x]) + k];
      }
    const Taps down = taps(height, outH, rsLinear);
    First.assign(static_cast<size_t>(height) + 1, 0);
    for (const int32_t index : down.Index) ++First[static_cast<size_t>(index) + 1];
    for (size_t y = 1; y < First.size(); ++y) First[y] += First[y - 1];
    Target.assign(down.Index.size(), 0);
    Weight.assign(down.Index.size(), 0.0f);
    std::vector<int32_t> fill(First.begin(), First.end() - 1);
    for (int32_t y = 0; y < outH; ++y)
      for (int32_t k = down.Offset[static_cast<size_t>(y)], end = k + down.Count[static_cast<size_t>(y)]; k < end;
           ++k) {
        const auto at = static_cast<size_t>(fill[static_cast<size_t>(down.Index[static_cast<size_t>(k)])]++);
        Target[at] = y;
        Weight[at] = down.Weight[static_cast<size_t>(k)];
      }
  }
};

}  // namespace

int ResampleGreyWords(TDisplayBitmap* bitmap, int32_t width, int32_t height, const TGreyWords& words) {
  if (!bitmap || !words.Bottom || !words.Levels || width < 1 || height < 1 || bitmap->BitsPerPixel != 8 ||
      bitmap->Width < 1 || bitmap->Height < 1)
    return kBitmapBadArgument;
  const int32_t outW = bitmap->Width, outH = bitmap->Height;
  GreyRowsPlan& plan = GreyRowsPlan::Of(width, height, outW, outH);
  const std::vector<int32_t>& first = plan.First;
  const std::vector<int32_t>& target = plan.Target;
  const std::vector<float>& weight = plan.Weight;

  // Vertical pass into floats per output row, then the horizontal pass.
  const auto inW = static_cast<size_t>(width);
  std::vector<float>& sums = plan.Sums;
  std::vector<float*>& rows = plan.Targets;
  sums.assign(inW * static_cast<size_t>(outH), 0.0f);
  for (int32_t y = 0; y < height; ++y) {
    const auto from = static_cast<size_t>(first[static_cast<size_t>(y)]);
    const auto to = static_cast<size_t>(first[static_cast<size_t>(y) + 1]);
    if (from == to) continue;
    rows.clear();
    for (size_t k = from; k < to; ++k) rows.push_back(sums.data() + static_cast<size_t>(target[k]) * inW);
    const uint8_t* in = words.Bottom + static_cast<ptrdiff_t>(y) * words.Step;
#if defined(__x86_64__)
    if (kHasAvx2 && words.Sixteen)
      addWordRowAvx2(words, in, inW, rows.data(), weight.data() + from, rows.size());
    else
#endif
      addWordRow(words, in, 0, inW, rows.data(), weight.data() + from, rows.size());
  }

  const int rc = AllocateDisplayBitmap(bitmap);
  if (rc != kBitmapOk) return rc;
  std::vector<float>& values = plan.Row;
  values.resize(plan.LaneGroups * kLanes);
  for (int32_t y = 0; y < outH; ++y) {
    const float* sum = sums.data() + static_cast<size_t>(y) * inW;
#if defined(__x86_64__)
    if (kHasAvx2)
      sumAcrossAvx2(sum, plan.LaneIndex.data(), plan.LaneWeight.data(), plan.LaneTaps, plan.LaneGroups, values.data());
    else
#endif
      sumAcross(sum, plan.LaneIndex.data(), plan.LaneWeight.data(), plan.LaneTaps, plan.LaneGroups, values.data());
    uint8_t* out = bitmap->Data + static_cast<size_t>(y) * bitmap->BytesPerLine;
    for (int32_t x = 0; x < outW; ++x) out[x] = toByte(values[static_cast<size_t>(x)]);
  }
  return kBitmapOk;
}
