/*
 * Puts the shared gesture back to rest but keeps panel, snapshot and open leg.
 */
#include "AnnotationState.h"

#include "TBitmap.h"

TAnnotationState AnnotationState;

void TAnnotationState::Reset() {
  FirstPoint = POINT{-1, -1};
  LastAngleValue = 0;
  LastDistanceValue = 0;
  LastDensityText.clear();
  MoveOffset = POINT{0, 0};
  Selected = -1;
  Text = "_";
}
