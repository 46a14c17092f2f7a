#pragma once
// The one scene of the library: a volume and how it is shown (mode, palette, camera,
// cursor), drawn on the CPU into 32-bit frames.
#include "Palette3d.h"
#include "Volume.h"

#include <cstdint>
#include <vector>

namespace volume3d {

enum SceneMode : int32_t {
  kMpr3d = 0,     // the three planes through the cursor, in perspective
  kMpr2d = 1,     // the three planes side by side, patient data in the fourth cell
  kVolume3d = 2,  // maximum-intensity projection with palette 1, else volume rendering
  kSlab2d = 3,    // a 20 mm slab through the current plane, projected likewise
  kCleared = 10,  // nothing, until new data
};

struct Frame {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
  std::vector<TD3DText> texts;
};

// A 3 x 3 rotation: rows are the view's right, down and forward directions in the
// volume's frame.
struct Rotation {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  bool Identity() const;
};

class Scene {
public:
  Scene();
  void SetVolume(Volume volume);
  void Clear();
  const Volume& GetVolume() const { return FVolume; }
  void SetMode(int32_t mode);
  int32_t Mode() const { return FMode; }
  void SetPalette(int32_t number, const TransferTable& table);
  void SetPatient(const TPatientDataBlock& block);
  void SetRotation(const Rotation& r) { FRotation = r; }
  const Rotation& GetRotation() const { return FRotation; }

  // Mouse and wheel in frame pixels of a frame of that size; true when the picture
  // changes. A left drag rotates (3D modes) or moves the cursor or slab (2D modes); the
  // wheel zooms (3D) or steps the plane under the pointer (2D).
  bool Input(int32_t kind, int32_t x, int32_t y, int32_t buttons, int32_t wheelDelta, int32_t width, int32_t height);
  bool Dragging() const { return FDragging; }

  // Draws the scene at width x height; while a drag runs at half the resolution.
  void Render(Frame& frame, int32_t width, int32_t height) const;
  // The same at full resolution, whatever runs.
  void RenderFull(Frame& frame, int32_t width, int32_t height) const;

  // Where a point of the volume (voxel indices) appears in a 3D-mode frame.
  void Project(double x, double y, double z, int32_t width, int32_t height, double& u, double& v) const;

private:
  void Draw(Frame& frame, int32_t width, int32_t height) const;
  void DrawMpr2d(Frame& frame) const;
  void DrawMpr3d(Frame& frame) const;
  void DrawProjection(Frame& frame, const Volume& volume) const;
  void DrawSlab(Frame& frame) const;
  double Scale(int32_t width, int32_t height) const;
  uint32_t Colour(uint8_t value) const;
  int32_t CellAt(int32_t x, int32_t y, int32_t width, int32_t height) const;
  void MoveCursorInCell(int32_t cell, int32_t x, int32_t y, int32_t width, int32_t height);

  Volume FVolume;
  Volume FHalf;  // every second voxel along each axis, made for a drag of the 3D view and freed after it
  int32_t FMode = kMpr2d;
  int32_t FPaletteNumber = 1;
  TransferTable FTable;
  TPatientDataBlock FPatient{};
  Rotation FRotation;
  double FZoom = 1.0;
  double FCursor[3] = {0, 0, 0};  // voxel indices of the planes' crossing
  bool FDragging = false;
  int32_t FDragCell = -1;
  int32_t FLastX = 0, FLastY = 0;
};

// Multiplies two rotations.
Rotation operator*(const Rotation& a, const Rotation& b);
// A turn by angle (radians) about axis 0 (right), 1 (down) or 2 (forward).
Rotation Turn(int axis, double angle);

}  // namespace volume3d
