#include "PlainGreyFrame.h"

#include "RenderDataset.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>


#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace render {

namespace {

bool has(DcmItem& data, const DcmTagKey& tag) { return data.tagExists(tag); }

// Both values of a pair, or neither; false when only one is there or a value
// is no finite number.
bool readPair(DcmItem& data, const DcmTagKey& first, const DcmTagKey& second, bool& present, double& a, double& b) {
  present = has(data, first) || has(data, second);
  if (!present) return true;
  return data.findAndGetFloat64(first, a).good() && data.findAndGetFloat64(second, b).good() && std::isfinite(a) &&
         std::isfinite(b);
}

// Calls f with the stored value of each of count pixels from in.
template <typename F>
void forEachValue(const PlainGreyFrame::Unpack& unpack, const uint8_t* in, size_t count, F f) {
  const int shift = unpack.shift;
  const uint32_t mask = unpack.mask, sign = unpack.sign;
  // (v ^ sign) - sign extends the sign bit without a branch.
  auto value = [=](uint32_t word) {
    return static_cast<int32_t>((((word >> shift) & mask) ^ sign) - sign);
  };
  if (unpack.sixteen)
    for (size_t i = 0; i < count; ++i) f(value(static_cast<uint32_t>(in[2 * i] | (in[2 * i + 1] << 8))));
  else
    for (size_t i = 0; i < count; ++i) f(value(in[i]));
}

// Windows rows of stored values through a table from first to last (values
// beyond take its ends): first the offsets into the table, branch-free so that
// the loop runs in vector steps, then the look-ups.
struct RowWindow {
  PlainGreyFrame::Unpack unpack;
  std::vector<uint8_t> table;
  int32_t first, last;
  std::vector<int32_t> offsets;  // one per column

  void operator()(const uint8_t* in, uint8_t* out) {
    const int shift = unpack.shift;
    const auto mask = static_cast<int32_t>(unpack.mask), sign = static_cast<int32_t>(unpack.sign);
    const int32_t low = first, high = last;
    auto offset = [=](int32_t word) {
      const int32_t v = (((word >> shift) & mask) ^ sign) - sign;
      return std::min(std::max(v, low), high) - low;
    };
    int32_t* at = offsets.data();
    const size_t count = offsets.size();
    if (unpack.sixteen)
      for (size_t i = 0; i < count; ++i) at[i] = offset(in[2 * i] | (in[2 * i + 1] << 8));
    else
      for (size_t i = 0; i < count; ++i) at[i] = offset(in[i]);
    const uint8_t* levels = table.data();
    for (size_t i = 0; i < count; ++i) out[i] = levels[at[i]];
  }
};

// The shown level of every word a pixel can hold (65,536 of 16 bits, 256 of 8),
// so that a pixel costs one look-up. Building it costs about as much as a
// quarter of a 512 x 512 frame; the frames of a series share their window,
// so the last one is kept per thread and used again while its window table
// and unpacking are the same.
class WordLevels {
public:
  static const float* of(const PlainGreyFrame::Unpack& unpack, int32_t first, int32_t last,
                         const std::vector<float>& table) {
    thread_local WordLevels kept;
    if (!kept.matches(unpack, first, last, table)) kept.build(unpack, first, last, table);
    return kept.m_words.data();
  }

private:
  bool matches(const PlainGreyFrame::Unpack& unpack, int32_t first, int32_t last,
               const std::vector<float>& table) const {
    return !m_words.empty() && m_unpack.sixteen == unpack.sixteen && m_unpack.shift == unpack.shift &&
           m_unpack.mask == unpack.mask && m_unpack.sign == unpack.sign && m_first == first && m_last == last &&
           m_table == table;
  }
  void build(const PlainGreyFrame::Unpack& unpack, int32_t first, int32_t last, const std::vector<float>& table) {
    m_unpack = unpack;
    m_first = first;
    m_last = last;
    m_table = table;
    m_words.resize(unpack.sixteen ? 65536 : 256);
    const int shift = unpack.shift;
    const auto mask = static_cast<int32_t>(unpack.mask), sign = static_cast<int32_t>(unpack.sign);
    for (size_t word = 0; word < m_words.size(); ++word) {
      // (v ^ sign) - sign extends the sign bit.
      const int32_t v = (((static_cast<int32_t>(word) >> shift) & mask) ^ sign) - sign;
      m_words[word] = table[static_cast<size_t>(std::min(std::max(v, first), last) - first)];
    }
  }

