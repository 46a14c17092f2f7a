#pragma once
// Colour push buttons. TwColorBtn is the windowed, focusable dialog button with a face
// in any colour, a two-tone bevel, the marks of the button Enter would press, a flat
// mode and the Default, Cancel and ModalResult rules of a dialog button. TwNWColorBtn
// and TwNWBitColBtn have no window and never take the focus; the latter also shows a
// glyph of up to four state images with one transparent colour.
#include "StdCtrlTypes.h"
#include "TCustomControl.h"
#include "TGraphicControl.h"

#include <cstdint>
#include <memory>

class TBitmap;

// Vertical placement of the caption.
enum wbHorzAlign { wbha_Center, wbha_Top, wbha_Bottom };
// How the button that Enter would press is marked.
enum TwkDefLook { dlBold, dlFrame, dlNone };
// The side of the glyph.
enum tBitWhere { w_BWLeft, w_BWRight };

// Draws the bitmap at (X, Y), leaving out the pixels of the transparent colour; the
// bitmap stays unchanged.
void DrawTransparentBitmap(TCanvas* Canvas, TBitmap* Bitmap, int X, int Y, TColor Transparent);

// What both kinds of colour button share: the caption layout, the bevel colours, the flat
// mode and the press tracking of the mouse.
template <class Base>
class TColorButtonBase : public Base {
public:
  explicit TColorButtonBase(TComponent* AOwner);

  wbHorzAlign HorzAlign() const { return FHorzAlign; }
  void SetHorzAlign(wbHorzAlign Value);
  bool MultipleLines() const { return FMultipleLines; }
  void SetMultipleLines(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TColor HighLightColor() const { return FHighLightColor; }
  void SetHighLightColor(TColor Value);
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor Value);
  // The bevel shows only while the mouse is over the button, while it is pressed or tracked.
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);

  // Raised after every paint.
  TNotifyEvent OnPaint;

  // The state the face shows.
  bool Hover() const { return FHover; }
  bool Down() const { return FDown; }

protected:
  // Sets the hover flag from the control under the cursor and sends the enter or leave
  // message that settles it.
  virtual void UpdateHover();
  // A left press inside the enabled button that was not down yet.
  virtual void Pressing() {}
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& Message) override;

  // Whether the bevel shows now.
  bool BevelShown() const;
  // The four bevel lines, inset by d.
  void PaintBevel(TCanvas* Canvas, int d) const;
  UINT CaptionFlags() const;
  // The embossed copy of a disabled caption: white, one pixel down and right; the font
  // colour then becomes grey for the caption itself.
  void PaintDisabledShadow(TCanvas* Canvas, const TRect& R, UINT Flags) const;
  void PaintCaption(TCanvas* Canvas, TRect R, UINT Flags) const;

  // TwNWColorBtn keeps the hover flag also without the flat mode, so a hover image
  // follows the cursor.
  bool FHoverAlways = false;
  bool FHover = false;
  bool FDown = false;
  bool FTracking = false;

private:
  wbHorzAlign FHorzAlign = wbha_Center;
  bool FMultipleLines = false;
  bool FWordWrap = false;
  TAlignment FAlignment = taCenter;
  TColor FHighLightColor = clBtnHighlight;
  TColor FShadowColor = clBtnShadow;
  bool FFlat = false;
};

extern template class TColorButtonBase<TCustomControl>;
extern template class TColorButtonBase<TGraphicControl>;

class TwColorBtn : public TColorButtonBase<TCustomControl> {
public:
  explicit TwColorBtn(TComponent* AOwner);

  // A focus rectangle while the button has the focus and is enabled.
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool Value);
  TwkDefLook DefaultLook() const { return FDefaultLook; }
  void SetDefaultLook(TwkDefLook Value);
  // Enter clicks it while the focus is on a control that is not a TwColorBtn.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  // Escape clicks it.
  bool Cancel = false;
  // Copied to the parent form on every click, also 0.
  int ModalResult = 0;
  // The button takes the focus when the mouse enters it.
  bool AutoFocus = false;

  void Click() override;
  // Whether Enter would click this button now.
  bool Active() const { return FActive; }

protected:
  virtual void SetButtonStyle(bool ADefault);
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void Pressing() override;
  void WndProc(TMessage& Message) override;

