#pragma once
// The real rendering library from the program folder, loaded once and kept for
// the whole process, as the program does.
#include "TRenderLibTable.h"

inline const TRenderLibTable& Library() {
  static TRenderLibTable* table = [] {
    auto* t = new TRenderLibTable;
    t->LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll");
    t->BindEntries();
    return t;
  }();
  return *table;
}
