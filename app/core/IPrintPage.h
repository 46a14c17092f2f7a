#pragma once
// The print dialog as the core and the viewer reach it: the dialog implements it
// and sits in ControlTable[17].
#include "IViewport.h"

#include <vector>

class IPrintPage {
public:
  virtual ~IPrintPage() = default;
  // The viewports on the dialog's page, in their order.
  virtual std::vector<IViewport*> PageViewports() = 0;
  virtual bool PageVisible() const = 0;
  // Counts the pages of the series page again.
  virtual void UpdatePageCount() = 0;
  // The series page back to its first layout after everything was unloaded.
  virtual void ResetSeriesPage() = 0;
};
