/*
 * Builds a borderless window entirely in code and ties its few mouse and button events to short
 * handlers. The constructor lays out a title strip, two gauges, a status line, four caption and
 * value rows and a button, all starting from placeholder values; no method here updates them
 * afterwards. The handlers keep no state of their own: they round, drag or hide the window, or
 * pass the cancel on to the global DownloadThread. The link with NEWDATAFORM is optional at both
 * ends of the panel's life, so each use tests the pointer first.
 */
#include "TDOWNPANELFORM.h"

#include "DialogControls.h"
#include "DragToolWindow.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "TDcmDownLoadThread.h"
#include "TNEWDATAFORM.h"
#include "ThemeColors.h"

namespace {

constexpr int kPanelWidth = 284;
constexpr int kPanelHeight = 224;
constexpr int kMargin = 12;
// The value texts end at the right margin.
constexpr int kValueLeft = 170;
// 284 - 12 - 170 = 102 pixels, so a value spans x = 170 to 272.
constexpr int kValueWidth = kPanelWidth - kMargin - kValueLeft;

// A value right-aligned at the right margin, which it follows when the panel widens.
TLabel* MakeValue(TDOWNPANELFORM* Form, TWinControl* Parent, const char* Name, int Top, const char* Caption) {
  TLabel* label = MakeBoldToolLabel(Form, Parent, Name, kValueLeft, Top, Caption);
  // Automatic sizing goes off first: a label shrunk to its caption would leave right alignment no
  // fixed width to work in.
  label->SetAutoSize(false);
  label->SetAlignment(taRightJustify);
  label->SetBounds(kValueLeft, Top, kValueWidth, 16);
  // Without akLeft the label keeps its width and moves with the right edge instead of stretching.
  label->SetAnchors(akTop | akRight);
  return label;
}

// A white bar on the button colour with the percentage as its caption ("%%" shows one
// percent sign).
TwGauge* MakeGauge(TDOWNPANELFORM* Form, TWinControl* Parent, const char* Name, int Top) {
  TwGauge* gauge = MakeBoldToolControl<TwGauge>(Form, Parent, Name, kMargin, Top, kPanelWidth - 2 * kMargin, 18);
  gauge->SetParentColor(false);
  gauge->SetColor(ThemeColorButton);
  gauge->SetBarColor(clWhite);
  gauge->Font()->SetColor(clBlack);
  gauge->SetCaption("0%%");
  return gauge;
}

}  // namespace