  PlainGreyFrame::Unpack m_unpack{};
  int32_t m_first = 0, m_last = 0;
  std::vector<float> m_table;
  std::vector<float> m_words;
};

bool hasOverlay(DcmItem& data) {
  for (DcmObject* object = data.nextInContainer(nullptr); object; object = data.nextInContainer(object))
    if ((object->getGTag() & 0xFF00) == 0x6000) return true;
  return false;
}

}  // namespace

bool PlainGreyFrame::read(RenderDataset& ds, int32_t frame) {
  auto& data = static_cast<DcmDataset&>(ds.dataset());
  const E_TransferSyntax xfer = data.getOriginalXfer();
  if (xfer != EXS_LittleEndianExplicit && xfer != EXS_LittleEndianImplicit) return false;
  Uint16 samples = 0, rows = 0, columns = 0, allocated = 0, bits = 0, high = 0, representation = 0;
  if (data.findAndGetUint16(DCM_SamplesPerPixel, samples).bad() || data.findAndGetUint16(DCM_Rows, rows).bad() ||
      data.findAndGetUint16(DCM_Columns, columns).bad() || data.findAndGetUint16(DCM_BitsAllocated, allocated).bad() ||
      data.findAndGetUint16(DCM_BitsStored, bits).bad() || data.findAndGetUint16(DCM_HighBit, high).bad() ||
      data.findAndGetUint16(DCM_PixelRepresentation, representation).bad())
    return false;
  if (samples != 1 || rows < 1 || columns < 1 || (allocated != 8 && allocated != 16) || bits < 1 ||
      bits > allocated || high + 1 < bits || high >= allocated || representation > 1)
    return false;
  OFString photometric;
  data.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
  if (photometric != "MONOCHROME1" && photometric != "MONOCHROME2") return false;
  if (has(data, DCM_ModalityLUTSequence) || has(data, DCM_PresentationLUTShape) || hasOverlay(data)) return false;

  bool rescale = false;
  double intercept = 0, slope = 1;
  if (!readPair(data, DCM_RescaleIntercept, DCM_RescaleSlope, rescale, intercept, slope) || slope <= 0) return false;
  if (!readPair(data, DCM_WindowCenter, DCM_WindowWidth, m_hasWindow, m_centre, m_width)) return false;

  const uint64_t frameBytes = uint64_t{rows} * columns * (allocated / 8);
  uint64_t length = 0;
  const uint8_t* pixels = ds.pixelBytes(length);
  if (!pixels || length / frameBytes < static_cast<uint64_t>(ds.frameCount())) return false;

  m_pixels = pixels + frameBytes * static_cast<uint64_t>(frame);
  m_columns = columns;
  m_rows = rows;
  m_sixteen = allocated == 16;
  m_shift = high + 1 - bits;
  m_mask = (uint32_t{1} << bits) - 1;
  m_sign = representation ? uint32_t{1} << (bits - 1) : 0;
  m_inverse = photometric == "MONOCHROME1";
  m_rescale = rescale && (slope != 1 || intercept != 0);
  m_slope = slope;
  m_intercept = intercept;
  // The values after rescaling must stay integers of 32 bits, as in DCMTK.
  const int32_t lowest = m_sign ? -static_cast<int32_t>(m_sign) : 0;
  const int32_t highest = static_cast<int32_t>(m_sign ? m_sign - 1 : m_mask);
  // DCMTK's window tables start at the least value possible after rescaling
  // and treat it as an integer: one between integers shifts the window.
  if (m_rescale) {
    const double low = lowest * slope + intercept, top = highest * slope + intercept;
    if (low < INT32_MIN || top > INT32_MAX || low != std::trunc(low)) return false;
  }

  m_lowest = lowest;
  m_highest = highest;
  m_minMaxKnown = false;
  return true;
}

PlainGreyFrame::Unpack PlainGreyFrame::unpacker() const { return {m_sixteen, m_shift, m_mask, m_sign}; }

int64_t PlainGreyFrame::modality(int32_t value) const {
  // Truncated toward zero, as DCMTK stores rescaled values as integers.
  return m_rescale ? static_cast<int64_t>(value * m_slope + m_intercept) : value;
}

