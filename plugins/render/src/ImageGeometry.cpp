/*
 * Works out where an image lies in the patient and what its pixels measure: letters for the four
 * image edges, statistics over a rectangle, a test for scout images, and the line where one
 * image's plane cuts another. The scan line needs no dataset; it is computed from the caller's
 * record and drawn through the caller's callback. The line colour is the one state kept between
 * calls: setLineColours stores it and addScanLine reads it, as an atomic so that the two may run
 * on different threads.
 */
#include "ImageGeometry.h"

#include "DicomText.h"
#include "RenderDataset.h"
#include "Saturate.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmimgle/dipixel.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace render {

namespace {

// This value holds until the first call of setLineColours.
std::atomic<uint32_t> g_lineColour{0x00008080};

// Reads a backslash-separated list as a whole or not at all: one empty, malformed or infinite part
// gives an empty list. A size of 6 therefore proves that six usable numbers were read.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  size_t start = 0;
  // The comparison includes the end of the text, so a trailing backslash yields a last empty part
  // and the list is rejected.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\\', start), text.size());
    const std::string part = trim(text.substr(start, end - start));
    char* stop = nullptr;
    const double v = std::strtod(part.c_str(), &stop);
    if (part.empty() || !stop || *stop != '\0' || !std::isfinite(v)) return {};
    out.push_back(v);
    start = end + 1;
  }
  return out;
}

// The letters of a direction in patient space, most significant first.
std::string directionLabel(const double v[3]) {
  // In DICOM patient coordinates x grows to the left, y to the back and z to the head.
  static const char positive[3] = {'L', 'P', 'H'}, negative[3] = {'R', 'A', 'F'};
  int order[3] = {0, 1, 2};
  // Sorting by size puts the main direction first: (0.8, 0, -0.6) gives "LF". Parts up to 1e-4 are
  // dropped below, so a zero vector gives no letters.
  std::sort(order, order + 3, [&](int a, int b) { return std::fabs(v[a]) > std::fabs(v[b]); });
  std::string label;
  for (int axis : order)
    if (std::fabs(v[axis]) > 1e-4) label += v[axis] > 0 ? positive[axis] : negative[axis];
  return label;
}

// Letters of Patient Orientation (0020,0020), such as "A" or "FL", turned around.
std::string opposite(const std::string& label) {
  std::string out;
  for (char c : label) {
    switch (c) {
      case 'L': out += 'R'; break; case 'R': out += 'L'; break;
      case 'A': out += 'P'; break; case 'P': out += 'A'; break;
      case 'H': out += 'F'; break; case 'F': out += 'H'; break;
      // One unknown letter empties the whole result, which patientOrientation uses as its test for
      // valid letters.
      default: return "";
    }
  }
  return out;
}

// Slots are 8 bytes apart, so four of them need 32 bytes in the caller's buffer.
void putLabel(char* labels, int slot, const std::string& label) { copyText(labels + 8 * slot, 8, label); }

}  // namespace

int16_t patientOrientation(TDatasetHandle* handle, char* labels, char* text) {
  if (!labels || !text) return RL_ERR_ARGUMENT;
  RenderDataset* ds = RenderDataset::of(handle);
  if (!ds) return RL_ERR_NOT_DICOM;
  // Cleared first, so that the returns with RL_ERR_ABSENT leave empty labels, not old ones.
  for (int slot = 0; slot < 4; ++slot) putLabel(labels, slot, "");
  const std::string orientation = ds->text(DCM_ImageOrientationPatient);
  copyText(text, 255, orientation);
  const std::vector<double> v = numbers(orientation);
  std::string right, bottom;
  if (v.size() == 6) {
    // The first three numbers point along a row, to the right edge; the last three point down a
    // column, to the bottom edge.
    right = directionLabel(v.data());
    bottom = directionLabel(v.data() + 3);
  } else {
    // Without a plane, the letters the file gives for the row and column direction.
    const std::string given = ds->text(DCM_PatientOrientation);
    const size_t sep = given.find('\\');
    if (sep == std::string::npos) return RL_ERR_ABSENT;
    right = given.substr(0, sep);
    bottom = given.substr(sep + 1);
    if (opposite(right).empty() || opposite(bottom).empty()) return RL_ERR_ABSENT;
  }
  if (right.empty() || bottom.empty()) return RL_ERR_ABSENT;
  // The slots are top, bottom, left and right. For "1\0\0\0\1\0" the right is L and the bottom P,
  // so they read A, P, R, L.
  putLabel(labels, 0, opposite(bottom));
  putLabel(labels, 1, bottom);
  putLabel(labels, 2, opposite(right));
  putLabel(labels, 3, right);
  return RL_OK;
}

