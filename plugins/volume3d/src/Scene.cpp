#include "Scene.h"

#include "WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

Box boxOf(const Volume& v) { return {v.nx * v.sx, v.ny * v.sy, v.nz * v.sz}; }

// The part [t0, t1] of the ray p + t dir inside the box; false when it misses.
bool clip(const double p[3], const double dir[3], const double size[3], double& t0, double& t1) {
  t0 = -1e30;
  t1 = 1e30;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(dir[k]) < 1e-12) {
      if (p[k] < 0 || p[k] > size[k]) return false;
      continue;
    }
    double a = (0 - p[k]) / dir[k], b = (size[k] - p[k]) / dir[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  return t1 > t0;
}

int32_t clampIndex(double v, int32_t n) {
  const auto i = static_cast<int32_t>(std::floor(v));
  return std::clamp(i, 0, n - 1);
}

void hline(Frame& f, int32_t y, int32_t x0, int32_t x1, uint32_t c) {
  if (y < 0 || y >= f.height) return;
  for (int32_t x = std::max(0, x0); x < std::min(f.width, x1); ++x) f.pixels[size_t(y) * f.width + x] = c;
}

void vline(Frame& f, int32_t x, int32_t y0, int32_t y1, uint32_t c) {
  if (x < 0 || x >= f.width) return;
  for (int32_t y = std::max(0, y0); y < std::min(f.height, y1); ++y) f.pixels[size_t(y) * f.width + x] = c;
}

void addText(Frame& f, int32_t x, int32_t y, uint32_t colour, const char* text, size_t max) {
  TD3DText t{};
  t.X = x;
  t.Y = y;
  t.Color = colour;
  const size_t n = std::min(strnlen(text, max), sizeof t.Text - 1);
  std::memcpy(t.Text, text, n);
  if (n) f.texts.push_back(t);
}

// A plane of the volume drawn into a cell: horizontal axis a and vertical axis b (voxel
// axes 0, 1, 2), the third fixed at index c; vertical counts from the top when flipB.
struct Plane {
  int a, b;
  bool flipB;
};

}  // namespace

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
      r.m[i][j] = 0;
      for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
  return r;
}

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

void Scene::SetVolume(Volume volume) {
  FVolume = std::move(volume);
  FCursor[0] = FVolume.nx / 2;
  FCursor[1] = FVolume.ny / 2;
  FCursor[2] = FVolume.nz / 2;
  FZoom = 1.0;
}

void Scene::Clear() { FVolume = Volume(); }

void Scene::SetMode(int32_t mode) {
  if (mode == kMpr3d && FMode != kMpr3d && FRotation.Identity()) FRotation = Turn(1, 0.5) * Turn(0, -0.45);
  FMode = mode;
}

void Scene::SetPalette(int32_t number, const TransferTable& table) {
  FPaletteNumber = number;
  FTable = table;
}

void Scene::SetPatient(const TPatientDataBlock& block) { FPatient = block; }

uint32_t Scene::Colour(uint8_t value) const {
  if (FPaletteNumber <= 1) {
    const TDisplayColor& c = FVolume.colours[value];
    return rgb(c.Red, c.Green, c.Blue);
  }
  const TransferEntry& e = FTable[value];
  return rgb(e.r, e.g, e.b);
}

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
  Draw(half, (width + 1) / 2, (height + 1) / 2);
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(size_t(width) * size_t(height), 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      frame.pixels[size_t(y) * width + x] = half.pixels[size_t(y / 2) * half.width + x / 2];
  frame.texts = half.texts;
  for (TD3DText& t : frame.texts) {
    t.X *= 2;
    t.Y *= 2;
  }
}

void Scene::RenderFull(Frame& frame, int32_t width, int32_t height) const { Draw(frame, width, height); }