bool PlainGreyFrame::fileWindow(double& centre, double& width) {
  if (!m_hasWindow || !(m_width >= 1)) return false;
  centre = m_centre;
  width = m_width;
  return true;
}

void PlainGreyFrame::minMaxWindow(double& centre, double& width) {
  if (!m_minMaxKnown) {
    const Unpack unpack = unpacker();
    int32_t least = m_highest, most = m_lowest;
    forEachValue(unpack, m_pixels, static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), [&](int32_t v) {
      least = std::min(least, v);
      most = std::max(most, v);
    });
    m_min = least;
    m_max = most;
    m_minMaxKnown = true;
  }
  const auto least = static_cast<double>(modality(m_min)), most = static_cast<double>(modality(m_max));
  centre = (least + most + 1) / 2;
  width = most - least + 1;
}

std::vector<uint8_t> PlainGreyFrame::windowTable(double centre, double width, int32_t& first, int32_t& last) const {
  // DCMTK's linear window: values at or below the left border are black,
  // those beyond the right border white, the others on the line between.
  const double low = m_inverse ? 255 : 0, high = m_inverse ? 0 : 255, range = high - low;
  const double width1 = width - 1;
  const double left = centre - 0.5 - width1 / 2, right = centre - 0.5 + width1 / 2;
  const double offset = width1 == 0 ? 0 : high - ((centre - 0.5) / width1 + 0.5) * range;
  const double gradient = width1 == 0 ? 0 : range / width1;
  auto toOutput = [&](int32_t s) {
    const auto value = static_cast<double>(modality(s));
    if (value <= left) return static_cast<uint8_t>(low);
    if (value > right) return static_cast<uint8_t>(high);
    return static_cast<uint8_t>(static_cast<int32_t>(offset + value * gradient));
  };
  // The table covers the stored values from one at or below the left border
  // to one beyond the right border; the others take its ends.
  auto storedNear = [&](double value) {
    const double s = m_rescale ? (value - m_intercept) / m_slope : value;
    return static_cast<int32_t>(std::clamp(std::floor(s), static_cast<double>(m_lowest), static_cast<double>(m_highest)));
  };
  first = m_min;
  last = m_max;
  if (!m_minMaxKnown) {
    first = storedNear(left);
    while (first > m_lowest && !(static_cast<double>(modality(first)) <= left)) --first;
    last = std::clamp(storedNear(right) + 1, first, m_highest);
    while (last < m_highest && !(static_cast<double>(modality(last)) > right)) ++last;
  }
  std::vector<uint8_t> lut(static_cast<size_t>(int64_t{last} - first + 1));
  for (int32_t s = first; s <= last; ++s) lut[static_cast<size_t>(s - first)] = toOutput(s);
  return lut;
}

bool PlainGreyFrame::render(double centre, double width, TDisplayBitmap& bitmap) {
  RowWindow window{unpacker(), {}, 0, 0, std::vector<int32_t>(static_cast<size_t>(m_columns))};
  window.table = windowTable(centre, width, window.first, window.last);
  const size_t line = static_cast<size_t>(m_columns) * (m_sixteen ? 2 : 1);
  for (int32_t y = 0; y < m_rows; ++y)
    window(m_pixels + static_cast<size_t>(y) * line,
           bitmap.Data + static_cast<size_t>(m_rows - 1 - y) * static_cast<size_t>(bitmap.BytesPerLine));
  return true;
}

bool PlainGreyFrame::renderReduced(double centre, double width, const uint8_t* shown, TDisplayBitmap& bitmap) {
  int32_t first = 0, last = 0;
  const std::vector<uint8_t> levels = windowTable(centre, width, first, last);
  std::vector<float> table;
  table.reserve(levels.size());
  for (const uint8_t level : levels) table.push_back(shown[level]);
  const size_t line = static_cast<size_t>(m_columns) * (m_sixteen ? 2 : 1);
  // Bitmap row y is frame row rows - 1 - y.
  const TGreyWords words{m_pixels + static_cast<size_t>(m_rows - 1) * line, -static_cast<ptrdiff_t>(line), m_sixteen,
                         WordLevels::of(unpacker(), first, last, table)};
  return ResampleGreyWords(&bitmap, m_columns, m_rows, words) == kBitmapOk;
}

}  // namespace render
