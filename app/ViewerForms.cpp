/*
 * Registers one builder function per form kind, so that code holding just a TFormKind, an owner
 * and a TFormArgs can get a form without knowing its class. Filling the table builds no form: a
 * builder's body runs when it is called, with the owner and arguments of that call. The toolbar,
 * the two browser panels, the viewport and the monitor setup take values from the arguments; the
 * other kinds ignore them. The builders capture nothing, so they stay usable after the filling
 * function has returned.
 */
#include "ViewerForms.h"

#include "Blendf.h"
#include "Cine.h"
#include "CustomizeOverlayForm.h"
#include "CustomizeViewportForm.h"
#include "Custpal.h"
#include "Cwform.h"
#include "D3dpalselectionform.h"
#include "Dicom.h"
#include "Druckstatus.h"
#include "FormConstructors.h"
#include "Lupeform.h"
#include "MonitorSetupForm.h"
#include "Panelform.h"
#include "Panelform_r.h"
#include "Paneltopform_r.h"
#include "Printf.h"
#include "Reportviewer.h"
#include "Smooth.h"
#include "TChangeWWWForm.h"
#include "TD3D_FORM.h"
#include "TWebPortalViewer.h"

void FillFormConstructors() {
  SetFormConstructor(TFormKind::Toolbar, [](TComponent* Owner, const TFormArgs& Args) -> TForm* {
    auto* toolbar = new TNEWTOPFORM_R(Owner);
    // Set after the constructor has run, so code inside that constructor can't rely on the monitor
    // number yet.
    toolbar->FMonitor = Args.Monitor;
    return toolbar;
  });
  SetFormConstructor(TFormKind::BrowserPanelLeft, [](TComponent* Owner, const TFormArgs& Args) -> TForm* {
    auto* panel = new TNEWPANELFORM(Owner);
    panel->MonitorIndex = Args.Monitor;
    return panel;
  });
  // The right panel is a class of its own, not a mode of the left one; a change to how panels
  // receive their monitor has to be made in both builders.
  SetFormConstructor(TFormKind::BrowserPanelRight, [](TComponent* Owner, const TFormArgs& Args) -> TForm* {
    auto* panel = new TNEWPANELFORM_R(Owner);
    panel->MonitorIndex = Args.Monitor;
    return panel;
  });
  SetFormConstructor(TFormKind::Viewport, [](TComponent* Owner, const TFormArgs& Args) -> TForm* {
    // The four placement values go to the constructor in their stored order, after two fixed
    // arguments, so Placement must hold at least four elements.
    const auto& p = Args.Placement;
    return new TFORM_MAIN(Owner, 1, 1, p[0], p[1], p[2], p[3]);
  });
  SetFormConstructor(TFormKind::ReportWindow,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new TREPORT_FORM(Owner); });
  SetFormConstructor(TFormKind::PortalViewer,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new TWebPortalViewer(Owner); });
  SetFormConstructor(TFormKind::PortalSettings,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new TChangeWWWForm(Owner); });
  SetFormConstructor(TFormKind::View3D,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new TD3D_FORM(Owner); });
  SetFormConstructor(TFormKind::PaletteSelection,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new Td3dPalSelection(Owner); });
  SetFormConstructor(TFormKind::Print,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new TPrintForm(Owner); });
  SetFormConstructor(TFormKind::PrintStatus,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new TPrintStat(Owner); });
  SetFormConstructor(TFormKind::MonitorSetup, [](TComponent* Owner, const TFormArgs& Args) -> TForm* {
    auto* setup = new TQRBMonitorForm(Owner, 1);
    // The buffers are handed over before the form is returned, so the caller never holds a setup
    // form without them.
    setup->SetResultBuffers(Args.ResultTable, Args.ResultMaximum, Args.ResultCount);
    return setup;
  });
  SetFormConstructor(TFormKind::WindowPresets,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new TChangeCWForm(Owner); });
  SetFormConstructor(TFormKind::Magnifier,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new TChangeMagGlasForm(Owner); });
  SetFormConstructor(TFormKind::Cine,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new TCineForm(Owner); });
  SetFormConstructor(TFormKind::Smoothing,
                     [](TComponent* Owner, const TFormArgs&) -> TForm* { return new TSmoothForm(Owner); });
  // The creating function's own return type is used here. The builders that use new name TForm*
  // instead, as the deduced type would otherwise be a pointer to the derived class.
  SetFormConstructor(TFormKind::Compare, [](TComponent* Owner, const TFormArgs&) { return CreateCompareTool(Owner); });
  SetFormConstructor(TFormKind::UserPalette,
                     [](TComponent* Owner, const TFormArgs&) { return CreateUserPalette(Owner); });
  SetFormConstructor(TFormKind::TemplateEditor, [](TComponent* Owner, const TFormArgs&) -> TForm* {
    return new TCustomizeViewportForm(Owner);
  });
  SetFormConstructor(TFormKind::OverlayEditor, [](TComponent* Owner, const TFormArgs&) -> TForm* {
    return new TCustomizeOverlayForm(Owner);
  });
}
