#pragma once
// Flat edit and combo box: the standard controls inside a 3-pixel frame of our own
// that can react to the mouse and the focus; and the named-colour and font combo
// boxes built on the flat combo box, with the three small font-kind glyphs.
#include "Controls.h"
#include "Gdi.h"
#include "Messages.h"
#include "TComboBox.h"
#include "TEdit.h"

#include <functional>
#include <string>

class TBitmap;
class TwNWBitColBtn;

// The frame styles of the flat edit and combo box.
enum TwkEditType {
  wketNormal,
  wketFlat,
  wketAlwaysFlat,
  wketFlatFocusFrame,
  wketAlwaysFlatFocusFrame,
  wketFlatThickFrame,
  wketAlwaysFlatThickFrame,
  wketFlatRaised,
  wketAlwaysFlatRaised,
  wketFlatShadow,
  wketAlwaysFlatShadow,
  wketAdvFocusFrame,
  wketAlwaysAdvFocusFrame,
  wketAdvThickFrame,
  wketAlwaysAdvThickFrame
};
// The sides that the wketAdv... styles draw: a set of these bits.
using TwkEditFrameType = unsigned;
enum : TwkEditFrameType { wkefLeft = 0x1, wkefTop = 0x2, wkefRight = 0x4, wkefBottom = 0x8 };

// What the frame looks like.
struct TwkEditFrameLook {
  TwkEditType Style = wketFlat;
  TwkEditFrameType Where = wkefBottom;
  TColor FrameColor = 0;
  TColor ShadowColor = 0x808080;
  TColor NonShadowColor = clBtnFace;
};
// Paints the 3-pixel frame band of the window rectangle R; Color fills the band.
void DrawwkEditFrame(HDC DC, TRect R, const TwkEditFrameLook& Look, TColor Color, bool Active);

// The frame properties, the hover flag and the mouse enter and leave handling that
// the flat edit and combo box share. Each setter stores a changed value and runs
// DrawFrame.
template <class TBase>
class TwkFramedControl : public TBase {
public:
  using TBase::TBase;

  TwkEditType FrameStyle() const { return FLook.Style; }
  void SetFrameStyle(TwkEditType Value) { Change(FLook.Style, Value); }
  TwkEditFrameType FrameWhere() const { return FLook.Where; }
  void SetFrameWhere(TwkEditFrameType Value) { Change(FLook.Where, Value); }
  TColor FrameColor() const { return FLook.FrameColor; }
  void SetFrameColor(TColor Value) { Change(FLook.FrameColor, Value); }
  TColor ShadowColor() const { return FLook.ShadowColor; }
  void SetShadowColor(TColor Value) { Change(FLook.ShadowColor, Value); }
  TColor NonShadowColor() const { return FLook.NonShadowColor; }
  void SetNonShadowColor(TColor Value) { Change(FLook.NonShadowColor, Value); }

protected:
  virtual void DrawFrame() = 0;
  virtual void AdjustHeight() = 0;
  // Hovered or focused.
  bool FrameActive() const { return FMouseInControl || this->Focused(); }

  void WndProc(TMessage& Message) override {
    if ((Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) && Message.LParam == 0) {
      FMouseInControl = Message.Msg == CM_MOUSEENTER;
      if (FLook.Style != wketNormal) DrawFrame();
    }
    TBase::WndProc(Message);  // OnMouseEnter and OnMouseLeave after the frame
  }

  TwkEditFrameLook FLook;
  bool FMouseInControl = false;

private:
  template <class T>
  void Change(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    DrawFrame();
  }
};

// The flat edit. Enter types nothing and beeps; the height follows the font.
class TwkCustomEdit : public TwkFramedControl<TEdit> {
public:
  explicit TwkCustomEdit(TComponent* AOwner);

  // Takes effect when the window is made again.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

protected:
  void DrawFrame() override;
  void AdjustHeight() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void KeyPress(char32_t& Key) override;
  void Loaded() override;
  void WndProc(TMessage& Message) override;

private:
  TAlignment FAlignment = taLeftJustify;
};

class TwkEdit : public TwkCustomEdit {
public:
  using TwkCustomEdit::TwkCustomEdit;
};

// The flat combo box. Its drop-down arrow is a button of our own (DropButton).
class TwkCustomComboBox : public TwkFramedControl<TComboBox> {
public:
  explicit TwkCustomComboBox(TComponent* AOwner);
  ~TwkCustomComboBox() override;

  TwNWBitColBtn* DropButton() const { return FDropButton; }
  void SetStyle(TComboBoxStyle Value);

  // Copied to the drop button's Flat at every frame paint.
  bool ButtonFlat() const { return FButtonFlat; }
  void SetButtonFlat(bool Value);
  // The drop button's Frame, Color, ShadowColor and HighLightColor.
  bool ButtonFrame() const;
  void SetButtonFrame(bool Value);
  TColor ButtonColor() const;
  void SetButtonColor(TColor Value);
  TColor ButtonShadowColor() const;
  void SetButtonShadowColor(TColor Value);
  TColor ButtonHighLightColor() const;
  void SetButtonHighLightColor(TColor Value);

protected:
  // Selects the first entry of that name (compared without regard to case) and shows
  // the name; without one selects nothing and shows "".
  void SelectByName(const std::string& Name);
  void DrawFrame() override;
  void AdjustHeight() override;
  void CreateWnd() override;
  TRect OwnBand() const override { return TRect(3, 3, 3, 3); }
  void Loaded() override;
  void WndProc(TMessage& Message) override;

private:
  void PlaceButton();
  // A changed value goes to the drop button, and the frame is drawn again.
  template <class T, class Setter>
  void ChangeButton(T Current, T Value, Setter Set);
  TwNWBitColBtn* FDropButton = nullptr;
  bool FButtonFlat = true;
};

