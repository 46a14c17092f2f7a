// The entries of RERAZ.so, bound by name. C types only; nothing is thrown across.
#include "Palette3d.h"
#include "Scene.h"
#include "Volume3dRecords.h"
#include "WorkerPool.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Joins a host program's C calls to one Scene shared by the whole process. InitD3D registers a
// surface and puts the paint, input and detach callbacks into it; AddSeries turns slot 0's records
// into the volume that painting, the reconstructed planes and the image counts read. Entries that
// change the scene invalidate the registered surfaces, and the picture is made when a host calls
// Paint. Nothing here locks the shared state, so calls have to come one at a time.
#define XL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace volume3d;

// Callers pass their own record size; another value means another layout, so their array is
// refused before it is indexed.
constexpr int32_t kRecordSize = static_cast<int32_t>(sizeof(TMPRImageRecord));

struct Library {
  Scene scene;
  std::vector<TD3DSurface*> surfaces;
  // Used in place of a surface's own width or height when that is not positive.
  int32_t width = 0, height = 0;  // the size NewD3DWindowsize gave
  Frame frame;
  // Slots 1 and 2 set only this flag; their records are not read.
  bool haveSeries[3] = {false, false, false};
};

Library& library() {
  static auto* l = new Library;  // the library stays loaded to the end
  return *l;
}

void invalidateAll() {
  for (TD3DSurface* s : library().surfaces)
    if (s->Invalidate) s->Invalidate(s->Host);
}

// Compares the pointer without reading through it, so a surface that has already been detached can
// be asked about.
bool registered(TD3DSurface* s) {
  const auto& list = library().surfaces;
  return std::find(list.begin(), list.end(), s) != list.end();
}

void paint(TD3DSurface* s) {
  try {
    Library& l = library();
    if (!registered(s) || !s->Present) return;
    const int32_t w = s->Width > 0 ? s->Width : l.width, h = s->Height > 0 ? s->Height : l.height;
    l.scene.Render(l.frame, w, h);
    // Present gets pointers into the shared frame, which the next paint of any surface renders
    // into again. Rows are width * 4 bytes apart: 2048 for 512 pixels.
    s->Present(s->Host, reinterpret_cast<const uint8_t*>(l.frame.pixels.data()), l.frame.width, l.frame.height,
               l.frame.width * 4, l.frame.texts.data(), static_cast<int32_t>(l.frame.texts.size()));
  } catch (...) {
  }
}

void input(TD3DSurface* s, int32_t kind, int32_t x, int32_t y, int32_t buttons, int32_t wheelDelta) {
  try {
    if (!registered(s)) return;
    Library& l = library();
    const int32_t w = s->Width > 0 ? s->Width : l.width, h = s->Height > 0 ? s->Height : l.height;
    // The surfaces show one scene, so input on one of them can change the picture in the others.
    if (l.scene.Input(kind, x, y, buttons, wheelDelta, w, h)) invalidateAll();
  } catch (...) {
  }
}

void detach(TD3DSurface* s) {
  auto& list = library().surfaces;
  list.erase(std::remove(list.begin(), list.end(), s), list.end());
  if (list.empty()) ReleaseSpareVoxels();  // no window is left for a refill
}

// The geometry of the reconstructed planes: records of a plane through the volume,
// index i along the axis that the plane's normal follows.
int16_t reconstruct(TMPRImageRecord* records, int32_t recordSize, int32_t count, int axis) {
  const Volume& v = library().scene.GetVolume();
  if (!records || recordSize != kRecordSize || count <= 0 || v.Empty()) return 0;
  // At most one plane per row or column of voxels: 600 records asked of 512 rows fill 512, and the
  // rest stay untouched.
  const int32_t n = std::min(count, axis == 1 ? v.ny : v.nx);
  // Coronal: rows along x, columns down the slices; sagittal: rows along y.
  const Vec3 row = axis == 1 ? v.rowDir : v.colDir;
  // The planes' first row lies on the last slice, so their columns run against the normal.
  const Vec3 down = v.normal * -1.0;
  const double rowSpacing = v.sz, colSpacing = axis == 1 ? v.sx : v.sy;
  // The origin is the position of slice 0, hence nz - 1 steps: 101 slices 2 mm apart put the top
  // 200 mm along the normal.
  const Vec3 top = v.origin + v.normal * (v.sz * (v.nz - 1));
  for (int32_t i = 0; i < n; ++i) {
    TMPRImageRecord& r = records[i];
    // Whatever the caller had in the record is lost; fields not set below are zero.
    std::memset(&r, 0, sizeof r);
    const Vec3 along = axis == 1 ? v.colDir * (v.sy * i) : v.rowDir * (v.sx * i);
    const Vec3 p = top + along;
    const float position[3] = {float(p.x), float(p.y), float(p.z)};
    const float orientation[6] = {float(row.x), float(row.y), float(row.z), float(down.x), float(down.y), float(down.z)};
    std::memcpy(r.ImagePosition, position, sizeof position);
    std::memcpy(r.ImageOrientation, orientation, sizeof orientation);
    // Spacing between rows comes first, then between columns. A plane's rows are the volume's
    // slices, so the first is sz.
    r.PixelSpacing[0] = float(rowSpacing);
    r.PixelSpacing[1] = float(colSpacing);
  }
  return static_cast<int16_t>(n);
}

}  // namespace

