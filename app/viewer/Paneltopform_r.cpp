// The toolbar form: its tabs, pages and window buttons, and the monitor of a button.
#include "Paneltopform_r.h"

#include "Blend.h"
#include "Dicom2.h"
#include "HostLayout.h"
#include "IViewport.h"
#include "MonitorList.h"
#include "MonitorSetupForm.h"
#include "Mystd.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TBitBtn.h"
#include "TFont.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TSettingsFile.h"
#include "TSpeedButton.h"
#include "ThemeColors.h"
#include "ToolbarGlyphs.h"
#include "ViewerFlags.h"
#include "WinApi.h"
#include "wAnimate.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Builds the toolbar form, switches its pages and fits its layout to the monitor. The tables
// kButtons and kTabs describe the controls; the Build methods create them and store each in the
// form member its row names, so language and layout code can walk the same tables later. A tab
// click recolours the tabs and brings its page to the front. On showing and through FitToHost,
// CompactForSmallMonitor either restores the bounds in the tables or computes narrower ones.
// FMonitor names the toolbar's monitor, and MonitorOfSender finds it from any button.
constexpr int32_t kTabHeight = 26;
constexpr int32_t kPageHeight = 60;
// A button 60 wide leaves a gap of 2 before the next.
constexpr int32_t kStep = 62;  // from one button's left to the next
// Page 2's separator between the image buttons and the 3D buttons.
constexpr int32_t kSeparatorLeft = 6 * kStep;
// Bounds the climb in MonitorOfSender: the control itself and up to 20 parents are tested.
constexpr int32_t kMaxParentSteps = 20;

using TClick = void (TNEWTOPFORM_R::*)(TObject*);
// Marks a row without a picture; BuildPages then sets no glyph.
constexpr TToolbarGlyph kCaptionOnly = TToolbarGlyph::Count;

// One button of a page as the form holds it.
struct TButtonDesign {
  // Must be 1 to 7, because BuildPages uses Page - 1 as an index into an array of seven.
  int32_t Page;
  // BuildPages writes the new button through this pointer; ApplyLanguage and
  // CompactForSmallMonitor read it back.
  TSpeedButton* TNEWTOPFORM_R::*Button;
  const char* Name;
  const char* Hint;  // the form's own hint
  int Text;          // the language text that replaces it; 0: it stays
  TToolbarGlyph Glyph;
  const char* Caption;
  bool Visible;
  // Pixels within the page, for the full layout. CompactForSmallMonitor starts from these values
  // again on each call, so they also serve to undo a compact layout.
  int32_t Left, Top, Width, Height;
  TClick Click;     // null: no command here
  // Looked at only when Click is null.
  int32_t Tool;     // a tool button: the tool it sets on every viewport; else -1
};

using G = TToolbarGlyph;
using T = TNEWTOPFORM_R;
// Pages 6 and 7 add 56 from the third button on, because the cursor button before it is just 54
// wide. It ends at 62 + 54 = 116 and the next starts at 62 + 56 = 118, which keeps the gap of 2.
constexpr int32_t S = kStep;
constexpr bool V = true;   // visible
constexpr bool H = false;  // hidden: its command works when called

