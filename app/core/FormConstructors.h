#pragma once
// The forms of the viewer and of the output that the start-up creates. The core
// never includes their headers: the executable fills this table before the entry
// runs, and the start-up makes every form through it. A kind whose entry is not
// filled gives an empty hidden form.
#include "TMonitorRecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TComponent;
class TForm;

enum class TFormKind {
  Toolbar,            // TNEWTOPFORM_R
  BrowserPanelLeft,   // TNEWPANELFORM
  BrowserPanelRight,  // TNEWPANELFORM_R
  Viewport,           // TFORM_MAIN
  ReportWindow,       // TREPORT_FORM
  PortalViewer,       // TWebPortalViewer
  View3D,             // TD3D_FORM
  MonitorSetup,       // TQRBMonitorForm
  WindowPresets,      // TChangeCWForm
  Magnifier,          // TChangeMagGlasForm
  Cine,               // TCineForm
  Smoothing,          // TSmoothForm
  PortalSettings,     // TChangeWWWForm
  Compare,            // TBlendForm
  Print,              // TPrintForm
  PrintStatus,        // TPrintStat
  UserPalette,        // TCustomPal
  PaletteSelection,   // Td3dPalSelection
  TemplateEditor,     // TCustomizeViewportForm, a new one for each toolbar click
  OverlayEditor,      // TCustomizeOverlayForm, a new one for each toolbar click
  Count
};

// What a constructor is given besides the owner.
struct TFormArgs {
  // The MonitorID of the form's monitor (toolbar, browser panel, viewports, the
  // per-monitor windows); 0 for the others.
  int32_t Monitor = 0;
  // A viewport's placement in its host: left, top, width, height.
  std::array<int32_t, 4> Placement{};
  // Where the monitor setup writes its result: new records into Table[0 ..], at
  // most Maximum, and their number into *Count.
  std::unique_ptr<TMonitorRecord>* ResultTable = nullptr;
  int ResultMaximum = 0;
  int32_t* ResultCount = nullptr;
};

using TFormConstructor = std::function<TForm*(TComponent* Owner, const TFormArgs& Args)>;

// The table, empty until the executable fills it.
extern std::array<TFormConstructor, static_cast<size_t>(TFormKind::Count)> FormConstructors;

void SetFormConstructor(TFormKind Kind, TFormConstructor Constructor);
// A new form of that kind, owned by Owner: the table's, or an empty hidden form.
TForm* CreateTableForm(TFormKind Kind, TComponent* Owner, const TFormArgs& Args = TFormArgs());
