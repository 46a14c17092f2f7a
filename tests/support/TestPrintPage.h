#pragma once
// A stand-in print dialog for tests of the core and the viewer: a form whose page
// panel "VP_Back" holds viewports, reached through the print-page interface as the
// real dialog is.
#include "IPrintPage.h"
#include "IViewport.h"
#include "TForm.h"
#include "TPanel.h"

#include <vector>

class TestPrintPage : public TForm, public IPrintPage {
public:
  TestPrintPage() : TForm(nullptr), page(new TPanel(this)) {
    SetBounds(0, 0, 1000, 1200);
    page->Name = "VP_Back";
    page->SetParent(this);
    page->SetBounds(0, 0, 1000, 1200);
  }
  std::vector<IViewport*> PageViewports() override {
    std::vector<IViewport*> viewports;
    for (int i = 0; i < page->ControlCount(); ++i)
      if (auto* viewport = dynamic_cast<IViewport*>(page->Controls(i))) viewports.push_back(viewport);
    return viewports;
  }
  bool PageVisible() const override { return Visible(); }
  void UpdatePageCount() override { ++pageCounts; }
  TPanel* page;
  int pageCounts = 0;
};
