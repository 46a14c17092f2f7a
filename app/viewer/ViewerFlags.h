#pragma once
// Process-wide values of the viewer, shared by every viewport; read and written
// on the main thread only.
#include "WinTypes.h"

#include <cstdint>

// The interaction tools; CurrentTool holds the one tool of all viewports.
enum TViewerTool : int32_t {
  tlNormal = 0,
  tlZoomIn = 1,
  tlZoomOut = 2,
  tlPan = 3,
  tlLine = 4,
  tlCircle = 5,
  tlRectangle = 6,
  tlDistance = 7,
  tlText = 8,
  tlArrow = 9,
  tlAngle = 10,
  tlDensity = 11,
  tlDragZoom = 12,
  tlMagnifier = 13,
  tlAdjustEdges = 14,
  tlSelectAnnotation = 50,
};
extern int32_t CurrentTool;

// Scout lines stay on images whose reference lies in another study.
extern bool KeepScoutLines;

// The image the magnifier shows (slot -1: none), its centre in panel pixels,
// the square's size and the enlargement.
extern int32_t MagnifierSlot;
extern int32_t MagnifierImage;
extern int32_t MagnifierX;
extern int32_t MagnifierY;
extern int32_t MagnifierWidth;
extern int32_t MagnifierHeight;
extern float MagnifierFactor;

// The tick of the last scroll of any viewport.
extern DWORD LastScrollTick;
// The direction of the last arrow key or wheel turn: 1 down, right or away from
// the user (earlier rows), 2 up, left or towards the user.
extern int32_t ScrollDirection;

// The last point a move reported to any image panel.
extern int32_t LastMouseX;
extern int32_t LastMouseY;
// The previous point of a pan; 0 on either axis: none yet.
extern int32_t PanLastX;
extern int32_t PanLastY;

// The press point of a drag zoom (0 on either axis: none) and the zoom of its
// image when the drag began.
extern int32_t ZoomDragStartX;
extern int32_t ZoomDragStartY;
extern int32_t ZoomDragStartZoom;
// The press point of a right-button drag; written by mouse-down and mouse-up.
extern POINT WindowDragOrigin;