class TwkComboBox : public TwkCustomComboBox {
public:
  using TwkCustomComboBox::TwkCustomComboBox;
};

// The colour box: what it lists and how (a set of these bits).
using TkwColorMode = unsigned;
enum TwkColorM : TkwColorMode {
  wkmColors = 0x01,
  wkmNames = 0x02,
  wkmStdColors = 0x04,
  wkmExtraColors = 0x08,
  wkmFerrandelColor = 0x10,
  wkmSysColors = 0x20,
  wkmOtherColors = 0x40
};
// Asked for further entries: number UserColNum; AddThisCol false ends the questions.
using TwkOtherColors =
    std::function<void(TObject* Sender, int UserColNum, std::string& ColName, TColor& ColColor, bool& AddThisCol)>;

// One record of the built-in colour table.
struct TwkNamedColor {
  const char* Name;
  TColor Color;
};
// The colour table: 16 standard, 122 extra, the company colour and 25 system colours.
enum : int { wkStdColorCount = 16, wkExtraColorCount = 122, wkFerrandelColorCount = 1, wkSysColorCount = 25 };
const TwkNamedColor* wkColorTable();
int wkColorTableCount();

// Named colours with a swatch; the selected colour is ColorValue. OnChange fires on
// every successful ColorValue assignment and when the user picks another colour.
class TwkColorComboBox : public TwkCustomComboBox {
public:
  explicit TwkColorComboBox(TComponent* AOwner);

  TColor ColorValue() const;
  void SetColorValue(TColor Value);
  std::string ColorName() const;
  void SetColorName(const std::string& Value);
  TkwColorMode ColorOptions() const { return FColorOptions; }
  void SetColorOptions(TkwColorMode Value);

  TNotifyEvent OnChange;
  TwkOtherColors OnUserColor;

protected:
  virtual void FillColorList();
  virtual int CalcItemHeight();
  virtual void RebuildWindow();
  void CreateWnd() override;
  void Loaded() override;
  void Click() override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void WndProc(TMessage& Message) override;

private:
  void ListReady();
  TColor FColorValue = 0;
  TkwColorMode FColorOptions = wkmColors | wkmNames | wkmStdColors | wkmExtraColors | wkmSysColors;
};

// Whose fonts the font box lists (a set of these bits).
using TwkFontDevice = unsigned;
enum TwkFontDev : TwkFontDevice { wkfdScreen = 0x1, wkfdPrinter = 0x2 };
// Font filters (a set of these bits); every one chosen must pass.
using TwkFontTypes = unsigned;
enum TwkFontType : TwkFontTypes {
  wkftWindowsOnly = 1u << 0,
  wkftSymbolOnly = 1u << 1,
  wkftDecorativeOnly = 1u << 2,
  wkftModernOnly = 1u << 3,
  wkftRomanOnly = 1u << 4,
  wkftScriptOnly = 1u << 5,
  wkftSwissOnly = 1u << 6,
  wkftTrueTypeOnly = 1u << 7,
  wkftFixedOnly = 1u << 8,
  wkftOEMOnly = 1u << 9,
  wkftNoOEM = 1u << 10,
  wkftScaleableOnly = 1u << 11
};

// The font faces of the screen and/or the printer, sorted, each with its kind's glyph.
class TwkFontComboBox : public TwkCustomComboBox {
public:
  explicit TwkFontComboBox(TComponent* AOwner);

  // The selected face: the box's text; "" when the face is not listed.
  std::string FontName() const { return Text(); }
  void SetFontName(const std::string& Value);
  TwkFontDevice Device() const { return FDevice; }
  void SetDevice(TwkFontDevice Value);
  TwkFontTypes FontOptions() const { return FFontOptions; }
  void SetFontOptions(TwkFontTypes Value);

  TNotifyEvent OnChange;

protected:
  virtual int CalcItemHeight();
  virtual void ResetFonts();
  virtual void DoChange();
  virtual void FillFontList();
  // Adds a reported face unless listed already or filtered out (FontType: 1 raster,
  // 2 device, 4 TrueType).
  void AddFont(const LOGFONT& Font, DWORD FontType);
  void CreateWnd() override;
  void Click() override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  void WndProc(TMessage& Message) override;

private:
  static int EnumFontsProc(const LOGFONT* Font, const TEXTMETRIC* Metric, DWORD FontType, intptr_t Data);
  void ListReady(const std::string& Name);
  bool AcceptFont(const LOGFONT& Font, DWORD FontType) const;
  TwkFontDevice FDevice = wkfdScreen;
  TwkFontTypes FFontOptions = 0;
  bool FRefilling = false;
};

// The 12 x 12 font-kind glyphs, made on first use and kept until the program ends.
// The bottom-left pixel's colour is transparent.
TBitmap* TrueTypeGlyph();
TBitmap* DeviceFontGlyph();
TBitmap* RasterFontGlyph();
