#pragma once
// The viewport window TFORM_MAIN: a borderless window that shows the images of
// one series of the store in a grid of up to twenty image panels. Each monitor
// holds four, the compare tool two, the print page more.
//
// Painting an image into a panel (RenderViewport) runs in steps: load a missing
// file, fit, palette, pan and zoom, the image itself, then the layers on top
// (scout lines, buttons, scale, annotations, magnifier, scout inset, frame,
// texts, orientation, histogram, progress, palette bar, drag marker) and the
// follow-ups (compare tool, scout lines elsewhere, linked viewports).
#include "AnnotationEntry.h"
#include "IViewport.h"
#include "ImageCoordinates.h"
#include "StdCtrlTypes.h"
#include "TForm.h"
#include "TSettingsFile.h"
#include "ViewportGeometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TBitmap;
class TImage;
class TListView;
class TPanel;
class TScrollBar;
class TTimer;
struct THeaderInfo;
struct THintInfo;
struct TImageRecord;
struct TScanLineSink;
struct TScoutLineRecord;
struct TSeriesRecord;

constexpr int32_t kImagePanels = 20;

// Render modes besides the panel numbers 1..20.
constexpr int32_t kRenderDragPicture = -2;
constexpr int32_t kRenderPrint = 1;
// Side of the picture that follows the pointer while a series or image is dragged.
constexpr int32_t kDragPictureSize = 150;

// Height of the button strip above the scout inset while the buttons show.
constexpr int32_t kScoutInsetStrip = 16;

class TFORM_MAIN : public TForm, public IViewport {
public:
  // A viewport of a monitor, the compare tool or the print page; it takes the
  // placement (in its host, or on the desktop without one) from its second
  // show on. Neither integer is read.
  TFORM_MAIN(TComponent* AOwner, int32_t Unused, int32_t TemplateValue, int32_t Left, int32_t Top, int32_t Width,
             int32_t Height);
  // The bare form: controls only, every field 0, no placement.
  explicit TFORM_MAIN(TComponent* AOwner);
  ~TFORM_MAIN() override;

  // What loading and the core ask of a viewport.
  int32_t SeriesSlot() const override { return FSeriesSlot; }
  void SetSeriesSlot(int32_t Slot) override { FSeriesSlot = Slot; }
  void SetScoutInImage(bool On) override { FScoutInImage = On ? 1 : 0; }
  void SetFullRedraw(bool On) override { FFullRedraw = On ? 1 : 0; }
  bool ForceScoutLines() const override { return FForceScoutLines != 0; }
  bool ShowsImage(int32_t Slot, int32_t Image) const override;
  void UpdateScrollBar() override;
  // Repaints every visible panel.
  void RedrawViewport() override;
  void RedrawScoutLines() override;
  // The load progress bar in the first panel.
  void DrawLoadProgress() override;
  bool IsActive() const override { return FActive != 0; }
  void SetActive(bool On) override { FActive = On ? 1 : 0; }
  int32_t ImageGrid() const override { return FLayout; }
  void SetPlacement(const std::array<int32_t, 4>& Placement) override { FPlacement = Placement; }
  TColor ImageBackColor() const override;
  void SetImageBackColor(TColor Color) override;
  void SetLoading(bool On) override { FLoading = On ? 1 : 0; }
  void SetForceScoutLines(bool On) override { FForceScoutLines = On ? 1 : 0; }
  void FocusKeyList() override;
  int32_t ScrollPosition() const override;
  void SetScrollPosition(int32_t Position) override;
  int32_t ScrollMax() const override;
  void SetSyncGuard(bool On) override { FSyncGuard = On ? 1 : 0; }
  bool DropMarked() const override { return FDropMarked != 0; }
  void SetDropMarked(bool On) override { FDropMarked = On ? 1 : 0; }
  const TControl* FirstImagePanel() const override;
  bool FromTemplate() const override { return FOnTemplatePage != 0; }
  // A drag of the panels that holds back the compare tool and linked stepping:
  // magnifier, pan, window, scout window or edge (a drag zoom is not one).
  bool DragRunning() const;

  // ---- the panel grid ----
  int32_t GridRows() const override;
  int32_t GridColumns() const override;
  // Stores the layout code and lays the panels out; a code outside the table
  // shows no panel.
  void ArrangeImagePanels(int32_t LayoutCode) override;
  void UpdateScrollRange(int32_t Columns, int32_t Rows, int32_t Count);
  // A fresh black 32-bit bitmap of its size for every panel.
  void CreatePanelBitmaps();
  // Panel n (1..20), or null.
  TImage* ImagePanel(int32_t N) const;
  // The number n of the image panel that the control is; 1 for any other control.
  int32_t PanelSlotOfControl(const TObject* Control) const;
  // The image shown in panel 1 is FirstVisibleImage.
  int32_t FirstVisibleImage() const;

