#pragma once
// The slider of the tool dialogs: a bevelled groove, optional tick marks and a thumb of
// one of 16 shapes composed through a mask, turning mouse and keys into an integer
// Value between Min and Max. Also the steel pattern of the control set.
#include "TCustomControl.h"

#include <cstdint>
#include <functional>
#include <memory>

class TBitmap;
class TStringList;

// The process-wide 8 x 8 steel pattern: silver, white where x and y are both odd. Made
// on first use and kept until the process ends. Used as a brush: set it as the brush
// bitmap, fill, and clear the brush bitmap again.
TBitmap* SteelPatternBitmap();

enum TwTickStyle { tsNormal, tsOwnerDraw };
enum TBarTickStyle { ttsLeft, ttsRight, ttsBoth };
enum TOrientation { orVertical, orHorizontal };
enum TBarStyle { bsLowered, bsRaised };
enum TThumbStyle {
  tsHorzHigh, tsVertHigh, tsHorzLow, tsVertLow, tsLeft, tsRight, tsTop, tsBottom, tsRound, tsHorzRound,
  tsSquare, tsSquarehollow, tsSquarehollowVert, tsSquarehollowVLine, tsSquarehollowHorz, tsSquarehollowHLine
};
// Draws one tick at (X, Y) of the slider's off-screen canvas; Left: the left or upper side.
using TsSlideTickOwnerDraw = std::function<void(TCanvas* Canvas, int X, int Y, bool Left, int TickNum)>;

class TwSlideBar : public TCustomControl {
public:
  explicit TwSlideBar(TComponent* AOwner);
  ~TwSlideBar() override;

  int Min() const { return FMin; }
  // Taken only below Max; Value stays as it is.
  void SetMin(int Value);
  int Max() const { return FMax; }
  // Taken only above Min; Value stays as it is.
  void SetMax(int Value);
  int Value() const { return FValue; }
  // A value outside Min..Max is ignored, but the control still repaints and OnChange
  // (with OnMinimum or OnMaximum) fires; an unchanged value does nothing.
  void SetValue(int Value);

  // The value distance between ticks, at least 1.
  int32_t StepPerTick() const { return FStepPerTick; }
  void SetStepPerTick(int32_t Value);
  TOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TOrientation Value);
  TBarStyle Style() const { return FStyle; }
  void SetStyle(TBarStyle Value);
  TColor FocusColor() const { return FFocusColor; }
  void SetFocusColor(TColor Value);
  TColor NonFocusColor() const { return FNonFocusColor; }
  void SetNonFocusColor(TColor Value);
  TBarTickStyle TickWhere() const { return FTickWhere; }
  void SetTickWhere(TBarTickStyle Value);
  int TickSize() const { return FTickSize; }
  void SetTickSize(int Value);
  int TickSpace() const { return FTickSpace; }
  void SetTickSpace(int Value);
  TwTickStyle TickStyle() const { return FTickStyle; }
  void SetTickStyle(TwTickStyle Value);
  bool Ticks() const { return FTicks; }
  void SetTicks(bool Value);
  bool SteelLook() const { return FSteelLook; }
  void SetSteelLook(bool Value);
  // Inner width of the groove, 1..10.
  uint8_t Thickness() const { return FThickness; }
  void SetThickness(uint8_t Value);
  // Color is the colour of the thumb's body; setting either rebuilds the thumb.
  TThumbStyle ThumbStyle() const { return FThumbStyle; }
  void SetThumbStyle(TThumbStyle Value);
  // Stored and copied, not drawn.
  TStringList* Labels() const { return FLabels.get(); }
  void SetLabels(const TStringList* Value);
  // Stored only: a press on the thumb takes it where it was pressed and keeps the
  // value until the mouse moves, so the value is always the one the thumb shows.
  bool JumpToMouse = true;
  bool AutoFocus = false;

  TNotifyEvent OnChange;
  TNotifyEvent OnMinimum;
  TNotifyEvent OnMaximum;
  TMouseEvent OnMouseUpTwo;
  TsSlideTickOwnerDraw OnOwnerDraw;

  // The value whose thumb is centred on the point; the ends of the thumb's travel
  // give Min and Max.
  virtual int PositionToValue(int X, int Y);
  virtual bool IsVertical();
  virtual void CalcThumbRect();
  virtual void SetFirstBevelPen(TCanvas* Canvas);
  virtual void SetSecondBevelPen(TCanvas* Canvas);
  // The thumb rectangle of the last CalcThumbRect.
  TRect ThumbRect() const { return FThumbRect; }

protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  struct Groove {
    int L, R, T, B;
  };
  Groove GrooveLines() const;
  void PaintTicks(TCanvas* Canvas, const Groove& g);
  void TakeFocus();
  // The value for the mouse at (X, Y) while the thumb is held: the press point
  // keeps the value of the press, elsewhere the thumb keeps its grip offset.
  int DraggedValue(int X, int Y);
  void BuildThumb();

  int FMin = 0;
  int FMax = 10;
  int FValue = 0;
  int32_t FStepPerTick = 1;
  TOrientation FOrientation = orHorizontal;
  TBarStyle FStyle = bsLowered;
  TColor FFocusColor = clActiveCaption;
  TColor FNonFocusColor = clBtnFace;
  TBarTickStyle FTickWhere = ttsBoth;
  int FTickSize = 4;
  int FTickSpace = 3;
  TwTickStyle FTickStyle = tsNormal;
  bool FTicks = true;
  bool FSteelLook = false;
  uint8_t FThickness = 2;
  TThumbStyle FThumbStyle = tsVertHigh;
  std::unique_ptr<TStringList> FLabels;
  std::unique_ptr<TBitmap> FThumb;
  std::unique_ptr<TBitmap> FThumbMask;
  int FHalfWidth = 5;
  int FHalfHeight = 10;
  TRect FThumbRect;
  bool FGrabbed = false;
  bool FMoved = false;
  int FPressCoord = 0;
  int FPressValue = 0;
  int FGrabOffset = 0;  // press point less the thumb's centre, along the axis
};