XL_EXPORT int16_t InitD3D(void* surface, intptr_t /*font*/, int32_t width, int32_t height, int32_t /*reserved*/) {
  try {
    auto* s = static_cast<TD3DSurface*>(surface);
    // Size has to match before any other field is used, since the callbacks are written into the
    // host's own struct.
    if (!s || s->Size != sizeof(TD3DSurface)) return -1;
    Library& l = library();
    // A repeated call for the same surface adds no second entry but still renews its callbacks and
    // the fallback size.
    if (!registered(s)) l.surfaces.push_back(s);
    s->Paint = paint;
    s->Input = input;
    s->Detach = detach;
    if (s->Width <= 0) s->Width = width;
    if (s->Height <= 0) s->Height = height;
    l.width = width;
    l.height = height;
    return 0;
  } catch (...) {
    return -2;
  }
}

XL_EXPORT void NewD3DWindowsize(int32_t width, int32_t height) {
  Library& l = library();
  l.width = width;
  l.height = height;
  invalidateAll();
}

// 28 bytes: size, version, workers, modes (bit per mode), palettes from files, 0, 0.
XL_EXPORT void GetFeatures(void* buffer) {
  if (!buffer) return;
  // The modes are bits 0 to 3 and 10, 15 + 1024 = 1039. The worker count follows a limit set on
  // the pool.
  const uint32_t features[7] = {28, 1, uint32_t(WorkerCount()), (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 10),
                                1, 0, 0};
  std::memcpy(buffer, features, sizeof features);
}

XL_EXPORT void SetPatientData(const void* block) {
  if (!block) return;
  TPatientDataBlock b;
  std::memcpy(&b, block, sizeof b);
  // The copy is terminated, not the caller's block; text that fills its field loses its last
  // character.
  b.Name[sizeof b.Name - 1] = b.BirthDate[sizeof b.BirthDate - 1] = b.StudyDate[sizeof b.StudyDate - 1] = 0;
  library().scene.SetPatient(b);
  invalidateAll();
}

XL_EXPORT int16_t RenderScene() {
  invalidateAll();
  return 0;
}

XL_EXPORT void SetDisplayProperties() {}

XL_EXPORT void AddSeries(const TMPRImageRecord* records, int32_t recordSize, int32_t count, int32_t slot) {
  try {
    if (slot < 0 || slot > 2 || recordSize != kRecordSize) return;
    Library& l = library();
    // Set before the volume is built, so GetOrientation reports the slot even when no record was
    // usable.
    l.haveSeries[slot] = true;
    if (slot != 0) return;  // the planes come from slot 0's volume
    // Limit and volume are worked out while the scene still holds its previous volume.
    l.scene.SetVolume(BuildVolume(records, count, VolumeMemoryLimit()));
    invalidateAll();
  } catch (...) {
  }
}

XL_EXPORT void RemoveSeries(int32_t slot) {
  if (slot < 0 || slot > 2) return;
  Library& l = library();
  l.haveSeries[slot] = false;
  if (slot == 0) {
    l.scene.Clear();
    invalidateAll();
  }
}

XL_EXPORT int16_t ReconstructSeries_COR_from_TRA(TMPRImageRecord* records, int32_t recordSize, int32_t count,
                                                 int32_t /*slot*/) {
  try {
    return reconstruct(records, recordSize, count, 1);
  } catch (...) {
    return -1;
  }
}

XL_EXPORT int16_t ReconstructSeries_SAG_from_TRA(TMPRImageRecord* records, int32_t recordSize, int32_t count,
                                                 int32_t /*slot*/) {
  try {
    return reconstruct(records, recordSize, count, 0);
  } catch (...) {
    return -1;
  }
}

// 0 axial, 1 coronal, 2 sagittal by the slot; -1 without a series there.
XL_EXPORT int32_t GetOrientation(int32_t slot) {
  if (slot < 0 || slot > 2 || !library().haveSeries[slot]) return -1;
  return slot;
}

XL_EXPORT void SetMode(int32_t mode) {
  library().scene.SetMode(mode);
  invalidateAll();
}

XL_EXPORT int16_t GetOptImageCount(int32_t which) {
  const Volume& v = library().scene.GetVolume();
  // A single slice offers no planes to reconstruct.
  if (v.Empty() || v.nz < 2) return 0;
  // The same extents that limit reconstruct: with nx 512 and ny 400, 2 gives 400 and 3 gives 512.
  const int32_t n = which == 2 ? v.ny : which == 3 ? v.nx : 0;
  return static_cast<int16_t>(std::min<int32_t>(n, 32767));
}

XL_EXPORT void SetPalette(int32_t number) {
  try {
    // The palette is loaded before the scene is called, so a load that throws leaves the scene's
    // palette as it was.
    library().scene.SetPalette(number, LoadPalette(number, LibraryFolder()));
    invalidateAll();
  } catch (...) {
  }
}

XL_EXPORT int32_t ValidateSeries() { return 0; }
