// The print templates of the main window's store.
#include "TNEWDATAFORM.h"

#include "Folders.h"
#include "FormTables.h"
#include "IPrintPage.h"

// Reads the print templates from the user's ini file into the store, then hands their names to the
// print page if there is one.
void TNEWDATAFORM::LoadPrintTemplates() {
  ReadPrintTemplates(GetTemplateIniPath(), Store.PrintTemplates);
  if (auto* page = dynamic_cast<IPrintPage*>(ControlTable[kPrintDialogSlot]))
    page->SetTemplateNames(TemplateNames(Store.PrintTemplates));
}

std::string TNEWDATAFORM::GetTemplateIniPath() { return GetUserFolder() + "/vorlagen.ini"; }
