#pragma once
// The program's hints (a hint window that sizes itself to its text, sits at a corner
// of the cursor and has a 3D frame, and the component that installs it), a panel the
// user drags with the mouse, and labels for long captions and raised or sunken text.
#include "StdCtrlTypes.h"
#include "TComponent.h"
#include "THintWindow.h"
#include "TLabel.h"
#include "TPanel.h"

#include <cstdint>
#include <functional>
#include <memory>

class TFont;
class TOutlineWindow;

// The corner of the cursor where a hint shows; hpNormal: where the application puts it.
enum TwHintPos : uint8_t { hpLeftAbove, hpLeftUnder, hpRightAbove, hpRightUnder, hpNormal };
// The part of the screen width a hint may take (1..10), and the mouse moves a shown
// hint stands (2..20).
using TwHintDiv = uint8_t;
using TwMoveDist = uint8_t;
// Asked before a hint shows; false suppresses it.
using THintShowEvent = std::function<void(TObject* Sender, bool& ShowHint)>;

// How every hint of the process looks and behaves: one record, shared by the hint
// component and the hint windows, made on first use.
struct TwHintStyle {
  TwHintStyle();
  ~TwHintStyle();
  // Back to the start values.
  void Reset();

  TwHintPos HintPosition;
  TwHintDiv PartOfScreen;
  TwMoveDist MoveBeforeOff;
  bool MultiLine;
  bool Use3D;
  TNotifyEvent OnHintPaint;
  THintShowEvent OnHintShow;
  TColor ShadowColor;
  TColor HighLightColor;
  std::unique_ptr<TFont> Font;
};
TwHintStyle& wHintStyle();

// The hint window: the text wrapped at a part of the screen width, placed at a corner
// of the cursor inside the monitor, with a 3D frame; hidden after MoveBeforeOff moves.
class TwHintWindow : public THintWindow {
public:
  explicit TwHintWindow(TComponent* AOwner);
  void ActivateHint(const TRect& Rect, const std::string& AHint) override;
  bool IsHintMsg(const TMessage& Msg) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

private:
  int FMoveCount = 0;
};

// Makes TwHintWindow the application's hint window and edits the hint style. Creating
// one resets the style; the last one created wins.
class TwHint : public TComponent {
public:
  explicit TwHint(TComponent* AOwner);
  ~TwHint() override;

  TColor HighLightColor() const { return wHintStyle().HighLightColor; }
  void SetHighLightColor(TColor Value) { Change(wHintStyle().HighLightColor, Value); }
  TColor ShadowColor() const { return wHintStyle().ShadowColor; }
  void SetShadowColor(TColor Value) { Change(wHintStyle().ShadowColor, Value); }
  TwHintPos HintPosition() const { return wHintStyle().HintPosition; }
  void SetHintPosition(TwHintPos Value) { Change(wHintStyle().HintPosition, Value); }
  // 1..10; other values are ignored.
  TwHintDiv PartOfScreen() const { return wHintStyle().PartOfScreen; }
  void SetPartOfScreen(int Value);
  // 2..20; other values are ignored.
  TwMoveDist MoveBeforeOff() const { return wHintStyle().MoveBeforeOff; }
  void SetMoveBeforeOff(int Value);
  bool MultiLine() const { return wHintStyle().MultiLine; }
  void SetMultiLine(bool Value) { Change(wHintStyle().MultiLine, Value); }
  bool Use3D() const { return wHintStyle().Use3D; }
  void SetUse3D(bool Value) { Change(wHintStyle().Use3D, Value); }
  const TNotifyEvent& OnHintPaint() const { return wHintStyle().OnHintPaint; }
  void SetOnHintPaint(TNotifyEvent Value);
  const THintShowEvent& OnHintShow() const { return wHintStyle().OnHintShow; }
  void SetOnHintShow(THintShowEvent Value);
  // The style's font; another font object is copied into it.
  TFont* Font() const { return wHintStyle().Font.get(); }
  void SetFont(TFont* Value);

  void InstallHintWindow();

protected:
  void Loaded() override;

private:
  template <class T>
  void Change(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    InstallHintWindow();
  }
};

// The parent edge a movable panel sticks to.
enum TwStickType { stNone, stleft, stTop, stRight, stBottom, stBoth };
// May change the new left, top, width and height of a dragged panel.
using TUpdateEvent = std::function<void(TObject* Sender, int& X, int& Y, int& W, int& H)>;

// A panel dragged with the left mouse button: an outline follows the mouse, and on
// release the panel moves there, stays inside its parent and sticks to an edge.
class TwMovePanel : public TPanel {
public:
  explicit TwMovePanel(TComponent* AOwner);
  ~TwMovePanel() override;

  TwStickType StickWhere() const { return FStickWhere; }
  void SetStickWhere(TwStickType Value);
  // True: sticking moves the panel to the edge; false: it aligns it there.
  bool StickOldStyle() const { return FStickOldStyle; }
  void SetStickOldStyle(bool Value);

  TUpdateEvent OnBeforeUpdate;

  virtual void Stick();
  // Passes the bounds through OnBeforeUpdate and keeps the panel inside its parent.
  virtual void ApplyBounds();

protected:
  void Loaded() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& Message) override;

private:
  // The panel's bounds moved by the mouse since the press, on the screen.
  TRect DragRect(int X, int Y) const;
  void EndDrag();
  TwStickType FStickWhere = stNone;
  bool FStickOldStyle = true;
  bool FDragging = false;
  bool FReleasing = false;
  TPoint FPress;
  TPoint FLast;
  TRect FDragRect;
  TOutlineWindow* FOutline = nullptr;
};

// A label that draws and measures its caption whole, however long; long captions
// (over 255 characters) are sized wrapped at word breaks.
class TwBigLabel : public TLabel {
public:
  using TLabel::TLabel;

protected:
  void DoDrawText(TRect& Rect, UINT Flags) override;
  bool WrapsWhenSized() const override;
  // The text to draw for the flags (a space to measure an empty caption), with the
  // canvas's font set and DT_NOPREFIX added when accelerators are off.
  std::string PrepareText(UINT& Flags);
};

// A label drawn raised or sunken (a light and a dark copy one pixel to either side),
// or with a drop shadow.
class Tw3DLabel : public TwBigLabel {
public:
  explicit Tw3DLabel(TComponent* AOwner);

  TColor HighlightColor() const { return FHighlightColor; }
  void SetHighlightColor(TColor Value) { Change(FHighlightColor, Value); }
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor Value) { Change(FShadowColor, Value); }
  bool Raised() const { return FRaised; }
  void SetRaised(bool Value) { Change(FRaised, Value); }
  int DropShadowSize() const { return FDropShadowSize; }
  void SetDropShadowSize(int Value) { Change(FDropShadowSize, Value); }
  bool UseDropShadow() const { return FUseDropShadow; }
  void SetUseDropShadow(bool Value) { Change(FUseDropShadow, Value); }
  bool Use3D() const { return FUse3D; }
  void SetUse3D(bool Value) { Change(FUse3D, Value); }

protected:
  void DoDrawText(TRect& Rect, UINT Flags) override;

private:
  template <class T>
  void Change(T& Field, T Value) {
    Field = Value;
    Invalidate();
  }
  TColor FHighlightColor = clBtnHighlight;
  TColor FShadowColor = clBtnShadow;
  bool FRaised = true;
  int FDropShadowSize = 2;
  bool FUseDropShadow = false;
  bool FUse3D = true;
};
