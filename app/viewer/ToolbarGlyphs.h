#pragma once
// The pictures of the toolbar's buttons: white line art drawn in code, one per
// command, made once and kept for the process.
#include <cstdint>

class TBitmap;

enum class TToolbarGlyph : int32_t {
  Help,
  WindowPresets,
  Cine,
  Monitor,
  PortalSettings,
  Print,
  TemplateEditor,
  OverlayEditor,
  Link,
  Lut,
  Flip,
  Mirror,
  RotateLeft,
  RotateRight,
  Invert,
  Palette2D,
  Palette3D,
  ShowReports,
  PrintReport,
  Portal,
  ScoutToggle,
  ScoutViewport,
  ScoutOnImage,
  ScoutInImage,
  ScoutLines,
  KeepScoutLines,
  Orientation,
  Scale,
  OverlayText,
  ImageButtons,
  Histogram,
  Compare,
  UserPalette,
  Edges,
  AdjustEdges,
  NormalCursor,
  Magnifier,
  Fit,
  Actual,
  ZoomIn,
  ZoomOut,
  DragZoom,
  Pan,
  Smoothing,
  Line,
  Circle,
  Rectangle,
  Distance,
  Text,
  Arrow,
  Angle,
  Density,
  SelectAnnotation,
  DeleteAnnotations,
  Minimise,
  Quit,
  Information,
  Count
};

// The picture, 32 x 32 (the window buttons' 13 x 13) on a transparent colour that
// its bottom-left pixel holds; owned here.
const TBitmap* ToolbarGlyph(TToolbarGlyph Glyph);
