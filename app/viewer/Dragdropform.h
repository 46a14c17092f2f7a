#pragma once
// The picture of a series row that follows the mouse while a series is dragged from a
// browser panel. While the move loop drags it, it posts its screen position to the main
// window; when it loses the focus (when it is deleted after the release), the drop.
#include "TForm.h"

class TImage;

class TDragForm : public TForm {
public:
  explicit TDragForm(TComponent* AOwner);
  // A deleted drag form that still has the focus loses it first, as a window does.
  ~TDragForm() override;

  TImage* Image1;

  void FormShow(TObject* Sender);

protected:
  void WndProc(TMessage& Message) override;
};
