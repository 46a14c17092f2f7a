/*
 * Builds the bare frame shared by the layout editors: form settings first, then title panel,
 * client panel and page panel, and last the handlers for dragging and closing. BuildEditorFrame
 * returns plain pointers in a TEditorFrame; the form is passed as owner of the controls, so the
 * caller must not delete them one by one. What goes on the page panel is left to the caller.
 */
#include "EditorControls.h"

#include "DragToolWindow.h"
#include "MonitorList.h"

namespace EditorControls {

namespace {

constexpr int FormWidth = 760;
constexpr int FormHeight = 570;

TPanel* MakePanel(TForm* Form, TWinControl* Parent) {
  auto* panel = new TPanel(Form);
  panel->SetParent(Parent);
  panel->SetBevelOuter(bvNone);
  panel->SetBevelInner(bvNone);
  panel->SetCaption("");
  panel->SetColor(DialogBackColor);
  return panel;
}

}  // namespace

TEditorFrame BuildEditorFrame(TForm* Form, const std::string& Title) {
  Form->SetBorderStyle(bsNone);
  Form->SetFormStyle(fsStayOnTop);
  Form->SetPopupMode(pmAuto);
  Form->SetBounds(0, 0, FormWidth, FormHeight);
  // Centred after SetBounds, since the position depends on the final size.
  CenterOnMonitor(Form, nullptr);
  Form->SetColor(DialogBackColor);
  Form->Font()->SetName("MS Sans Serif");
  Form->Font()->SetHeight(-11);

  TEditorFrame frame{};
  frame.TitlePanel = MakePanel(Form, Form);
  frame.TitlePanel->SetHeight(TitleHeight);
  frame.TitlePanel->SetAlign(alTop);
  frame.TitleGradient = new TwNWBlendPaint(Form);
  frame.TitleGradient->SetParent(frame.TitlePanel);
  frame.TitleGradient->SetAlign(alClient);
  frame.TitleGradient->SetColor(DialogBackColor);
  frame.TitleGradient->SetEndColor(DialogAccentColor);
  frame.TitleGradient->SetFillType(gCenter);
  // Placed by a label's initial width, before the caption sizes it.
  frame.TitleLabel = MakeLabel(Form, frame.TitlePanel, FormWidth / 2 - 65 / 2 - 5, 8, "");
  frame.TitleLabel->Font()->SetStyle(TFontStyles() << fsBold);
  frame.TitleLabel->SetCaption(Title);
  Form->SetTitleControl(frame.TitleLabel);
  frame.CloseLabel = MakeLabel(Form, frame.TitlePanel, FormWidth - 20, 2, "x");
  frame.CloseLabel->Font()->SetSize(12);
  frame.ClientPanel = MakePanel(Form, Form);
  frame.ClientPanel->SetAlign(alClient);
  frame.PagePanel = new TPanel(Form);
  frame.PagePanel->SetParent(frame.ClientPanel);
  // Counted from the client panel, which begins 30 below the form's top: the page panel spans 45
  // to 545 of the form's 570 rows and 240 to 740 of its 760 columns.
  frame.PagePanel->SetBounds(240, 15, PagePanelSize, PagePanelSize);
  frame.PagePanel->SetBevelInner(bvRaised);
  frame.PagePanel->SetBevelOuter(bvLowered);
  frame.PagePanel->SetCaption("");
  frame.PagePanel->SetColor(clGray);

  const TMouseEvent drag = [Form](TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(Form); };
  frame.TitleGradient->OnMouseDown = drag;
  frame.TitleLabel->OnMouseDown = drag;
  frame.CloseLabel->OnClick = [Form](TObject*) { Form->Close(); };
  return frame;
}

}  // namespace EditorControls
