#include "EncDiagStandIns.h"

#include "TCanvas.h"
#include "TStrings.h"

#include <iterator>

namespace standin {

namespace {

// The caption at the left, centred vertically, on a clear background.
void PaintCaption(TCanvas* Canvas, const TFont* Font, int Left, int Height, const std::string& Text) {
  Canvas->Font->Assign(*Font);
  Canvas->Brush->SetStyle(bsClear);
  Canvas->TextOut(Left, (Height - Canvas->TextHeight("Xg")) / 2, Text);
}

void Fill(TCanvas* Canvas, TColor Color, const TRect& Rect) {
  Canvas->Brush->SetStyle(bsSolid);
  Canvas->Brush->SetColor(Color);
  Canvas->FillRect(Rect);
}

}  // namespace

TwkCheckBox::TwkCheckBox(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  SetTabStop(true);
}

void TwkCheckBox::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  Invalidate();
  TCustomControl::Click();
}

void TwkCheckBox::SetGlyphBkColor(TColor Value) {
  FGlyphBkColor = Value;
  Invalidate();
}

void TwkCheckBox::Paint() {
  Fill(Canvas(), Color(), ClientRect());
  const int top = (ClientHeight() - 13) / 2;
  Fill(Canvas(), FGlyphBkColor, TRect(0, top, 13, top + 13));
  Canvas()->Brush->SetColor(clWhite);
  Canvas()->FrameRect(TRect(0, top, 13, top + 13));
  if (FChecked) {
    Canvas()->Pen->SetColor(clWhite);
    Canvas()->Pen->SetWidth(2);
    Canvas()->Polyline({TPoint(3, top + 6), TPoint(5, top + 9), TPoint(10, top + 3)});
    Canvas()->Pen->SetWidth(1);
  }
  PaintCaption(Canvas(), Font(), 18, ClientHeight(), Caption());
}

// A click changes the state, and SetChecked fires OnClick.
void TwkCheckBox::Click() { SetChecked(!FChecked); }

void TwkCheckBox::KeyPress(char32_t& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == U' ') Click();
}

void TwkCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

TwkRadioButton::TwkRadioButton(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
}

void TwkRadioButton::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  SetTabStop(Value);
  Invalidate();
  if (!Value) return;
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TwkRadioButton*>(parent->Controls(i)); other && other != this)
        other->SetChecked(false);
  TCustomControl::Click();
}

void TwkRadioButton::SetGlyphBkColor(TColor Value) {
  FGlyphBkColor = Value;
  Invalidate();
}

void TwkRadioButton::Paint() {
  Fill(Canvas(), Color(), ClientRect());
  const int top = (ClientHeight() - 12) / 2;
  Canvas()->Pen->SetColor(clWhite);
  Canvas()->Brush->SetColor(FGlyphBkColor);
  Canvas()->Ellipse(1, top + 1, 13, top + 13);
  if (FChecked) {
    Canvas()->Brush->SetColor(clWhite);
    Canvas()->Ellipse(5, top + 5, 9, top + 9);
  }
  PaintCaption(Canvas(), Font(), 16, ClientHeight(), Caption());
}

void TwkRadioButton::Click() { SetChecked(true); }

void TwkRadioButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

namespace {

struct TNamedColour {
  const char* Name;
  TColor Colour;
};
const TNamedColour Colours[] = {
    {"Black", 0x000000},   {"Maroon", 0x000080}, {"Green", 0x008000},       {"Olive", 0x008080},
    {"Navy", 0x800000},    {"Purple", 0x800080}, {"Teal", 0x808000},        {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},  {"Red", 0x0000FF},    {"Lime", 0x00FF00},        {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},    {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},       {"White", 0xFFFFFF},
    {"Gold", 0x00D7FF},    {"Greenyellow", 0x2FFFAD},
};

}  // namespace

TwkColorComboBox::TwkColorComboBox(TComponent* AOwner) : TComboBox(AOwner) {
  SetStyle(csOwnerDrawFixed);
  for (const TNamedColour& c : Colours) Items()->Add(c.Name);
}

void TwkColorComboBox::SetColorValue(TColor Value) {
  SetItemIndex(-1);
  FValue = 0;
  for (int i = 0; i < int(std::size(Colours)); ++i)
    if (Colours[i].Colour == Value) {
      FValue = Value;
      SetItemIndex(i);
      if (OnChange) OnChange(this);
      return;
    }
}

void TwkColorComboBox::Select() {
  const int i = ItemIndex();
  if (i < 0 || Colours[i].Colour == FValue) return;
  FValue = Colours[i].Colour;
  if (OnChange) OnChange(this);
}

void TwkColorComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState) {
  TCanvas* c = Canvas();
  const TColor back = c->Brush->Color();
  c->FillRect(Rect);
  const TRect swatch(Rect.left + 1, Rect.top + 1, Rect.left + 1 + 2 * ItemHeight(), Rect.bottom - 1);
  c->Pen->SetColor(Font()->Color());
  c->Rectangle(swatch);
  Fill(c, Colours[Index].Colour, TRect(swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1));
  c->Brush->SetColor(back);
  c->Brush->SetStyle(bsClear);
  TRect text = Rect;
  text.left = swatch.right + 4;
  c->TextRect(text, text.left, text.top + (text.Height() - c->TextHeight("Xg")) / 2, Items()->Strings(Index));
}

}  // namespace standin
