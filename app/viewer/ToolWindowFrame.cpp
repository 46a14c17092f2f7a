#include "ToolWindowFrame.h"

#include "Blend.h"
#include "Messages.h"
#include "RoundTopCorners.h"
#include "TFont.h"
#include "TForm.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "ThemeColors.h"
#include "WinApi.h"

namespace {

void SetDialogFont(TControl* Control) {
  Control->SetParentFont(false);
  Control->Font()->SetName("MS Sans Serif");
  Control->Font()->SetHeight(-11);
  Control->Font()->SetColor(clWhite);
}

void SetAlpha(TForm* Form, int Alpha) {
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Form->Handle(), Alpha);
}

}  // namespace

void MakeToolWindow(TForm* Form, int ClientWidth, int ClientHeight) {
  Form->SetBorderStyle(bsNone);
  Form->SetFormStyle(fsStayOnTop);
  Form->SetClientWidth(ClientWidth);
  Form->SetClientHeight(ClientHeight);
  Form->SetColor(ThemeColorDark);
}

TwBlendPaint* MakeToolWindowTitle(TForm* Form, int Height, TLabel*& Title, TLabel*& Close) {
  auto* title = new TwBlendPaint(Form);
  title->Name = "wBlendPaint1";
  title->SetParent(Form);
  title->SetBounds(0, 0, Form->ClientWidth(), Height);
  title->SetAlign(alTop);
  title->SetFillType(gCenter);
  title->SetColor(ThemeColorDark);
  title->SetEndColor(ThemeColorLight);
  Title = MakeToolWindowLabel(Form, title, "labCaption", 12, 8, "");
  Title->Font()->SetStyle(TFontStyles() << fsBold);
  Close = MakeToolWindowLabel(Form, title, "Label1", Form->ClientWidth() - 20, 8, "X");
  Close->Font()->SetStyle(TFontStyles() << fsBold);
  return title;
}

TLabel* MakeToolWindowLabel(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top,
                            const std::string& Caption) {
  auto* label = new TLabel(Form);
  label->Name = Name;
  label->SetParent(Parent);
  SetDialogFont(label);
  label->SetTransparent(true);
  label->SetLeft(Left);
  label->SetTop(Top);
  label->SetCaption(Caption);
  return label;
}

void SetRoundedRegion(TForm* Form) { RoundTopCorners(Form); }

void TitleMouseDown(TForm* Form) {
  SetAlpha(Form, 100);
  ReleaseCapture();
  SendMessage(Form->Handle(), WM_SYSCOMMAND, 0xF012, 0);
  SetAlpha(Form, 255);
  Form->BringToFront();
}