TDOWNPANELFORM::TDOWNPANELFORM(TComponent* AOwner) : TForm(AOwner) {
  Name = "DOWNPANELFORM";
  SetBorderStyle(bsNone);
  SetPopupMode(pmAuto);
  SetClientWidth(kPanelWidth);
  SetClientHeight(kPanelHeight);
  SetColor(ThemeColorDark);

  PAN_DOWNLOAD_NEW = NewDialogControl<TPanel>(this, this, "PAN_DOWNLOAD_NEW", 0, 0, kPanelWidth, kPanelHeight);
  PAN_DOWNLOAD_NEW->SetAlign(alClient);
  PAN_DOWNLOAD_NEW->SetBevelOuter(bvNone);
  PAN_DOWNLOAD_NEW->SetCaption("");
  PAN_DOWNLOAD_NEW->SetColor(ThemeColorDark);

  wBlendPaint1 = MakeBoldToolControl<TwBlendPaint>(this, PAN_DOWNLOAD_NEW, "wBlendPaint1", 0, 0, kPanelWidth, 24);
  wBlendPaint1->SetAlign(alTop);
  wBlendPaint1->SetFillType(gHorz);
  wBlendPaint1->SetColor(ThemeColorDark);
  wBlendPaint1->SetEndColor(ThemeColorLight);
  Label6 = MakeBoldToolLabel(this, wBlendPaint1, "Label6", kMargin, 5, LanguageText(85, "Download Manager"));
  SetTitleControl(Label6);
  Label7 = MakeBoldToolLabel(this, wBlendPaint1, "Label7", kPanelWidth - 18, 5, "X");
  Label7->SetAnchors(akTop | akRight);

  // The rows are fixed offsets: this gauge ends at 34 + 18 = 52, six pixels above the next at 58.
  // Changing a height means moving every row below it.
  GAU_FILE = MakeGauge(this, PAN_DOWNLOAD_NEW, "GAU_FILE", 34);
  GAU_COMPL = MakeGauge(this, PAN_DOWNLOAD_NEW, "GAU_COMPL", 58);
  DOWNLOAD_STATUS =
      MakeBoldToolLabel(this, PAN_DOWNLOAD_NEW, "DOWNLOAD_STATUS", kMargin, 84, LanguageText(86, "Status"));
  // A long status line is cut off at the margin.
  DOWNLOAD_STATUS->SetAutoSize(false);
  DOWNLOAD_STATUS->SetBounds(kMargin, 84, kPanelWidth - 2 * kMargin, 16);

  Label73 =
      MakeBoldToolLabel(this, PAN_DOWNLOAD_NEW, "Label73", kMargin, 108, LanguageText(87, "Aktuelle Geschwindigkeit:"));
  DOWN_SPEED = MakeValue(this, PAN_DOWNLOAD_NEW, "DOWN_SPEED", 108, "0 kb/s");
  Label63 = MakeBoldToolLabel(this, PAN_DOWNLOAD_NEW, "Label63", kMargin, 128, LanguageText(88, "Rest Download Zeit:"));
  DOWNLOAD_REMAIN = MakeValue(this, PAN_DOWNLOAD_NEW, "DOWNLOAD_REMAIN", 128, "0 sek");
  Label66 = MakeBoldToolLabel(this, PAN_DOWNLOAD_NEW, "Label66", kMargin, 148, LanguageText(89, "Aktuelle Datei:"));
  DOWNLOAD_OF = MakeValue(this, PAN_DOWNLOAD_NEW, "DOWNLOAD_OF", 148, "0 of 0");
  Label65 = MakeBoldToolLabel(this, PAN_DOWNLOAD_NEW, "Label65", kMargin, 168,
                              LanguageText(90, "Downloads in Warteschleife:"));
  DOWNLOAD_QUEUE = MakeValue(this, PAN_DOWNLOAD_NEW, "DOWNLOAD_QUEUE", 168, "0");

  // The left edge is 284 - 12 - 100 = 172, so the button ends at x = 272, flush with the values
  // above; its bottom, 192 + 24 = 216, leaves 8 pixels of the panel.
  wColorBtn1 =
      MakeBoldToolControl<TwColorBtn>(this, PAN_DOWNLOAD_NEW, "wColorBtn1", kPanelWidth - kMargin - 100, 192, 100, 24);
  wColorBtn1->SetColor(ThemeColorLight);
  wColorBtn1->SetCaption(LanguageText(91, "Abbrechen"));

  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Label6MouseDown(S, B, Sh, X, Y);
  };
  // The title label covers part of the strip and receives the mouse there itself, so it needs the
  // same handler for the drag to work on the text too.
  Label6->OnMouseDown = wBlendPaint1->OnMouseDown;
  Label7->OnClick = [this](TObject* S) { Label7Click(S); };
  wColorBtn1->OnClick = [this](TObject* S) { wColorBtn1Click(S); };
  OnShow = [this](TObject* S) { FormShow(S); };

  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
}

TDOWNPANELFORM::~TDOWNPANELFORM() {
  // The comparison leaves the pointer alone when the main window already refers to another panel.
  if (NEWDATAFORM && NEWDATAFORM->DownloadPanel == this) NEWDATAFORM->DownloadPanel = nullptr;
}

void TDOWNPANELFORM::FormShow(TObject*) { RoundTopCorners(this); }

void TDOWNPANELFORM::Label6MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }

void TDOWNPANELFORM::Label7Click(TObject*) { Hide(); }

void TDOWNPANELFORM::wColorBtn1Click(TObject*) {
  try {
    // With no list running, Cancel marks the first queued list instead, or, with an empty queue,
    // the lists whose index is still being fetched. It builds containers and may throw; the catch
    // keeps that out of the event dispatch.
    if (DownloadThread) DownloadThread->Cancel();
  } catch (...) {
  }
}
