// Creating, picking and moving annotations: the annotation branch of a press
// on an image panel and the rubber bands that follow the mouse meanwhile.
#include "Dicom.h"

#include "AnnotationState.h"
#include "Gdi.h"
#include "Settings.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TImage.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TPicture.h"
#include "ViewerFlags.h"
#include "ViewportGeometry.h"

#include <cstdlib>

namespace {

using dataform::store;

bool isAnnotationTool(int32_t tool) { return (tool >= tlLine && tool <= tlDensity) || tool == tlSelectAnnotation; }

// Released slots end a gesture that runs on them: a pending move would hit
// another image's entry once the images moved down.
class TAnnotationStoreSink : public IStoreSink {
public:
  void ImagesReleased(int32_t slot) override {
    if (slot == AnnotationState.Slot) {
      AnnotationState.Reset();
      AnnotationState.Slot = AnnotationState.Image = -1;
    }
    if (slot == AnnotationState.OpenLeg.Slot) AnnotationState.OpenLeg = {};
  }
};

TAnnotationStoreSink AnnotationStoreSink;

// The first leg of the open angle entry of the image in image pixels: as it was
// clicked while that entry is the one written then, else as the entry holds it.
void openLeg(int32_t slot, int32_t image, const std::string& entry, TImagePoint& start, TImagePoint& end) {
  const TAnnotationState::TOpenLeg& kept = AnnotationState.OpenLeg;
  if (kept.Slot == slot && kept.Image == image && kept.Entry == entry) {
    start = kept.Start;
    end = kept.End;
    return;
  }
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;
  ParseAnnotationEntry(entry, x1, y1, x2, y2, text);
  start = TImagePoint{x1 / 100.0, y1 / 100.0};
  end = TImagePoint{x2 / 100.0, y2 / 100.0};
}

// Whether the pending first point is the panel point of the first leg's end
// (x2, y2 in hundredths): a second leg that starts there starts on that end.
bool startsOnFirstLeg(const TImageView& view, int32_t x2, int32_t y2) {
  view.ToScreen(x2, y2);
  return AnnotationState.FirstPoint.x == x2 && AnnotationState.FirstPoint.y == y2;
}

}  // namespace

void TFORM_MAIN::AttachAnnotationSink() {
  if (NEWDATAFORM) NEWDATAFORM->Store.AddSink(&AnnotationStoreSink);
}

void TFORM_MAIN::ForgetAnnotationPanels() {
  // A gesture on this viewport's panels cannot outlive them.
  for (TImage* panel : PAN_TEMP) {
    if (AnnotationState.Panel == panel || AnnotationState.SnapshotPanel == panel) {
      AnnotationState.Reset();
      AnnotationState.Panel = AnnotationState.SnapshotPanel = nullptr;
      AnnotationState.Snapshot.reset();
      AnnotationState.SnapshotPending = false;
    }
  }
}

void TFORM_MAIN::DiscardAnnotationGesture() {
  TAnnotationState& a = AnnotationState;
  if (!a.Pending()) return;
  TImage* panel = a.Panel;
  a.Reset();
  a.SnapshotPending = false;
  // The figure drawn so far goes with its panel's next render.
  if (auto* owner = panel ? dynamic_cast<TFORM_MAIN*>(panel->Owner()) : nullptr) {
    owner->FFullRedraw = 1;
    owner->RedrawViewport();
  }
}

void TFORM_MAIN::PAN_TEMP_1_MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                                      int32_t Y) {
  if (FocusOutline->CanFocus()) FocusOutline->SetFocus();
  if (isAnnotationTool(CurrentTool)) {
    AnnotationMouseDown(Sender, X, Y);
    return;
  }
  MouseDownButtonsAndZoom(Sender, Button, Shift, X, Y);
}