// The buttons of the pages, each page left to right.
const TButtonDesign kButtons[] = {
    {1, &T::SpeedButton19, "SpeedButton19", "xLumo Hilfe", 160, G::Help, "", V, 0, 0, 60, 60, &T::HelpButtonClick, -1},
    {1, &T::SpeedButton17, "SpeedButton17", "Window Center / Window Level ändern", 161, G::WindowPresets, "", V, S, 0,
     60, 60, &T::SpeedButton17Click, -1},
    {1, &T::SpeedButton11, "SpeedButton11", "Slide Show Anzeige", 162, G::Cine, "", V, 2 * S, 0, 60, 60,
     &T::SpeedButton11Click, -1},
    {1, &T::SpeedButton10, "SpeedButton10", "Monitoreinstellungen", 163, G::Monitor, "", V, 3 * S, 0, 60, 60,
     &T::SpeedButton10Click, -1},
    {1, &T::SpeedButton45, "SpeedButton45", "Webportal Einstellungen", 164, G::PortalSettings, "", V, 4 * S, 0, 60, 60,
     &T::SpeedButton45Click, -1},
    {1, &T::SpeedButton20, "SpeedButton20", "Bilder Drucken", 165, G::Print, "", V, 5 * S, 0, 60, 60,
     &T::SpeedButton20Click, -1},
    {1, &T::SpeedButton22, "SpeedButton22", "Druckvorlagen Editor", 166, G::TemplateEditor, "", V, 6 * S, 0, 60, 60,
     &T::SpeedButton22Click, -1},
    {1, &T::SpeedButton27, "SpeedButton27", "Overlay Editor", 167, G::OverlayEditor, "", V, 7 * S, 0, 60, 60,
     &T::SpeedButton27Click, -1},
    {1, &T::SpeedButton61, "SpeedButton61", "Viewport Synchronisieren", 168, G::Link, "", V, 8 * S, 0, 60, 60,
     &T::SpeedButton61Click, -1},
    {1, &T::MainButLUT2, "MainButLUT2", "Lookuptable umschalten", 0, kCaptionOnly, "LUT", H, 9 * S, 0, 60, 60,
     &T::MainButLUT2Click, -1},

    {2, &T::SpeedButton16, "SpeedButton16", "xLumo Hilfe", 160, G::Help, "", V, 0, 0, 60, 60, &T::HelpButtonClick, -1},
    {2, &T::SpeedButton15, "SpeedButton15", "Bilder horizontal Spiegeln", 169, G::Flip, "", V, S, 0, 60, 60,
     &T::SpeedButton15Click, -1},
    {2, &T::SpeedButton24, "SpeedButton24", "Bilder vertikal Spiegeln", 170, G::Mirror, "", V, 2 * S, 0, 60, 60,
     &T::SpeedButton24Click, -1},
    {2, &T::SpeedButton25, "SpeedButton25", "Bilder -90° Drehen", 171, G::RotateLeft, "", V, 3 * S, 0, 60, 60,
     &T::SpeedButton25Click, -1},
    {2, &T::SpeedButton26, "SpeedButton26", "Bilder +90° Drehen", 172, G::RotateRight, "", V, 4 * S, 0, 60, 60,
     &T::SpeedButton26Click, -1},
    {2, &T::SpeedButton13, "SpeedButton13", "Bilder Invertieren", 173, G::Invert, "", V, 5 * S, 0, 60, 60,
     &T::SpeedButton13Click, -1},
    {2, &T::SpeedButton18, "SpeedButton18", "Öffne 2D MPR", 175, kCaptionOnly, "2D MPR", V, 6 * S + 6, 5, 60, 21,
     &T::SpeedButton18Click, -1},
    {2, &T::SpeedButton66, "SpeedButton66", "Öffne 3D MPR", 176, kCaptionOnly, "3D MPR", V, 6 * S + 6, 29, 60, 21,
     &T::SpeedButton66Click, -1},
    {2, &T::SpeedButton67, "SpeedButton67", "Öffne 2D MIP", 177, kCaptionOnly, "2D MIP", V, 7 * S + 6, 5, 60, 21,
     &T::SpeedButton67Click, -1},
    {2, &T::SpeedButton68, "SpeedButton68", "Öffne 3D MIP", 178, kCaptionOnly, "3D MIP", V, 7 * S + 6, 29, 60, 21,
     &T::SpeedButton68Click, -1},
    {2, &T::SpeedButton69, "SpeedButton69", "Öffne 2D Volume (Slab)", 179, kCaptionOnly, "2D VOL", V, 8 * S + 6, 5, 60,
     21, &T::SpeedButton69Click, -1},
    {2, &T::SpeedButton70, "SpeedButton70", "Öffne 3D Volume", 180, kCaptionOnly, "3D VOL", V, 8 * S + 6, 29, 60, 21,
     &T::SpeedButton70Click, -1},
    {2, &T::SpeedButton72, "SpeedButton72", "Öffne Paletten Auswahl", 0, G::Palette2D, "", V, 9 * S + 6, 5, 15, 21,
     &T::SpeedButton72Click, -1},
    {2, &T::SpeedButton73, "SpeedButton73", "Öffne Paletten Auswahl", 0, G::Palette3D, "", V, 9 * S + 6, 29, 15, 21,
     &T::SpeedButton73Click, -1},
    {2, &T::SpeedButton71, "SpeedButton71", "MPR / MIP / Volume schließen", 181, kCaptionOnly, "Schließen", V,
     9 * S + 26, 15, 72, 30, &T::SpeedButton71Click, -1},
    {2, &T::SpeedButton62, "SpeedButton62", "", 0, kCaptionOnly, "3D MPR\non/off", H, 11 * S, 0, 60, 40,
     &T::SpeedButton62Click, -1},
    {2, &T::SpeedButton63, "SpeedButton63", "", 0, kCaptionOnly, "2D MPR\non/off", H, 12 * S, 0, 60, 40,
     &T::SpeedButton63Click, -1},
    {2, &T::SpeedButton64, "SpeedButton64", "", 0, kCaptionOnly, "3D VOL\non/off", H, 13 * S, 0, 60, 40,
     &T::SpeedButton64Click, -1},
    {2, &T::SpeedButton65, "SpeedButton65", "", 0, kCaptionOnly, "2D MIP\non/off", H, 14 * S, 0, 60, 40,
     &T::SpeedButton65Click, -1},

    {3, &T::SpeedButton30, "SpeedButton30", "xLumo Hilfe", 160, G::Help, "", V, 0, 0, 60, 60, &T::HelpButtonClick, -1},
    {3, &T::SpeedButton28, "SpeedButton28", "Befunde Anzeigen", 214, G::ShowReports, "", V, S, 0, 60, 60,
     &T::SpeedButton28Click, -1},
    {3, &T::SpeedButton29, "SpeedButton29", "Befunde Drucken", 215, G::PrintReport, "", V, 2 * S, 0, 60, 60,
     &T::SpeedButton29Click, -1},
    {3, &T::SpeedButton5, "SpeedButton5", "print report", 0, kCaptionOnly, "PORTAL", H, 3 * S, 0, 60, 60,
     &T::SpeedButton5Click, -1},

    {4, &T::SpeedButton34, "SpeedButton34", "xLumo Hilfe", 0, G::Help, "", V, 0, 0, 60, 60, &T::HelpButtonClick, -1},
    {4, &T::SpeedButton37, "SpeedButton37", "toggle scout", 0, G::ScoutToggle, "", V, S, 0, 60, 60, nullptr, -1},
    {4, &T::SpeedButton38, "SpeedButton38", "scout viewport", 0, G::ScoutViewport, "", V, 2 * S, 0, 60, 60, nullptr,
     -1},
    {4, &T::SpeedButton39, "SpeedButton39", "toggle scout on image", 0, G::ScoutOnImage, "", V, 3 * S, 0, 60, 60,
     nullptr, -1},

    {5, &T::SpeedButton23, "SpeedButton23", "xLumo Hilfe", 160, G::Help, "", V, 0, 0, 60, 60, &T::HelpButtonClick, -1},
    {5, &T::SpeedButton31, "SpeedButton31", "Scout auf dem Bild Anzeigen", 194, G::ScoutInImage, "", V, S, 0, 60, 60,
     &T::SpeedButton31Click, -1},
    {5, &T::SpeedButton3, "SpeedButton3", "Scoutlinien auf dem Bild Anzeigen", 195, G::ScoutLines, "", V, 2 * S, 0, 60,
     60, &T::SpeedButton3Click, -1},
    {5, &T::SpeedButton7, "SpeedButton7", "Scoutlinien sichtbar lassen", 196, G::KeepScoutLines, "", V, 3 * S, 0, 60,
     60, &T::SpeedButton7Click, -1},
    {5, &T::SpeedButton32, "SpeedButton32", "Orientierung Anzeigen", 197, G::Orientation, "", V, 4 * S, 0, 60, 60,
     &T::SpeedButton32Click, -1},
    {5, &T::SpeedButton33, "SpeedButton33", "Scallierung Anzeigen", 198, G::Scale, "", V, 5 * S, 0, 60, 60,
     &T::SpeedButton33Click, -1},
    {5, &T::SpeedButton35, "SpeedButton35", "Text Anzeigen", 199, G::OverlayText, "", V, 6 * S, 0, 60, 60,
     &T::SpeedButton35Click, -1},
    {5, &T::SpeedButton21, "SpeedButton21", "Schalter Anzeigen", 200, G::ImageButtons, "", V, 7 * S, 0, 60, 60,
     &T::SpeedButton21Click, -1},
    {5, &T::SpeedButton12, "SpeedButton12", "Histogramm anzeigen", 201, G::Histogram, "", V, 8 * S, 0, 60, 60,
     &T::SpeedButton12Click, -1},
    {5, &T::Blend, "Blend", "Alphablending Tool", 202, G::Compare, "", H, 9 * S, 0, 60, 60, &T::BlendClick, -1},
    {5, &T::SpeedButton58, "SpeedButton58", "Benutzerdefinierte Palette", 203, G::UserPalette, "", H, 10 * S, 0, 60, 60,
     &T::SpeedButton58Click, -1},
    {5, &T::ToggleEdges, "ToggleEdges", "print report", 204, G::Edges, "", H, 11 * S, 0, 60, 60, &T::ToggleEdgesClick,
     -1},
    {5, &T::AdjustEdges, "AdjustEdges", "print report", 205, G::AdjustEdges, "", H, 12 * S, 0, 79, 60, nullptr,
     tlAdjustEdges},

    {6, &T::SpeedButton36, "SpeedButton36", "xLumo Hilfe", 160, G::Help, "", V, 0, 0, 60, 60, &T::HelpButtonClick, -1},
    {6, &T::SpeedButton60, "SpeedButton60", "Normaler Cursor", 183, G::NormalCursor, "", V, S, 0, 54, 60,
     &T::NormalCursorClick, -1},
    {6, &T::SpeedButton14, "SpeedButton14", "Lupen Einstellungen", 206, G::Magnifier, "", V, S + 56, 0, 60, 60, nullptr,
     tlMagnifier},
    {6, &T::SpeedButton40, "SpeedButton40", "Bild Automatisch Zoomen", 207, G::Fit, "", V, 2 * S + 56, 0, 60, 60,
     &T::SpeedButton40Click, -1},
    {6, &T::SpeedButton41, "SpeedButton41", "Zoom auf 100% setzen", 208, G::Actual, "", V, 3 * S + 56, 0, 60, 60,
     &T::SpeedButton41Click, -1},
    {6, &T::SpeedButton42, "SpeedButton42", "Vergrößern", 209, G::ZoomIn, "", V, 4 * S + 56, 0, 60, 60, nullptr,
     tlZoomIn},
    {6, &T::SpeedButton43, "SpeedButton43", "Verkleinern", 210, G::ZoomOut, "", V, 5 * S + 56, 0, 60, 60, nullptr,
     tlZoomOut},
    {6, &T::SpeedButton74, "SpeedButton74", "Verkleinern", 211, G::DragZoom, "", V, 6 * S + 56, 0, 60, 60, nullptr,
     tlDragZoom},
    {6, &T::SpeedButton44, "SpeedButton44", "Bild Verschieben", 212, G::Pan, "", V, 7 * S + 56, 0, 60, 60, nullptr,
     tlPan},
    {6, &T::SpeedButton46, "SpeedButton46", "Einstellungen zum Bild Glätten", 0, G::Smoothing, "", H, 8 * S + 56, 0, 60,
     60, &T::SpeedButton46Click, -1},

    {7, &T::SpeedButton57, "SpeedButton57", "xLumo Hilfe", 160, G::Help, "", V, 0, 0, 60, 60, &T::HelpButtonClick, -1},
    {7, &T::SpeedButton59, "SpeedButton59", "Normaler Cursor", 183, G::NormalCursor, "", V, S, 0, 54, 60,
     &T::NormalCursorClick, -1},
    {7, &T::SpeedButton47, "SpeedButton47", "Linie Zeichnen", 184, G::Line, "", V, S + 56, 0, 60, 60, nullptr, tlLine},
    {7, &T::SpeedButton48, "SpeedButton48", "Kreis Zeichnen", 185, G::Circle, "", V, 2 * S + 56, 0, 60, 60, nullptr,
     tlCircle},
    {7, &T::SpeedButton49, "SpeedButton49", "Rechteck Zeichnen", 186, G::Rectangle, "", V, 3 * S + 56, 0, 60, 60,
     nullptr, tlRectangle},
    {7, &T::SpeedButton50, "SpeedButton50", "Entfernung Messen", 187, G::Distance, "", V, 4 * S + 56, 0, 60, 60,
     nullptr, tlDistance},
    {7, &T::SpeedButton52, "SpeedButton52", "Test Einzeichnen", 188, G::Text, "", V, 5 * S + 56, 0, 60, 60, nullptr,
     tlText},
    {7, &T::SpeedButton53, "SpeedButton53", "Pfeil Zeichnen", 189, G::Arrow, "", V, 6 * S + 56, 0, 60, 60, nullptr,
     tlArrow},
    {7, &T::SpeedButton55, "SpeedButton55", "Winkel Messen", 190, G::Angle, "", V, 7 * S + 56, 0, 60, 60, nullptr,
     tlAngle},
    {7, &T::SpeedButton56, "SpeedButton56", "Dichte Messen", 191, G::Density, "", V, 8 * S + 56, 0, 60, 60, nullptr,
     tlDensity},
    {7, &T::SpeedButton54, "SpeedButton54", "Annotation Auswählen", 192, G::SelectAnnotation, "", V, 9 * S + 56, 0, 60,
     60, nullptr, tlSelectAnnotation},
    {7, &T::SpeedButton51, "SpeedButton51", "Alle Annotationen Löschen", 193, G::DeleteAnnotations, "", V, 10 * S + 56,
     0, 60, 60, &T::SpeedButton51Click, -1},
};

