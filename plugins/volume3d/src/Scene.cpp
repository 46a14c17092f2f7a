/*
 * Draws a voxel volume into 32-bit frames on the CPU and turns mouse input into changes of cursor,
 * rotation and zoom. Input and the setters change the scene's state; Render or RenderFull then
 * calls Draw, which sizes the frame and hands it to the drawer of the current mode. The drawers
 * only read the scene and split their rows or slices among workers, so nothing may change the
 * scene while a frame is being drawn. Placement rests on Scale in the 3D and slab views and on a
 * shared cell layout in the three-plane view.
 */
#include "Scene.h"

#include "WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace volume3d {
namespace {

constexpr double kSlabMm = 20.0;
constexpr uint32_t kBorder = 0x404040;
// Crosshair colours by the plane each line stands for.
constexpr uint32_t kAxialLine = 0xE04040, kCoronalLine = 0x4080FF, kSagittalLine = 0x40D040;

uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

struct Box {
  double w, h, d;  // mm along the volume's x, y and z
};

// HalfVolume stretches the spacing as it drops voxels, so the box of FHalf equals that of FVolume,
// and a scale computed from one fits the other.
Box boxOf(const Volume& v) { return {v.nx * v.sx, v.ny * v.sy, v.nz * v.sz}; }

// Rounds down before clamping, so -0.3 becomes -1 and then 0. n must be at least 1, or the clamp
// would have its bounds reversed.
int32_t clampIndex(double v, int32_t n) {
  const auto i = static_cast<int32_t>(std::floor(v));
  return std::clamp(i, 0, n - 1);
}

// x1 is exclusive, and both ends are clipped to the frame, so callers may pass lines that start or
// end outside it.
void hline(Frame& f, int32_t y, int32_t x0, int32_t x1, uint32_t c) {
  if (y < 0 || y >= f.height) return;
  for (int32_t x = std::max(0, x0); x < std::min(f.width, x1); ++x) f.pixels[size_t(y) * f.width + x] = c;
}

void vline(Frame& f, int32_t x, int32_t y0, int32_t y1, uint32_t c) {
  if (x < 0 || x >= f.width) return;
  for (int32_t y = std::max(0, y0); y < std::min(f.height, y1); ++y) f.pixels[size_t(y) * f.width + x] = c;
}

// The text need not end in a zero within max bytes: strnlen stops there, and the zeroed record
// with its last byte kept free ends the copy. An empty text adds no record.
void addText(Frame& f, int32_t x, int32_t y, uint32_t colour, const char* text, size_t max) {
  TD3DText t{};
  t.X = x;
  t.Y = y;
  t.Color = colour;
  const size_t n = std::min(strnlen(text, max), sizeof t.Text - 1);
  std::memcpy(t.Text, text, n);
  if (n) f.texts.push_back(t);
}

// out[i] = max(out[i], in[i]) for n bytes.
void maxInto(uint8_t* out, const uint8_t* in, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = out[i] < in[i] ? in[i] : out[i];
}

// A plane of the volume drawn into a cell: horizontal axis a and vertical axis b (voxel
// axes 0, 1, 2), the third fixed at index c; vertical counts from the top when flipB.
struct Plane {
  int a, b;
  bool flipB;
};

}  // namespace

// The tolerance absorbs rounding from multiplied turns. SetMode uses the answer to decide on a
// first tilt, and DrawProjection to take its shorter path.
bool Rotation::Identity() const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(m[i][j] - (i == j ? 1.0 : 0.0)) > 1e-9) return false;
  return true;
}

Rotation operator*(const Rotation& a, const Rotation& b) {
  Rotation r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // A new Rotation starts as the identity, so each sum has to be zeroed first.
      r.m[i][j] = 0;
      for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
  return r;
}

// Fills the 2 x 2 block of the two axes that follow the given one cyclically and leaves the rest
// of the identity alone. For axis 1 these are i = 2 and j = 0, which puts -s in m[2][0] and s in
// m[0][2].
Rotation Turn(int axis, double angle) {
  Rotation r;
  const double c = std::cos(angle), s = std::sin(angle);
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  r.m[i][i] = c;
  r.m[i][j] = -s;
  r.m[j][i] = s;
  r.m[j][j] = c;
  return r;
}

Scene::Scene() : FTable(GreyRamp()) {}

// The halved copy belongs to the old volume and must go with it; if a drag is running, Draw then
// falls back to the full volume until the next press. Mode, palette and rotation are kept, while
// the cursor goes to the middle and the zoom to 1.
void Scene::SetVolume(Volume volume) {
  FVolume = std::move(volume);
  FHalf = Volume();
  FCursor[0] = FVolume.nx / 2;
  FCursor[1] = FVolume.ny / 2;
  FCursor[2] = FVolume.nz / 2;
  FZoom = 1.0;
}

void Scene::Clear() {
  FVolume = Volume();
  FHalf = Volume();
}

// Seen straight along z, the sagittal and coronal planes stand edge-on or nearly so, hence a tilt
// of about 29 and 26 degrees when the view has not been turned yet. The rotation is shared with
// the volume view, which afterwards shows the same tilt.
void Scene::SetMode(int32_t mode) {
  if (mode == kMpr3d && FMode != kMpr3d && FRotation.Identity()) FRotation = Turn(1, 0.5) * Turn(0, -0.45);
  FMode = mode;
}

