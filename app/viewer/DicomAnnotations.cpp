// The annotations of an image on screen and on paper, and picking one of them
// by drawing the entries wide into an off-screen picture.
#include "Dicom.h"

#include "AnnotationState.h"
#include "Gdi.h"
#include "Settings.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewerFlags.h"
#include "ViewportGeometry.h"

namespace {

using dataform::store;

// Picking draws in the moving colour; a black one would be the pick
// picture's own background and hit everywhere.
COLORREF pickColour() {
  const COLORREF c = ColorToRGB(colAnnotationMove);
  return c == 0 ? 0xFFFFFF : c;
}

// Sets the annotation pen width while it lives.
class TPenWidthScope {
public:
  explicit TPenWidthScope(int32_t width) : FSaved(AnnotationState.PenWidth) { AnnotationState.PenWidth = width; }
  ~TPenWidthScope() { AnnotationState.PenWidth = FSaved; }
  TPenWidthScope(const TPenWidthScope&) = delete;
  TPenWidthScope& operator=(const TPenWidthScope&) = delete;

private:
  int32_t FSaved;
};

}  // namespace

TFORM_MAIN::TMeasureTextScope::TMeasureTextScope(TFORM_MAIN& Viewport, const TRect& Area, const TRect& Avoid)
    : FViewport(Viewport) {
  FViewport.SetMeasureTextBounds(Area, Avoid);
}

TFORM_MAIN::TMeasureTextScope::~TMeasureTextScope() {
  FViewport.SetMeasureTextBounds(TRect(0, 0, 0, 0), TRect(0, 0, 0, 0));
}

TRect TFORM_MAIN::PanelInsetCover(int32_t Slot, int32_t Image, int32_t Width, int32_t Height) const {
  TRenderPass pass;
  pass.Slot = Slot;
  pass.Image = Image;
  pass.Width = Width;
  pass.Height = Height;
  pass.Record = store().ImageRecords(Slot, Image);
  pass.Series = store().SeriesRecords(Slot);
  if (!pass.Record || !pass.Series) return TRect(0, 0, 0, 0);
  pass.ScoutDisplay = pass.Series->ScoutSeries || pass.Series->ScanLinesAllImages;
  return ScoutInsetCover(pass);
}

void TFORM_MAIN::ResetAnnotationState() { AnnotationState.Reset(); }

void TFORM_MAIN::DrawAnnotationLayer(TRenderPass& Pass) {
  if (FCompareMember || Pass.Record->Annotations.empty()) return;
  const THeaderInfo* header = store().HeaderInfos(Pass.Slot, Pass.Image);
  if (!header) return;
  const TImageView view = MakeImageView(*Pass.Record, *header, Pass.Width, Pass.Height);
  const TMeasureTextScope bounds(*this, TRect(0, 0, Pass.Width, Pass.Height), ScoutInsetCover(Pass));
  const COLORREF colour = ColorToRGB(colAnnotation);
  for (size_t k = 0; k < Pass.Record->Annotations.size(); ++k)
    DrawAnnotationEntry(Pass.DC, view, Pass.Slot, Pass.Image, static_cast<int32_t>(k), colour, TEntryDraw::Render);
}

void TFORM_MAIN::DrawAnnotationEntry(HDC DC, const TImageView& View, int32_t Slot, int32_t Image, int32_t Index,
                                     COLORREF Color, TEntryDraw Mode, POINT Shift) {
  TImageRecord* record = store().ImageRecords(Slot, Image);
  if (!record || Index < 0 || static_cast<size_t>(Index) >= record->Annotations.size()) return;
  // An image point on the panel, moved by the shift.
  const auto toPanel = [&](int32_t& x, int32_t& y) {
    View.ToScreen(x, y);
    x = TruncToInt32(static_cast<double>(x) + Shift.x);
    y = TruncToInt32(static_cast<double>(y) + Shift.y);
  };
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;
  const int32_t tool = ParseAnnotation(record->Annotations[static_cast<size_t>(Index)], x1, y1, x2, y2, text);
  toPanel(x1, y1);
  toPanel(x2, y2);
  const bool pick = Mode == TEntryDraw::Pick;
  const bool render = Mode == TEntryDraw::Render;
  switch (tool) {
    case tlLine: DrawLineAnnotation(DC, x1, y1, x2, y2, Color); break;
    case tlCircle: DrawCircleAnnotation(DC, x1, y1, x2, y2, Color); break;
    case tlRectangle: DrawRectAnnotation(DC, x1, y1, x2, y2, Color); break;
    case tlArrow: DrawArrowAnnotation(DC, x1, y1, x2, y2, Color); break;
    case tlDistance:
      DrawDistanceAnnotation(DC, x1, y1, x2, y2, Color, View, false, ParseDistanceValue(text));
      break;
    case tlText:
      if (pick) {
        // A text is hit anywhere in its box, not only on its thin strokes.
        const HBRUSH brush = CreateSolidBrush(Color);
        const RECT box{x1, y1, x1 + TextWidthOf(text), y1 + TextHeightOf(text)};
        FillRect(DC, &box, brush);
        DeleteObject(brush);
      } else {
        DrawTextAnnotation(DC, x1, y1, x2, y2, Color, text);
      }
      break;
    case tlAngle:
      if (!IsAngleClosed(Slot, Image, Index)) {
        DrawAngleAnnotation(DC, x1, y1, x2, y2, render ? ColorToRGB(colAnnotationMove) : Color, -1, -1, -1, -1,
                            nullptr, -1.0);
      } else {
        int32_t x3 = 0, y3 = 0, x4 = 0, y4 = 0;
        double angle = 0;
        ParseAnnotationF(text, x3, y3, x4, y4, angle);
        toPanel(x3, y3);
        toPanel(x4, y4);
        DrawAngleAnnotation(DC, x1, y1, x2, y2, Color, x3, y3, x4, y4, nullptr, angle);
      }
      break;
    case tlDensity: {
      // An entry without values is measured once, at its first render; a moving
      // one shows its labels alone.
      const bool measure = render && text.empty();
      DrawDensityAnnotation(DC, x1, y1, x2, y2, Color, Mode == TEntryDraw::Move ? std::string() : text, measure,
                            Slot, Image);
      if (measure) StoreDensityResult(Slot, Image, Index);
      break;
    }
    default: break;
  }
}