// The tabs: member, name, caption of the form, language text, left, and the page.
struct TTabDesign {
  TwColorBtn* TNEWTOPFORM_R::*Tab;
  const char* Name;
  const char* Caption;
  // 0 keeps the caption of the row.
  int Text;
  // Shown tabs follow at steps of 109 and are 110 wide, so neighbours overlap by one pixel: the
  // first covers -1 to 109, the second starts at 108.
  int32_t Left;
  bool Visible;
  TClick Click;
};
// Rows follow the page numbers, not the order on screen: MENU7 stands third, at 217, between MENU2
// and MENU3.
const TTabDesign kTabs[] = {
    {&T::MENU1, "MENU1", "Hauptmenü", 6, -1, V, &T::MENU1Click},
    {&T::MENU2, "MENU2", "Bildverarbeitung", 7, 108, V, &T::MENU2Click},
    {&T::MENU3, "MENU3", "Befunde", 9, 326, V, &T::MENU3Click},
    {&T::MENU4, "MENU4", "Scout", 0, 707, H, &T::MENU4Click},
    {&T::MENU5, "MENU5", "Anzeige", 10, 435, V, &T::MENU5Click},
    {&T::MENU6, "MENU6", "Zoom", 11, 544, V, &T::MENU6Click},
    {&T::MENU7, "MENU7", "Messen", 8, 217, V, &T::MENU7Click},
};