int16_t density(TDatasetHandle* handle, const TConvertParams* convert, TDensityRecord* record) {
  if (!convert || !record) return RL_ERR_ARGUMENT;
  RenderDataset* ds = RenderDataset::of(handle);
  if (!ds) return RL_ERR_NOT_DICOM;
  if (convert->Frame < 0 || convert->Frame >= ds->frameCount()) return RL_ERR_FRAME;
  bool incomplete = false;
  DicomImage* image = ds->frameImage(convert->Frame, incomplete);
  if (!image || !image->isMonochrome() || !image->getInterData()) return RL_ERR_NO_PIXELS;
  // These are DCMTK's intermediate pixels, the values before a display window is applied.
  const DiPixel* pixels = image->getInterData();
  const auto columns = static_cast<int64_t>(image->getWidth()), rows = static_cast<int64_t>(image->getHeight());
  // Clips the rectangle to the image, with right and bottom exclusive. Left -5 and Width 20 leave
  // columns 0 to 14. The sums are taken in 64 bits so they cannot overflow.
  const int64_t left = std::max<int64_t>(record->Left, 0), top = std::max<int64_t>(record->Top, 0);
  const int64_t right = std::min<int64_t>(int64_t{record->Left} + record->Width, columns);
  const int64_t bottom = std::min<int64_t>(int64_t{record->Top} + record->Height, rows);
  record->Count = 0;
  record->Mean = 0.0f;
  record->Minimum = record->Maximum = 0;
  // A rectangle outside the image is a success with Count 0, and leaving here keeps the mean from
  // dividing by zero. The last test keeps visit within the pixel data.
  if (right <= left || bottom <= top || static_cast<int64_t>(pixels->getCount()) < columns * rows) return RL_OK;
  double sum = 0, lo = 0, hi = 0;
  int64_t count = 0;
  // Being generic, this one loop is compiled for each pixel type in the switch below.
  auto visit = [&](auto* data) {
    for (int64_t y = top; y < bottom; ++y)
      for (int64_t x = left; x < right; ++x) {
        const double v = static_cast<double>(data[y * columns + x]);
        // The first pixel sets both limits; otherwise the starting 0 would pass for a minimum or
        // maximum.
        if (count == 0 || v < lo) lo = v;
        if (count == 0 || v > hi) hi = v;
        sum += v;
        ++count;
      }
  };
  const void* data = pixels->getData();
  switch (pixels->getRepresentation()) {
    case EPR_Uint8: visit(static_cast<const Uint8*>(data)); break;
    case EPR_Sint8: visit(static_cast<const Sint8*>(data)); break;
    case EPR_Uint16: visit(static_cast<const Uint16*>(data)); break;
    case EPR_Sint16: visit(static_cast<const Sint16*>(data)); break;
    case EPR_Uint32: visit(static_cast<const Uint32*>(data)); break;
    case EPR_Sint32: visit(static_cast<const Sint32*>(data)); break;
    default: return RL_ERR_NO_PIXELS;
  }
  record->Count = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
  // Divides by the true count, not by the capped one stored in the record.
  record->Mean = static_cast<float>(sum / static_cast<double>(count));
  // 32-bit unsigned values above the int32 range saturate.
  record->Minimum = saturatedInt32(lo);
  record->Maximum = saturatedInt32(hi);
  return RL_OK;
}

// The rule of REGISTERSCOUT.xml: the whole Image Type (0008,0008) value
// contains LOCALIZER, SCOUT or TOPOGRAM.
int16_t isScout(TDatasetHandle* handle) {
  RenderDataset* ds = RenderDataset::of(handle);
  if (!ds) return RL_ERR_NOT_DICOM;
  const std::string type = ds->text(DCM_ImageType);
  // The search respects case and finds the mark anywhere, as in "ORIGINAL\PRIMARY\LOCALIZER".
  for (const char* mark : {"LOCALIZER", "SCOUT", "TOPOGRAM"})
    if (type.find(mark) != std::string::npos) return 1;
  return 0;
}

// Only the second colour is used. The top byte is masked off before the comparison, so magenta is
// recognised whatever that byte holds.
int16_t setLineColours(uint32_t, uint32_t colour1, uint32_t) {
  // Magenta is the transparent key of the caller's buffer.
  g_lineColour = (colour1 & 0x00FFFFFF) == 0x00FF00FF ? 0x00FF00FE : (colour1 & 0x00FFFFFF);
  return RL_OK;
}

