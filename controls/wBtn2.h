#pragma once
// Flat check boxes and radio buttons that paint themselves completely: a square box or
// a round ring, the mark, a frame around the glyph that can follow the mouse and the
// focus, and the caption. Radio buttons with the same parent form a group.
#include "StdCtrlTypes.h"
#include "TButtonControl.h"
#include "wAnimate.h"

#include <memory>

class TBitmap;
class TCanvas;

// The frame drawn around the glyph.
enum TwkBtnType {
  wkbtNormal,
  wkbtFlat,
  wkbtAlwaysFlat,
  wkbtFlatFocusFrame,
  wkbtAlwaysFlatFocusFrame,
  wkbtFlatThickFrame,
  wkbtAlwaysFlatThickFrame,
  wkbtFlatRaised,
  wkbtAlwaysFlatRaised,
  wkbtFlatShadow,
  wkbtAlwaysFlatShadow
};
// The shape of the mark.
enum TwkBtnGlyphType { wkbgNormal, wkbgType1, wkbgType2 };
// dlfBold: the caption is bold while focused, plain otherwise.
enum TwkFanceDefLook { dlfNone, dlfBold };

class TwkFlatCustomBtn : public TButtonControl {
public:
  explicit TwkFlatCustomBtn(TComponent* AOwner);

  TwkBtnType FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TwkBtnType Value) { Change(FFrameStyle, Value); }
  TColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor Value) { Change(FFrameColor, Value); }
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor Value) { Change(FShadowColor, Value); }
  TColor NonShadowColor() const { return FNonShadowColor; }
  void SetNonShadowColor(TColor Value) { Change(FNonShadowColor, Value); }
  TColor GlyphBkColor() const { return FGlyphBkColor; }
  void SetGlyphBkColor(TColor Value) { Change(FGlyphBkColor, Value); }
  TColor GlyphColor() const { return FGlyphColor; }
  void SetGlyphColor(TColor Value) { Change(FGlyphColor, Value); }
  TwkBtnGlyphType GlyphType() const { return FGlyphType; }
  void SetGlyphType(TwkBtnGlyphType Value) { Change(FGlyphType, Value); }
  bool FocusFrame() const { return FFocusFrame; }
  void SetFocusFrame(bool Value) { Change(FFocusFrame, Value); }
  TwkFanceDefLook DefaultLook() const { return FDefaultLook; }
  void SetDefaultLook(TwkFanceDefLook Value) { Change(FDefaultLook, Value); }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { Change(FAlignment, Value); }
  // These three repaint even when the value stays.
  wbHorzAlign HorzAlign() const { return FHorzAlign; }
  void SetHorzAlign(wbHorzAlign Value);
  bool MultipleLines() const { return FMultipleLines; }
  void SetMultipleLines(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  // The control's own canvas.
  TCanvas* Canvas() { return WindowCanvas(); }

  TNotifyEvent OnPaint;

protected:
  // Paints the whole control; the subclasses draw their kind.
  virtual void DrawControl() {}
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  // An image of the control's size filled with Color to compose the control on; the
  // glyph box (Size square, its corner at Inset) placed by HorzAlign and Alignment, and
  // the text rectangle TextSpace from the edge, shrunk by 2.
  std::unique_ptr<TBitmap> StartImage(int Size, int Inset, int TextSpace, TRect& Box, TRect& Text) const;
  // Hovered over a control that can take the focus, or focused.
  bool Active() const;
  // The caption and the focus rectangle of the text rectangle, on the composed image.
  void DrawCaption(TCanvas* C, TRect Text);
  // Puts the composed image on the control and raises OnPaint.
  void Present(TBitmap* Image);

private:
  template <class T>
  void Change(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    Invalidate();
  }
  TwkBtnType FFrameStyle = wkbtFlat;
  TColor FFrameColor = 0;
  TColor FShadowColor = 0x808080;
  TColor FNonShadowColor = clBtnFace;
  TColor FGlyphBkColor = clWindow;
  TColor FGlyphColor = 0;
  TwkBtnGlyphType FGlyphType = wkbgNormal;
  bool FFocusFrame = true;
  TwkFanceDefLook FDefaultLook = dlfNone;
  wbHorzAlign FHorzAlign = wbha_Center;
  TAlignment FAlignment = taCenter;
  bool FMultipleLines = false;
  bool FWordWrap = false;
  bool FMouseInControl = false;
};

class TwkFlatCustomRadioButton : public TwkFlatCustomBtn {
public:
  explicit TwkFlatCustomRadioButton(TComponent* AOwner);

  // Checking one unchecks the other radio buttons of the group (same parent, same
  // GroupIndex) and fires OnClick; the checked one is the group's tab stop.
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  int GroupIndex() const { return 0; }

protected:
  void DrawControl() override;
  void WndProc(TMessage& Message) override;
  void CreateWnd() override;

private:
  bool FChecked = false;
};

class TwkRadioButton : public TwkFlatCustomRadioButton {
public:
  using TwkFlatCustomRadioButton::TwkFlatCustomRadioButton;
};

class TwkFlatCustomCheckBox : public TwkFlatCustomBtn {
public:
  explicit TwkFlatCustomCheckBox(TComponent* AOwner);

  // Every change fires OnClick, from the user or from code.
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  // Unchecked, grayed (with AllowGrayed), checked, unchecked ...; only while the
  // control can take the focus.
  virtual void Toggle();

protected:
  void Click() override;
  void DrawControl() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;

private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
};

class TwkCheckBox : public TwkFlatCustomCheckBox {
public:
  using TwkFlatCustomCheckBox::TwkFlatCustomCheckBox;
  bool Checked() const { return State() == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
};