void Scene::SetPalette(int32_t number, const TransferTable& table) {
  FPaletteNumber = number;
  FTable = table;
}

void Scene::SetPatient(const TPatientDataBlock& block) { FPatient = block; }

// Up to palette 1 the colours come with the volume; above it they come from the transfer table,
// whose opacity is ignored here.
uint32_t Scene::Colour(uint8_t value) const {
  if (FPaletteNumber <= 1) {
    const TDisplayColor& c = FVolume.colours[value];
    return rgb(c.Red, c.Green, c.Blue);
  }
  const TransferEntry& e = FTable[value];
  return rgb(e.r, e.g, e.b);
}

// Pixels per millimetre, such that the unturned box fits the frame at zoom 1. For 512 x 512 voxels
// of 0.5 mm, a box of 256 mm, a frame of 1024 x 768 gives min(4, 3) = 3. The lower bound on the
// sides avoids a division by zero for an empty volume.
double Scene::Scale(int32_t width, int32_t height) const {
  const Box box = boxOf(FVolume);
  return FZoom * std::min(width / std::max(box.w, 1e-6), height / std::max(box.h, 1e-6));
}

void Scene::Render(Frame& frame, int32_t width, int32_t height) const {
  if (!FDragging || width < 2 || height < 2) {
    Draw(frame, width, height);
    return;
  }
  // A drag follows the mouse at half the resolution.
  Frame half;
  // Rounded up so that x / 2 and y / 2 stay inside the small frame: a width of 5 gives 3 columns,
  // and x = 4 reads column 2.
  Draw(half, (width + 1) / 2, (height + 1) / 2);
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(size_t(width) * size_t(height), 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      frame.pixels[size_t(y) * width + x] = half.pixels[size_t(y / 2) * half.width + x / 2];
  frame.texts = half.texts;
  // The positions were laid out in the small frame and have to follow the enlarged pixels.
  for (TD3DText& t : frame.texts) {
    t.X *= 2;
    t.Y *= 2;
  }
}

void Scene::RenderFull(Frame& frame, int32_t width, int32_t height) const { Draw(frame, width, height); }

void Scene::Draw(Frame& frame, int32_t width, int32_t height) const {
  frame.width = std::max(0, width);
  frame.height = std::max(0, height);
  // Resizing keeps the old contents of a reused frame, so each pixel has to be either cleared
  // below or written by the drawer.
  frame.pixels.resize(size_t(frame.width) * size_t(frame.height));
  frame.texts.clear();
  // Cleared by the workers, a frame being several megabytes; a projection writes every
  // pixel itself.
  if (FMode != kVolume3d || FVolume.Empty())
    ParallelFor(frame.height, [&](int32_t y0, int32_t y1) {
      std::fill(frame.pixels.begin() + ptrdiff_t(y0) * frame.width, frame.pixels.begin() + ptrdiff_t(y1) * frame.width,
                0u);
    });
  // An empty volume stops here with a black frame, which spares the drawers from dividing by zero
  // extents.
  if (FVolume.Empty() || FMode == kCleared || frame.width == 0 || frame.height == 0) return;
  switch (FMode) {
    case kMpr3d: DrawMpr3d(frame); break;
    case kMpr2d: DrawMpr2d(frame); break;
    // The halved copy exists from the press to the release of a drag in this mode. If it could not
    // be allocated it is empty, and the full volume is drawn instead.
    case kVolume3d: DrawProjection(frame, FDragging && !FHalf.Empty() ? FHalf : FVolume); break;
    case kSlab2d: DrawSlab(frame); break;
    default: break;
  }
}

// Cells 0, 1 and 2 lie top left, top right and bottom left; the fourth holds the patient's data.
// For each cell the plane is scaled to fit, sampled pixel by pixel and overlaid with the cursor's
// lines. MoveCursorInCell inverts this layout, so the two must be changed together.
void Scene::DrawMpr2d(Frame& f) const {
  const Volume& v = FVolume;
  const int32_t cw = f.width / 2, ch = f.height / 2;
  const double spacing[3] = {v.sx, v.sy, v.sz};
  const int32_t sizes[3] = {v.nx, v.ny, v.nz};
  const Plane planes[3] = {{0, 1, false}, {0, 2, true}, {1, 2, true}};  // axial, coronal, sagittal
  // In each cell the vertical line marks the plane fixed along the horizontal axis, and the
  // horizontal line the one fixed along the vertical axis. The axial cell therefore shows the
  // sagittal plane as its vertical line and the coronal plane as its horizontal one.
  const uint32_t lineA[3] = {kSagittalLine, kSagittalLine, kCoronalLine};
  const uint32_t lineB[3] = {kCoronalLine, kAxialLine, kAxialLine};
  for (int cell = 0; cell < 3; ++cell) {
    const Plane& p = planes[cell];
    // The right and lower cells are placed from the far edge. With a width of 5 the cells are 2
    // wide and start at 0 and 3, leaving column 2 for the border.
    const int32_t ox = (cell % 2) * (f.width - cw), oy = (cell / 2) * (f.height - ch);
    const double ew = sizes[p.a] * spacing[p.a], eh = sizes[p.b] * spacing[p.b];
    // One scale for both directions, in pixels per millimetre, keeps the proportions of voxels
    // that are not square.
    const double scale = std::min(cw / ew, ch / eh);
    const double dw = ew * scale, dh = eh * scale;
    const double left = ox + (cw - dw) / 2, top = oy + (ch - dh) / 2;
    int32_t fixed[3] = {clampIndex(FCursor[0], v.nx), clampIndex(FCursor[1], v.ny), clampIndex(FCursor[2], v.nz)};
    ParallelFor(ch, [&](int32_t y0, int32_t y1) {
      for (int32_t y = y0; y < y1; ++y) {
        // The pixel's centre, taken back to a fractional voxel index. Pixels beyond the plane are
        // skipped and keep the black that Draw put there.
        const double fy = (oy + y + 0.5 - top) / scale / spacing[p.b];
        if (fy < 0 || fy >= sizes[p.b]) continue;
        int32_t idx[3] = {fixed[0], fixed[1], fixed[2]};
        // With flipB the top of the cell shows the highest index: of 40 slices, fy = 0.2 reads
        // slice 39.
        idx[p.b] = p.flipB ? sizes[p.b] - 1 - clampIndex(fy, sizes[p.b]) : clampIndex(fy, sizes[p.b]);
        uint32_t* out = f.pixels.data() + size_t(oy + y) * f.width + ox;
        for (int32_t x = 0; x < cw; ++x) {
          const double fx = (ox + x + 0.5 - left) / scale / spacing[p.a];
          if (fx < 0 || fx >= sizes[p.a]) continue;
          idx[p.a] = clampIndex(fx, sizes[p.a]);
          out[x] = Colour(v.At(idx[0], idx[1], idx[2]));
        }
      }
    });
    // The lines of the other two planes through the cursor.
    const auto at = [&](int k, bool flip) {
      // The same flip as for the pixels; the half added below puts the line through the middle of
      // the cursor's voxel.
      const double i = flip ? sizes[k] - 1 - FCursor[k] : FCursor[k];
      return (i + 0.5) * spacing[k] * scale;
    };
    vline(f, int32_t(left + at(p.a, false)), int32_t(top), int32_t(top + dh), lineA[cell]);
    hline(f, int32_t(top + at(p.b, p.flipB)), int32_t(left), int32_t(left + dw), lineB[cell]);
  }
  vline(f, cw, 0, f.height, kBorder);
  hline(f, ch, 0, f.width, kBorder);
  const int32_t tx = f.width - cw + 8, ty = f.height - ch + 8, line = 18;
  addText(f, tx, ty, 0xFFFFFF, FPatient.Name, sizeof FPatient.Name);
  addText(f, tx, ty + line, 0xFFFFFF, FPatient.BirthDate, sizeof FPatient.BirthDate);
  addText(f, tx, ty + 2 * line, 0xFFFFFF, FPatient.StudyDate, sizeof FPatient.StudyDate);
}

// Turns the point about the centre of the box and drops its depth, which makes this a parallel
// projection. Indices count from the face of the box, so the middle of voxel 0 is at 0.5.
void Scene::Project(double x, double y, double z, int32_t width, int32_t height, double& u, double& v) const {
  const Box box = boxOf(FVolume);
  const double p[3] = {x * FVolume.sx - box.w / 2, y * FVolume.sy - box.h / 2, z * FVolume.sz - box.d / 2};
  const double scale = Scale(width, height);
  u = width / 2.0 + scale * (FRotation.m[0][0] * p[0] + FRotation.m[0][1] * p[1] + FRotation.m[0][2] * p[2]);
  v = height / 2.0 + scale * (FRotation.m[1][0] * p[0] + FRotation.m[1][1] * p[1] + FRotation.m[1][2] * p[2]);
}

// Casts one ray per pixel from an eye behind the box and intersects it with the three axis-aligned
// planes through the cursor. The nearest hit that lies inside the box gives the colour; a ray
// without one stays black.
void Scene::DrawMpr3d(Frame& f) const {
  const Volume& vol = FVolume;
  const Box box = boxOf(vol);
  const double size[3] = {box.w, box.h, box.d}, spacing[3] = {vol.sx, vol.sy, vol.sz};
  const int32_t counts[3] = {vol.nx, vol.ny, vol.nz};
  // The middle of the cursor's voxel in millimetres, so a plane at the first or last index still
  // lies inside the box.
  const double planeAt[3] = {(clampIndex(FCursor[0], vol.nx) + 0.5) * vol.sx,
                             (clampIndex(FCursor[1], vol.ny) + 0.5) * vol.sy,
                             (clampIndex(FCursor[2], vol.nz) + 0.5) * vol.sz};
  const double scale = Scale(f.width, f.height);
  const double diag = std::sqrt(box.w * box.w + box.h * box.h + box.d * box.d);
  const double (&R)[3][3] = FRotation.m;
  const double centre[3] = {box.w / 2, box.h / 2, box.d / 2};
  const uint32_t planeColours[3] = {kSagittalLine, kCoronalLine, kAxialLine};
  double eye[3];
  // Corners are half a diagonal from the centre, so an eye two diagonals away is outside the box
  // at any rotation.
  for (int k = 0; k < 3; ++k) eye[k] = centre[k] - R[2][k] * diag * 2;
  ParallelFor(f.height, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      const double dv = (y + 0.5 - f.height / 2.0) / scale;
      for (int32_t x = 0; x < f.width; ++x) {
        const double du = (x + 0.5 - f.width / 2.0) / scale;
        double dir[3];
        // Leads from the eye to the pixel's point on the view plane through the box's centre, and
        // is not normalised: t = 1 is that plane.
        for (int k = 0; k < 3; ++k) dir[k] = centre[k] + R[0][k] * du + R[1][k] * dv - eye[k];
        double best = 1e30;
        uint32_t colour = 0;
        for (int plane = 0; plane < 3; ++plane) {
          // A ray parallel to the plane would divide by zero.
          if (std::fabs(dir[plane]) < 1e-12) continue;
          const double t = (planeAt[plane] - eye[plane]) / dir[plane];
          if (t <= 0 || t >= best) continue;
          int32_t idx[3];
          bool inside = true;
          for (int k = 0; k < 3 && inside; ++k) {
            const double q = eye[k] + t * dir[k];
            if (k == plane) {
              // Taken from the plane itself, because rounding in eye + t * dir could slip into the
              // neighbouring slice.
              idx[k] = clampIndex(planeAt[k] / spacing[k], counts[k]);
              continue;
            }
            inside = q >= 0 && q < size[k];
            idx[k] = inside ? clampIndex(q / spacing[k], counts[k]) : 0;
          }
          if (!inside) continue;
          // Set only for hits inside the box, so a plane missed in front does not hide one behind
          // it.
          best = t;
          colour = Colour(vol.At(idx[0], idx[1], idx[2]));
          // Each plane framed in the colour of its crosshair lines.
          for (int k = 0; k < 3; ++k) {
            if (k == plane) continue;
            // 1.5 frame pixels, in millimetres at the depth of the box's centre.
            const double q = eye[k] + t * dir[k], edge = 1.5 / scale;
            if (q < edge || q > size[k] - edge) colour = planeColours[plane];
          }
        }
        f.pixels[size_t(y) * f.width + x] = colour;
      }
    }
  });
}

