#pragma once
// The web-portal viewer of a monitor: an empty window that the toolbar shows over the
// viewport area in place of the four viewports.
#include "TForm.h"

class TWebPortalViewer : public TForm {
public:
  explicit TWebPortalViewer(TComponent* AOwner);

  void FormShow(TObject* Sender);
};
