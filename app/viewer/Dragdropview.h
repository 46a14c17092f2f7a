#pragma once
// The picture of an image that follows the mouse while it is dragged out of a viewport.
// While the move loop drags it, it posts its screen position to the main window; its
// first loss of the focus posts the drop, later ones post nothing.
#include "TForm.h"

class TImage;

class TDragDropViewport : public TForm {
public:
  explicit TDragDropViewport(TComponent* AOwner);

  TImage* Image1;
  // Set once the drop has been posted.
  bool Dropped = false;

  void FormShow(TObject* Sender);

protected:
  void WndProc(TMessage& Message) override;
};
