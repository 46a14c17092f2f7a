#pragma once
// A viewport window as the core sees it. The viewer's viewport implements it;
// the core never includes a viewer header, so what it calls of a viewport is a
// member here.
#include "Colors.h"
#include "ILoadViewport.h"
#include "Controls.h"

#include <array>
#include <cstdint>

class TControl;

class IViewport : public ILoadViewport {
public:
  ~IViewport() override = default;

  // The one active viewport of the program.
  virtual bool IsActive() const { return false; }
  virtual void SetActive(bool On) { (void)On; }
  // The image-grid code, and laying the image panels out for a code (which
  // becomes the viewport's code).
  virtual int32_t ImageGrid() const { return 1; }
  virtual void ArrangeImagePanels(int32_t Code) { (void)Code; }
  virtual void DrawPanelFrames() {}
  virtual void ClearImagePanels() {}
  // Left, top, width and height in the host window; a show applies them.
  virtual void SetPlacement(const std::array<int32_t, 4>& Placement) { (void)Placement; }
  // What the viewport does when it is shown.
  virtual void FormShow(TObject* Sender) { (void)Sender; }
  // The colour of the panel behind the images.
  virtual TColor ImageBackColor() const { return clBlack; }
  virtual void SetImageBackColor(TColor Color) { (void)Color; }
  // Interaction: the tool of every viewport (this one's panels show its
  // cursor), whether any mouse drag runs here (magnifier, pan, window, scout
  // window, drag zoom or edge drag), and the shared annotation state back to
  // rest.
  virtual void SetTool(int32_t Tool) { (void)Tool; }
  virtual bool AnyDragRunning() const { return false; }
  virtual void ResetAnnotationState() {}
  // The next paint may smooth the image (a full redraw) or paints it directly.
  virtual void SetFullRedraw(bool on) { (void)on; }
  // The viewport's series is being loaded.
  virtual void SetLoading(bool On) { (void)On; }
  virtual void SetForceScoutLines(bool On) { (void)On; }
  // Gives the keyboard focus to the list that takes the viewport's keys.
  virtual void FocusKeyList() {}
  // The image grid's rows and columns, the panel (1..20) that shows an image
  // (-1 when none on this page), and painting one image into its panel.
  virtual int32_t GridRows() const { return 1; }
  virtual int32_t GridColumns() const { return 1; }
  virtual int32_t PanelOfImage(int32_t Image) const {
    (void)Image;
    return -1;
  }
  virtual void DrawImageInPanel(int32_t Panel, int32_t Image, int32_t Reserved = 0) {
    (void)Panel;
    (void)Image;
    (void)Reserved;
  }
  // The window texts of both overlay copies of an image.
  virtual void UpdateWindowLevelTexts(int32_t Slot, int32_t Image, int32_t Centre, int32_t Width) {
    (void)Slot;
    (void)Image;
    (void)Centre;
    (void)Width;
  }
  // The scroll bar: its position (the first row shown) and its maximum.
  virtual int32_t ScrollPosition() const { return 0; }
  virtual void SetScrollPosition(int32_t Position) { (void)Position; }
  virtual int32_t ScrollMax() const { return 0; }
  // The next render of the first image does not step the linked viewports.
  virtual void SetSyncGuard(bool On) { (void)On; }
  // The white dotted frame of a drop target; the screen position of the first
  // image panel; the viewport was made from a print template.
  virtual bool DropMarked() const { return false; }
  virtual void SetDropMarked(bool On) { (void)On; }
  virtual const TControl* FirstImagePanel() const { return nullptr; }
  virtual bool FromTemplate() const { return false; }
  // The mouse-move handler of the image panels; (-333, -333) ends a drag.
  virtual void PAN_TEMP_1_MouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y) {
    (void)Sender;
    (void)Shift;
    (void)X;
    (void)Y;
  }
};
