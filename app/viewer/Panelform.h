#pragma once
// The browser panel of a monitor whose menu stands on the left: the patient tree with
// a drawn row per series, the total download progress, the buttons that arrange the
// monitor's viewports and those that choose the image grid of the active viewport.
// Each button has a hidden twin with a highlighted glyph that the core shows for the
// current choice.
#include "TForm.h"

#include <array>
#include <cstdint>

class TCanvas;
class TElTree;
class TElTreeItem;
class TImage;
class TLabel;
class TPanel;
class TSpeedButton;
class TwBlendPaint;
class TwGauge;

class TNEWPANELFORM : public TForm {
public:
  // Where the controls of a twin stand (client coordinates) and how it is coloured.
  struct TDesign {
    bool RightSide;
    TColor GradientStart, GradientEnd;
    int LogoLeft;
    int TreeHeight;
    int Label2Top, Label3Top, Label4Top;
    std::array<int, 4> LayoutLefts;
    std::array<int, 4> GridLefts;
    int LayoutTop, GridTop1, GridTop2;
  };

  explicit TNEWPANELFORM(TComponent* AOwner);

  // The MonitorID of the panel's monitor, its 0-based index.
  int32_t MonitorIndex = 0;

  TwBlendPaint* wBlendPaint1;
  TImage* Image2;
  TLabel* ElLabel1;
  TPanel* Panel4;
  TElTree* ElTree1;
  TLabel* ElLabel2;
  TwGauge* GAU_COMPL;
  TLabel* ElLabel3;
  TLabel* ElLabel4;
  // BUTTON_1, BUTTON_1X1, BUTTON_1X1U, BUTTON_2X2 and their twins BUTTON_1_sel ...
  std::array<TSpeedButton*, 4> LayoutButtons{};
  std::array<TSpeedButton*, 4> LayoutButtonsSel{};
  // SpeedButton1 ... SpeedButton8 and their twins SpeedButton9 ... SpeedButton16.
  std::array<TSpeedButton*, 8> GridButtons{};
  std::array<TSpeedButton*, 8> GridButtonsSel{};

  void FormShow(TObject* Sender);
  void BUTTON_1Click(TObject* Sender);
  void BUTTON_1X1Click(TObject* Sender);
  void BUTTON_1X1UClick(TObject* Sender);
  void BUTTON_2X2Click(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);
  void SpeedButton3Click(TObject* Sender);
  void SpeedButton4Click(TObject* Sender);
  void SpeedButton5Click(TObject* Sender);
  void SpeedButton6Click(TObject* Sender);
  void SpeedButton7Click(TObject* Sender);
  void SpeedButton8Click(TObject* Sender);
  void ElTree1ItemPostDraw(TObject* Sender, TCanvas* Canvas, TElTreeItem* Item, TRect ItemRect, bool DrawFocus);
  // Static: the tree deletes its items after the form's own part is gone.
  static void ElTree1ItemDeletion(TObject* Sender, TElTreeItem* Item);
  void ElTree1_oldDblClick(TObject* Sender);
  void ElTree1OleDragStart(TObject* Sender);
  void GAU_COMPLClick(TObject* Sender);

protected:
  TNEWPANELFORM(TComponent* AOwner, const TDesign& Design);
  void WndProc(TMessage& Message) override;

private:
  void Build(const TDesign& Design);
  // The first panel form above the control, at most 20 steps up.
  static TNEWPANELFORM* PanelOf(TObject* Sender);
  static void ArrangeMonitor(TObject* Sender, int32_t Code);
  static void ChooseImageGrid(int32_t Code);
  bool FRightSide = false;
};
