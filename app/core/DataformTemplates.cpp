// The print templates of the main window's store.
#include "TNEWDATAFORM.h"

#include "Folders.h"
#include "FormTables.h"
#include "IPrintPage.h"

namespace {
// The print dialog's place among the tool windows.
constexpr size_t kPrintDialogSlot = 17;
}  // namespace

void TNEWDATAFORM::LoadPrintTemplates() {
  ReadPrintTemplates(GetTemplateIniPath(), Store.PrintTemplates);
  if (auto* page = dynamic_cast<IPrintPage*>(ControlTable[kPrintDialogSlot]))
    page->SetTemplateNames(TemplateNames(Store.PrintTemplates));
}

std::string TNEWDATAFORM::GetTemplateIniPath() { return GetUserFolder() + "/vorlagen.ini"; }