// Takes one of two paths: an unturned maximum projection reduces the slices directly, and the rest
// goes through shear-warp. Both must write the background too, since Draw does not clear the frame
// for this mode. vol may be the halved copy, which Scale fits as well because the boxes are equal.
void Scene::DrawProjection(Frame& f, const Volume& vol) const {
  const Box box = boxOf(vol);
  const bool mip = FPaletteNumber <= 1;
  const double scale = Scale(f.width, f.height);
  const size_t strideY = size_t(vol.nx), strideZ = size_t(vol.nx) * vol.ny;
  const uint8_t* voxels = vol.voxels.get();
  // A maximum does not depend on the order of its samples, so slices can be reduced in pieces and
  // merged. Compositing with opacity depends on that order and cannot take this path.
  if (mip && FRotation.Identity()) {
    // Along the slices: each worker reads runs of whole slices into a plane of maxima of
    // its own (short runs of many slices would defeat the prefetcher), and the planes
    // are merged into one.
    const size_t plane = size_t(vol.nx) * vol.ny;
    const int slots = WorkerSlots();
    std::unique_ptr<uint8_t[]> maxima(new uint8_t[plane * size_t(slots)]);
    // The planes of maxima start uninitialised, and this tells which slots hold data. It uses
    // whole bytes rather than vector<bool>, whose packed bits could not be set by several workers
    // at once.
    std::vector<uint8_t> used(size_t(slots), 0);
    ParallelFor(vol.nz, SlotBody([&](int32_t z0, int32_t z1, int slot) {
      uint8_t* out = maxima.get() + size_t(slot) * plane;
      // The first slice a slot sees is copied in place of clearing the plane, and z0 moves on so
      // the loop below does not read it again. Later runs of the same slot add to its plane.
      if (!used[size_t(slot)]) std::memcpy(out, voxels + z0++ * strideZ, plane);
      used[size_t(slot)] = 1;
      for (int32_t z = z0; z < z1; ++z) maxInto(out, voxels + z * strideZ, plane);
    }));
    std::vector<uint8_t*> planes;
    for (int slot = 0; slot < slots; ++slot)
      if (used[size_t(slot)]) planes.push_back(maxima.get() + size_t(slot) * plane);
    // The volume has at least one slice here, so at least one slot was used.
    uint8_t* projection = planes.front();
    if (planes.size() > 1)
      ParallelFor(vol.ny, [&](int32_t y0, int32_t y1) {
        // Each worker merges only its own rows of all the planes, so no two write the same byte.
        const size_t at = size_t(y0) * vol.nx, n = size_t(y1 - y0) * vol.nx;
        for (size_t i = 1; i < planes.size(); ++i) maxInto(projection + at, planes[i] + at, n);
      });
    // The column of the projection each frame column shows (-1: outside), and the
    // colours of the levels.
    std::vector<int32_t> column(size_t(f.width), -1);
    for (int32_t x = 0; x < f.width; ++x) {
      // From the pixel's centre to millimetres from the box's left face, then to voxels. With 512
      // voxels of 0.5 mm at 3 pixels per mm in 1024 columns, x = 127 gives -0.33 and is outside,
      // and x = 128 gives 0.33, column 0.
      const double fx = ((x + 0.5 - f.width / 2.0) / scale + box.w / 2) / vol.sx;
      if (fx >= 0 && fx < vol.nx) column[size_t(x)] = int32_t(fx);
    }
    uint32_t colours[256];
    for (int level = 0; level < 256; ++level) colours[level] = Colour(uint8_t(level));
    ParallelFor(f.height, [&](int32_t y0, int32_t y1) {
      for (int32_t y = y0; y < y1; ++y) {
        uint32_t* row = f.pixels.data() + size_t(y) * f.width;
        const double fy = ((y + 0.5 - f.height / 2.0) / scale + box.h / 2) / vol.sy;
        if (fy < 0 || fy >= vol.ny) {
          std::fill(row, row + f.width, 0u);
          continue;
        }
        const uint8_t* in = projection + size_t(fy) * vol.nx;
        for (int32_t x = 0; x < f.width; ++x) row[x] = column[size_t(x)] >= 0 ? colours[in[column[size_t(x)]]] : 0u;
      }
    });
    return;
  }
  // Shear-warp: the slices along the axis closest to the view direction are shifted
  // so that every ray runs straight through them, composited front to back into an
  // intermediate image in memory order, and that image is warped onto the frame.
  const double spacing[3] = {vol.sx, vol.sy, vol.sz};
  const int32_t counts[3] = {vol.nx, vol.ny, vol.nz};
  const size_t strides[3] = {1, strideY, strideZ};
  const double (&R)[3][3] = FRotation.m;
  const double d[3] = {R[2][0] / vol.sx, R[2][1] / vol.sy, R[2][2] / vol.sz};  // ray direction in voxels
  // The axis along which the ray crosses voxels fastest. Its component is the divisor below, so it
  // cannot be zero for a rotation, and choosing the largest keeps the shift from slice to slice at
  // one voxel or less in either direction.
  const int k = std::fabs(d[0]) > std::fabs(d[1]) ? (std::fabs(d[0]) > std::fabs(d[2]) ? 0 : 2)
                                                  : (std::fabs(d[1]) > std::fabs(d[2]) ? 1 : 2);
  // The two other axes in ascending order, so that a, the inner loop's axis, has the smaller
  // stride.
  const int a = k == 0 ? 1 : 0, b = k == 2 ? 1 : 2;
  const int32_t na = counts[a], nb = counts[b], nk = counts[k];
  // From one slice to the next a ray moves d[a] / d[k] voxels, and shifting the slice by the
  // opposite amount lines it up again. With d = (0.3, 0, 1) and 101 slices, sa is -0.3 and minA
  // -30: slice 0 lands at column 30 and slice 100 at column 0.
  const double sa = -d[a] / d[k], sb = -d[b] / d[k];
  const double minA = std::min(0.0, sa * (nk - 1)), minB = std::min(0.0, sb * (nk - 1));
  // The width of a slice, the whole range of shifts, and one more column because a slice at a
  // fractional offset touches na + 1 pixels.
  const int32_t iw = na + int32_t(std::ceil(std::fabs(sa) * (nk - 1))) + 1;
  const int32_t ih = nb + int32_t(std::ceil(std::fabs(sb) * (nk - 1))) + 1;
  const size_t pixels = size_t(iw) * size_t(ih);
  // Colours gather in 1/256 of a level (at most 0.5 of that lost per sample), so that
  // the intermediate image of a turned volume costs 10 bytes a pixel.
  // Each worker clears the rows it composites: clearing them all first would be a
  // serial part of every frame.
  std::unique_ptr<float[]> value, alpha;
  std::unique_ptr<uint16_t[]> red, green, blue;
  if (mip) {
    value.reset(new float[pixels]);
  } else {
    red.reset(new uint16_t[pixels]);
    green.reset(new uint16_t[pixels]);
    blue.reset(new uint16_t[pixels]);
    alpha.reset(new float[pixels]);
  }
  // Slices are visited from the viewer's side: in rising order when the ray runs towards higher
  // indices, else in falling order.
  const bool forward = d[k] > 0;
  const auto voxel = [&](int32_t va, int32_t vb, int32_t vk) {
    return voxels[size_t(va) * strides[a] + size_t(vb) * strides[b] + size_t(vk) * strides[k]];
  };
  const double dirMm[3] = {R[2][0], R[2][1], R[2][2]};
  // A worker owns a band of rows of the intermediate image and takes it through all the slices.
  // Pixels are thus never shared between workers, and each one still meets its samples front to
  // back.
  ParallelFor(ih, [&](int32_t q0, int32_t q1) {
    const size_t first = size_t(q0) * iw, rows = size_t(q1 - q0) * iw;
    for (auto* image : {value.get(), alpha.get()})
      if (image) std::fill(image + first, image + first + rows, 0.0f);
    for (auto* image : {red.get(), green.get(), blue.get()})
      if (image) std::fill(image + first, image + first + rows, uint16_t(0));
    for (int32_t n = 0; n < nk; ++n) {
      const int32_t i = forward ? n : nk - 1 - n;
      const double fa = sa * i - minA, fb = sb * i - minB;  // where the slice's voxel (0, 0) lands
      const auto pa = int32_t(std::floor(fa)), pb = int32_t(std::floor(fb));
      const double wa = fa - pa, wb = fb - pb;  // each pixel takes 1 - w of one voxel and w of the one before
      for (int32_t q = std::max(q0, pb); q < std::min(q1, pb + nb + 1); ++q) {
        const int32_t vb1 = q - pb, vb0 = vb1 - 1;  // the two rows of the slice this pixel row sees
        // On the slice's first and last row only one of the two voxel rows exists, and it takes
        // the full weight, so the border does not fade. The row with weight 0 is still read, hence
        // the clamped indices on the next line.
        const double w1 = vb1 < nb ? (vb0 >= 0 ? 1 - wb : 1.0) : 0.0, w0 = 1 - w1;
        const int32_t row1 = std::min(vb1, nb - 1), row0 = std::max(vb0, 0);
        float* out = value.get() + size_t(q) * iw;
        for (int32_t p = std::max(0, pa); p < std::min(iw, pa + na + 1); ++p) {
          const int32_t va1 = p - pa, va0 = va1 - 1;
          const double u1 = va1 < na ? (va0 >= 0 ? 1 - wa : 1.0) : 0.0, u0 = 1 - u1;
          const int32_t col1 = std::min(va1, na - 1), col0 = std::max(va0, 0);
          const double v = w1 * (u1 * voxel(col1, row1, i) + u0 * voxel(col0, row1, i)) +
                           w0 * (u1 * voxel(col1, row0, i) + u0 * voxel(col0, row0, i));
          const size_t at = size_t(q) * iw + size_t(p);
          if (mip) {
            if (v > out[p]) out[p] = float(v);
            continue;
          }
          float& acc = alpha[at];
          // At 98 % opacity the slices behind can add little more, so the pixel is finished.
          if (acc >= 0.98f) continue;
          const TransferEntry& e = FTable[size_t(v)];
          // Skips nearly transparent samples before the six voxel reads of the gradient.
          if (e.a <= 0.002f) continue;
          // Shaded by the gradient at the nearer voxel, lit from the viewer.
          const int32_t ca = u1 >= 0.5 ? col1 : col0, cb = w1 >= 0.5 ? row1 : row0;
          double g[3];
          // Differences of the two neighbours, one-sided at the faces, divided by the spacing so
          // that uneven voxels do not bend the direction. The common factor of 2 is left out, as
          // only the direction is used.
          g[a] = (voxel(std::min(ca + 1, na - 1), cb, i) - voxel(std::max(ca - 1, 0), cb, i)) / spacing[a];
          g[b] = (voxel(ca, std::min(cb + 1, nb - 1), i) - voxel(ca, std::max(cb - 1, 0), i)) / spacing[b];
          g[k] = (voxel(ca, cb, std::min(i + 1, nk - 1)) - voxel(ca, cb, std::max(i - 1, 0))) / spacing[k];
          const double gl = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
          // Runs from 0.35 where the surface is seen edge-on to 1 where it faces the viewer; at 60
          // degrees it is 0.35 + 0.65 * 0.5 = 0.675. The absolute value lights both sides, and an
          // even region without a gradient gets full light.
          const double shade =
              gl > 1e-6 ? 0.35 + 0.65 * std::fabs(g[0] * dirMm[0] + g[1] * dirMm[1] + g[2] * dirMm[2]) / gl : 1.0;
          // For an opacity of 0.5 in front of nothing, full light and a red of 200, the sum grows
          // by 0.5 * 256 * 200 = 25600, which is 100 levels.
          const double weight = double(e.a) * (1 - acc) * shade * 256;
          red[at] = uint16_t(std::min(65535.0, red[at] + weight * e.r + 0.5));
          green[at] = uint16_t(std::min(65535.0, green[at] + weight * e.g + 0.5));
          blue[at] = uint16_t(std::min(65535.0, blue[at] + weight * e.b + 0.5));
          // Opacity grows without the shade, so a dim surface hides what is behind it as much as a
          // bright one.
          acc += e.a * (1 - acc);
        }
      }
    }
  });
  // The intermediate image's pixel (p, q) is the ray through voxel (p + minA, q + minB)
  // of slice 0: where that lands on the view plane, as an affine map, inverted.
  const auto viewOf = [&](double p, double q, double& du, double& dv) {
    double idx[3];
    idx[a] = p + minA;
    idx[b] = q + minB;
    idx[k] = 0;
    double rel[3];
    for (int c = 0; c < 3; ++c) rel[c] = (idx[c] + 0.5) * spacing[c] - (c == 0 ? box.w : c == 1 ? box.h : box.d) / 2;
    du = R[0][0] * rel[0] + R[0][1] * rel[1] + R[0][2] * rel[2];
    dv = R[1][0] * rel[0] + R[1][1] * rel[1] + R[1][2] * rel[2];
  };
  double u0, v0, u1, v1, u2, v2;
  // An affine map is fixed by three points: the image's origin and one step along each of its
  // axes.
  viewOf(0, 0, u0, v0);
  viewOf(1, 0, u1, v1);
  viewOf(0, 1, u2, v2);
  const double m00 = u1 - u0, m10 = v1 - v0, m01 = u2 - u0, m11 = v2 - v0;
  const double det = m00 * m11 - m01 * m10;
  // A map that cannot be inverted sets p and q to -1 for each pixel, which takes the black branch
  // instead of dividing by zero.
  const bool flat = std::fabs(det) < 1e-12;
  ParallelFor(f.height, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      const double dv = (y + 0.5 - f.height / 2.0) / scale - v0;
      for (int32_t x = 0; x < f.width; ++x) {
        const double du = (x + 0.5 - f.width / 2.0) / scale - u0;
        const double p = flat ? -1 : (m11 * du - m01 * dv) / det, q = flat ? -1 : (-m10 * du + m00 * dv) / det;
        if (p < 0 || q < 0 || p > iw - 1 || q > ih - 1) {
          f.pixels[size_t(y) * f.width + x] = 0;
          continue;
        }
        const auto p0 = int32_t(p), q0 = int32_t(q);
        const int32_t p1 = std::min(p0 + 1, iw - 1), q1 = std::min(q0 + 1, ih - 1);
        const double tp = p - p0, tq = q - q0;
        const auto lerp = [&](const auto& img) {
          const double top = img[size_t(q0) * iw + p0] * (1 - tp) + img[size_t(q0) * iw + p1] * tp;
          const double bottom = img[size_t(q1) * iw + p0] * (1 - tp) + img[size_t(q1) * iw + p1] * tp;
          return top * (1 - tq) + bottom * tq;
        };
        // For the maximum projection the levels are blended first and coloured afterwards; the
        // composited channels are divided by 256 to get back to levels.
        f.pixels[size_t(y) * f.width + x] =
            mip ? Colour(uint8_t(std::clamp(lerp(value) + 0.5, 0.0, 255.0)))
                : rgb(uint8_t(std::min(255.0, lerp(red) / 256)), uint8_t(std::min(255.0, lerp(green) / 256)),
                      uint8_t(std::min(255.0, lerp(blue) / 256)));
      }
    }
  });
}