private:
  void TakeFocus();
  bool Marked() const { return Focused() || FDefault; }
  bool FShowFocus = true;
  TwkDefLook FDefaultLook = dlBold;
  bool FDefault = false;
  bool FActive = false;
};

class TwNWColorBtn : public TColorButtonBase<TGraphicControl> {
public:
  explicit TwNWColorBtn(TComponent* AOwner);

  // Left and right, and top and bottom margins of the caption rectangle.
  int LeftOffSet() const { return FLeftOffSet; }
  void SetLeftOffSet(int Value);
  int TopOffSet() const { return FTopOffSet; }
  void SetTopOffSet(int Value);
  // Whether the bevel is drawn at all.
  bool Frame() const { return FFrame; }
  void SetFrame(bool Value);
  // While pressed, the caption (and glyph) move one pixel right and down.
  bool Movement() const { return FMovement; }
  void SetMovement(bool Value);
  // The face shows the pixels beneath the button, lightened by OR-ing the grey
  // (GlassValue, GlassValue, GlassValue); 0 leaves them as they are.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  uint8_t GlassValue() const { return FGlassValue; }
  void SetGlassValue(uint8_t Value);
  // Stored only.
  bool Cancel = false;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Click() override;
  // The grey of a colour's mean brightness, marked palette-relative ($02gggggg).
  static TColor GrayOf(TColor Color);

protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  // The caption rectangle and what lies between the caption's white copy and the caption.
  virtual void AdjustCaptionRect(TRect& R) { (void)R; }
  virtual void PaintGlyph(TCanvas* Canvas) { (void)Canvas; }
  // Down, enabled and with Movement: the caption moves by one pixel.
  bool Moved() const { return FDown && FMovement && Enabled(); }

private:
  int FLeftOffSet = 5;
  int FTopOffSet = 5;
  bool FFrame = true;
  bool FMovement = true;
  bool FTransparent = false;
  uint8_t FGlassValue = 0;
};

class TwNWBitColBtn : public TwNWColorBtn {
public:
  explicit TwNWBitColBtn(TComponent* AOwner);
  ~TwNWBitColBtn() override;

  TBitmap* Glyph() const { return FGlyph.get(); }
  // Copies the bitmap.
  void SetGlyph(const TBitmap* Value);
  // Images side by side in the glyph (up, disabled, down, hover), 1..4.
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);
  // Glyph pixels of this colour are not drawn; setting it ends AutoBackColor.
  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor Value);
  tBitWhere BitmapWhere() const { return FBitmapWhere; }
  void SetBitmapWhere(tBitWhere Value);
  // The transparent colour is the up image's bottom-left pixel.
  bool AutoBackColor() const { return FAutoBackColor; }
  void SetAutoBackColor(bool Value);
  // Distance of the glyph from its side, and the gap to the caption area.
  unsigned GlyphMargin() const { return FGlyphMargin; }
  void SetGlyphMargin(unsigned Value);
  // The caption area is not narrowed by the glyph.
  bool TextOnTop() const { return FTextOnTop; }
  void SetTextOnTop(bool Value);

  // The state images cut from the glyph.
  TBitmap* UpImage() const { return FUp.get(); }
  TBitmap* DisabledImage() const { return FDisabled.get(); }
  TBitmap* DownImage() const { return FDownImage.get(); }
  TBitmap* HoverImage() const { return FHoverImage.get(); }

protected:
  virtual void PrepareGlyphs();
  void AdjustCaptionRect(TRect& R) override;
  void PaintGlyph(TCanvas* Canvas) override;
  void WndProc(TMessage& Message) override;
  void Loaded() override;

private:
  void ReadAutoBackColor();
  std::unique_ptr<TBitmap> FGlyph;
  std::unique_ptr<TBitmap> FUp;
  std::unique_ptr<TBitmap> FDisabled;
  std::unique_ptr<TBitmap> FDownImage;
  std::unique_ptr<TBitmap> FHoverImage;
  std::unique_ptr<TBitmap> FCurrent;
  int FNumGlyphs = 1;
  TColor FTransparentColor = clBlack;
  tBitWhere FBitmapWhere = w_BWLeft;
  bool FAutoBackColor = false;
  unsigned FGlyphMargin = 5;
  bool FTextOnTop = false;
};