// The small layout's tabs in the order they stand: member and left (MENU1 keeps its left).
const std::pair<TwColorBtn* TNEWTOPFORM_R::*, int32_t> kCompactTabs[] = {
    {&T::MENU1, -1}, {&T::MENU2, 76}, {&T::MENU7, 154}, {&T::MENU3, 232}, {&T::MENU5, 310}, {&T::MENU6, 388}};
// The overlap matches the table above: MENU2 starts at 76 and ends at 76 + 80 = 156, while MENU7
// starts at 154.
constexpr int32_t kTabWidth = 110, kCompactTabWidth = 80, kCompactTabOverlap = 2;
// The monitor width the small layout's tabs are drawn for; a narrower one squeezes them.
constexpr int32_t kCompactTabsMonitor = 800;
// Page 2 of the small layout: below the room that leaves each of its six image buttons
// this wide beside the 3D buttons, both shrink in the same proportion.
constexpr int32_t kLeastImageButton = 26;
// The window buttons' panel and its distance from the right edge.
constexpr int32_t kWindowControlWidth = 66, kWindowControlMargin = 2;

// Every shown button of every page and every shown tab of the full layout lie within a
// toolbar of that width, the tabs left of the window buttons.
bool fullLayoutFits(int32_t Width) {
  int32_t buttons = 0, tabs = 0;
  for (const TButtonDesign& design : kButtons)
    if (design.Visible) buttons = std::max(buttons, design.Left + design.Width);
  // Hidden tabs must not count: MENU4 at 707 would raise the width needed to 707 + 110 + 68 = 885.
  for (const TTabDesign& design : kTabs)
    if (design.Visible) tabs = std::max(tabs, design.Left + kTabWidth);
  // As the tables stand, SpeedButton51 reaches farthest right, to 10 * 62 + 56 + 60 = 736. The
  // last shown tab ends at 544 + 110 = 654 and needs 654 + 68 = 722. The buttons therefore decide,
  // and a toolbar fits from 736 pixels on.
  return buttons <= Width && tabs <= Width - kWindowControlWidth - kWindowControlMargin;
}

// The form is the owner and parent just the place of display, so ShowMenuPage can move a page to
// another parent without changing its owner.
TPanel* newPanel(TNEWTOPFORM_R* form, TWinControl* parent, const char* name) {
  auto* panel = new TPanel(form);
  panel->Name = name;
  panel->SetParent(parent);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  return panel;
}

}  // namespace