// Looks straight along z whatever the rotation is, through the slices around the cursor. Pixels
// outside the volume are skipped and keep the black from Draw.
void Scene::DrawSlab(Frame& f) const {
  const Volume& vol = FVolume;
  const Box box = boxOf(vol);
  const double scale = Scale(f.width, f.height);
  // Slices on each side of the current one: at 2.5 mm this is 4, so nine in all, and above 10 mm
  // it is 0, the current slice alone. At the ends of the volume the slab gets thinner.
  const int32_t half = std::max<int32_t>(0, int32_t(kSlabMm / 2 / vol.sz));
  const int32_t cz = clampIndex(FCursor[2], vol.nz);
  const int32_t z0 = std::max(0, cz - half), z1 = std::min(vol.nz - 1, cz + half);
  const bool mip = FPaletteNumber <= 1;
  ParallelFor(f.height, [&](int32_t ya, int32_t yb) {
    for (int32_t y = ya; y < yb; ++y) {
      const double fy = ((y + 0.5 - f.height / 2.0) / scale + box.h / 2) / vol.sy;
      if (fy < 0 || fy >= vol.ny) continue;
      for (int32_t x = 0; x < f.width; ++x) {
        const double fx = ((x + 0.5 - f.width / 2.0) / scale + box.w / 2) / vol.sx;
        if (fx < 0 || fx >= vol.nx) continue;
        const auto ix = int32_t(fx), iy = int32_t(fy);
        if (mip) {
          uint8_t best = 0;
          for (int32_t z = z0; z <= z1; ++z) best = std::max(best, vol.At(ix, iy, z));
          f.pixels[size_t(y) * f.width + x] = Colour(best);
          continue;
        }
        double r = 0, g = 0, b = 0, alpha = 0;
        // Front to back from the highest slice down, with the same 98 % limit as the volume view
        // but no shading.
        for (int32_t z = z1; z >= z0 && alpha < 0.98; --z) {
          const TransferEntry& e = FTable[vol.At(ix, iy, z)];
          const double a = e.a * (1 - alpha);
          r += a * e.r;
          g += a * e.g;
          b += a * e.b;
          alpha += a;
        }
        f.pixels[size_t(y) * f.width + x] = rgb(uint8_t(std::min(255.0, r)), uint8_t(std::min(255.0, g)),
                                                uint8_t(std::min(255.0, b)));
      }
    }
  });
}