void TFORM_MAIN::AnnotationMouseDown(TObject* Sender, int32_t X, int32_t Y) {
  auto* panel = dynamic_cast<TImage*>(Sender);
  const int32_t image = ImageOfPanel(Sender);
  TImageRecord* record = store().ImageRecords(FSeriesSlot, image);
  const THeaderInfo* header = store().HeaderInfos(FSeriesSlot, image);
  if (!panel || !record || !header || !store().FileMemory(FSeriesSlot, image)) return;
  ComputeFitRect(FSeriesSlot, image, panel->Height(), panel->Width());
  TAnnotationState& a = AnnotationState;

  if (!a.Pending()) {
    a.FirstPoint = POINT{X, Y};
    a.SnapshotPending = true;
    a.MoveOffset = POINT{0, 0};
    a.Slot = FSeriesSlot;
    a.Image = image;
    a.Panel = panel;
    SetTool(-1, panel);
    if (CurrentTool != tlSelectAnnotation) return;
    a.Selected = SelectAnnotationAt(FSeriesSlot, image, X, Y);
    if (a.Selected < 0) {
      a.FirstPoint = POINT{-1, -1};
      a.SnapshotPending = false;
      SetTool(tlSelectAnnotation);
    }
    return;
  }

  // The second press: on the gesture's image only.
  if (FSeriesSlot != a.Slot || image != a.Image) return;
  const TImageView view = MakeImageView(*record, *header, panel->Width(), panel->Height());
  std::vector<std::string>& entries = record->Annotations;
  if (CurrentTool == tlSelectAnnotation) {
    if (a.Selected >= 0 && static_cast<size_t>(a.Selected) < entries.size()) {
      DrawMoveRubberBand(X, Y, a.Selected, panel);
      const std::string moved = MovedEntry(entries[static_cast<size_t>(a.Selected)], view);
      entries.erase(entries.begin() + a.Selected);
      entries.push_back(moved);
    }
  } else {
    // The figure follows this point first, so what is stored was measured here.
    DrawCreationRubberBand(X, Y, panel);
    int32_t x1 = a.FirstPoint.x, y1 = a.FirstPoint.y, x2 = X, y2 = Y;
    view.ToImage(x1, y1);
    view.ToImage(x2, y2);
    if (CurrentTool == tlAngle && !IsAngleClosed(a.Slot, a.Image, -1)) {
      // A second leg joined onto the first starts exactly at its end.
      int32_t l1 = 0, t1 = 0, l2 = 0, t2 = 0;
      std::string open;
      ParseAnnotation(entries.back(), l1, t1, l2, t2, open);
      if (startsOnFirstLeg(view, l2, t2)) {
        x1 = l2;
        y1 = t2;
      }
      CompleteAngleEntry(x1, y1, x2, y2, a.LastAngleValue);
      a.OpenLeg = {};
    } else {
      std::string text = a.Text.empty() ? std::string(kOpenAnnotationText) : a.Text;
      if (CurrentTool == tlDistance) text = MeasureValueText(a.LastDistanceValue);
      if (CurrentTool == tlDensity) text = a.LastDensityText;
      entries.push_back(WriteAnnotationEntry(CurrentTool, x1, y1, x2, y2, text));
      if (CurrentTool == tlAngle)
        a.OpenLeg = {a.Slot, a.Image, entries.back(), view.ToImagePixels(a.FirstPoint.x, a.FirstPoint.y),
                     view.ToImagePixels(X, Y)};
    }
  }
  a.FirstPoint = POINT{-1, -1};
  a.LastAngleValue = 0;
  a.LastDistanceValue = 0;
  a.Selected = -1;
  a.Text = kOpenAnnotationText;
  SetTool(CurrentTool);
  RedrawViewport();
}

void TFORM_MAIN::FinishAnnotationDrag(TObject* Sender, int32_t X, int32_t Y) {
  // Within this distance of the press a release is part of a click: the entry
  // then follows the mouse until the next press.
  constexpr int32_t kDragThreshold = 4;
  const TAnnotationState& a = AnnotationState;
  if (!a.Pending() || a.Selected < 0 || Sender != a.Panel) return;
  if (std::abs(X - a.FirstPoint.x) <= kDragThreshold && std::abs(Y - a.FirstPoint.y) <= kDragThreshold) return;
  AnnotationMouseDown(Sender, X, Y);
}

