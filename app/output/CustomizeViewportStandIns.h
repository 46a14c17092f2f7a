#pragma once
// The flat radio button of the template editor, until the owner-painted controls
// offer it: the flat check box's look, and a click only ever switches it on.
#include "EncDiagStandIns.h"

namespace standin {

class TwkRadioButton : public TwkCheckBox {
public:
  using TwkCheckBox::TwkCheckBox;

protected:
  void Click() override {
    if (!Checked()) SetChecked(true);
  }
};

}  // namespace standin
