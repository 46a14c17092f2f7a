/*
 * Runs the cine window, whose buttons and delay slider act on the viewport that is active and
 * shown at that moment; without one they do nothing. Delay and running flag live in the viewport,
 * while the two check boxes are only read, through SmoothSteps and RunBackward. The slider also
 * works the other way: ShowCineDelay moves it to a given delay and blocks SpeedChange meanwhile,
 * so that showing a value does not set it.
 */
#include "Cine.h"

#include "Blend.h"
#include "Dicom.h"
#include "DragToolWindow.h"
#include "FormTables.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "SlideBar.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "ThemeColors.h"
#include "ToolWindowFrame.h"
#include "wBtn2.h"

#include <memory>
#include <string>

namespace {

constexpr int kCineWidth = 222;
constexpr int kCineHeight = 261;
constexpr int kGlyph = 32;

// The start glyph is a triangle pointing right, the stop glyph a square; white on
// the window's colour, which the button leaves out as its transparent colour.
std::unique_ptr<TBitmap> MakeGlyph(bool Start) {
  auto glyph = std::make_unique<TBitmap>();
  glyph->SetSize(kGlyph, kGlyph);
  TCanvas* canvas = glyph->Canvas();
  canvas->Brush->SetColor(DialogBackColor);
  canvas->FillRect(TRect(0, 0, kGlyph, kGlyph));
  canvas->Brush->SetColor(clWhite);
  canvas->Pen->SetColor(clWhite);
  if (Start) {
    canvas->Polygon({TPoint(8, 4), TPoint(27, 16), TPoint(8, 27)});
  } else {
    // Leaves 7 pixels on every side: the rectangle runs from 7 up to but not including 25, and 32
    // - 25 = 7.
    canvas->FillRect(TRect(7, 7, 25, 25));
  }
  return glyph;
}

TSpeedButton* MakeCineButton(TCineForm* Form, const char* Name, int Left, bool Start) {
  auto* button = new TSpeedButton(Form);
  button->Name = Name;
  button->SetParent(Form->Panel1);
  button->SetBounds(Left, 21, 50, 50);
  button->SetFlat(true);
  // The bitmap is freed at the end of this statement; its pointer must not be used afterwards.
  button->SetGlyph(MakeGlyph(Start).get());
  button->Hint = "select all or one image";
  button->ShowHint = true;
  return button;
}

// The active viewport when it is shown; null otherwise.
TFORM_MAIN* ShownActiveViewport() {
  if (!NEWDATAFORM) return nullptr;
  auto* viewport = dynamic_cast<TFORM_MAIN*>(NEWDATAFORM->GetCurrentViewport());
  return viewport && viewport->Visible() ? viewport : nullptr;
}

}  // namespace

TCineForm::TCineForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "CineForm";
  // Fills the title members too and returns the panel that the controls below get as parent, so it
  // comes first.
  Panel1 = MakeToolWindowFrame(this, kCineWidth, kCineHeight, "Cine Mode", "Label7", wBlendPaint1, Label6, Label7);

  SpeedButton27 = MakeCineButton(this, "SpeedButton27", 50, true);
  SpeedButton20 = MakeCineButton(this, "SpeedButton20", 130, false);

  Label72 = MakeToolWindowLabel(this, Panel1, "Label72", 8, 82, "Verzögerung:");
  // The tick marks: Label1 .. Label26 but for the title's two.
  for (int k = 0; k < 24; ++k)
    MakeToolWindowLabel(this, Panel1, ("Label" + std::to_string(k < 5 ? k + 1 : k + 3)).c_str(), 20 + 8 * k, 100,
                        "¦");
  Speed = MakeToolWindowSlider(this, Panel1, "Speed", 6, 114, 209, 500, 100);
  Speed->SetStepPerTick(2);
  Speed->SetTicks(false);
  Speed->SetThumbStyle(tsSquarehollowVLine);
  Speed->SetStyle(bsRaised);
  Label75 = MakeToolWindowLabel(this, Panel1, "Label75", 8, 140, "0ms");
  Label76 = MakeToolWindowLabel(this, Panel1, "Label76", 180, 140, "500ms");

  cbRunBackward = new TwkCheckBox(this);
  PlaceFlatButton(cbRunBackward, Panel1, "cbRunBackward", 8, 170, 200, "Am Ende Rückwärts ");
  cbSmooth = new TwkCheckBox(this);
  PlaceFlatButton(cbSmooth, Panel1, "cbSmooth", 8, 194, 200, "Bilder glätten");

  // The captions given above are passed along as second argument, so this has to follow the
  // creation of the controls.
  Label6->SetCaption(LanguageText(30, Label6->Caption()));
  Label72->SetCaption(LanguageText(31, Label72->Caption()));
  cbRunBackward->SetCaption(LanguageText(32, cbRunBackward->Caption()));
  cbSmooth->SetCaption(LanguageText(33, cbSmooth->Caption()));

  // Bound after the slider got its start value 100, so that building the window changes no
  // viewport's delay.
  Speed->OnChange = [this](TObject* Sender) { SpeedChange(Sender); };
  SpeedButton27->OnClick = [this](TObject* Sender) { SpeedButton27Click(Sender); };
  SpeedButton20->OnClick = [this](TObject* Sender) { SpeedButton20Click(Sender); };
  Label7->OnClick = [this](TObject* Sender) { Label7Click(Sender); };
  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    wBlendPaint1MouseDown(S, B, Sh, X, Y);
  };
  Label6->OnMouseDown = wBlendPaint1->OnMouseDown;

  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  RoundTopCorners(this);
}

TCineForm::~TCineForm() {
  if (ControlTable[13] == this) ControlTable[13] = nullptr;
}

void TCineForm::SpeedChange(TObject*) {
  if (FShowingDelay) return;
  if (TFORM_MAIN* viewport = ShownActiveViewport()) viewport->ChooseCineDelay(Speed->Value());
}

void TCineForm::ShowCineDelay(int32_t Delay) {
  // A delay beyond the scale leaves the slide bar where it is.
  if (Delay < Speed->Min() || Delay > Speed->Max()) return;
  // SetValue can call SpeedChange before it returns; the flag makes that call do nothing. A delay
  // of 40 moves the bar and sets nothing, while 600 is above the maximum of 500 and does not get
  // this far.
  FShowingDelay = true;
  Speed->SetValue(Delay);
  FShowingDelay = false;
}

void TCineForm::SpeedButton27Click(TObject*) {
  // StartCine returns only when the run has ended, so this handler may still be active when the
  // stop button is clicked.
  if (TFORM_MAIN* viewport = ShownActiveViewport()) viewport->StartCine();
}

void TCineForm::SpeedButton20Click(TObject*) {
  // Clears the flag of the viewport active at the time of this click and does not wait for the run
  // to end.
  if (TFORM_MAIN* viewport = ShownActiveViewport()) viewport->FCineRunning = 0;
}

void TCineForm::Label7Click(TObject*) { Close(); }

void TCineForm::wBlendPaint1MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }

bool TCineForm::SmoothSteps() const { return cbSmooth->Checked(); }

bool TCineForm::RunBackward() const { return cbRunBackward->Checked(); }
