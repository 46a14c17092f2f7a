// The main window's calls into the compare tool and the user palette window.
#include "FormTables.h"
#include "IToolWindows.h"
#include "TNEWDATAFORM.h"

// Finds each tool window by its ControlTable entry and casts it to the interface the call needs,
// so an empty entry makes the call do nothing.
void TNEWDATAFORM::ReapplyBlendSlider() {
  if (auto* tool = dynamic_cast<ICompareTool*>(ControlTable[16])) tool->ReapplyBlendSlider();
}

void TNEWDATAFORM::SyncBlendScroll(IViewport* Viewport) {
  TForm* form = ControlTable[16];
  auto* tool = dynamic_cast<ICompareTool*>(form);
  if (tool && form->Visible() && Viewport) tool->SyncBlendScroll(Viewport);
}

void TNEWDATAFORM::ShowViewportPalette(TForm* Viewport) {
  // A hidden viewport, or a form that is none, leaves the palette as it is.
  if (!Viewport || !Viewport->Visible() || !dynamic_cast<IViewport*>(Viewport)) return;
  TForm* form = ControlTable[19];
  auto* window = dynamic_cast<IPaletteWindow*>(form);
  if (window && form->Visible()) window->ShowViewportPalette(Viewport);
}
