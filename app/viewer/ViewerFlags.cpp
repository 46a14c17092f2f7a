/*
 * Defines the viewer's shared values with their starting state: the normal tool, no magnifier
 * image (slot -1), and no pan or drag zoom begun.
 */
#include "ViewerFlags.h"

int32_t CurrentTool = tlNormal;
bool KeepScoutLines = false;
int32_t MagnifierSlot = -1;
int32_t MagnifierImage = -1;
int32_t MagnifierX = 0;
int32_t MagnifierY = 0;
int32_t MagnifierWidth = 300;
int32_t MagnifierHeight = 300;
float MagnifierFactor = 2.0f;
DWORD LastScrollTick = 0;
int32_t ScrollDirection = 1;
int32_t LastMouseX = 0;
int32_t LastMouseY = 0;
int32_t PanLastX = 0;
int32_t PanLastY = 0;
int32_t ZoomDragStartX = 0;
int32_t ZoomDragStartY = 0;
int32_t ZoomDragStartZoom = 0;
POINT WindowDragOrigin{0, 0};
