/*
 * Builds a small tool window in which the user types a zoom percentage, and turns that text into
 * the shared SmoothOn value. Saving parses the edit, stores the result, has the visible viewports
 * redraw and closes the window; cancelling closes it without touching SmoothOn. Dragging the title
 * or the body labels moves the window.
 */
#include "Smooth.h"

#include "Blend.h"
#include "Dicom.h"
#include "DragToolWindow.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "RoundTopCorners.h"
#include "Settings.h"
#include "TEdit.h"
#include "TFont.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "ThemeColors.h"
#include "ToolWindowFrame.h"
#include "wAnimate.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>

namespace {

constexpr int kSmoothWidth = 278;
constexpr int kSmoothHeight = 143;
constexpr TColor kEditColor = static_cast<TColor>(0x636332);

}  // namespace

TSmoothForm::TSmoothForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "SmoothForm";
  Panel1 = MakeToolWindowFrame(this, kSmoothWidth, kSmoothHeight, "Smooth", "Label7", wBlendPaint1, Label6, Label7);

  Label72 = MakeToolWindowLabel(this, Panel1, "Label72", 16, 12, "Bilder glätten wenn Zoom-Faktor größer als:");
  edSmoothFak = new TEdit(this);
  edSmoothFak->Name = "edSmoothFak";
  edSmoothFak->SetParent(Panel1);
  edSmoothFak->SetBounds(16, 34, 80, 21);
  edSmoothFak->SetColor(kEditColor);
  edSmoothFak->SetParentFont(false);
  edSmoothFak->Font()->SetColor(clWhite);
  edSmoothFak->SetText("200");
  Label75 = MakeToolWindowLabel(this, Panel1, "Label75", 102, 38, "%");
  wColorBtn19 = MakeToolWindowButton(this, Panel1, "wColorBtn19", 32, 74, 100, 26, "Speichern");
  wColorBtn1 = MakeToolWindowButton(this, Panel1, "wColorBtn1", 146, 74, 100, 26, "Abbrechen");

  wColorBtn19->OnClick = [this](TObject* Sender) { wColorBtn19Click(Sender); };
  wColorBtn1->OnClick = [this](TObject* Sender) { wColorBtn1Click(Sender); };
  // Copies the handler, so it has to follow the assignment to wColorBtn1; earlier it would copy an
  // empty one.
  Label7->OnClick = wColorBtn1->OnClick;
  const TMouseEvent drag = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Label6MouseDown(S, B, Sh, X, Y);
  };
  wBlendPaint1->OnMouseDown = drag;
  Label6->OnMouseDown = drag;
  const TMouseEvent bodyDrag = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    w3DLabel4MouseDown(S, B, Sh, X, Y);
  };
  Label72->OnMouseDown = bodyDrag;
  Label75->OnMouseDown = bodyDrag;

  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  RoundTopCorners(this);
}

TSmoothForm::~TSmoothForm() {
  // Clears the slot only when it holds this very instance, so destroying one window cannot drop
  // the entry of another.
  if (ControlTable[14] == this) ControlTable[14] = nullptr;
}

float TSmoothForm::ParseThreshold(const std::string& Text) {
  size_t i = 0;
  while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t')) ++i;
  const size_t start = i;
  if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) ++i;
  bool digits = false, point = false;
  // Stops at the first character that doesn't fit: "150.5.2" gives 150.5, "2,5" gives 2 and "1e5"
  // gives 1.
  for (; i < Text.size(); ++i) {
    const char c = Text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Empty text, a lone sign or a lone point ends here. Past this check at least one character was
  // consumed, so reading Text[start] below stays in range.
  if (!digits) return 0;
  // from_chars reads no leading '+' and always in the C locale.
  const char* first = Text.data() + start + (Text[start] == '+' ? 1 : 0);
  double value = 0;
  const auto result = std::from_chars(first, Text.data() + i, value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) value = *first == '-' ? -DBL_MAX : DBL_MAX;
  // Limits the value before narrowing, because converting a double outside the range of float is
  // undefined.
  return static_cast<float>(std::clamp(value, double{-FLT_MAX}, double{FLT_MAX}));
}

void TSmoothForm::wColorBtn19Click(TObject*) {
  SmoothOn = ParseThreshold(edSmoothFak->Text());
  // Each monitor owns four consecutive slots, so monitor 2, viewport 3 is index 11. The cap of 10
  // keeps the index at 39 or below, whatever MonitorCount says.
  for (int32_t m = 0; m < std::min(MonitorCount, int32_t{10}); ++m) {
    for (int32_t k = 0; k < 4; ++k) {
      auto* viewport = dynamic_cast<TFORM_MAIN*>(ViewportTable[static_cast<size_t>(m * 4 + k)]);
      // The cast yields null for an empty slot or another type of form, and such slots are skipped
      // like hidden viewports.
      if (!viewport || !viewport->Visible()) continue;
      viewport->FFullRedraw = 1;
      viewport->RedrawViewport();
    }
  }
  Close();
}

void TSmoothForm::wColorBtn1Click(TObject*) { Close(); }

void TSmoothForm::Label6MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }

void TSmoothForm::w3DLabel4MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }
