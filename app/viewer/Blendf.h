#pragma once
// The compare tool: two small viewports of its own (ControlTable 21 and 22) and a
// result image into which both are alpha-blended, either each with its own opacity
// ("beide Viewports") or cross-faded from the first to the second ("1 zu 2").
#include "IToolWindows.h"
#include "TForm.h"

#include <cstdint>

class TFORM_MAIN;
class TImage;
class TLabel;
class TPanel;
class TwBlendPaint;
class TwkCheckBox;
class TwkRadioButton;
class TwSlideBar;

class TBlendForm : public TForm, public ICompareTool {
public:
  explicit TBlendForm(TComponent* AOwner);
  ~TBlendForm() override;

  void FormShow(TObject* Sender);
  // "beide Viewports": viewport 1 at wSlideBar1 x 10, viewport 2 at wSlideBar2 x 10.
  void wSlideBar1Change(TObject* Sender);
  void wSlideBar2Change(TObject* Sender);
  // "1 zu 2": viewport 1 at (Max - value) x 10, viewport 2 at value x 10.
  void wSlideBar3Change(TObject* Sender);
  // Both radio buttons: shows the sliders of the checked mode and blends in it.
  void wkRadioButton1Click(TObject* Sender);
  void Label1Click(TObject* Sender);
  void wBlendPaint1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  void ReapplyBlendSlider() override;
  void SyncBlendScroll(IViewport* Viewport) override;

  TPanel* BACKGROUND;
  TwBlendPaint* wBlendPaint1;
  TLabel* labCaption;
  TLabel* Label1;
  TPanel* VP1_Back;
  TPanel* VP2_Back;
  TPanel* Img_Back;
  TwkCheckBox* cbSyncAlphaBlend;
  TwkRadioButton* wkRadioButton1;
  TwkRadioButton* wkRadioButton2;
  TPanel* Panel1;
  TLabel* Label8;
  TwSlideBar* wSlideBar1;
  TwSlideBar* wSlideBar2;
  TPanel* Panel2;
  TLabel* Label4;
  TwSlideBar* wSlideBar3;
  TImage* CompareResultImage;
  // Compare viewport 1 or 2: ControlTable 21 or 22, null once the main window's
  // shut-down freed it.
  static TFORM_MAIN* CompareViewport(int N);

  bool FShownOnce = false;

private:
  void MakeCompareViewport(TPanel* Back, size_t Entry);
  // Black, then viewport 1 and viewport 2 added with their constant alphas.
  void Blend(int32_t Alpha1, int32_t Alpha2);
};

// The compare tool for ControlTable 16, owned by Owner; it fills slots 21 and 22.
TForm* CreateCompareTool(TComponent* Owner);