void TFORM_MAIN::StoreDensityResult(int32_t Slot, int32_t Image, int32_t Index) {
  TImageRecord* record = store().ImageRecords(Slot, Image);
  if (!record || Index < 0 || static_cast<size_t>(Index) >= record->Annotations.size()) return;
  std::string& entry = record->Annotations[static_cast<size_t>(Index)];
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;
  const int32_t tool = ParseAnnotation(entry, x1, y1, x2, y2, text);
  entry = WriteAnnotationEntry(tool, x1, y1, x2, y2, AnnotationState.LastDensityText);
  AnnotationState.LastDensityText.clear();
}

bool TFORM_MAIN::IsAngleClosed(int32_t Slot, int32_t Image, int32_t Index) const {
  const TImageRecord* record = store().ImageRecords(Slot, Image);
  if (!record || record->Annotations.empty()) return true;
  const size_t count = record->Annotations.size();
  const size_t k = Index < 0 || static_cast<size_t>(Index) >= count ? count - 1 : static_cast<size_t>(Index);
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;
  return !(ParseAnnotation(record->Annotations[k], x1, y1, x2, y2, text) == tlAngle && text == kOpenAnnotationText);
}

int32_t TFORM_MAIN::SelectAnnotationAt(int32_t Slot, int32_t Image, int32_t X, int32_t Y) {
  const TImageRecord* record = store().ImageRecords(Slot, Image);
  const THeaderInfo* header = store().HeaderInfos(Slot, Image);
  if (!record || !header || record->Annotations.empty()) return -1;
  const TImage* first = ImagePanel(1);
  const int32_t width = first->Width(), height = first->Height();
  if (X < 0 || Y < 0 || X >= width || Y >= height) return -1;

  if (!FPickPicture) {
    FPickPicture = std::make_unique<TBitmap>();
    FPickPicture->SetPixelFormat(pf32bit);
  }
  TBitmap& pick = *FPickPicture;
  if (pick.Width() != width || pick.Height() != height) pick.SetSize(width, height);
  const HDC dc = pick.Canvas()->Handle();
  // Only the pixel under the point is read, and every figure sets each pixel from
  // that pixel alone: clearing it is clearing the picture.
  const HBRUSH black = CreateSolidBrush(0x000000);
  const RECT point{X, Y, X + 1, Y + 1};
  FillRect(dc, &point, black);
  DeleteObject(black);

  const COLORREF colour = pickColour();
  const TImageView view = MakeImageView(*record, *header, width, height);
  const TPenWidthScope wide(10);
  // The values are hit where the render shows them.
  const TMeasureTextScope bounds(*this, TRect(0, 0, width, height), PanelInsetCover(Slot, Image, width, height));
  // Clipped to that pixel, figures that cannot reach it are not drawn at all.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, X, Y, X + 1, Y + 1);
  int32_t hit = -1;
  // Not cleared between entries: a pixel covered earlier would have hit then.
  for (int32_t r = static_cast<int32_t>(record->Annotations.size()) - 1; r >= 0 && hit < 0; --r) {
    DrawAnnotationEntry(dc, view, Slot, Image, r, colour, TEntryDraw::Pick);
    if (GetPixel(dc, X, Y) == colour) hit = r;
  }
  RestoreDC(dc, saved);
  return hit;
}
