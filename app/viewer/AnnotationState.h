#pragma once
// The one annotation gesture of the whole program and the values the
// measuring drawings leave for the entry about to be written. Main thread only.
#include "ImageCoordinates.h"
#include "WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class TBitmap;
class TImage;

struct TAnnotationState {
  // Panel point of the first press; (-1, -1): no gesture pending.
  POINT FirstPoint{-1, -1};
  // Where the gesture runs.
  int32_t Slot = -1;
  int32_t Image = -1;
  TImage* Panel = nullptr;
  // The next rubber band copies the panel's picture first.
  bool SnapshotPending = false;
  std::unique_ptr<TBitmap> Snapshot;
  TImage* SnapshotPanel = nullptr;
  // Typed text of the text tool; "_" while empty.
  std::string Text = "_";
  // First point minus the mouse point of the last move of a picked entry.
  POINT MoveOffset{0, 0};
  int32_t Selected = -1;
  // The pen width of every annotation drawing; wide while picking.
  int32_t PenWidth = 1;
  // The first leg of the open angle as it was clicked, in image pixels, not
  // rounded, with the entry that holds it in hundredths: the second leg is
  // measured against it while that entry waits for it.
  struct TOpenLeg {
    int32_t Slot = -1;
    int32_t Image = -1;
    std::string Entry;
    TImagePoint Start, End;
  };
  TOpenLeg OpenLeg;
  double LastAngleValue = 0;
  double LastDistanceValue = 0;
  std::string LastDensityText;

  bool Pending() const { return FirstPoint.x != -1 || FirstPoint.y != -1; }
  // Back to rest: no gesture, no values, no selection, no text.
  void Reset();
};

extern TAnnotationState AnnotationState;