void Scene::Draw(Frame& frame, int32_t width, int32_t height) const {
  frame.width = std::max(0, width);
  frame.height = std::max(0, height);
  frame.pixels.assign(size_t(frame.width) * size_t(frame.height), 0);
  frame.texts.clear();
  if (FVolume.Empty() || FMode == kCleared || frame.width == 0 || frame.height == 0) return;
  switch (FMode) {
    case kMpr3d: DrawMpr3d(frame); break;
    case kMpr2d: DrawMpr2d(frame); break;
    case kVolume3d: DrawProjection(frame); break;
    case kSlab2d: DrawSlab(frame); break;
    default: break;
  }
}

void Scene::DrawMpr2d(Frame& f) const {
  const Volume& v = FVolume;
  const int32_t cw = f.width / 2, ch = f.height / 2;
  const double spacing[3] = {v.sx, v.sy, v.sz};
  const int32_t sizes[3] = {v.nx, v.ny, v.nz};
  const Plane planes[3] = {{0, 1, false}, {0, 2, true}, {1, 2, true}};  // axial, coronal, sagittal
  const uint32_t lineA[3] = {kSagittalLine, kSagittalLine, kCoronalLine};
  const uint32_t lineB[3] = {kCoronalLine, kAxialLine, kAxialLine};
  for (int cell = 0; cell < 3; ++cell) {
    const Plane& p = planes[cell];
    const int32_t ox = (cell % 2) * (f.width - cw), oy = (cell / 2) * (f.height - ch);
    const double ew = sizes[p.a] * spacing[p.a], eh = sizes[p.b] * spacing[p.b];
    const double scale = std::min(cw / ew, ch / eh);
    const double dw = ew * scale, dh = eh * scale;
    const double left = ox + (cw - dw) / 2, top = oy + (ch - dh) / 2;
    int32_t fixed[3] = {clampIndex(FCursor[0], v.nx), clampIndex(FCursor[1], v.ny), clampIndex(FCursor[2], v.nz)};
    ParallelFor(ch, [&](int32_t y0, int32_t y1) {
      for (int32_t y = y0; y < y1; ++y) {
        const double fy = (oy + y + 0.5 - top) / scale / spacing[p.b];
        if (fy < 0 || fy >= sizes[p.b]) continue;
        int32_t idx[3] = {fixed[0], fixed[1], fixed[2]};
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

void Scene::Project(double x, double y, double z, int32_t width, int32_t height, double& u, double& v) const {
  const Box box = boxOf(FVolume);
  const double p[3] = {x * FVolume.sx - box.w / 2, y * FVolume.sy - box.h / 2, z * FVolume.sz - box.d / 2};
  const double scale = Scale(width, height);
  u = width / 2.0 + scale * (FRotation.m[0][0] * p[0] + FRotation.m[0][1] * p[1] + FRotation.m[0][2] * p[2]);
  v = height / 2.0 + scale * (FRotation.m[1][0] * p[0] + FRotation.m[1][1] * p[1] + FRotation.m[1][2] * p[2]);
}

void Scene::DrawMpr3d(Frame& f) const {
  const Volume& vol = FVolume;
  const Box box = boxOf(vol);
  const double size[3] = {box.w, box.h, box.d}, spacing[3] = {vol.sx, vol.sy, vol.sz};
  const int32_t counts[3] = {vol.nx, vol.ny, vol.nz};
  const double planeAt[3] = {(clampIndex(FCursor[0], vol.nx) + 0.5) * vol.sx,
                             (clampIndex(FCursor[1], vol.ny) + 0.5) * vol.sy,
                             (clampIndex(FCursor[2], vol.nz) + 0.5) * vol.sz};
  const double scale = Scale(f.width, f.height);
  const double diag = std::sqrt(box.w * box.w + box.h * box.h + box.d * box.d);
  const double (&R)[3][3] = FRotation.m;
  const double centre[3] = {box.w / 2, box.h / 2, box.d / 2};
  const uint32_t planeColours[3] = {kSagittalLine, kCoronalLine, kAxialLine};
  double eye[3];
  for (int k = 0; k < 3; ++k) eye[k] = centre[k] - R[2][k] * diag * 2;
  ParallelFor(f.height, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      const double dv = (y + 0.5 - f.height / 2.0) / scale;
      for (int32_t x = 0; x < f.width; ++x) {
        const double du = (x + 0.5 - f.width / 2.0) / scale;
        double dir[3];
        for (int k = 0; k < 3; ++k) dir[k] = centre[k] + R[0][k] * du + R[1][k] * dv - eye[k];
        double best = 1e30;
        uint32_t colour = 0;
        for (int plane = 0; plane < 3; ++plane) {
          if (std::fabs(dir[plane]) < 1e-12) continue;
          const double t = (planeAt[plane] - eye[plane]) / dir[plane];
          if (t <= 0 || t >= best) continue;
          int32_t idx[3];
          bool inside = true;
          for (int k = 0; k < 3 && inside; ++k) {
            const double q = eye[k] + t * dir[k];
            if (k == plane) {
              idx[k] = clampIndex(planeAt[k] / spacing[k], counts[k]);
              continue;
            }
            inside = q >= 0 && q < size[k];
            idx[k] = inside ? clampIndex(q / spacing[k], counts[k]) : 0;
          }
          if (!inside) continue;
          best = t;
          colour = Colour(vol.At(idx[0], idx[1], idx[2]));
          // Each plane framed in the colour of its crosshair lines.
          for (int k = 0; k < 3; ++k) {
            if (k == plane) continue;
            const double q = eye[k] + t * dir[k], edge = 1.5 / scale;
            if (q < edge || q > size[k] - edge) colour = planeColours[plane];
          }
        }
        f.pixels[size_t(y) * f.width + x] = colour;
      }
    }
  });
}

void Scene::DrawProjection(Frame& f) const {
  const Volume& vol = FVolume;
  const Box box = boxOf(vol);
  const bool mip = FPaletteNumber <= 1;
  const double scale = Scale(f.width, f.height);
  const size_t strideY = size_t(vol.nx), strideZ = size_t(vol.nx) * vol.ny;
  const uint8_t* voxels = vol.voxels.get();
  if (mip && FRotation.Identity()) {
    // Along the slices: the maximum of each column of voxels, a row at a time.
    std::vector<uint8_t> projection(size_t(vol.nx) * vol.ny, 0);
    ParallelFor(vol.ny, [&](int32_t y0, int32_t y1) {
      for (int32_t y = y0; y < y1; ++y) {
        uint8_t* out = projection.data() + size_t(y) * vol.nx;
        for (int32_t z = 0; z < vol.nz; ++z) {
          const uint8_t* in = voxels + z * strideZ + size_t(y) * strideY;
          for (int32_t x = 0; x < vol.nx; ++x) out[x] = out[x] < in[x] ? in[x] : out[x];
        }
      }
    });
    ParallelFor(f.height, [&](int32_t y0, int32_t y1) {
      for (int32_t y = y0; y < y1; ++y) {
        const double fy = ((y + 0.5 - f.height / 2.0) / scale + box.h / 2) / vol.sy;
        if (fy < 0 || fy >= vol.ny) continue;
        const uint8_t* in = projection.data() + size_t(fy) * vol.nx;
        for (int32_t x = 0; x < f.width; ++x) {
          const double fx = ((x + 0.5 - f.width / 2.0) / scale + box.w / 2) / vol.sx;
          if (fx >= 0 && fx < vol.nx) f.pixels[size_t(y) * f.width + x] = Colour(in[size_t(fx)]);
        }
      }
    });
    return;
  }
  // Rays along the view's forward direction, stepped a row at a time: the samples of
  // neighbouring rays at one depth are neighbouring voxels.
  const double size[3] = {box.w, box.h, box.d}, spacing[3] = {vol.sx, vol.sy, vol.sz};
  const double step = std::min({vol.sx, vol.sy, vol.sz});
  const double (&R)[3][3] = FRotation.m;
  const double centre[3] = {box.w / 2, box.h / 2, box.d / 2};
  const double dir[3] = {R[2][0], R[2][1], R[2][2]};
  const double diag = std::sqrt(box.w * box.w + box.h * box.h + box.d * box.d);
  const double n[3] = {double(vol.nx), double(vol.ny), double(vol.nz)};
  // One pixel to the right, in voxels.
  const double across[3] = {R[0][0] / scale / vol.sx, R[0][1] / scale / vol.sy, R[0][2] / scale / vol.sz};
  // Trilinear sample at voxel coordinates (centres at i + 0.5).
  const auto sample = [&](double vx, double vy, double vz) {
    const double fx = std::clamp(vx - 0.5, 0.0, n[0] - 1), fy = std::clamp(vy - 0.5, 0.0, n[1] - 1),
                 fz = std::clamp(vz - 0.5, 0.0, n[2] - 1);
    const auto x0 = int32_t(fx), y0 = int32_t(fy), z0 = int32_t(fz);
    const int32_t x1 = std::min(x0 + 1, vol.nx - 1), y1 = std::min(y0 + 1, vol.ny - 1), z1 = std::min(z0 + 1, vol.nz - 1);
    const double tx = fx - x0, ty = fy - y0, tz = fz - z0;
    const auto v = [&](int32_t x, int32_t y, int32_t z) { return double(voxels[z * strideZ + y * strideY + x]); };
    const double a = v(x0, y0, z0) + tx * (v(x1, y0, z0) - v(x0, y0, z0));
    const double b = v(x0, y1, z0) + tx * (v(x1, y1, z0) - v(x0, y1, z0));
    const double c = v(x0, y0, z1) + tx * (v(x1, y0, z1) - v(x0, y0, z1));
    const double d = v(x0, y1, z1) + tx * (v(x1, y1, z1) - v(x0, y1, z1));
    const double e = a + ty * (b - a), g = c + ty * (d - c);
    return e + tz * (g - e);
  };
  ParallelFor(f.height, [&](int32_t ya, int32_t yb) {
    std::vector<uint8_t> best(size_t(f.width));
    std::vector<float> red(size_t(f.width)), green(size_t(f.width)), blue(size_t(f.width)), alpha(size_t(f.width));
    for (int32_t y = ya; y < yb; ++y) {
      const double dv = (y + 0.5 - f.height / 2.0) / scale;
      const double du0 = (0.5 - f.width / 2.0) / scale;
      double start[3];  // the first pixel's ray at t = 0, in mm
      for (int k = 0; k < 3; ++k) start[k] = centre[k] + R[0][k] * du0 + R[1][k] * dv - dir[k] * diag;
      // The depths at which any ray of the row is inside the box.
      double tmin = 1e30, tmax = -1e30;
      for (int32_t x : {int32_t(0), f.width - 1}) {
        double p[3], t0, t1;
        for (int k = 0; k < 3; ++k) p[k] = start[k] + R[0][k] * x / scale;
        if (!clip(p, dir, size, t0, t1)) {
          // An end ray may miss while the middle hits: take the whole depth.
          t0 = 0;
          t1 = 2 * diag;
        }
        tmin = std::min(tmin, t0);
        tmax = std::max(tmax, t1);
      }
      tmin = std::max(0.0, tmin);
      std::fill(best.begin(), best.end(), 0);
      std::fill(alpha.begin(), alpha.end(), 0.0f);
      std::fill(red.begin(), red.end(), 0.0f);
      std::fill(green.begin(), green.end(), 0.0f);
      std::fill(blue.begin(), blue.end(), 0.0f);
      const int32_t steps = int32_t((tmax - tmin) / step) + 1;
      for (int32_t k = 0; k < steps; ++k) {
        const double t = tmin + (k + 0.5) * step;
        double q[3];
        for (int a = 0; a < 3; ++a) q[a] = (start[a] + t * dir[a]) / spacing[a];
        for (int32_t x = 0; x < f.width; ++x, q[0] += across[0], q[1] += across[1], q[2] += across[2]) {
          if (q[0] < 0 || q[1] < 0 || q[2] < 0 || q[0] >= n[0] || q[1] >= n[1] || q[2] >= n[2]) continue;
          if (mip) {
            const uint8_t v = voxels[size_t(q[2]) * strideZ + size_t(q[1]) * strideY + size_t(q[0])];
            if (v > best[size_t(x)]) best[size_t(x)] = v;
            continue;
          }
          float& acc = alpha[size_t(x)];
          if (acc >= 0.98f) continue;
          const double value = sample(q[0], q[1], q[2]);
          const TransferEntry& e = FTable[size_t(value)];
          if (e.a <= 0.002f) continue;
          // Shaded by the gradient, lit from the viewer.
          const double gx = sample(q[0] + 1, q[1], q[2]) - sample(q[0] - 1, q[1], q[2]);
          const double gy = (sample(q[0], q[1] + 1, q[2]) - sample(q[0], q[1] - 1, q[2])) * vol.sx / vol.sy;
          const double gz = (sample(q[0], q[1], q[2] + 1) - sample(q[0], q[1], q[2] - 1)) * vol.sx / vol.sz;
          const double gl = std::sqrt(gx * gx + gy * gy + gz * gz);
          const double shade = gl > 1e-6 ? 0.35 + 0.65 * std::fabs(gx * dir[0] + gy * dir[1] + gz * dir[2]) / gl : 1.0;
          const float a = e.a * (1 - acc);
          red[size_t(x)] += float(a * e.r * shade);
          green[size_t(x)] += float(a * e.g * shade);
          blue[size_t(x)] += float(a * e.b * shade);
          acc += a;
        }
      }
      uint32_t* out = f.pixels.data() + size_t(y) * f.width;
      for (int32_t x = 0; x < f.width; ++x)
        out[x] = mip ? Colour(best[size_t(x)])
                     : rgb(uint8_t(std::min(255.0f, red[size_t(x)])), uint8_t(std::min(255.0f, green[size_t(x)])),
                           uint8_t(std::min(255.0f, blue[size_t(x)])));
    }
  });
}

void Scene::DrawSlab(Frame& f) const {
  const Volume& vol = FVolume;
  const Box box = boxOf(vol);
  const double scale = Scale(f.width, f.height);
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
  const int32_t cell = (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0);
  return cell < 3 ? cell : -1;
}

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

bool Scene::Input(int32_t kind, int32_t x, int32_t y, int32_t buttons, int32_t wheelDelta, int32_t width,
                  int32_t height) {
  if (FVolume.Empty() || FMode == kCleared) return false;
  const bool twoD = FMode == kMpr2d || FMode == kSlab2d;
  switch (kind) {
    case D3D_INPUT_PRESS:
      if (!(buttons & D3D_BUTTON_LEFT)) return false;
      FDragging = true;
      FLastX = x;
      FLastY = y;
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
        FCursor[2] = std::clamp(FCursor[2] - dy / std::max(1.0, Scale(width, height) * FVolume.sz) * 4, 0.0,
                                double(FVolume.nz - 1));
      } else {
        FRotation = Turn(1, -dx * 0.01) * Turn(0, dy * 0.01) * FRotation;
      }
      return true;
    }
    case D3D_INPUT_RELEASE: {
      const bool was = FDragging;
      FDragging = false;
      FDragCell = -1;
      return was;
    }
    case D3D_INPUT_WHEEL: {
      const int32_t steps = wheelDelta / 120 != 0 ? wheelDelta / 120 : (wheelDelta > 0 ? 1 : wheelDelta < 0 ? -1 : 0);
      if (steps == 0) return false;
      if (!twoD) {
        FZoom = std::clamp(FZoom * std::pow(1.1, steps), 0.1, 20.0);
        return true;
      }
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
