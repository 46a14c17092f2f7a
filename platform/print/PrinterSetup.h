#pragma once
// What a printer's page is made of: its default medium, its resolution and this
// process's orientation default. Internal to platform/print.
#include "PrinterBackend.h"

#include <string>

namespace printdetail {

struct TPrinterSetup {
  TPrinterMedia Media;
  int DpiX = 300, DpiY = 300;
  short Orientation = 1;
};

// False when the printer does not exist.
bool PrinterSetup(const std::string& PrinterName, TPrinterSetup& Setup);

}  // namespace printdetail