// Draws the line where the reference plane cuts the target image. The plane counts as endless: the
// reference image's own size is not consulted, so the line runs from edge to edge of the target.
int16_t addScanLine(const TScanLineSink* sink, const TScoutLineRecord* record, int32_t lineWidth, float scaleX,
                    float scaleY, const int16_t* netTransform) {
  if (!sink || !sink->DrawLine || !record) return RL_ERR_ARGUMENT;
  const TImageGeometry& t = record->Target.Geometry;
  const TImageGeometry& r = record->Reference.Geometry;
  const double cols = record->Target.Columns, rows = record->Target.Rows;
  if (cols < 1 || rows < 1) return RL_ERR_ARGUMENT;
  // Normal of the reference plane.
  const double n[3] = {r.Orientation[1] * r.Orientation[5] - r.Orientation[2] * r.Orientation[4],
                       r.Orientation[2] * r.Orientation[3] - r.Orientation[0] * r.Orientation[5],
                       r.Orientation[0] * r.Orientation[4] - r.Orientation[1] * r.Orientation[3]};
  // Target pixel (i, j) lies at P + i * dx * row + j * dy * column; the line is a*i + b*j + d = 0.
  const double a = t.SpacingColumn * (n[0] * t.Orientation[0] + n[1] * t.Orientation[1] + n[2] * t.Orientation[2]);
  const double b = t.SpacingRow * (n[0] * t.Orientation[3] + n[1] * t.Orientation[4] + n[2] * t.Orientation[5]);
  // The offset of target pixel (0, 0) from the reference plane, while a and b are the change per
  // column and per row. With a = 1, b = 0 and d = -100 the line is column 100.
  const double d = n[0] * (t.Position[0] - r.Position[0]) + n[1] * (t.Position[1] - r.Position[1]) +
                   n[2] * (t.Position[2] - r.Position[2]);
  // When both a and b are close to zero the planes are parallel and there is no single line to
  // draw.
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(d) || (std::fabs(a) < 1e-9 && std::fabs(b) < 1e-9))
    return RL_ERR_ABSENT;
  // Where the line meets the edges of the image (pixel centres 0 .. cols-1, 0 .. rows-1).
  std::vector<std::pair<double, double>> ends;
  // Keeps a point only if it lies on the image, with a little room for rounding. Repeats are
  // dropped because a line through a corner meets two edges at the same point, which would
  // otherwise pass for both ends.
  auto add = [&](double i, double j) {
    if (i < -1e-6 || j < -1e-6 || i > cols - 1 + 1e-6 || j > rows - 1 + 1e-6) return;
    for (const auto& e : ends)
      if (std::fabs(e.first - i) < 1e-6 && std::fabs(e.second - j) < 1e-6) return;
    ends.emplace_back(i, j);
  };
  // Each block divides by its own coefficient, so it is skipped when that is near zero. Column 100
  // of a 512 x 512 image comes from the second block alone, as (100, 0) and (100, 511).
  if (std::fabs(b) > 1e-9) {
    add(0, -d / b);
    add(cols - 1, -(d + a * (cols - 1)) / b);
  }
  if (std::fabs(a) > 1e-9) {
    add(-d / a, 0);
    add(-(d + b * (rows - 1)) / a, rows - 1);
  }
  // The line misses the image or touches it at a single point.
  if (ends.size() < 2) return RL_ERR_ABSENT;
  // The displayed image: flipped, mirrored, then turned.
  auto shown = [&](std::pair<double, double> p) {
    double x = p.first, y = p.second;
    double w = cols, h = rows;
    if (netTransform && netTransform[0]) y = h - 1 - y;
    if (netTransform && netTransform[1]) x = w - 1 - x;
    // A turn swaps the axes, so the old height sets the new x. In an image 512 wide and 256 high,
    // pixel (0, 0) goes to (255, 0) here and to (0, 511) for -90. Other angles leave the point
    // unturned.
    if (netTransform && netTransform[2] == 90) {
      const double nx = h - 1 - y;
      y = x;
      x = nx;
    } else if (netTransform && netTransform[2] == -90) {
      const double ny = w - 1 - x;
      x = y;
      y = ny;
    }
    // Adding a half aims at the middle of the enlarged pixel: at scale 2, pixel 10 covers 20 to 22
    // and gives 21.
    return std::make_pair(static_cast<int32_t>(std::lround((x + 0.5) * scaleX)),
                          static_cast<int32_t>(std::lround((y + 0.5) * scaleY)));
  };
  const auto p1 = shown(ends[0]), p2 = shown(ends[1]);
  sink->DrawLine(sink->Context, p1.first, p1.second, p2.first, p2.second, g_lineColour.load(),
                 lineWidth < 1 ? 1 : lineWidth);
  return RL_OK;
}

}  // namespace render
