// The interaction tool of the viewports and its cursors, and what a mouse-up
// on an image panel ends.
#include "Dicom.h"

#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "TScrollBar.h"
#include "TTimer.h"
#include "ViewerFlags.h"

namespace {

// The cursor of a tool (-1: the invisible one); false for a number that names
// no tool.
bool toolCursor(int32_t tool, TCursor& cursor) {
  switch (tool) {
    case -1: cursor = crNone; return true;
    case tlNormal: cursor = 22; return true;
    case tlZoomIn: cursor = 20; return true;
    case tlZoomOut: cursor = 21; return true;
    case tlPan: cursor = 23; return true;
    case tlLine: cursor = 24; return true;
    case tlCircle: cursor = 25; return true;
    case tlRectangle: cursor = 26; return true;
    case tlDistance: cursor = 30; return true;
    case tlText: cursor = 29; return true;
    case tlArrow: cursor = 27; return true;
    case tlAngle: cursor = 28; return true;
    case tlDensity: cursor = 31; return true;
    case tlDragZoom:
    case tlMagnifier:
    case tlAdjustEdges:
    case tlSelectAnnotation: cursor = crCross; return true;
    default: return false;
  }
}

}  // namespace

void TFORM_MAIN::WireInput() {
  for (TImage* panel : PAN_TEMP) {
    panel->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
      PAN_TEMP_1_MouseDown(Sender, Button, Shift, X, Y);
    };
    panel->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
      PAN_TEMP_1_MouseMove(Sender, Shift, X, Y);
    };
    panel->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
      PAN_TEMP_1MouseUp(Sender, Button, Shift, X, Y);
    };
    panel->OnClick = [this](TObject* Sender) { PAN_TEMP_1_Click(Sender); };
    panel->OnDblClick = [this](TObject* Sender) { PAN_TEMP_1_DblClick(Sender); };
  }
  OnMouseWheel = [this](TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled) {
    FormMouseWheel(Sender, Shift, WheelDelta, MousePos, Handled);
  };
  ScrollBar1->OnScroll = [this](TObject* Sender, TScrollCode Code, int& Pos) { ScrollBar1Scroll(Sender, Code, Pos); };
  ScrollBar1->OnChange = [this](TObject* Sender) { ScrollBar1Change(Sender); };
  ScrollTimer->OnTimer = [this](TObject* Sender) { ScrollTimerTimer(Sender); };
  AttachAnnotationSink();
}

void TFORM_MAIN::SetTool(int32_t Tool, TControl* Panel) {
  // Another tool ends a figure that was begun and not finished.
  if (Tool != -1 && Tool != CurrentTool) DiscardAnnotationGesture();
  if (Tool != -1) CurrentTool = Tool;
  TCursor cursor = crDefault;
  const bool known = toolCursor(Tool, cursor);
  if (Panel) {
    if (known) Panel->SetCursor(cursor);
    return;
  }
  // The hidden cursor is a flag: one show brings it back, however often it
  // was hidden.
  ShowCursor(Tool == -1 ? FALSE : TRUE);
  Screen->SetCursor(Tool == -1 ? crNone : crDefault);
  if (known)
    for (TImage* panel : PAN_TEMP) panel->SetCursor(cursor);
  RefreshPointerCursor();
}

bool TFORM_MAIN::AnyDragRunning() const { return DragRunning() || FZoomDrag; }

void TFORM_MAIN::PAN_TEMP_1MouseUp(TObject* Sender, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  FDragStartX = -1;
  FDragStartY = -1;
  if (NEWDATAFORM) NEWDATAFORM->PropagateMouseMove(nullptr);
  // The annotation tools that finish with a second press keep their origins.
  if (CurrentTool >= tlLine && CurrentTool <= tlDistance) return;
  ZoomDragStartX = 0;
  ZoomDragStartY = 0;
  ZoomDragStartZoom = 0;
  WindowDragOrigin = POINT{0, 0};
  if (CurrentTool == tlSelectAnnotation && Button == mbLeft) FinishAnnotationDrag(Sender, X, Y);
}
