#pragma once
// The print dialog as the core and the viewer reach it: the output's print dialog
// implements it and sits in ControlTable[17]; the core never includes an output header.
#include "IViewport.h"

#include <string>
#include <vector>

class IPrintPage {
public:
  virtual ~IPrintPage() = default;
  // The viewports on the dialog's page, in their order.
  virtual std::vector<IViewport*> PageViewports() { return {}; }
  virtual bool PageVisible() const { return false; }
  // Counts the pages of the series page again.
  virtual void UpdatePageCount() {}
  // The series page back to its first layout after everything was unloaded.
  virtual void ResetSeriesPage() {}
  // Fills the own-template list anew with these names, in their order.
  virtual void SetTemplateNames(const std::vector<std::string>& /*Names*/) {}
};
