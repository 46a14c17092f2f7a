#pragma once
// Whether the captions of a dialog fit their controls with the fonts this system has
// (not the tests' fixed font): a control shows its whole caption when it shows as many
// caption pixels as a copy of it 200 pixels wider; a label fits inside its parent.
#include "Gdi.h"
#include "TComponent.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TWinControl.h"

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

// The light pixels inside a control's outer two pixels: its caption, with a check mark.
inline int CaptionPixels(TWinControl* Control) {
  Control->Repaint();
  const QImage shot = Control->Widget()->grab().toImage();
  int n = 0;
  for (int y = 2; y < shot.height() - 2; ++y)
    for (int x = 2; x < shot.width() - 2; ++x)
      if (qGray(shot.pixel(x, y)) > 160) ++n;
  return n;
}

// The captions among Form's components that their controls cut: buttons, check boxes
// and radio buttons by their pixels, labels by their place in their parent. The
// tests' fixed font is off while the form is built and shown.
inline std::vector<std::string> CutCaptions(TComponent* Form) {
  std::vector<std::string> cut;
  for (int i = 0; i < Form->ComponentCount(); ++i) {
    TComponent* component = Form->Components(i);
    auto* control = dynamic_cast<TControl*>(component);
    if (!control || control->Caption().empty() || !control->Visible()) continue;
    if (auto* label = dynamic_cast<TLabel*>(control)) {
      const TWinControl* parent = label->Parent();
      if (parent && label->Left() + label->Width() > parent->ClientWidth()) cut.push_back(label->Caption());
      continue;
    }
    auto* box = dynamic_cast<TWinControl*>(control);
    // A group's frame grows with it; its caption is a label's.
    if (!box || dynamic_cast<TGroupBox*>(box) || !box->Widget()) continue;
    const int width = box->Width();
    const int shown = CaptionPixels(box);
    box->SetWidth(width + 200);
    const int whole = CaptionPixels(box);
    box->SetWidth(width);
    if (shown < whole) cut.push_back(box->Caption() + " (" + std::to_string(shown) + " of " + std::to_string(whole) + ")");
  }
  return cut;
}
