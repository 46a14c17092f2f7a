/*
 * Builds the compare window and mixes the pictures of its two small viewports into one result
 * image. The constructor registers the viewports in ControlTable, and the other methods look them
 * up there afresh on each call, since an entry may have become null. A slider or radio button
 * leads to Blend, which starts from black and lays viewport 1 and then viewport 2 over it.
 * ReapplyBlendSlider repeats the blend with the sliders as they stand.
 */
#include "Blendf.h"

#include "Blend.h"
#include "Dicom.h"
#include "DragToolWindow.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "SlideBar.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TImage.h"
#include "TFont.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TPicture.h"
#include "TScrollBar.h"
#include "ThemeColors.h"
#include "ToolWindowFrame.h"
#include "wBtn2.h"

namespace {

constexpr int kResultSize = 416;  // Img_Back less 2 pixels on each side
// Slider values are multiplied by 10 to give an alpha, so the highest is 25 x 10 = 250 and fits
// the BYTE in Blend. A maximum of 26 would give 260, which the cast turns into 4.
constexpr int kSliderMax = 25;

// A black frame with raised inner and lowered outer bevel.
TPanel* MakeBlackFrame(TBlendForm* Form, const char* Name, int Left, int Top, int Size) {
  TPanel* panel = MakeToolWindowPanel(Form, Form->BACKGROUND, Name, Left, Top, Size, Size);
  panel->SetColor(clBlack);
  panel->SetBevelInner(bvRaised);
  panel->SetBevelOuter(bvLowered);
  return panel;
}

template <class T>
T* MakeFlatButton(TBlendForm* Form, const char* Name, int Top, const std::string& Caption) {
  auto* button = new T(Form);
  PlaceFlatButton(button, Form->BACKGROUND, Name, 16, Top, 200, Caption);
  return button;
}

}  // namespace

TBlendForm::TBlendForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "BlendForm";
  MakeToolWindow(this, 667, 588);
  // Centred on the primary screen until the toolbar places it on its own monitor.
  CenterOnMonitor(this, nullptr);
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  // Its two viewports go from the screen with it, and with them the active image when
  // it lay there.
  OnHide = [this](TObject*) {
    if (NEWDATAFORM) NEWDATAFORM->ReturnToShownViewport(PopupParent());
  };

  // Fills wBlendPaint1, labCaption and Label1 besides returning the background, so it has to run
  // before the frames get their parent and the handlers are bound.
  BACKGROUND = MakeToolWindowBackground(this, wBlendPaint1, labCaption, Label1);
  VP1_Back = MakeBlackFrame(this, "VP1_Back", 16, 48, 204);
  VP2_Back = MakeBlackFrame(this, "VP2_Back", 16, 264, 204);
  Img_Back = MakeBlackFrame(this, "Img_Back", 232, 48, 420);

  cbSyncAlphaBlend = MakeFlatButton<TwkCheckBox>(this, "cbSyncAlphaBlend", 484, "Viewports Synchronisieren");
  cbSyncAlphaBlend->SetChecked(true);
  wkRadioButton1 = MakeFlatButton<TwkRadioButton>(this, "wkRadioButton1", 512, "Alpha Blend (beide Viewports)");
  wkRadioButton2 = MakeFlatButton<TwkRadioButton>(this, "wkRadioButton2", 536, "Alpha Blend (1 zu 2)");
  wkRadioButton2->SetChecked(true);

  Panel1 = MakeToolWindowPanel(this, BACKGROUND, "Panel1", 232, 476, 420, 100);
  Label8 = MakeToolWindowLabel(this, Panel1, "Label8", 8, 4, "Alpha Blend (beide Viewports)");
  wSlideBar1 = MakeToolWindowSlider(this, Panel1, "wSlideBar1", 45, 30, 329, kSliderMax, 12);
  wSlideBar2 = MakeToolWindowSlider(this, Panel1, "wSlideBar2", 45, 64, 329, kSliderMax, 12);
  for (int top : {34, 68}) {
    MakeToolWindowLabel(this, Panel1, "", 8, top, "  0%");
    MakeToolWindowLabel(this, Panel1, "", 380, top, "100%");
  }
  Panel1->SetVisible(false);

  // Shares the rectangle of Panel1, so only one of the two may be visible. The second mode starts
  // checked, which is why Panel1 was hidden above.
  Panel2 = MakeToolWindowPanel(this, BACKGROUND, "Panel2", 232, 476, 420, 100);
  Label4 = MakeToolWindowLabel(this, Panel2, "Label4", 8, 4, "Alpha Blend (1 zu 2)");
  wSlideBar3 = MakeToolWindowSlider(this, Panel2, "wSlideBar3", 45, 44, 329, kSliderMax, 12);
  // Above: the first viewport's share; below: the second's.
  MakeToolWindowLabel(this, Panel2, "", 45, 26, "100%");
  MakeToolWindowLabel(this, Panel2, "", 350, 26, "  0%");
  MakeToolWindowLabel(this, Panel2, "", 45, 72, "  0%");
  MakeToolWindowLabel(this, Panel2, "", 350, 72, "100%");

  CompareResultImage = new TImage(this);
  CompareResultImage->Name = "CompareResultImage";
  CompareResultImage->SetParent(Img_Back);
  CompareResultImage->SetBounds(2, 2, Img_Back->Width() - 4, Img_Back->Height() - 4);
  CompareResultImage->SetStretch(true);
  // The bitmap has the size of the image control, 420 - 4 = 416, so stretching leaves the scale at
  // 1:1. Painting it black gives the tool a defined picture before the first blend.
  TBitmap* result = CompareResultImage->Picture()->Bitmap();
  result->SetPixelFormat(pf32bit);
  result->SetSize(kResultSize, kResultSize);
  result->Canvas()->Brush->SetColor(clBlack);
  result->Canvas()->FillRect(TRect(0, 0, kResultSize, kResultSize));
  CompareResultImage->Invalidate();

  MakeCompareViewport(VP1_Back, 21);
  MakeCompareViewport(VP2_Back, 22);

  FShownOnce = false;
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  labCaption->SetCaption(LanguageText(202, "Compare Tool"));
  cbSyncAlphaBlend->SetCaption(LanguageText(251, "Viewports Synchronisieren"));
  wkRadioButton1->SetCaption(LanguageText(252, "Alpha Blend (beide Viewports)"));
  Label8->SetCaption(wkRadioButton1->Caption());
  wkRadioButton2->SetCaption(LanguageText(253, "Alpha Blend (1 zu 2)"));
  Label4->SetCaption(wkRadioButton2->Caption());

  // Bound last: setting the start values blends nothing.
  wSlideBar1->OnChange = [this](TObject* Sender) { wSlideBar1Change(Sender); };
  wSlideBar2->OnChange = [this](TObject* Sender) { wSlideBar2Change(Sender); };
  wSlideBar3->OnChange = [this](TObject* Sender) { wSlideBar3Change(Sender); };
  wkRadioButton1->OnClick = [this](TObject* Sender) { wkRadioButton1Click(Sender); };
  // One handler serves both buttons: it reads the state of wkRadioButton1 and ignores which button
  // sent the click.
  wkRadioButton2->OnClick = wkRadioButton1->OnClick;
  Label1->OnClick = [this](TObject* Sender) { Label1Click(Sender); };
  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    wBlendPaint1MouseDown(S, B, Sh, X, Y);
  };
  labCaption->OnMouseDown = wBlendPaint1->OnMouseDown;
}

TBlendForm::~TBlendForm() {
  // The viewports go with the tool; no blend may reach it meanwhile.
  if (ControlTable[16] == this) ControlTable[16] = nullptr;
  // Only entries owned by this form are cleared; a viewport that another owner has put there stays
  // registered.
  for (size_t entry : {21, 22})
    if (ControlTable[entry] && ControlTable[entry]->Owner() == this) ControlTable[entry] = nullptr;
}

// An N other than 1 means the second viewport. The cast yields null for an empty entry or another
// type, so callers test the result.
TFORM_MAIN* TBlendForm::CompareViewport(int N) {
  return dynamic_cast<TFORM_MAIN*>(ControlTable[N == 1 ? 21 : 22]);
}

void TBlendForm::MakeCompareViewport(TPanel* Back, size_t Entry) {
  // Placement (2, 2) and 200 x 200: the 204-pixel frame less its bevels.
  auto* viewport = new TFORM_MAIN(this, 1, -1, 2, 2, 200, 200);
  ControlTable[Entry] = viewport;
  viewport->SetParent(Back);
  viewport->FSeriesSlot = kEmptySlot;
  viewport->FCompareMember = 1;
  viewport->FBlendSource = 1;
}

void TBlendForm::FormShow(TObject*) {
  if (FShownOnce) return;
  FShownOnce = true;
  for (int n : {1, 2}) {
    TFORM_MAIN* viewport = CompareViewport(n);
    if (!viewport) continue;
    // The first show of a viewport makes it 1 x 1; the one after it takes the placement.
    viewport->SetVisible(true);
    viewport->FormShow(viewport);
    viewport->ArrangeImagePanels(1);
    viewport->UpdateScrollBar();
    viewport->RedrawViewport();
    viewport->FShowScale = 0;
    viewport->FShowOrientation = 0;
    viewport->FScoutInImage = 0;
    viewport->FShowText = 0;
  }
  CompareResultImage->Invalidate();
  RoundTopCorners(this);
}

void TBlendForm::Blend(int32_t Alpha1, int32_t Alpha2) {
  // Leaves before the result is cleared, so the last picture stays when blending is not available.
  if (!NEWDATAFORM || !NEWDATAFORM->RenderLib.Entries.AlphaBlend) return;
  TBitmap* result = CompareResultImage->Picture()->Bitmap();
  TCanvas* canvas = result->Canvas();
  const int width = result->Width();
  const int height = result->Height();
  canvas->Brush->SetColor(clBlack);
  canvas->FillRect(TRect(0, 0, width, height));
  const HDC target = canvas->Handle();
  // The order matters: the second viewport is laid over the mix of black and the first.
  const std::pair<TFORM_MAIN*, int32_t> sources[] = {{CompareViewport(1), Alpha1}, {CompareViewport(2), Alpha2}};
  for (const auto& [viewport, alpha] : sources) {
    TImage* panel = viewport ? viewport->ImagePanel(1) : nullptr;
    // A panel without a picture has not been painted yet: nothing to blend.
    if (!panel || !panel->Picture()->HasBitmap()) continue;
    TBitmap* source = panel->Picture()->Bitmap();
    // AC_SRC_ALPHA makes each source pixel's own alpha byte count in addition to the constant
    // alpha.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), AC_SRC_ALPHA};
    // The target rectangle overhangs the result by 5 pixels on each side: 416 becomes 426, running
    // from -5 to 421. What falls outside the bitmap is clipped, so the outer edge of each source
    // picture does not appear in the result.
    NEWDATAFORM->RenderLib.AlphaBlend(target, -5, -5, width + 10, height + 10, source->Canvas()->Handle(), 0, 0,
                                      panel->Width(), panel->Height(), blend);
  }
  CompareResultImage->Invalidate();
}

// Both sliders count on every change, as Blend rebuilds the result from black. With both at 12,
// each viewport gets alpha 120.
void TBlendForm::wSlideBar1Change(TObject*) { Blend(wSlideBar1->Value() * 10, wSlideBar2->Value() * 10); }

void TBlendForm::wSlideBar2Change(TObject* Sender) { wSlideBar1Change(Sender); }

// The two alphas add up to Max x 10. At the start value 12 of 25, viewport 1 gets (25 - 12) x 10 =
// 130 and viewport 2 gets 120; at 25, viewport 1 gets 0 and disappears.
void TBlendForm::wSlideBar3Change(TObject*) {
  Blend((wSlideBar3->Max() - wSlideBar3->Value()) * 10, wSlideBar3->Value() * 10);
}

// Blends at once in the new mode, so the result matches the sliders just shown without one of them
// being moved.
void TBlendForm::wkRadioButton1Click(TObject* Sender) {
  const bool both = wkRadioButton1->Checked();
  Panel1->SetVisible(both);
  Panel2->SetVisible(!both);
  if (both)
    wSlideBar2Change(Sender);
  else
    wSlideBar3Change(Sender);
}

void TBlendForm::Label1Click(TObject*) { Close(); }

void TBlendForm::wBlendPaint1MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }

void TBlendForm::ReapplyBlendSlider() {
  if (wkRadioButton1->Checked())
    wSlideBar2Change(nullptr);
  else
    wSlideBar3Change(nullptr);
}

void TBlendForm::SyncBlendScroll(IViewport* Viewport) {
  TFORM_MAIN* source = dynamic_cast<TFORM_MAIN*>(Viewport);
  TFORM_MAIN* first = CompareViewport(1);
  TFORM_MAIN* second = CompareViewport(2);
  // A viewport that is neither of the two gives null and nothing moves. The source needs its own
  // test below: if it and the first entry are both null, they compare equal and the second would
  // be chosen.
  TFORM_MAIN* other = source == first ? second : source == second ? first : nullptr;
  if (!source || !other) return;
  other->ScrollBar1->SetPosition(source->ScrollBar1->Position());
  other->RedrawViewport();
}

TForm* CreateCompareTool(TComponent* Owner) { return new TBlendForm(Owner); }