TNEWTOPFORM_R::TNEWTOPFORM_R(TComponent* AOwner) : TForm(AOwner) {
  Name = "NEWTOPFORM_R";
  SetBorderStyle(bsNone);
  SetBounds(0, 0, 1059, 624);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  // Has to come before the handlers are assigned: FormShow and FormResize use WINDOW_CONTROL and
  // the pages, which do not exist until this call returns.
  BuildControls();
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnResize = [this](TObject* Sender) { FormResize(Sender); };

  for (TwBlendPaint* blend : {BLEND2, BLEND3, BLEND4, BLEND5, BLEND6, BLEND7, BLEND8}) {
    blend->SetColor(DialogAccentColor);
    blend->SetEndColor(DialogBackColor);
  }
  // Called directly, so it opens page 1 and marks its tab without the focus call that a real click
  // on the tab adds.
  MENU1Click(MENU1);
  // Tab captions are translated here once; ApplyLanguage deals with the button hints and one
  // button caption.
  for (const TTabDesign& tab : kTabs)
    if (tab.Text) (this->*tab.Tab)->SetCaption(LanguageText(tab.Text, tab.Caption));
  ApplyLanguage();
}

// The order matters: tabs and window buttons need PAN_MENU_BACKGROUND as their parent. The pages
// start out as children of the form and move onto that panel when first shown.
void TNEWTOPFORM_R::BuildControls() {
  PAN_MENU_BACKGROUND = newPanel(this, this, "PAN_MENU_BACKGROUND");
  PAN_MENU_BACKGROUND->SetAlign(alTop);
  PAN_MENU_BACKGROUND->SetHeight(105);
  PAN_MENU_BACKGROUND->SetColor(clBlack);
  Panel1 = newPanel(this, PAN_MENU_BACKGROUND, "Panel1");
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(2);
  Panel1->SetColor(clBlack);
  BuildTabs();
  BuildWindowButtons();
  BuildPages();
}

void TNEWTOPFORM_R::BuildTabs() {
  for (const TTabDesign& design : kTabs) {
    auto* tab = new TwColorBtn(this);
    this->*design.Tab = tab;
    tab->Name = design.Name;
    tab->SetParent(PAN_MENU_BACKGROUND);
    tab->SetBounds(design.Left, 1, kTabWidth, kTabHeight);
    tab->SetCaption(design.Caption);
    tab->SetColor(DialogBackColor);
    tab->SetShowFocus(false);
    tab->SetDefaultLook(dlNone);
    tab->Font()->SetName("MS Sans Serif");
    tab->Font()->SetHeight(-11);
    tab->Font()->SetColor(clWhite);
    // Just a starting look. TabClick sets the style of all seven tabs, and the constructor calls
    // it for page 1 once the controls are built.
    tab->Font()->SetStyle(design.Tab == &T::MENU4 ? TFontStyles() : TFontStyles() << fsBold);
    tab->SetVisible(design.Visible);
    // A pressed tab takes the focus; the image keys stay with the viewport.
    tab->OnClick = [this, handler = design.Click](TObject* Sender) {
      (this->*handler)(Sender);
      // Runs after the handler, so the page has been switched before the focus leaves the tab.
      FocusActiveViewport();
    };
  }
  MENU1->SetColor(DialogAccentColor);
}

void TNEWTOPFORM_R::BuildWindowButtons() {
  WINDOW_CONTROL = newPanel(this, PAN_MENU_BACKGROUND, "WINDOW_CONTROL");
  // Holds for the width at this moment; FormShow and FormResize move the panel again when the form
  // has its real width.
  WINDOW_CONTROL->SetBounds(Width() - kWindowControlWidth - kWindowControlMargin, 5, kWindowControlWidth, 17);
  WINDOW_CONTROL->SetColor(clBlack);
  const struct {
    TBitBtn* TNEWTOPFORM_R::*Button;
    const char* Name;
    int32_t Left;
    const char* Caption;
    bool Glyph;
    // Read only where Glyph is true; Count merely fills the other rows.
    TToolbarGlyph Picture;
  } buttons[] = {{&T::BitBtn7, "BitBtn7", 0, "i", false, TToolbarGlyph::Count},
                 {&T::BitBtn6, "BitBtn6", 16, "", true, TToolbarGlyph::Minimise},
                 {&T::BitBtn5, "BitBtn5", 33, "", false, TToolbarGlyph::Count},
                 {&T::BitBtn4, "BitBtn4", 49, "", true, TToolbarGlyph::Quit}};
  for (const auto& design : buttons) {
    auto* button = new TBitBtn(this);
    this->*design.Button = button;
    button->Name = design.Name;
    button->SetParent(WINDOW_CONTROL);
    button->SetBounds(design.Left, 0, 17, 17);
    button->SetCaption(design.Caption);
    button->SetColor(DialogBackColor);
    button->Font()->SetColor(clWhite);
    button->Font()->SetStyle(TFontStyles() << fsBold);
    if (design.Glyph) button->SetGlyph(ToolbarGlyph(design.Picture));
    button->SetMargin(1);
  }
  BitBtn4->OnClick = [this](TObject* Sender) { BitBtn4Click(Sender); };
  BitBtn6->OnClick = [this](TObject* Sender) { BitBtn6Click(Sender); };
  BitBtn7->OnClick = [this](TObject* Sender) { BitBtn7Click(Sender); };
}

