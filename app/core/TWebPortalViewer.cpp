/*
 * Sets up a borderless form of 166 x 66 whose show handler does nothing.
 */
#include "TWebPortalViewer.h"

TWebPortalViewer::TWebPortalViewer(TComponent* AOwner) : TForm(AOwner) {
  Name = "WebPortalViewer";
  SetBorderStyle(bsNone);
  SetClientWidth(166);
  SetClientHeight(66);
  OnShow = [this](TObject* S) { FormShow(S); };
}

void TWebPortalViewer::FormShow(TObject*) {}
