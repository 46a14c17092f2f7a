#pragma once
// The user palette window "Palette definieren": edits the custom palette of the
// active viewport (use it or the standard one, start, middle and end colours, and a
// coloured mark of a width at a position). Every change is written at once into the
// viewport, which is repainted.
#include "IToolWindows.h"
#include "TForm.h"

class TFORM_MAIN;
class TLabel;
class TPanel;
class TwBlendPaint;
class TwkCheckBox;
class TwkColorComboBox;
class TwSlideBar;

class TCustomPal : public TForm, public IPaletteWindow {
public:
  explicit TCustomPal(TComponent* AOwner);

  void FormShow(TObject* Sender);
  // Both check boxes and all four colour boxes: writes every field.
  void cbCustomPalClick(TObject* Sender);
  void colWidthChange(TObject* Sender);
  void colPosChange(TObject* Sender);
  void Label7Click(TObject* Sender);
  void wBlendPaint1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  void ShowViewportPalette(TForm* Viewport) override;

  TPanel* BACKGROUND;
  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label7;
  TwkCheckBox* cbCustomPal;
  TLabel* Label72;
  TwkColorComboBox* wkColorComboBox1;
  TLabel* Label53;
  TwkColorComboBox* wkColorComboBox2;
  TLabel* Label54;
  TwkColorComboBox* wkColorComboBox3;
  TwkCheckBox* cbShowMark;
  TLabel* Label55;
  TwkColorComboBox* wkColorComboBox4;
  TPanel* Panel2;
  TLabel* Label56;
  TwSlideBar* colWidth;
  TPanel* Panel3;
  TLabel* Label57;
  TwSlideBar* colPos;

  bool FShownOnce = false;
  // Set while the window is filled from a viewport: the handlers do nothing.
  bool FUpdating = false;

protected:
  // The colour boxes fill their lists again when the window is first shown, which
  // fires their change events: not a change by the user.
  void VisibleChanged() override;

private:
  // The visible active viewport, or null; null as well while FUpdating is set.
  TFORM_MAIN* TargetViewport() const;
};

// The user palette window for ControlTable 19, owned by Owner.
TForm* CreateUserPalette(TComponent* Owner);