void TNEWTOPFORM_R::BuildPages() {
  // Member names run one ahead of the page numbers: page 1 is TOOLBOX2 with BLEND2, page 7 is
  // TOOLBOX8 with BLEND8. PagePanel repeats this pairing, so the two have to change together.
  TPanel* TNEWTOPFORM_R::*pages[] = {&T::TOOLBOX2, &T::TOOLBOX3, &T::TOOLBOX4, &T::TOOLBOX5,
                                      &T::TOOLBOX6, &T::TOOLBOX7, &T::TOOLBOX8};
  TwBlendPaint* TNEWTOPFORM_R::*blends[] = {&T::BLEND2, &T::BLEND3, &T::BLEND4, &T::BLEND5,
                                             &T::BLEND6, &T::BLEND7, &T::BLEND8};
  for (int32_t n = 0; n < 7; ++n) {
    const std::string number = std::to_string(n + 2);
    TPanel* page = newPanel(this, this, ("TOOLBOX" + number).c_str());
    // Provisional: ShowMenuPage gives the page its final parent and width.
    page->SetBounds(0, kTabHeight - 1, Width(), kPageHeight);
    page->SetVisible(false);
    this->*pages[n] = page;
    auto* blend = new TwBlendPaint(this);
    blend->Name = "BLEND" + number;
    blend->SetParent(page);
    blend->SetAlign(alClient);
    blend->SetFillType(gVert);
    this->*blends[n] = blend;
  }
  // Shares its parent with the buttons of page 2, so its left edge is measured on the same scale
  // as theirs.
  Panel2 = newPanel(this, BLEND3, "Panel2");
  Panel2->SetBounds(kSeparatorLeft, 0, 3, kPageHeight);
  Panel2->SetColor(clBlack);

  // Buttons are created in table order, so each page receives its children from left to right.
  // CompactForSmallMonitor spreads them in the order in which the parent lists them, so a new row
  // belongs at its place in the table, not at the end.
  for (const TButtonDesign& design : kButtons) {
    auto* button = new TSpeedButton(this);
    this->*design.Button = button;
    button->Name = design.Name;
    // The blend control, not the page panel, is the parent; CompactForSmallMonitor collects the
    // buttons from there.
    button->SetParent(this->*blends[design.Page - 1]);
    button->SetBounds(design.Left, design.Top, design.Width, design.Height);
    button->SetAllowAllUp(true);
    button->SetFlat(true);
    button->Hint = design.Hint;
    button->ShowHint = true;
    button->SetCaption(design.Caption);
    button->Font()->SetColor(clWhite);
    if (design.Glyph != kCaptionOnly) button->SetGlyph(ToolbarGlyph(design.Glyph));
    button->SetVisible(design.Visible);
    if (design.Click) {
      const TClick click = design.Click;
      // Sender is passed on unchanged because window commands climb from it to the toolbar to
      // learn their monitor.
      button->OnClick = [this, click](TObject* Sender) { (this->*click)(Sender); };
    } else if (design.Tool >= 0) {
      const int32_t tool = design.Tool;
      // Captures no form: the tool goes to the viewports of the data form, whichever toolbar the
      // button stands on.
      button->OnClick = [tool](TObject*) { BroadcastTool(tool); };
    }
  }
}

// Gives null for a number outside 1 to 7, on which ShowMenuPage leaves the pages as they are.
TPanel* TNEWTOPFORM_R::PagePanel(int32_t Page) const {
  switch (Page) {
    case 1: return TOOLBOX2;
    case 2: return TOOLBOX3;
    case 3: return TOOLBOX4;
    case 4: return TOOLBOX5;
    case 5: return TOOLBOX6;
    case 6: return TOOLBOX7;
    case 7: return TOOLBOX8;
    default: return nullptr;
  }
}

void TNEWTOPFORM_R::ApplyLanguage() {
  for (const TButtonDesign& design : kButtons)
    if (design.Text) (this->*design.Button)->Hint = LanguageText(design.Text, design.Hint);
  // The one button whose caption is translated as well as its hint.
  SpeedButton71->SetCaption(LanguageText(182, SpeedButton71->Caption()));
}

// Also serves as a new layout for the page already open: FormResize and FitToHost pass
// FCurrentPage again, which stretches that page to the panel's present width. Other pages keep
// their old width until they are shown.
void TNEWTOPFORM_R::ShowMenuPage(int32_t Page) {
  FCurrentPage = Page;
  TPanel* page = PagePanel(Page);
  if (!page) return;
  page->SetParent(PAN_MENU_BACKGROUND);
  // Starts one pixel above the lower edge of the tabs, at 26 - 1 = 25, so that page and tabs
  // overlap.
  page->SetBounds(0, MENU1->Height() - 1, PAN_MENU_BACKGROUND->Width(), page->Height());
  // The page shown before is not hidden. It stays visible beneath, and this call is what makes the
  // switch.
  page->BringToFront();
  page->SetVisible(true);
}

void TNEWTOPFORM_R::TabClick(int32_t Page) {
  const std::array<TwColorBtn*, 7> tabs = Tabs();
  for (int32_t n = 1; n <= 7; ++n) {
    // Tabs() has to return the tabs in page order, since page n is read at index n - 1.
    TwColorBtn* tab = tabs[static_cast<size_t>(n - 1)];
    tab->SetColor(n == Page ? DialogAccentColor : DialogBackColor);
    tab->Font()->SetStyle(n == Page ? TFontStyles() << fsBold : TFontStyles());
  }
  ShowMenuPage(Page);
}

void TNEWTOPFORM_R::MENU1Click(TObject*) { TabClick(1); }
void TNEWTOPFORM_R::MENU2Click(TObject*) { TabClick(2); }
void TNEWTOPFORM_R::MENU3Click(TObject*) { TabClick(3); }
void TNEWTOPFORM_R::MENU4Click(TObject*) { TabClick(4); }
void TNEWTOPFORM_R::MENU5Click(TObject*) { TabClick(5); }
void TNEWTOPFORM_R::MENU6Click(TObject*) { TabClick(6); }
void TNEWTOPFORM_R::MENU7Click(TObject*) { TabClick(7); }

void TNEWTOPFORM_R::FormShow(TObject*) {
  // At the design width of 1059 this gives 1059 - 66 - 2 = 991, where BuildWindowButtons put the
  // panel.
  WINDOW_CONTROL->SetLeft(Width() - WINDOW_CONTROL->Width() - 2);
  FCurrentPage = 1;
  CompactForSmallMonitor();
}