std::string TFORM_MAIN::MovedEntry(const std::string& Entry, const TImageView& View) const {
  const POINT shift{-AnnotationState.MoveOffset.x, -AnnotationState.MoveOffset.y};
  // A panel point of the image, moved, and back in the image; unmoved points
  // keep their place exactly.
  auto move = [&](int32_t& x, int32_t& y) {
    if (shift.x == 0 && shift.y == 0) return;
    View.ToScreen(x, y);
    x = TruncToInt32(static_cast<double>(x) + shift.x);
    y = TruncToInt32(static_cast<double>(y) + shift.y);
    View.ToImage(x, y);
  };
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;
  const int32_t tool = ParseAnnotation(Entry, x1, y1, x2, y2, text);
  if (tool == tlAngle && text != kOpenAnnotationText) {
    int32_t x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    double angle = 0;
    ParseAnnotationF(text, x3, y3, x4, y4, angle);
    move(x3, y3);
    move(x4, y4);
    text = std::to_string(x3) + kAnnotationSeparator + std::to_string(y3) + kAnnotationSeparator +
           std::to_string(x4) + kAnnotationSeparator + std::to_string(y4) + kAnnotationSeparator +
           MeasureValueText(angle);
  }
  // A moved region is measured again where it lands.
  if (tool == tlDensity) text.clear();
  move(x1, y1);
  move(x2, y2);
  return WriteAnnotationEntry(tool, x1, y1, x2, y2, text);
}

void TFORM_MAIN::CompleteAngleEntry(int32_t X3, int32_t Y3, int32_t X4, int32_t Y4, double Angle) {
  TImageRecord* record = store().ImageRecords(AnnotationState.Slot, AnnotationState.Image);
  if (!record || record->Annotations.empty() || IsAngleClosed(AnnotationState.Slot, AnnotationState.Image, -1))
    return;
  std::string& entry = record->Annotations.back();
  entry.resize(entry.size() - 1);  // the final "_"
  entry += std::to_string(X3) + kAnnotationSeparator + std::to_string(Y3) + kAnnotationSeparator +
           std::to_string(X4) + kAnnotationSeparator + std::to_string(Y4) + kAnnotationSeparator +
           MeasureValueText(Angle);
}

bool TFORM_MAIN::PrepareRubberBand(TImage* Panel) {
  TAnnotationState& a = AnnotationState;
  // Only the panel of the gesture is drawn on.
  if (!Panel || Panel != a.Panel) return false;
  if (a.SnapshotPending) {
    a.SnapshotPending = false;
    a.Snapshot = std::make_unique<TBitmap>();
    a.Snapshot->Assign(Panel->Picture()->Bitmap());
    a.SnapshotPanel = Panel;
  }
  if (Panel != a.SnapshotPanel || !a.Snapshot || ImageOfPanel(Panel) != a.Image || FSeriesSlot != a.Slot)
    return false;
  BitBlt(Panel->Canvas()->Handle(), 0, 0, Panel->Width(), Panel->Height(), a.Snapshot->Canvas()->Handle(), 0, 0,
         SRCCOPY);
  return true;
}

void TFORM_MAIN::ShowRubberBand(TImage* Panel) {
  Panel->Invalidate();
  PAN_IMG_BACK->Update();
}

