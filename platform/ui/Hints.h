#pragma once
// The hint machinery's hooks for the input code. Internal to platform/ui.
#include "Messages.h"

class TControl;

namespace uidetail {
// The pointer rests on a control (or none).
void HintPointerOver(TControl* over);
// A message was routed: the hint window decides whether it ends the hint.
void HintMessage(const TMessage& message);
void HintControlGone(TControl* control);
void CancelHint();
void FreeHintWindow();
}  // namespace uidetail