void TNEWTOPFORM_R::FormResize(TObject*) {
  // The layout builder shows the toolbar before it gives it its width.
  WINDOW_CONTROL->SetLeft(Width() - WINDOW_CONTROL->Width() - 2);
  // Stretches the open page alone. The buttons are not spread anew here; that is left to FormShow
  // and FitToHost.
  ShowMenuPage(FCurrentPage);
}

// Chooses between the layout in the tables and a compact one derived from the monitor's width.
// Both start from the tables or from heights and tops that are never changed here, so repeated
// calls do not shrink the controls further. Without a monitor record the present layout stays.
void TNEWTOPFORM_R::CompactForSmallMonitor() {
  const TMonitorRecord* monitor = MonitorRecordOf(FMonitor);
  if (!monitor) return;
  // Copies, because ScaleToDpi changes the variable it is given and the settings themselves must
  // keep their unscaled values.
  int32_t pw = PanelWidth, th = TopBarHeight;
  TNEWDATAFORM::ScaleToDpi(this, pw);
  TNEWDATAFORM::ScaleToDpi(this, th);
  // Calculated from the monitor rather than read from Width(), because FormShow can run before the
  // form has been given its width.
  const int32_t width = ToolbarPlace(*monitor, pw, th).Width();
  // All three conditions must hold. A monitor of 1024 by 768 passes the first two and still gets
  // the compact layout when its toolbar is narrower than 736 pixels.
  if (monitor->Width > 800 && monitor->Height > 600 && fullLayoutFits(width)) {
    // The full form, as the toolbar was built.
    for (const TTabDesign& design : kTabs) {
      TwColorBtn* tab = this->*design.Tab;
      // Undoes an earlier compact pass, which changes left, width and font. That pass leaves top
      // and height alone, so they are read back from the tab.
      tab->SetBounds(design.Left, tab->Top(), kTabWidth, tab->Height());
      tab->Font()->SetName("MS Sans Serif");
      tab->Font()->SetHeight(-11);
    }
    for (const TButtonDesign& design : kButtons)
      (this->*design.Button)->SetBounds(design.Left, design.Top, design.Width, design.Height);
    Panel2->SetLeft(kSeparatorLeft);
    return;
  }
  // Below the monitor they are drawn for, the tabs share the room left of the window
  // buttons, overlapping as they do there.
  const int32_t tabRoom = width - kWindowControlWidth - kWindowControlMargin;
  const int32_t tabs = static_cast<int32_t>(std::size(kCompactTabs));
  // The 1 allows for the first tab starting at -1, the 2 for the last tab reaching past its step.
  // With a toolbar of 400 the room is 332 and the step (332 + 1 - 2) / 6 = 55; the last tab then
  // ends at -1 + 5 * 55 + 57 = 331, just within the room. A negative room gives step 0.
  const int32_t tabStep = std::max(0, (tabRoom + 1 - kCompactTabOverlap) / tabs);
  const bool squeezed = monitor->Width < kCompactTabsMonitor;
  for (size_t i = 0; i < std::size(kCompactTabs); ++i) {
    const auto& [member, left] = kCompactTabs[i];
    TwColorBtn* tab = this->*member;
    if (squeezed)
      tab->SetBounds(-1 + static_cast<int32_t>(i) * tabStep, tab->Top(), tabStep + kCompactTabOverlap, tab->Height());
    else
      tab->SetBounds(left < 0 ? tab->Left() : left, tab->Top(), kCompactTabWidth, tab->Height());
    tab->Font()->SetName("Tahoma");
    tab->Font()->SetSize(7);
  }
  // A monitor of 270 pixels or less leaves no room: the buttons get no width.
  const int32_t room = std::max(0, monitor->Width - 270);
  // Each left edge is calculated from i and cut to whole pixels, so rounding errors do not add up.
  // Room 500 for 9 buttons gives a step of 55.55: the lefts are 0, 55, 111 and 166, each button is
  // 55 wide, and some gaps are a pixel larger. An empty list does nothing.
  const auto spread = [](const std::vector<TControl*>& Buttons, int32_t Room) {
    const float step = Buttons.empty() ? 0.0f : static_cast<float>(Room) / Buttons.size();
    for (size_t i = 0; i < Buttons.size(); ++i)
      Buttons[i]->SetBounds(static_cast<int32_t>(i * step), Buttons[i]->Top(), static_cast<int32_t>(step),
                            Buttons[i]->Height());
  };
  // Page 2 is handled separately below, and pages 3 and 4 keep their full bounds. Hidden buttons
  // are children too and take their share: page 1 has ten with MainButLUT2, so a monitor of 800
  // gives each 530 / 10 = 53 pixels.
  for (TwBlendPaint* blend : {BLEND2, BLEND6, BLEND7, BLEND8}) {
    std::vector<TControl*> buttons;
    for (int i = 0; i < blend->ControlCount(); ++i) buttons.push_back(blend->Controls(i));
    spread(buttons, room);
  }
  // Page 2: the 3D buttons keep their size and stand right of the separator; the image
  // buttons left of it share the room that remains. Where that would make them narrower
  // than the least, both groups shrink alike.
  int32_t groupRight = kSeparatorLeft;
  std::vector<TControl*> images;
  for (const TButtonDesign& design : kButtons) {
    if (design.Page != 2) continue;
    // Only visible buttons set the width of the 3D group; the hidden ones farther right would
    // stretch it. SpeedButton71 ends the group at 9 * 62 + 26 + 72 = 656, which makes it 656 - 372
    // = 284 wide.
    if (design.Visible && design.Left > kSeparatorLeft) groupRight = std::max(groupRight, design.Left + design.Width);
    if (design.Left < kSeparatorLeft) images.push_back(this->*design.Button);
  }
  const int32_t group = groupRight - kSeparatorLeft;
  // With the six image buttons this comes to 284 + 6 * 26 = 440.
  const int32_t least = group + static_cast<int32_t>(images.size()) * kLeastImageButton;
  // A monitor of 800 has room 530, so the image buttons get 530 - 284 = 246 and the group keeps
  // its size. A monitor of 640 has room 370, less than 440, and the image buttons get 370 * 156 /
  // 440 = 131.
  const int32_t imageRoom = room >= least ? room - group : room * (least - group) / least;
  // For the room of 370 this is (370 - 131) / 284, about 0.84. Both divisors come from the tables
  // and are above zero, so a room of 0 merely gives zero widths.
  const float scale = room >= least ? 1.0f : static_cast<float>(room - imageRoom) / group;
  // Hidden buttons of the group are moved by the same rule, to the right of the visible ones. At a
  // room of 370, SpeedButton71 lies 212 right of the separator in the table and goes to 131 + 178
  // = 309 with a width of 60, so it ends at 369.
  for (const TButtonDesign& design : kButtons)
    if (design.Page == 2 && design.Left >= kSeparatorLeft)
      (this->*design.Button)
          ->SetBounds(imageRoom + static_cast<int32_t>((design.Left - kSeparatorLeft) * scale), design.Top,
                      static_cast<int32_t>(design.Width * scale), design.Height);
  spread(images, imageRoom);
  // The separator stands on the border of the two groups. At full scale the first 3D button starts
  // 6 pixels right of it, clear of its width of 3.
  Panel2->SetLeft(imageRoom);
}