int32_t Scene::CellAt(int32_t x, int32_t y, int32_t width, int32_t height) const {
  // Column plus twice the row, as in DrawMpr2d; the patient's cell would be 3 and is reported as
  // -1.
  const int32_t cell = (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0);
  return cell < 3 ? cell : -1;
}

// Inverts the mapping of DrawMpr2d for one cell, which must be 0, 1 or 2. Only the two axes shown
// in the cell move; a point outside the plane is clamped to its nearest edge voxel.
void Scene::MoveCursorInCell(int32_t cell, int32_t x, int32_t y, int32_t width, int32_t height) {
  const Volume& v = FVolume;
  const int32_t cw = width / 2, ch = height / 2;
  const double spacing[3] = {v.sx, v.sy, v.sz};
  const int32_t sizes[3] = {v.nx, v.ny, v.nz};
  const Plane planes[3] = {{0, 1, false}, {0, 2, true}, {1, 2, true}};
  const Plane& p = planes[cell];
  const int32_t ox = (cell % 2) * (width - cw), oy = (cell / 2) * (height - ch);
  const double ew = sizes[p.a] * spacing[p.a], eh = sizes[p.b] * spacing[p.b];
  const double scale = std::min(cw / ew, ch / eh);
  const double left = ox + (cw - ew * scale) / 2, top = oy + (ch - eh * scale) / 2;
  const double fa = (x + 0.5 - left) / scale / spacing[p.a], fb = (y + 0.5 - top) / scale / spacing[p.b];
  FCursor[p.a] = clampIndex(fa, sizes[p.a]);
  const int32_t b = clampIndex(fb, sizes[p.b]);
  FCursor[p.b] = p.flipB ? sizes[p.b] - 1 - b : b;
}