  // ---- showing and painting ----
  void FormShow(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action);
  // With no sender renders every visible panel; the system's own paints do nothing.
  void FormPaint(TObject* Sender);
  // Called before one panel is repainted; nothing to prepare.
  void PanelPaintPrepare() {}
  void ClearPanel(TImage* Panel);
  void ClearImagePanels() override;
  // The fit of the image into an area: stores its FitPercent and gives the
  // destination rectangle. False when the image is missing or has no size.
  bool ComputeFitRect(int32_t Slot, int32_t Image, int32_t Height, int32_t Width, TRect* Rect = nullptr);
  void FitAllImages();
  void DrawPanelFrames() override;
  void DrawPanelFrame(TImage* Panel, int32_t Slot, int32_t Image);
  // Draws image Image of the viewport's slot into the device context, at the
  // size of its clip box (150 x 150 for the drag picture). Mode: the panel
  // number, kRenderDragPicture or kRenderPrint.
  void RenderViewport(HDC DC, int32_t Image, int32_t Reserved, int32_t Mode);

  // ---- services ----
  void AppShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo);
  // Folder of the running program, with a trailing separator.
  static std::string ProgramFolder();
  void ComputePrintFontHeight(int32_t Slot, int32_t Image);
  // Rewrites the window centre and width texts of both overlay copies.
  void UpdateWindowLevelTexts(int32_t Slot, int32_t Image, int32_t Centre, int32_t Width) override;
  void ScoutRedrawTimerTimer(TObject* Sender);
  void MainButImgInImgClick(TObject* Sender);
  void FocusOutlineKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ReadViewerSettings();
  void ReadViewerSettingsFallback();
  // Size of a text in a font, measured on a small scratch image.
  static int32_t TextWidthIn(const std::string& Text, HFONT Font);
  static int32_t TextHeightIn(const std::string& Text, HFONT Font);

  // ---- palette and gradient ----
  // The custom palette of this viewport; the caller deletes it.
  HPALETTE CreateCustomPalette() const;
  HPALETTE BuildGradientPalette(COLORREF Start, COLORREF Middle, COLORREF End) const;
  // The frame's own colours with the reserved colours in entries 251..255, which
  // the layers draw with; the caller deletes it.
  static HPALETTE CreateFramePalette(const TDisplayBitmap* Frame);
  // Runs Paint with a frame's pixels in their own colours: with the standard
  // palette the selected one holds the layers' reserved colours.
  void PaintInFrameColors(HDC DC, const std::function<void()>& Paint) const;
  // Two vertical halves: A to B, then B back to A.
  static void DrawGradient(HDC DC, const RECT& Rect, COLORREF A, COLORREF B);

  // ---- drawing helpers ----
  // The frame outline from (Left, Top) to (Right, Bottom): state 0 black, 1 and 3
  // dotted colTmpRahmen, 2 nothing over black, 4 dotted white.
  static void DrawFrameRect(HDC DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t State);
  // The black outline, then the state's outline as four strokes.
  static void DrawFrameRectOutlined(HDC DC, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t State);
  static void DrawCenteredText(HDC DC, int32_t Width, const std::string& Text, int32_t Height);
  // The smoothing badge: a white disc with a "G".
  static void DrawCircledG(HDC DC, int32_t X, int32_t Y);

  // ---- overlay texts, orientation letters, the scale and on-image glyphs ----
  // The texts of the image's filled overlay layout over a Width x Height area,
  // anchored to the grid of the layout; left out in small panels of a grid. Boxes, when
  // given, gets where each text is drawn with its halo.
  void DrawOverlayTexts(HDC DC, int32_t Slot, int32_t Image, int32_t Width, int32_t Height,
                        std::vector<TRect>* Boxes = nullptr);
  // Moves the first characters of the four 8-byte labels top, bottom, left,
  // right (Letters[0], [8], [16], [24]) by the image's flips and rotations.
  static void RotateOrientationLetters(const TImageRecord& Record, char* Letters);
  // The scale bar at the right edge, its length in millimetres at Scale.
  void DrawScaleBar(HDC DC, int32_t Slot, double Scale, int32_t Image);
  // Button glyphs in a box; state 0 white, 1..3 the palette's entries 253,
  // 251 and 252, any other black.
  static void DrawButtonBox(HDC DC, const TRect& Box, int32_t State, int32_t PenWidth);
  static void DrawButtonNext(HDC DC, const TRect& Box, int32_t State, int32_t PenWidth);
  static void DrawButtonPrevious(HDC DC, const TRect& Box, int32_t State, int32_t PenWidth);
  static void DrawButtonClose(HDC DC, const TRect& Box, int32_t State, int32_t PenWidth);
  // Badges centred on (X, Y): "K" on Fill; "S" for a linked series; the
  // select-all and scout-line buttons, drawn by the series' state.
  static void DrawCircledK(HDC DC, int32_t X, int32_t Y, COLORREF Fill);
  void DrawSyncMarker(HDC DC, int32_t X, int32_t Y) const;
  void DrawSelectAllButton(HDC DC, int32_t X, int32_t Y) const;
  void DrawPenButton(HDC DC, int32_t X, int32_t Y) const;
  // Width (Axis "x") or height of the scout inset of a panel, for a scout of
  // that extent as shown (its bitmap's sizes times its pixel aspect); 0 when
  // any size is 0 or less.
  static int32_t ScoutInsetSize(const std::string& Axis, int32_t PanelWidth, double ScoutWidth, double ScoutHeight,
                                int32_t PanelHeight);
  // Blanks dropped, "." and "," exchanged.
  static std::string SwapDecimalSeparators(const std::string& Text);

  // ---- scout lines and the net transform ----
  // Fills the record handed to the rendering library for the line of the
  // reference image on the target image; nothing when either is missing.
  void FillScoutLineRecord(TScoutLineRecord* Record, bool Highlight, int32_t RefImage, int32_t RefSlot,
                           int32_t TargetImage, int32_t TargetSlot);
  // A line of the reference image belongs on the target image: the reference
  // has a geometry, lies in another plane and shows another orientation.
  bool ScoutLineApplies(int32_t RefSlot, int32_t RefImage, int32_t TargetImage, int32_t TargetSlot);
  // The images of the reference series with the smallest and the largest
  // ImageNumber whose line belongs on the target; -1 when there is none.
  int32_t FirstScoutLineImage(int32_t RefSlot, int32_t TargetSlot, int32_t TargetImage);
  int32_t LastScoutLineImage(int32_t RefSlot, int32_t TargetSlot, int32_t TargetImage);
  // The number stands in the list before its first -1.
  static bool IsScoutLinkListed(int32_t Number, const std::array<int32_t, 128>& List);
  // The store's NetTransform (flip, mirror, rotation) from the image's
  // TransformHistory.
  void ComputeNetTransform(int32_t Slot, int32_t Image);

  // ---- arithmetic used by the render and the interaction ----
  static int32_t PercentOf(int32_t Value, int32_t Width) { return ::PercentOf(Value, Width); }
  static int32_t PercentTo(int32_t Value, int32_t Width) { return ::PercentTo(Value, Width); }
  // Limits the pan; writes FPanClamped.
  void ClampPan(int32_t& PanX, int32_t& PanY, int32_t Zoom, int32_t FitPercent, int32_t Height, int32_t Width,
                double Rows, double Columns);
  // The magnifier's square around (MagnifierX, MagnifierY) and the part of the
  // image it shows, for an image shown at Scale; false when nothing can be shown.
  bool DrawMagnifier(int32_t Columns, int32_t Rows, const TPixelAspect& Aspect, int32_t Height, int32_t Width,
                     int32_t PanYPixels, int32_t PanXPixels, double Scale, TMagnifierRects& Rects) const;
  // Columns and Rows are the shown extents (pixels times the pixel aspect).
  int32_t ZoomAnchorShiftX(int32_t NewPoints, int32_t OldPoints, double Columns, int32_t PanX, int32_t AnchorX,
                           int32_t FitPercent) const;
  int32_t ZoomAnchorShiftY(int32_t NewPoints, int32_t OldPoints, double Rows, int32_t PanY, int32_t AnchorY,
                           int32_t FitPercent) const;

  // ---- tools, mouse-up and image coordinates ----
  // The tool of every viewport; the panels of this one (or only Panel) get its
  // cursor. -1 hides the cursor and keeps the tool.
  void SetTool(int32_t Tool) override { SetTool(Tool, nullptr); }
  void SetTool(int32_t Tool, TControl* Panel);
  // A magnifier, pan, window, scout-window, zoom or edge drag runs here.
  bool AnyDragRunning() const override;
  // The annotation gesture of the program back to rest.
  void ResetAnnotationState() override;
  // Mouse-up on any panel ends the drags of every viewport.
  void PAN_TEMP_1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  static void ScreenToImage(int32_t& X, int32_t& Y, const int16_t* Slots, double Z, int32_t PanY, int32_t PanX,
                            int32_t Rows, int32_t Columns, int32_t Height, int32_t Width) {
    ::ScreenToImage(X, Y, Slots, Z, PanY, PanX, Rows, Columns, Height, Width);
  }
  static void ImageToScreen(int32_t& X, int32_t& Y, const int16_t* Slots, double Z, int32_t PanY, int32_t PanX,
                            int32_t Rows, int32_t Columns, int32_t Height, int32_t Width) {
    ::ImageToScreen(X, Y, Slots, Z, PanY, PanX, Rows, Columns, Height, Width);
  }

  // ---- annotations and measurements ----
  // The eight figures in panel pixels; distance, angle and density measure when
  // asked and leave the value in the annotation state. An angle without second
  // leg gets -1 for its four values.
  void DrawLineAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color);
  void DrawCircleAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color);
  void DrawRectAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color);
  void DrawTextAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color,
                          const std::string& Text);
  void DrawArrowAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color);
  // The distance measures between its two points in the image the view shows.
  void DrawDistanceAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color,
                              const TImageView& View, bool Measure, double Distance);
  // The angle measures when given its legs' points P1 to P4 as they lie in the
  // patient (TImageView::InPatient), else it shows the stored angle. The panel
  // points draw it and decide which rays are measured.
  using TAngleLegs = std::array<TImagePoint, 4>;
  void DrawAngleAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color, int32_t X3,
                           int32_t Y3, int32_t X4, int32_t Y4, const TAngleLegs* Measured, double Angle);
  void DrawDensityAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color,
                             const std::string& Text, bool Measure, int32_t Slot, int32_t Image);
  // Size of a text in the annotation font.
  int32_t TextWidthOf(const std::string& Text) const;
  int32_t TextHeightOf(const std::string& Text) const;
  // Where the values of distance, angle and density go: their own place, kept
  // inside Area and off Avoid (the scout inset); an empty area keeps them where
  // they are. Set for the panel being drawn on.
  void SetMeasureTextBounds(const TRect& Area, const TRect& Avoid) {
    FMeasureTextArea = Area;
    FMeasureTextAvoid = Avoid;
  }
  // The entry parsers (see AnnotationEntry.h).
  static int32_t ParseAnnotation(const std::string& Entry, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2,
                                 std::string& Text) {
    return ParseAnnotationEntry(Entry, X1, Y1, X2, Y2, Text);
  }
  static void ParseAnnotationF(const std::string& Text, int32_t& X3, int32_t& Y3, int32_t& X4, int32_t& Y4,
                               double& Angle) {
    ParseAngleText(Text, X3, Y3, X4, Y4, Angle);
  }
  static double ParseDistanceValue(const std::string& Text) { return ParseMeasureValue(Text); }
  static void ParseDensityValues(const std::string& Text, int32_t& Minimum, int32_t& Maximum, int32_t& Mean) {
    ParseDensityText(Text, Minimum, Maximum, Mean);
  }
  // Entry Index of the image takes the last density measured as its text.
  void StoreDensityResult(int32_t Slot, int32_t Image, int32_t Index);
  // False only when the entry (the last one for an index out of range) is an
  // angle still waiting for its second leg.
  bool IsAngleClosed(int32_t Slot, int32_t Image, int32_t Index) const;
  // The topmost entry of the image drawn under the panel point, or -1.
  int32_t SelectAnnotationAt(int32_t Slot, int32_t Image, int32_t X, int32_t Y);

  // ---- annotation editing, keys, wheel and scrolling ----
  // The image a panel shows (-1 for any other control), the panel that shows an
  // image (-1 when none on this page), the active image (-1 when none).
  int32_t ImageOfPanel(const TObject* Control) const;
  int32_t PanelOfImage(int32_t Image) const override;
  int32_t ActiveImage() const;
  // Renders the image into panel 1..20 and shows it.
  void DrawImageInPanel(int32_t Panel, int32_t Image, int32_t Reserved = 0) override;
  void PAN_TEMP_1_MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void DrawCreationRubberBand(int32_t X, int32_t Y, TImage* Panel);
  void DrawMoveRubberBand(int32_t X, int32_t Y, int32_t Index, TImage* Panel);
  // Completes the open angle of the gesture's image with its second leg.
  void CompleteAngleEntry(int32_t X3, int32_t Y3, int32_t X4, int32_t Y4, double Angle);
  void FormMouseWheel(TObject* Sender, TShiftState Shift, int32_t WheelDelta, TPoint MousePos, bool& Handled);
  // Moves the active image by an arrow key; the new image, or 0 or -1 when it
  // stays.
  int32_t MoveActiveImage(WORD Key);
  void ApplyScrollPosition();
  void ScrollBar1Scroll(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos);
  void ScrollBar1Change(TObject* Sender);
  void ScrollTimerTimer(TObject* Sender);

  // ---- cine ----
  // Plays the frames of the active image, or with a single-frame active image the
  // series row by row; returns when FCineRunning is cleared. Nothing without an
  // active image.
  void StartCine();
  void CineFrames();
  void CineImages();
  // The delay chosen in the cine window; it holds for the active image's file.
  void ChooseCineDelay(int32_t Delay);
  // False once the viewport is destroyed: code that lets messages through while it
  // works on the viewport holds this and checks it afterwards.
  std::shared_ptr<const bool> AliveToken() const { return FAlive; }

  // ---- buttons on the image, zoom, and the flip, rotate and invert commands ----
  // The scout buttons: show (label at the top left), and on the inset of width
  // W (Q = W / 2 - 22) hide, previous and next.
  bool HitScoutShowButton(int32_t X, int32_t Y) const;
  bool HitScoutHideButton(int32_t X, int32_t Y, int32_t Q, int32_t W) const;
  bool HitScoutPrevButton(int32_t X, int32_t Y, int32_t Q, int32_t W) const;
  bool HitScoutNextButton(int32_t X, int32_t Y, int32_t Q, int32_t W) const;
  // The image's zoom one step in (out), within 10 % and 1000 %.
  int32_t ZoomInStep(int32_t Slot, int32_t Image) const;
  int32_t ZoomOutStep(int32_t Slot, int32_t Image) const;
  // One pass of the zoom loop about the panel point; false when the panel's
  // image is missing.
  bool ZoomPass(TObject* Sender, bool In, int32_t X, int32_t Y);
  // The series' first image is MR or CT.
  bool IsMrOrCt() const;
  // The series' scout image one candidate back or forward, wrapping.
  void StepScoutImage(int32_t Slot, int32_t Reserved, bool Forward);
  // The geometry a re-conversion needs, of that frame's bitmap.
  void FitBitmapGeometry(int32_t Slot, int32_t Image, int32_t Frame);
  // The viewport's own buttons, on its series' selected and active images.
  void MainButFlipHorClick(TObject* Sender);
  void MainButFlipHVerClick(TObject* Sender);
  void MainButRotRClick(TObject* Sender);
  void MainButRotLClick(TObject* Sender);
  void MainButInvertClick(TObject* Sender);
  void MainButHelpClick(TObject* Sender);

  // ---- mouse moves, clicks and the window drag ----
  // One of the drags by the tool and the buttons and keys held, or the end of
  // the drags; (-333, -333) is a move the coordinator forwards.
  void PAN_TEMP_1_MouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y) override;
  // Selects the clicked image and makes the viewport the active one.
  void PAN_TEMP_1_Click(TObject* Sender);
  // Every monitor between the normal and the maximised layout.
  void PAN_TEMP_1_DblClick(TObject* Sender);
  // The dragged window goes to the selected images of the series, or of every
  // linked series in a visible viewport with SyncCW; the dragged image gets it
  // on all its frames.
  void ApplyWindowOnRelease(int32_t Centre, int32_t Width);

  // ---- controls ----
  TPanel* PAN_BACKGROUND;
  TPanel* PAN_IMG_BACK;
  std::array<TImage*, kImagePanels> PAN_TEMP{};
  TScrollBar* ScrollBar1;
  TListView* FocusOutline;
  TPanel* PAN_TOOLBAR;
  TPanel* wBlendPaint1;
  TTimer* ScrollTimer;
  TTimer* ScoutRedrawTimer;

  // ---- fields; other viewer parts, the core's coordination and the print
  // page read and write them ----
  uint8_t FShown = 0;
  int32_t FSeriesSlot = 0;
  int32_t FLayout = 0;
  std::array<int32_t, 128> FScoutLinks{};
  uint8_t FShowOrientation = 0;
  uint8_t FShowScale = 0;
  uint8_t FShowText = 0;
  uint8_t FShowButtons = 0;
  uint8_t FShowHistogram = 0;
  uint8_t FScoutInImage = 0;
  uint8_t FFullRedraw = 0;     // the render may smooth
  uint8_t FLoading = 0;
  uint8_t FDropMarked = 0;
  uint8_t FCompareMember = 0;
  uint8_t FBlendSource = 0;
  uint8_t FPrintPage = 0;
  uint8_t FPrinting = 0;
  uint8_t FShowPaletteBar = 0;
  uint8_t FSyncGuard = 0;
  uint8_t FPanClamped = 0;
  uint8_t FShowMark = 0;
  int32_t FMarkPos = 0;
  int32_t FMarkWidth = 0;
  std::array<COLORREF, 4> FCustomPalColors{};  // start, middle, end, mark
  uint8_t FForceScoutLines = 0;
  uint8_t FOnTemplatePage = 0;
  std::array<int32_t, 4> FPlacement{};  // left, top, width, height
  uint8_t FPlaced = 0;
  uint8_t FRedrawPending = 0;  // read and cleared by every render
  int32_t FCineDelay = 0;     // milliseconds per cine step; below 0 counts as 0
  uint8_t FCineRunning = 0;   // clearing it ends cine after the current step
  uint8_t FActive = 0;
  uint8_t FStandardPalette = 0;
  int32_t FPrinterFontHeight = 0;
  int32_t FDragStartX = 0;
  int32_t FDragStartY = 0;
  int32_t FDragStartValue1 = 0;
  int32_t FDragStartValue2 = 0;
  int32_t FDragSlot = 0;
  int32_t FDragImage = 0;
  uint8_t FScoutWindowDrag = 0;
  uint8_t FWindowDrag = 0;
  uint8_t FPanDrag = 0;
  uint8_t FMagnifierDrag = 0;
  uint8_t FEdgeDrag = 0;
  uint8_t FZoomDrag = 0;
  // The keys only the settings reader of a viewport without placement reads.
  TViewportKeys FViewportKeys;