// Lays out the toolbar anew for its host and keeps the open page, which FormShow does not. The
// windows in the viewer area come last, after the toolbar has its new layout.
void TNEWTOPFORM_R::FitToHost() {
  CompactForSmallMonitor();
  ShowMenuPage(FCurrentPage);
  FitViewerArea(FMonitor);
}

// Climbs from the control to its toolbar: for a page button that is the blend, the page, the
// background panel and then the form, four steps. A null sender, one that is no control, or one
// without a toolbar above it gives -1, which monitorEntry turns into no window.
int32_t TNEWTOPFORM_R::MonitorOfSender(TObject* Sender) {
  auto* control = dynamic_cast<TControl*>(Sender);
  for (int step = 0; control && step <= kMaxParentSteps; ++step) {
    if (auto* toolbar = dynamic_cast<TNEWTOPFORM_R*>(control)) return toolbar->FMonitor;
    control = control->Parent();
  }
  return -1;
}

void TNEWTOPFORM_R::BitBtn4Click(TObject*) {
  PostDataformClose();
}

void TNEWTOPFORM_R::BitBtn6Click(TObject*) {
  // The click may have left the focus on this button, so it is handed back before the application
  // is minimised.
  FocusActiveViewport();
  Application->Minimize();
}

void TNEWTOPFORM_R::BitBtn7Click(TObject*) {
  if (!StartScreen) return;
  FocusActiveViewport();
  StartScreen->ExitButton->SetVisible(true);
  // Found by name and cast, so a start screen without such a control is simply left as it is.
  if (auto* address = dynamic_cast<TControl*>(StartScreen->FindComponent("ElLabel2"))) address->SetLeft(240);
  StartScreen->APP_STATUS->SetCaption("gestartet");
  StartScreen->SetPopupParent(GetParentForm(this));
  StartScreen->Show();
  // Without a monitor record the start screen still shows, where it happens to stand.
  if (const TMonitorRecord* monitor = MonitorRecordOf(FMonitor)) CenterOnMonitor(StartScreen, monitor);
}

// Tabs and window buttons call this to give the keyboard back to the current viewport. Without a
// data form or a current viewport the focus stays where it is.
void TNEWTOPFORM_R::FocusActiveViewport() {
  IViewport* viewport = NEWDATAFORM ? NEWDATAFORM->GetCurrentViewport() : nullptr;
  if (viewport) viewport->FocusKeyList();
}

void TNEWTOPFORM_R::HelpButtonClick(TObject*) {
  // The help page is the same for every monitor.
  if (NEWDATAFORM) NEWDATAFORM->ShowHelp();
}

void TNEWTOPFORM_R::SpeedButton10Click(TObject* Sender) {
  // Declared before setup along with count: the dialog holds pointers to both, and locals are
  // destroyed in reverse order, so the dialog goes first even if an exception leaves the method.
  std::array<std::unique_ptr<TMonitorRecord>, MaxMonitors> table;
  // -1 stands for no result. If the dialog leaves it untouched, nothing is saved; a count of 0
  // would be passed on.
  int32_t count = -1;
  std::unique_ptr<TQRBMonitorForm> setup(new TQRBMonitorForm(this, 2));
  setup->Monitor = MonitorRecordOf(MonitorOfSender(Sender));
  setup->SetResultBuffers(table.data(), MaxMonitors, &count);
  setup->ShowModal();
  setup->Close();
  // Destroys the dialog before the settings are written; the records remain in table, which this
  // method owns.
  setup.reset();
  if (count != -1) SaveMonitorSettings(table.data(), count);
}

// Table points to the first of an array of record pointers, with Count telling how many to take.
// They are passed as const, so the caller keeps ownership.
void TNEWTOPFORM_R::SaveMonitorSettings(const std::unique_ptr<TMonitorRecord>* Table, int32_t Count) {
  TSettingsFile().SaveMonitorSettings(Table, Count);
}