void TFORM_MAIN::DrawCreationRubberBand(int32_t X, int32_t Y, TImage* Panel) {
  if (!PrepareRubberBand(Panel)) return;
  TAnnotationState& a = AnnotationState;
  const TImageRecord* record = store().ImageRecords(a.Slot, a.Image);
  const THeaderInfo* header = store().HeaderInfos(a.Slot, a.Image);
  if (!record || !header) return;
  const TImageView view = MakeImageView(*record, *header, Panel->Width(), Panel->Height());
  const TMeasureTextScope bounds(*this, TRect(0, 0, Panel->Width(), Panel->Height()),
                                 PanelInsetCover(a.Slot, a.Image, Panel->Width(), Panel->Height()));
  const HDC dc = Panel->Canvas()->Handle();
  const COLORREF colour = ColorToRGB(colAnnotationMove);
  const int32_t x1 = a.FirstPoint.x, y1 = a.FirstPoint.y;
  switch (CurrentTool) {
    case tlLine: DrawLineAnnotation(dc, x1, y1, X, Y, colour); break;
    case tlCircle: DrawCircleAnnotation(dc, x1, y1, X, Y, colour); break;
    case tlRectangle: DrawRectAnnotation(dc, x1, y1, X, Y, colour); break;
    case tlArrow: DrawArrowAnnotation(dc, x1, y1, X, Y, colour); break;
    case tlDistance:
      DrawDistanceAnnotation(dc, x1, y1, X, Y, colour, view, true, 0);
      break;
    case tlText:
      // The caret follows what was typed.
      DrawTextAnnotation(dc, x1, y1, X, Y, colour, a.Text == kOpenAnnotationText ? a.Text : a.Text + "_");
      break;
    case tlDensity: DrawDensityAnnotation(dc, x1, y1, X, Y, colour, "", false, a.Slot, a.Image); break;
    case tlAngle:
      if (IsAngleClosed(a.Slot, a.Image, -1)) {
        DrawAngleAnnotation(dc, x1, y1, X, Y, colour, -1, -1, -1, -1, nullptr, 0);
      } else {
        // Measured in the image, the first leg as it was clicked: its panel
        // points are rounded.
        const std::string& open = record->Annotations.back();
        int32_t l1 = 0, t1 = 0, l2 = 0, t2 = 0;
        std::string text;
        ParseAnnotation(open, l1, t1, l2, t2, text);
        TImagePoint start, end;
        openLeg(a.Slot, a.Image, open, start, end);
        const TImagePoint from = startsOnFirstLeg(view, l2, t2) ? end : view.ToImagePixels(x1, y1);
        const TAngleLegs legs{view.InPatient(start), view.InPatient(end), view.InPatient(from),
                              view.InPatient(view.ToImagePixels(X, Y))};
        view.ToScreen(l1, t1);
        view.ToScreen(l2, t2);
        DrawAngleAnnotation(dc, l1, t1, l2, t2, colour, x1, y1, X, Y, &legs, 0);
      }
      break;
    default: break;
  }
  ShowRubberBand(Panel);
}

void TFORM_MAIN::DrawMoveRubberBand(int32_t X, int32_t Y, int32_t Index, TImage* Panel) {
  if (!PrepareRubberBand(Panel)) return;
  TAnnotationState& a = AnnotationState;
  const TImageRecord* record = store().ImageRecords(a.Slot, a.Image);
  const THeaderInfo* header = store().HeaderInfos(a.Slot, a.Image);
  if (!record || !header || Index < 0 || static_cast<size_t>(Index) >= record->Annotations.size()) return;
  a.MoveOffset = POINT{a.FirstPoint.x - X, a.FirstPoint.y - Y};
  a.Selected = Index;
  const TImageView view = MakeImageView(*record, *header, Panel->Width(), Panel->Height());
  const TMeasureTextScope bounds(*this, TRect(0, 0, Panel->Width(), Panel->Height()),
                                 PanelInsetCover(a.Slot, a.Image, Panel->Width(), Panel->Height()));
  DrawAnnotationEntry(Panel->Canvas()->Handle(), view, a.Slot, a.Image, Index, ColorToRGB(colAnnotationMove),
                      TEntryDraw::Move, POINT{X - a.FirstPoint.x, Y - a.FirstPoint.y});
  ShowRubberBand(Panel);
}