private:
  // A file that gives its frame rate starts its cine at it, unless a delay was
  // chosen while it was the active image; a file without one keeps the chosen delay.
  void TakeRecordedCineDelay(int32_t Image);
  std::string FCineDelayFile;         // the file the delay was settled for; "" none
  bool FCineDelayRecorded = false;    // FCineDelay is a file's frame rate
  int32_t FChosenCineDelay = 100;     // the last delay chosen in the cine window
  // The picture picking draws into, kept from one pick to the next.
  std::unique_ptr<TBitmap> FPickPicture;
  mutable HFONT FAnnotationFont = nullptr;
  mutable int64_t FAnnotationFontKey = 0;  // weight and height
  mutable int32_t FAnnotationLineHeight = 0;
  TRect FMeasureTextArea{0, 0, 0, 0};
  TRect FMeasureTextAvoid{0, 0, 0, 0};
  // The place of a measurement's text lines drawn from At (with a shadow that
  // many pixels off) within the measure-text bounds.
  POINT PlaceMeasureText(POINT At, const std::vector<std::string>& Lines, int32_t Shadow) const;
  // The solid pen and brush of a colour at an annotation pen width, made once and
  // owned by the viewport (never deleted by a caller).
  struct TAnnotationInk {
    COLORREF Color;
    int32_t Width;
    HPEN Pen;
    HBRUSH Brush;
  };
  mutable std::vector<TAnnotationInk> FAnnotationInks;
  // The inks of the shadow and of the colour, at the current pen width.
  std::pair<TAnnotationInk, TAnnotationInk> AnnotationInks(COLORREF Color) const;
  void DeleteAnnotationInks() const;
  // What one render works on.
  struct TRenderPass {
    HDC DC = nullptr;
    int32_t Slot = 0;
    int32_t Image = 0;
    int32_t Mode = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Columns = 0;
    int32_t Rows = 0;
    TPixelAspect Aspect;             // of the image's pixels as shown
    TImageRecord* Record = nullptr;
    TSeriesRecord* Series = nullptr;
    bool ScoutDisplay = false;       // the series shows scout lines
    bool ScoutLines = true;          // the scout-line layer may draw
    TRect Dst;                       // the image in the target, clipped to it
    TRect Full;                      // the whole image, before clipping
    TDisplayRect Src;                // the part of the bitmap shown
    TRect Paint;                     // where Src is painted, at the scale of Full
    int32_t Percent = 0;             // displayed percentage
    double Scale = 1;                // displayed pixels per shown extent (Aspect per pixel)
    bool ReferenceChanged = false;
    std::vector<TRect> TextBoxes;    // where the text layer drew, each text with its halo
  };

  void BuildControls();
  // The handlers of the panels, the wheel, the scroll bar and its timer.
  void WireInput();
  // The annotation font of the output (screen, or the printer's height), made once
  // per height and owned by the viewport (never deleted by a caller); with the
  // height of its text.
  HFONT AnnotationFont() const;
  int32_t AnnotationTextHeight() const;
  void MeasureDensity(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Slot, int32_t Image);
  // How an entry is drawn: as the render shows it, for the pick test, or
  // following the mouse (moved by Shift panel pixels).
  enum class TEntryDraw { Render, Pick, Move };
  void DrawAnnotationEntry(HDC DC, const TImageView& View, int32_t Slot, int32_t Image, int32_t Index,
                           COLORREF Color, TEntryDraw Mode, POINT Shift = POINT{0, 0});
  // Annotation editing.
  void AttachAnnotationSink();
  void ForgetAnnotationPanels();
  void AnnotationMouseDown(TObject* Sender, int32_t X, int32_t Y);
  // Ends a pending gesture without an entry and repaints its panel.
  void DiscardAnnotationGesture();
  // A picked entry dragged with the button held moves where the button goes up.
  void FinishAnnotationDrag(TObject* Sender, int32_t X, int32_t Y);
  // The entry moved by the move offset, a moved density without its values.
  std::string MovedEntry(const std::string& Entry, const TImageView& View) const;
  // Restores the panel's picture from before the gesture; false when the
  // panel is not the gesture's.
  bool PrepareRubberBand(TImage* Panel);
  void ShowRubberBand(TImage* Panel);
  // Presses that are not annotation gestures: buttons on the image, zoom and
  // the drag origins.
  void MouseDownButtonsAndZoom(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // Keys.
  void TypeAnnotationText(WORD Key, TShiftState Shift);
  void UnloadEverything();
  void PaletteIntoFirstBitmap();
  void CopyFirstPanelToClipboard();
  void KeepActiveImageOnPage(int32_t Columns, int32_t Rows, int32_t Image);
  // Renders the image into panel 1..20 and marks it for the next repaint;
  // false for no such panel or image.
  bool RenderIntoPanel(int32_t Panel, int32_t Image);
  // The part below 120 of the wheel turns in one direction, kept for the next.
  int32_t FWheelRest = 0;
  // Presses on the drawn buttons; true when one was hit.
  bool ClickScoutButton(int32_t Image, int32_t X, int32_t Y);
  bool ClickEdgeButton(int32_t Image, int32_t X, int32_t Y);
  bool HitScoutInsetStrip(int32_t Y) const;
  // Whether the scout inset is drawn over the image, and its width.
  bool ScoutInsetShown(int32_t Image, int32_t& Width) const;
  // Where the inset is drawn over the image in panel pixels (below the button
  // strip while the buttons show); empty when it is not drawn.
  TRect ScoutInsetArea(int32_t Image) const;
  // Width and height of the inset that shows that image of the next slot: 0 x 0
  // without its first frame.
  void ScoutInsetExtent(int32_t ScoutImage, int32_t& Width, int32_t& Height) const;
  // The same for the series in Slot in a target of PanelWidth x PanelHeight, at
  // the scout's true proportions; the scout's first frame, or null (0 x 0).
  const TDisplayBitmap* ScoutInsetExtent(int32_t Slot, int32_t ScoutImage, int32_t PanelWidth, int32_t PanelHeight,
                                         int32_t& Width, int32_t& Height) const;
  // Zooming while the button is held, a pass per display refresh.
  void ZoomLoop(TObject* Sender, bool In, int32_t X, int32_t Y);
  int16_t ReadZoomButton(bool In, bool Starting) const;
  int32_t ZoomStep(int32_t Slot, int32_t Image, bool In) const;
  void TransformSeries(const std::function<void(int32_t Image)>& Operation);
  // The image's zoom set to Zoom about the panel point (AnchorX, AnchorY), on
  // the images a zoom or pan of it reaches.
  void ZoomAbout(int32_t Image, int32_t Zoom, int32_t AnchorX, int32_t AnchorY);
  // The images a pan or zoom of the image under the mouse reaches: every image
  // of every linked series with SyncZoomMove, else of this series; outside MR
  // and CT only the active and selected ones, and only when the image under
  // the mouse is one of them. Each is changed and shown again; Stop ends the
  // loops.
  void ApplyToPanZoomImages(int32_t Image, const std::function<bool()>& Stop,
                            const std::function<void(TImageRecord& Record)>& Change);
  // The drags of the mouse-move handler.
  void WindowDragMove(TObject* Sender, int32_t X, int32_t Y);
  void DragOutMove(TObject* Sender, int32_t X, int32_t Y);
  void MagnifierMove(TObject* Sender, int32_t X, int32_t Y);
  void EdgeDragMove(TObject* Sender, int32_t X, int32_t Y);
  void PanMove(TObject* Sender, int32_t X, int32_t Y);
  void DragZoomMove(TObject* Sender, int32_t Y);
  void EndDrags(TObject* Sender);
  // The frame on screen of the dragged image converted again with its window;
  // false when the library gave no usable frame.
  bool RewindowShownFrame(int32_t Slot, int32_t Image);
  // The frame of one panel, shown with the parent's next repaint.
  void DrawFrameInto(TImage* Panel, int32_t Slot, int32_t Image);
  void SetStartValues(int32_t Left, int32_t Top, int32_t Width, int32_t Height);
  void LoadToolCursors();
  const TSeriesRecord* ViewportSeries() const;
  int32_t ImageCount() const;

  // Render steps.
  void LoadMissingImage(int32_t Slot, int32_t Image);
  void DrawUnavailable(const TRenderPass& Pass);
  bool ScoutGateStops(TRenderPass& Pass);
  void ApplyEdgeEnhancement(TRenderPass& Pass);
  // Selects and realises the frame's palette (CreateFramePalette), or the custom
  // one; null (nothing selected) for the palette of a missing frame.
  HPALETTE SelectRenderPalette(HDC DC, const TDisplayBitmap* Frame);
  void PlaceImage(TRenderPass& Pass);
  void PaintImage(TRenderPass& Pass, const TDisplayBitmap* Frame);
  void DrawLayers(TRenderPass& Pass);
  void FinishRender(const TRenderPass& Pass);
  HFONT CreateBaseFont(int32_t Mode) const;
  void DrawLoadProgressInto(HDC DC, int32_t Width, int32_t Height);

  // The layers over the image, in drawing order. Those of other parts of the
  // viewer draw nothing until their part fills them in.
  void DrawScoutLineLayer(TRenderPass& Pass);
  void DrawButtonLayer(TRenderPass& Pass);
  void DrawScaleLayer(TRenderPass& Pass);
  void DrawAnnotationLayer(TRenderPass& Pass);
  void DrawMagnifierLayer(TRenderPass& Pass);
  void DrawScoutInsetLayer(TRenderPass& Pass);
  // Where a render of the pass puts the scout inset: its scout frame and size
  // below a strip of buttons, or only the label that shows it again.
  struct TScoutInsetPlace {
    const TDisplayBitmap* Scout = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Strip = 0;
    bool Buttons = false;
    bool Label = false;
  };
  TScoutInsetPlace ScoutInsetPlace(const TRenderPass& Pass) const;
  // The cover of the inset in a panel of that size showing the image.
  TRect PanelInsetCover(int32_t Slot, int32_t Image, int32_t Width, int32_t Height) const;
  // The measure-text bounds while it lives, none after.
  class TMeasureTextScope {
  public:
    TMeasureTextScope(TFORM_MAIN& Viewport, const TRect& Area, const TRect& Avoid);
    ~TMeasureTextScope();
    TMeasureTextScope(const TMeasureTextScope&) = delete;
    TMeasureTextScope& operator=(const TMeasureTextScope&) = delete;

  private:
    TFORM_MAIN& FViewport;
  };
  // The part of the target the inset or its label covers; empty when neither is drawn.
  TRect ScoutInsetCover(const TRenderPass& Pass) const;
  void DrawFrameLayer(TRenderPass& Pass);
  void DrawTextLayer(TRenderPass& Pass);
  // How the overlay texts of an image are laid out in a target of Width x Height:
  // each item's font, anchor and alignment; false when none are drawn there.
  struct TOverlayTextPlan;
  bool PlanOverlayTexts(HDC DC, int32_t Slot, int32_t Image, int32_t Width, int32_t Height,
                        TOverlayTextPlan& Plan) const;
  // Where the planned texts are drawn in a target of Width x Height, each with its halo.
  std::vector<TRect> OverlayTextBoxes(HDC DC, const TOverlayTextPlan& Plan, int32_t Width, int32_t Height) const;
  void DrawOrientationLayer(TRenderPass& Pass);
  void DrawHistogramLayer(TRenderPass& Pass);
  void DrawLoadProgressLayer(TRenderPass& Pass);
  void DrawPanelPaletteLayer(TRenderPass& Pass);
  void DrawPaletteBarLayer(TRenderPass& Pass);
  void DrawWindowDragLayer(TRenderPass& Pass);

  // ---- helpers of the overlay layers ----
  // The on-image buttons show: switched on, not the drag picture, not a
  // patient protocol.
  bool ButtonsShown(const TRenderPass& Pass) const;
  // The "Scout" label that stands for the inset while the inset is off.
  static void DrawScoutLabel(HDC DC);
  // The scout lines of the series' images on the inset's scout image, drawn
  // into the inset's context at Scale times the scout's pixel aspect.
  void DrawScoutInsetLines(HDC DC, const TRenderPass& Pass, int32_t ScoutImage, double Scale,
                           const TPixelAspect& Aspect);

  // ---- helpers of the scout lines ----
  struct TScoutLineRange {
    int32_t First = -1;
    int32_t Last = -1;
  };
  // First and last scout-line image in one walk of the reference series.
  TScoutLineRange ScoutLineRange(int32_t RefSlot, int32_t TargetSlot, int32_t TargetImage);
  // Fills the record and has the library draw one line into the sink, at Scale
  // times the target's pixel aspect; nothing when either image is missing.
  void AddScoutLine(const TScanLineSink& Sink, int32_t RefSlot, int32_t RefImage, int32_t TargetSlot,
                    int32_t TargetImage, bool Highlight, int32_t Size, int32_t Width, double Scale,
                    const TPixelAspect& Aspect = TPixelAspect());
  // Paints the image again under the lines when that changes it (smoothing);
  // true when it was smoothed.
  bool RepaintForScoutLines(TRenderPass& Pass, const TDisplayBitmap* Frame);
  // The lines of the other viewports of the print page.
  void DrawPageScoutLines(const TScanLineSink& Sink, const TRenderPass& Pass, int32_t Width);

  // Set while a scout repaint asked this viewport to paint, and how many
  // viewports are inside such a repaint.
  bool FScoutRepaint = false;
  static int32_t ScoutRepaintsRunning;
  // The viewport whose AppShowHint the application calls.
  static TFORM_MAIN* HintOwner;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