// A left press starts a drag, moves act only while it lasts, and a release ends it. FDragging also
// makes Render draw at half the resolution, so the result of a release matters to the caller.
// Width and height must be those of the full frame.
bool Scene::Input(int32_t kind, int32_t x, int32_t y, int32_t buttons, int32_t wheelDelta, int32_t width,
                  int32_t height) {
  if (FVolume.Empty() || FMode == kCleared) return false;
  const bool twoD = FMode == kMpr2d || FMode == kSlab2d;
  switch (kind) {
    case D3D_INPUT_PRESS:
      if (!(buttons & D3D_BUTTON_LEFT)) return false;
      FDragging = true;
      // Halved once at the press, so that the moves that follow only pay for drawing.
      if (FMode == kVolume3d && FHalf.Empty()) FHalf = HalfVolume(FVolume);
      FLastX = x;
      FLastY = y;
      // The cell is fixed at the press: a drag that leaves it goes on moving the cursor there,
      // clamped at the edges.
      FDragCell = FMode == kMpr2d ? CellAt(x, y, width, height) : -1;
      if (FDragCell >= 0) MoveCursorInCell(FDragCell, x, y, width, height);
      return FDragCell >= 0;
    case D3D_INPUT_MOVE: {
      if (!FDragging) return false;
      const int32_t dx = x - FLastX, dy = y - FLastY;
      FLastX = x;
      FLastY = y;
      if (FMode == kMpr2d) {
        if (FDragCell >= 0) MoveCursorInCell(FDragCell, x, y, width, height);
      } else if (FMode == kSlab2d) {
        // Moves four slices for each slice thickness the mouse covers, upwards raising the index.
        // At 3 pixels per mm and 2.5 mm slices, 15 pixels up give 15 / 7.5 * 4 = 8 slices. The
        // cursor keeps fractions, so slow drags add up.
        FCursor[2] = std::clamp(FCursor[2] - dy / std::max(1.0, Scale(width, height) * FVolume.sz) * 4, 0.0,
                                double(FVolume.nz - 1));
      } else {
        // A hundredth of a radian per pixel, about 57 degrees for 100 pixels. The new turn is
        // multiplied from the left, so it goes about the view's axes and not the volume's.
        FRotation = Turn(1, -dx * 0.01) * Turn(0, dy * 0.01) * FRotation;
      }
      return true;
    }
    case D3D_INPUT_RELEASE: {
      const bool was = FDragging;
      FDragging = false;
      FDragCell = -1;
      FHalf = Volume();
      // True after a drag, so that the picture is drawn again at full resolution.
      return was;
    }
    case D3D_INPUT_WHEEL: {
      // A delta of 240 gives two steps; one smaller than 120, such as 50 or -50, still counts as a
      // whole step in its direction.
      const int32_t steps = wheelDelta / 120 != 0 ? wheelDelta / 120 : (wheelDelta > 0 ? 1 : wheelDelta < 0 ? -1 : 0);
      if (steps == 0) return false;
      if (!twoD) {
        FZoom = std::clamp(FZoom * std::pow(1.1, steps), 0.1, 20.0);
        return true;
      }
      // The slab view counts as the axial cell, so the wheel steps along z there.
      const int32_t cell = FMode == kMpr2d ? CellAt(x, y, width, height) : 0;
      if (cell < 0) return false;
      const int axis = cell == 0 ? 2 : cell == 1 ? 1 : 0;  // the plane's own axis
      const int32_t sizes[3] = {FVolume.nx, FVolume.ny, FVolume.nz};
      FCursor[axis] = std::clamp(FCursor[axis] + steps, 0.0, double(sizes[axis] - 1));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace volume3d
