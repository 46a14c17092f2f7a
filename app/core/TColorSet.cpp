/*
 * A tabbed settings window that edits program-wide globals and saves them, tab by tab, to the
 * settings file. The first showing copies the globals into the controls; after that the handlers
 * of the colour, viewport, scout, sync and smoothing tabs write a change straight back to the
 * globals, so it counts before it is saved. Each save button writes just the keys of its own tab.
 * The web-portal tab works the other way round: its controls have no handlers, and its values are
 * read when its save button is pressed. ColorSetFilling keeps the handlers from copying
 * half-filled controls back while the window is being filled.
 */
#include "TColorSet.h"

#include "DialogControls.h"
#include "FormTables.h"
#include "IViewport.h"
#include "Messages.h"
#include "MonitorList.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"
#include "TSeriesRecord.h"
#include "TSettingsFile.h"
#include "TWindowPresetLabels.h"
#include "ThemeColors.h"
#include "WinApi.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

// Set by FormShow while it fills controls whose handlers write to globals. The colour, scout, sync
// and interpolation handlers return early while it is true; the handlers of the three number
// fields on the Misc tab do not test it.
bool ColorSetFilling = false;

namespace {

const char* const ViewerSection = "ViewerSettings";
// Section names match without regard to case: this is [WebPortal].
const char* const PortalSection = "Webportal";

// The default colours of the five boxes.
constexpr TColor DefaultColours[5] = {32896, 65280, 3145645, 55295, 65535};

// Layout pictures of the viewport buttons: panes in a monitor frame, on a key colour
// that the button leaves transparent.
constexpr int PictureSize = 41;
constexpr TColor PictureKey = clFuchsia;
constexpr TColor PaneColour = ThemeColorLight;
constexpr TColor PaneLineColour = clSilver;
// A TColor holds red in its lowest byte, so 0x0000C0FF is red 255, green 192, blue 0: an orange.
constexpr TColor ChosenPaneColour = 0x0000C0FF;
constexpr TColor ChosenLineColour = clWhite;

// Column is the button's place in its row and also the number stored as the setting: 0 is one
// pane, 1 two side by side, 2 two stacked, 3 four panes. The key colour is painted first, so the 2
// pixels around the frame stay transparent.
void DrawLayoutPicture(TBitmap* Picture, int Column, bool Chosen) {
  Picture->SetPixelFormat(pf24bit);
  Picture->SetSize(PictureSize, PictureSize);
  TCanvas* c = Picture->Canvas();
  c->Brush->SetStyle(bsSolid);
  c->Brush->SetColor(PictureKey);
  c->FillRect(TRect(0, 0, PictureSize, PictureSize));
  c->Pen->SetColor(Chosen ? ChosenLineColour : PaneLineColour);
  c->Brush->SetColor(Chosen ? ChosenPaneColour : PaneColour);
  c->Rectangle(2, 2, PictureSize - 2, PictureSize - 2);
  // 41 / 2 gives 20, the exact centre of pixels 0 to 40, so the panes on either side come out
  // equal. An even PictureSize would make them differ by a pixel.
  const int middle = PictureSize / 2;
  // Column 3 passes this test and the next one, and the two lines cross to make four panes.
  if (Column == 1 || Column == 3) {  // side by side
    c->MoveTo(middle, 2);
    c->LineTo(middle, PictureSize - 2);
  }
  if (Column == 2 || Column == 3) {  // stacked
    c->MoveTo(2, middle);
    c->LineTo(PictureSize - 2, middle);
  }
}

// SmoothOn as the user reads it: the shortest text that reads back as the same value,
// with the user's decimal separator.
std::string SmoothText(float Value) {
  // In fixed notation the largest float takes 39 digits and the tiniest ones fewer than 50
  // characters, so 64 are enough.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed);
  // to_chars adds no terminating zero, so the text is built from the start and end pointers. After
  // an error both are the same and the text is empty.
  std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
  // to_chars writes a point whatever the locale. With a comma as separator 1.5 becomes "1,5",
  // while 200 has no point and stays "200".
  const size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, FormatSettings.DecimalSeparator);
  return text;
}

// The leading decimal number of a text, with the user's separator or a point; 0 when
// the text does not start with one.
float LeadingDecimal(const std::string& Text) {
  // The number is gathered here with a point as separator, the one form from_chars reads. With a
  // comma as the user's separator, "12,5 %" is gathered as "12.5" and the rest of the text is
  // ignored.
  std::string number;
  size_t i = 0;
  if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) number += Text[i++];
  const auto digits = [&] {
    size_t n = 0;
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i, ++n) number += Text[i];
    return n;
  };
  const size_t whole = digits();
  const std::string& separator = FormatSettings.DecimalSeparator;
  size_t fraction = 0;
  // A separator counts only when a digit follows, so "12." reads as 12 and ".5" as 0.5. The index
  // i can equal the text's length but never exceed it, which compare needs, as it throws for a
  // position past the end.
  if (Text.compare(i, 1, ".") == 0 && i + 1 < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i + 1]))) {
    ++i;
    number += '.';
    fraction = digits();
  } else if (!separator.empty() && Text.compare(i, separator.size(), separator) == 0 &&
             i + separator.size() < Text.size() &&
             std::isdigit(static_cast<unsigned char>(Text[i + separator.size()]))) {
    i += separator.size();
    number += '.';
    fraction = digits();
  }
  // Without a digit, as in an empty text or a lone sign, there is nothing to convert. Past this
  // line number holds at least one character, which the accesses to number[0] rely on.
  if (whole + fraction == 0) return 0.0f;
  // from_chars accepts a leading minus but not a plus.
  if (number[0] == '+') number.erase(0, 1);
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // A text of 400 nines overflows a double, and from_chars then leaves value at 0. Infinity with
  // the right sign takes its place, and the clamp below turns that into the largest float.
  if (result.ec == std::errc::result_out_of_range) value = number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  // Converting a double outside the range of float is undefined, so the value is limited first.
  constexpr double highest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -highest, highest));
}

// A leading minus or blank counts as no number, so "-5" gives false.
bool StartsWithDigit(const std::string& Text) { return !Text.empty() && Text[0] >= '0' && Text[0] <= '9'; }

// The edge values as the edge-drag tool holds them.
int32_t HeldEdgeValue(const std::string& Text, int32_t Highest) {
  // A text that does not start with a digit counts as 0 and then goes through the same limits, so
  // an emptied field still yields a value in range. std::clamp requires that Highest is not below
  // EdgeValueLowest.
  const int32_t value = StartsWithDigit(Text) ? TWindowPresetLabels::LeadingNumber(Text) : 0;
  return std::clamp(value, EdgeValueLowest, Highest);
}

// The parent's font is switched off first, so that the control keeps the font set here. As in GDI,
// the negative height means 11 pixels of character height without the internal leading. Without
// Bold the style stays as it was.
void SetCaptionFont(TControl* Control, bool Bold) {
  Control->SetParentFont(false);
  Control->Font()->SetName("MS Sans Serif");
  Control->Font()->SetHeight(-11);
  Control->Font()->SetColor(clWhite);
  if (Bold) Control->Font()->SetStyle(TFontStyles() << fsBold);
}

}  // namespace

// Creates the controls and connects their events, but leaves the current settings to FormShow. The
// local lambdas hold the look shared by each kind of control; their Number argument is the index
// of the text in the language table, and Design is the German text that goes with it.
TColorSet::TColorSet(TComponent* AOwner) : TForm(AOwner) {
  Name = "ColorSet";
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPopupMode(pmAuto);
  SetClientWidth(467);
  SetClientHeight(292);
  SetColor(ThemeColorDark);
  SetCaptionFont(this, false);

  const auto label = [this](TWinControl* Parent, const char* Name, int Left, int Top, const std::string& Caption) {
    TLabel* l = NewDialogControl<TLabel>(this, Parent, Name, Left, Top, 12, 13);
    l->SetTransparent(true);
    l->SetCaption(Caption);
    return l;
  };
  // "Standard Werte" and "Speichern" at the bottom right of a tab.
  const auto button = [this](TWinControl* Parent, const char* Name, bool Save) {
    // Both buttons sit at the same height: "Standard Werte" spans 232 to 342 and "Speichern" 350
    // to 450, with 8 pixels between them.
    TwColorBtn* b = NewDialogControl<TwColorBtn>(this, Parent, Name, Save ? 350 : 232, 200, Save ? 100 : 110, 26);
    b->SetColor(ThemeColorButton);
    SetCaptionFont(b, true);
    b->SetCaption(Save ? LanguageText(26, "Speichern") : LanguageText(49, "Standard Werte"));
    return b;
  };
  const auto checkBox = [this](TWinControl* Parent, const char* Name, int Left, int Top, int Number,
                               const char* Design) {
    TwkCheckBox* c = NewDialogControl<TwkCheckBox>(this, Parent, Name, Left, Top, 420, 17);
    SetFlatButtonLook(c);
    SetCaptionFont(c, true);
    c->SetCaption(LanguageText(Number, Design));
    return c;
  };
  const auto radioButton = [this](TWinControl* Parent, const char* Name, int Left, int Top, int Number,
                                  const char* Design) {
    TwkRadioButton* r = NewDialogControl<TwkRadioButton>(this, Parent, Name, Left, Top, 400, 17);
    SetFlatButtonLook(r);
    SetCaptionFont(r, true);
    r->SetCaption(LanguageText(Number, Design));
    return r;
  };
  const auto edit = [this](TWinControl* Parent, const char* Name, int Left, int Top, int Width) {
    TEdit* e = NewDialogControl<TEdit>(this, Parent, Name, Left, Top, Width, 21);
    e->SetColor(ThemeColorLight);
    return e;
  };
  // Uses ConfigPage, so the page control has to be created before the first sheet. The sheets are
  // made in the order of their tabs.
  const auto sheet = [this](const char* Name, int Number, const char* Design) {
    TTabSheet* s = new TTabSheet(this);
    s->Name = Name;
    s->SetPageControl(ConfigPage);
    s->SetColor(ThemeColorDark);
    const std::string text = LanguageText(Number);
    // A translated caption gets one blank on each side; the design captions bring their own
    // blanks.
    s->SetCaption(text.empty() ? Design : " " + text + " ");
    return s;
  };

  // Title strip.
  wBlendPaint1 = NewDialogControl<TwBlendPaint>(this, this, "wBlendPaint1", 0, 0, 467, 25);
  wBlendPaint1->SetAlign(alTop);
  wBlendPaint1->SetFillType(gHorz);
  wBlendPaint1->SetColor(ThemeColorDark);
  wBlendPaint1->SetEndColor(ThemeColorLight);
  Label6 = label(wBlendPaint1, "Label6", 12, 6, LanguageText(37, "Einstellungen"));
  SetCaptionFont(Label6, true);
  SetCaption(Label6->Caption());
  Label7 = label(wBlendPaint1, "Label7", 450, 6, "X");
  SetCaptionFont(Label7, true);

  ConfigPage = NewDialogControl<TPageControl>(this, this, "ConfigPage", 0, 25, 467, 267);
  ConfigPage->SetAlign(alClient);
  ConfigPage->SetColor(ThemeColorDark);
  ConfigPage->SetFlat(true);
  ConfigPage->SetTabBkColor(ThemeColorDark);
  ConfigPage->SetInactiveTabColor(ThemeColorDark);
  ConfigPage->SetActiveTabColor(ThemeColorLight);
  SetCaptionFont(ConfigPage, true);

  // Colours.
  ElTabSheet1 = sheet("ElTabSheet1", 38, "  Farben  ");
  const auto colourBox = [this](const char* Name, int Row) {
    // The boxes stand 32 pixels apart, at 14, 46, 78, 110 and 142. The labels further down are
    // placed by hand 4 pixels lower, at 18, 50, 82, 114 and 146, so a change of spacing has to be
    // made in both places.
    TwkColorComboBox* b = NewDialogControl<TwkColorComboBox>(this, ElTabSheet1, Name, 170, 14 + Row * 32, 200, 22);
    b->SetColorOptions(wkmColors | wkmNames | wkmStdColors | wkmExtraColors | wkmFerrandelColor);
    SetWhiteFrame(b);
    b->SetColor(ThemeColorLight);
    SetCaptionFont(b, false);
    b->OnChange = [this](TObject* S) { wkColorComboBox1Change(S); };
    // A pick of the colour the box already stood for fires no change, yet replaces a
    // colour that the box could not list.
    b->OnClick = [this](TObject* S) { colourPicked(S); };
    return b;
  };
  wkColorComboBox1 = colourBox("wkColorComboBox1", 0);
  wkColorComboBox2 = colourBox("wkColorComboBox2", 1);
  wkColorComboBox3 = colourBox("wkColorComboBox3", 2);
  wkColorComboBox4 = colourBox("wkColorComboBox4", 3);
  wkColorComboBox5 = colourBox("wkColorComboBox5", 4);
  Label53 = label(ElTabSheet1, "Label53", 16, 18, LanguageText(44, "Scanlines:"));
  Label72 = label(ElTabSheet1, "Label72", 16, 50, LanguageText(45, "Aktive Scanline:"));
  Label54 = label(ElTabSheet1, "Label54", 16, 82, LanguageText(46, "Annotation:"));
  Label1 = label(ElTabSheet1, "Label1", 16, 114, LanguageText(47, "Annotation tmp:"));
  Label2 = label(ElTabSheet1, "Label2", 16, 146, LanguageText(48, "Auswahl Rahmen:"));
  wColorBtn1 = button(ElTabSheet1, "wColorBtn1", false);
  wColorBtn4 = button(ElTabSheet1, "wColorBtn4", true);

  // Web portal.
  ElTabSheet2 = sheet("ElTabSheet2", 39, "  WebPortal  ");
  Label3 = label(ElTabSheet2, "Label3", 16, 16, LanguageText(50, "Download Verzeichnis:"));
  ed_DownPath = edit(ElTabSheet2, "ed_DownPath", 150, 12, 300);
  Label4 = label(ElTabSheet2, "Label4", 16, 44, LanguageText(51, "Max Downloads:"));
  ed_MaxDown = edit(ElTabSheet2, "ed_MaxDown", 150, 40, 60);
  Label5 = label(ElTabSheet2, "Label5", 16, 72, LanguageText(52, "Update Server:"));
  ed_UpServer = edit(ElTabSheet2, "ed_UpServer", 150, 68, 300);
  cbUpStart = checkBox(ElTabSheet2, "cbUpStart", 16, 100, 53, "Update bei Programmstart:");
  cbNeverUse = checkBox(ElTabSheet2, "cbNeverUse", 16, 122, 54, "Verwende Proxy:");
  cbAutoLoad = checkBox(ElTabSheet2, "cbAutoLoad", 16, 144, 55, "Bilder nach Download sofort anzeigen");
  Label11 = label(ElTabSheet2, "Label11", 16, 174, LanguageText(56, "Bei Änderungen bitte xLumo neu starten!"));
  SetCaptionFont(Label11, true);
  wColorBtn2 = button(ElTabSheet2, "wColorBtn2", true);

  // Viewports.
  ElTabSheet3 = sheet("ElTabSheet3", 40, "  Viewports  ");
  Label8 = label(ElTabSheet3, "Label8", 16, 26, LanguageText(57, "Viewport Anzahl Programm Start:"));
  Label9 = label(ElTabSheet3, "Label9", 16, 86, LanguageText(58, "Viewport Anzahl  \"CT / MR\":"));
  Label10 = label(ElTabSheet3, "Label10", 16, 146, LanguageText(59, "Viewport Anzahl  \"Andere\":"));
  // One row of names for each setting: program start, CT / MR and others. The columns follow the
  // layout numbers of DrawLayoutPicture.
  static const char* const ButtonNames[3][4] = {
      {"PS_BUTTON_1", "PS_BUTTON_1X1", "PS_BUTTON_1X1U", "PS_BUTTON_2X2"},
      {"CM_BUTTON_1", "CM_BUTTON_1X1", "CM_BUTTON_1X1U", "CM_BUTTON_2X2"},
      {"AN_BUTTON_1", "AN_BUTTON_1X1", "AN_BUTTON_1X1U", "AN_BUTTON_2X2"}};
  // This one local bitmap is redrawn for all 24 glyphs, which works only as long as SetGlyph
  // copies the picture and does not keep the pointer.
  TBitmap picture;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      // A button and its twin share one square of 45 pixels. The columns are 52 apart, so the last
      // one spans 396 to 441, inside the window's width of 467.
      const int left = 240 + column * 52, top = 10 + row * 60;
      const std::string twinName = std::string(ButtonNames[row][column]) + "_set";
      TSpeedButton* b = NewDialogControl<TSpeedButton>(this, ElTabSheet3, ButtonNames[row][column], left, top, 45, 45);
      TSpeedButton* twin = NewDialogControl<TSpeedButton>(this, ElTabSheet3, twinName.c_str(), left, top, 45, 45);
      DrawLayoutPicture(&picture, column, false);
      b->SetGlyph(&picture);
      b->SetFlat(true);
      b->OnClick = [this](TObject* S) { PS_BUTTON_1Click(S); };
      DrawLayoutPicture(&picture, column, true);
      twin->SetGlyph(&picture);
      twin->SetFlat(true);
      // The twin carries the highlighted picture and has no click handler. The chosen layout is
      // shown by making its twin visible, not by a pressed state of the button.
      twin->SetVisible(false);
      ViewportButtons[size_t(row)][size_t(column)] = b;
      ViewportTwins[size_t(row)][size_t(column)] = twin;
    }
  }
  // These members point to the same buttons as the table. PS_BUTTON_1Click finds row and column by
  // searching the table, so the two must agree.
  PS_BUTTON_1 = ViewportButtons[0][0];
  PS_BUTTON_1X1 = ViewportButtons[0][1];
  PS_BUTTON_1X1U = ViewportButtons[0][2];
  PS_BUTTON_2X2 = ViewportButtons[0][3];
  CM_BUTTON_1 = ViewportButtons[1][0];
  CM_BUTTON_1X1 = ViewportButtons[1][1];
  CM_BUTTON_1X1U = ViewportButtons[1][2];
  CM_BUTTON_2X2 = ViewportButtons[1][3];
  AN_BUTTON_1 = ViewportButtons[2][0];
  AN_BUTTON_1X1 = ViewportButtons[2][1];
  AN_BUTTON_1X1U = ViewportButtons[2][2];
  AN_BUTTON_2X2 = ViewportButtons[2][3];
  wColorBtn5 = button(ElTabSheet3, "wColorBtn5", false);
  wColorBtn6 = button(ElTabSheet3, "wColorBtn6", true);

  // Scout.
  ElTabSheet5 = sheet("ElTabSheet5", 41, "  Scout  ");
  wkCheckBox1 = checkBox(ElTabSheet5, "wkCheckBox1", 16, 14, 60, "Scout Serie als erstes laden");
  wkCheckBox2 = checkBox(ElTabSheet5, "wkCheckBox2", 16, 38, 61, "Scout Serie mit 4er Orientation");
  wkCheckBox3 = checkBox(ElTabSheet5, "wkCheckBox3", 16, 62, 62, "Scout auf Serie anzeigen");
  wkCheckBox4 = checkBox(ElTabSheet5, "wkCheckBox4", 16, 86, 63, "Alle Serien als Scout verwenden");
  wkRadioButton1 = radioButton(ElTabSheet5, "wkRadioButton1", 16, 120, 64, "Alle Scanlines anzeigen");
  wkRadioButton2 = radioButton(ElTabSheet5, "wkRadioButton2", 16, 144, 65, "Nur Erste, Letzte und Aktuelle");
  for (TControl* c : std::initializer_list<TControl*>{wkCheckBox1, wkCheckBox2, wkCheckBox3, wkCheckBox4,
                                                      wkRadioButton1, wkRadioButton2})
    c->OnClick = [this](TObject* S) { wkCheckBox1Click(S); };
  wColorBtn9 = button(ElTabSheet5, "wColorBtn9", false);
  wColorBtn8 = button(ElTabSheet5, "wColorBtn8", true);

  // Synchronisation.
  ElTabSheet4 = sheet("ElTabSheet4", 42, "   Sync  ");
  Label12 = label(ElTabSheet4, "Label12", 16, 14, LanguageText(66, "Scroll Position synchronisieren:"));
  SyncAuto = radioButton(ElTabSheet4, "SyncAuto", 32, 36, 67, "Automatisch  (SliceLocation)");
  SyncMan = radioButton(ElTabSheet4, "SyncMan", 32, 58, 68, "Manuell");
  SyncCW = checkBox(ElTabSheet4, "SyncCW", 16, 96, 69, "Center Window Werte synchronisieren");
  SyncZoom = checkBox(ElTabSheet4, "SyncZoom", 16, 120, 70, "Zoom, Move, Flip, Rotate synchronisieren");
  SyncAuto->OnClick = [this](TObject* S) { SyncAutoClick(S); };
  SyncMan->OnClick = [this](TObject* S) { SyncManClick(S); };
  SyncCW->OnClick = [this](TObject* S) { SyncCWClick(S); };
  SyncZoom->OnClick = [this](TObject* S) { SyncZoomClick(S); };
  wColorBtn3 = button(ElTabSheet4, "wColorBtn3", false);
  wColorBtn7 = button(ElTabSheet4, "wColorBtn7", true);

  // Smoothing and edges.
  Misc = sheet("Misc", 43, "Glättung / Kanten");
  Label13 = label(Misc, "Label13", 16, 18, LanguageText(71, "Bilder glätten wenn Zoom-Faktor größer als:"));
  edSmoothFak = edit(Misc, "edSmoothFak", 330, 14, 60);
  Label17 = label(Misc, "Label17", 396, 18, "%");
  Label14 = label(Misc, "Label14", 16, 50, LanguageText(72, "Art der Glättung:"));
  wkRadioButton3 = radioButton(Misc, "wkRadioButton3", 32, 70, 75, "Lineare Interpolation");
  wkRadioButton4 = radioButton(Misc, "wkRadioButton4", 32, 92, 76, "Bicubic Interpolation");
  Label15 = label(Misc, "Label15", 16, 130, LanguageText(73, "Kantenerkennung"));
  edEdgeDivisor = edit(Misc, "edEdgeDivisor", 330, 126, 60);
  Label16 = label(Misc, "Label16", 16, 158, LanguageText(74, "Kantenverstärkung"));
  edEdgeBase = edit(Misc, "edEdgeBase", 330, 154, 60);
  edSmoothFak->OnChange = [this](TObject* S) { edSmoothFakChange(S); };
  wkRadioButton3->OnClick = [this](TObject* S) { wkRadioButton3Click(S); };
  wkRadioButton4->OnClick = wkRadioButton3->OnClick;
  edEdgeDivisor->OnChange = [this](TObject* S) { edEdgeDivisorChange(S); };
  edEdgeBase->OnChange = [this](TObject* S) { edEdgeBaseChange(S); };
  edEdgeDivisor->OnExit = [this](TObject* S) { edEdgeExit(S); };
  edEdgeBase->OnExit = edEdgeDivisor->OnExit;
  wColorBtn10 = button(Misc, "wColorBtn10", false);
  wColorBtn11 = button(Misc, "wColorBtn11", true);

  wColorBtn1->OnClick = [this](TObject* S) { wColorBtn1Click(S); };
  wColorBtn4->OnClick = [this](TObject* S) { wColorBtn4Click(S); };
  wColorBtn2->OnClick = [this](TObject* S) { wColorBtn2Click(S); };
  wColorBtn5->OnClick = [this](TObject* S) { wColorBtn5Click(S); };
  wColorBtn6->OnClick = [this](TObject* S) { wColorBtn6Click(S); };
  wColorBtn9->OnClick = [this](TObject* S) { wColorBtn9Click(S); };
  wColorBtn8->OnClick = [this](TObject* S) { wColorBtn8Click(S); };
  wColorBtn3->OnClick = [this](TObject* S) { wColorBtn3Click(S); };
  wColorBtn7->OnClick = [this](TObject* S) { wColorBtn7Click(S); };
  wColorBtn10->OnClick = [this](TObject* S) { GLclick(S); };
  wColorBtn11->OnClick = [this](TObject* S) { wColorBtn11Click(S); };

  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Label6MouseDown(S, B, Sh, X, Y);
  };
  Label6->OnMouseDown = wBlendPaint1->OnMouseDown;
  Label7->OnClick = [this](TObject* S) { Label7Click(S); };
  OnShow = [this](TObject* S) { FormShow(S); };

  ConfigPage->SetActivePage(ElTabSheet5);
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
}

// Fills the controls on the first showing only. Later showings leave them as they are, so a global
// that was changed elsewhere in the meantime is not read in again.
void TColorSet::FormShow(TObject*) {
  if (FFilled) return;
  FFilled = true;
  RoundTopCorners(this);

  ColorSetFilling = true;
  // The order must match colourBoxes, because box, colour and mark are paired by index.
  const TColor colours[5] = {colScanline, colAktiveScanline, colAnnotation, colAnnotationMove, colTmpRahmen};
  const auto boxes = colourBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    boxes[i]->SetColorValue(colours[i]);
    // No selection after setting a colour means that the box does not list it. The colour is kept
    // aside, so that boxColour can still return it and saving does not replace it.
    FHasUnlistedColour[i] = boxes[i]->ItemIndex() < 0;
    FUnlistedColours[i] = colours[i];
  }
  ColorSetFilling = false;

  // The flag can be down for this part: the portal controls have no handlers, and showViewportTwin
  // changes only what is visible.
  ed_DownPath->SetText(BaseDir);
  ed_MaxDown->SetText(IntToStr(MaxDownloads));
  ed_UpServer->SetText(UpServer);
  cbUpStart->SetChecked(UpAppStart);
  // The box is captioned as "use a proxy", the setting as "never use" one, so the value is
  // inverted here and again when it is saved.
  cbNeverUse->SetChecked(NeverUseProxy == 0);
  cbAutoLoad->SetChecked(AutoLoadFromWP);
  showViewportTwin(0, VPstart);
  showViewportTwin(1, VPCTMR);
  showViewportTwin(2, VPOTH);

  // The flag is needed because a scout handler reads its whole group. If it ran after wkCheckBox1
  // was set, it would copy the still unfilled wkCheckBox2 into ScoutOrientation4 before that
  // setting was shown.
  ColorSetFilling = true;
  (SyncType == 1 ? SyncAuto : SyncMan)->SetChecked(true);
  // Inside the class SyncCW is the check box; the global of the same name needs the leading
  // colons.
  SyncCW->SetChecked(::SyncCW);
  SyncZoom->SetChecked(SyncZoomMove);
  // Inverted: a ticked box stands for ScoutHidden being false. wkCheckBox1Click turns it back.
  wkCheckBox1->SetChecked(!ScoutHidden);
  wkCheckBox2->SetChecked(ScoutOrientation4);
  wkCheckBox3->SetChecked(ScoutImageInImage);
  wkCheckBox4->SetChecked(ScoutScanlinesAllImages);
  (ScoutAllLines ? wkRadioButton1 : wkRadioButton2)->SetChecked(true);
  edSmoothFak->SetText(SmoothText(SmoothOn));
  (UseLinearInter ? wkRadioButton3 : wkRadioButton4)->SetChecked(true);
  edEdgeDivisor->SetText(IntToStr(EdgeDivisor));
  edEdgeBase->SetText(IntToStr(EdgeMatrixBase));
  ColorSetFilling = false;
}

void TColorSet::Label6MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 100);
  // The pressed control may hold the mouse capture, which has to be released before the system can
  // move the window with the mouse.
  ReleaseCapture();
  // SendMessage returns only once the command has been handled, so the window stays translucent
  // until then and becomes opaque again afterwards.
  SendMessage(Handle(), WM_SYSCOMMAND, 0xF012, 0);
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  BringToFront();
}

void TColorSet::Label7Click(TObject*) { Close(); }

// ---- live handlers --------------------------------------------------------------------

std::array<TwkColorComboBox*, 5> TColorSet::colourBoxes() const {
  // Fixes which index stands for which colour: scanline, active scanline, annotation, annotation
  // being moved, selection frame. The default colours, the unlisted colours and the calls of
  // boxColour rely on this order.
  return {wkColorComboBox1, wkColorComboBox2, wkColorComboBox3, wkColorComboBox4, wkColorComboBox5};
}

// The mark is cleared before the change handler runs. Otherwise keepUnlistedColours would take a
// picked black, whose value is 0, for the box's own selection and remove it again.
void TColorSet::colourPicked(TObject* Sender) {
  const auto boxes = colourBoxes();
  for (size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i] == Sender) FHasUnlistedColour[i] = false;
  wkColorComboBox1Change(Sender);
}

// Decides, for each box whose setting was not in its list, whether a selection that has appeared
// since came from the user. If not, the selection is removed and the mark stays, so that boxColour
// goes on returning the original colour.
void TColorSet::keepUnlistedColours() {
  const auto boxes = colourBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (!FHasUnlistedColour[i] || boxes[i]->ItemIndex() < 0) continue;
    // The box's window, made when its tab is first shown, selects the box's stored
    // colour: 0 for one it could not list. That is no choice of the user's, so the box
    // shows no selection again; any other colour was picked.
    if (boxes[i]->ColorValue() == 0) boxes[i]->SetItemIndex(-1);
    else FHasUnlistedColour[i] = false;
  }
}

// Returns the remembered colour only while the box has no selection and its mark is set; otherwise
// the box's own value counts. Box must be 0 to 4.
TColor TColorSet::boxColour(size_t Box) const {
  const TwkColorComboBox* box = colourBoxes()[Box];
  if (box->ItemIndex() < 0 && FHasUnlistedColour[Box]) return FUnlistedColours[Box];
  return box->ColorValue();
}

void TColorSet::wkColorComboBox1Change(TObject*) {
  // Before the first showing the boxes hold their own start colour, not the settings.
  if (ColorSetFilling || !FFilled) return;
  // Has to come before the colours are read: a selection the box made by itself would hide the
  // remembered colour and put 0 into the setting.
  keepUnlistedColours();
  colScanline = boxColour(0);
  colAktiveScanline = boxColour(1);
  colAnnotation = boxColour(2);
  colAnnotationMove = boxColour(3);
  colTmpRahmen = boxColour(4);
}

// Shared by the twelve layout buttons and also called directly by wColorBtn5Click. A sender that
// is not in the table changes nothing.
void TColorSet::PS_BUTTON_1Click(TObject* Sender) {
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      if (ViewportButtons[size_t(row)][size_t(column)] == Sender) SelectViewportButton(row, column);
}

// Sets the highlight and the global together. Row 1 with column 3, for example, gives VPCTMR the
// value 3; the file is written only by wColorBtn6Click.
void TColorSet::SelectViewportButton(int Row, int Column) {
  showViewportTwin(Row, Column);
  int32_t* const values[3] = {&VPstart, &VPCTMR, &VPOTH};
  *values[Row] = Column;
}

// At most one twin in the row ends up visible. A stored value outside 0 to 3 matches no column,
// and the row then shows no choice.
void TColorSet::showViewportTwin(int Row, int32_t Column) {
  for (int32_t column = 0; column < 4; ++column)
    ViewportTwins[size_t(Row)][size_t(column)]->SetVisible(column == Column);
}

// Reads the whole group whichever control was clicked, so the five globals are always set
// together. wkRadioButton2 needs no reading, as it is the alternative to wkRadioButton1.
void TColorSet::wkCheckBox1Click(TObject*) {
  if (ColorSetFilling) return;
  ScoutHidden = !wkCheckBox1->Checked();
  ScoutOrientation4 = wkCheckBox2->Checked();
  ScoutImageInImage = wkCheckBox3->Checked();
  ScoutScanlinesAllImages = wkCheckBox4->Checked();
  ScoutAllLines = wkRadioButton1->Checked();
}

void TColorSet::SyncAutoClick(TObject*) {
  if (!ColorSetFilling) SyncType = 1;
}

// FormShow selects this button for any SyncType other than 1, not just for 2.
void TColorSet::SyncManClick(TObject*) {
  if (!ColorSetFilling) SyncType = 2;
}

void TColorSet::SyncCWClick(TObject*) {
  if (!ColorSetFilling) ::SyncCW = SyncCW->Checked();
}

void TColorSet::SyncZoomClick(TObject*) {
  if (!ColorSetFilling) SyncZoomMove = SyncZoom->Checked();
}

// Follows each change of the text, so on the way to "200" the factor is briefly 2 and then 20, and
// an emptied field gives 0. The viewports are redrawn only when the tab is saved.
void TColorSet::edSmoothFakChange(TObject*) { SmoothOn = LeadingDecimal(edSmoothFak->Text()); }

// Serves both interpolation buttons and takes effect on the open viewports at once, without
// saving.
void TColorSet::wkRadioButton3Click(TObject*) {
  if (ColorSetFilling) return;
  UseLinearInter = wkRadioButton3->Checked();
  redrawAllViewports();
}

// The value is limited while the user types, but the text is left alone until edEdgeExit. The
// image store has its own copy of the setting, so both are updated here.
void TColorSet::edEdgeDivisorChange(TObject*) {
  EdgeDivisor = HeldEdgeValue(edEdgeDivisor->Text(), EdgeDivisorHighest);
  if (NEWDATAFORM) NEWDATAFORM->Store.EdgeDivisorSetting = EdgeDivisor;
}

void TColorSet::edEdgeBaseChange(TObject*) {
  EdgeMatrixBase = HeldEdgeValue(edEdgeBase->Text(), EdgeMatrixBaseHighest);
  if (NEWDATAFORM) NEWDATAFORM->Store.EdgeMatrixBaseSetting = EdgeMatrixBase;
}

// Replaces what was typed with the value really in use, for instance after the field was emptied
// or the number was too high. Doing this at each keystroke would overwrite the text while it is
// being typed.
void TColorSet::edEdgeExit(TObject* Sender) {
  if (Sender == edEdgeDivisor) edEdgeDivisor->SetText(IntToStr(EdgeDivisor));
  if (Sender == edEdgeBase) edEdgeBase->SetText(IntToStr(EdgeMatrixBase));
}

// ---- "Standard Werte" -------------------------------------------------------------------

void TColorSet::wColorBtn1Click(TObject*) {
  // The marks are cleared first, because with a mark still set boxColour would return the old
  // colour for a box without a selection.
  FHasUnlistedColour.fill(false);
  const auto boxes = colourBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->SetColorValue(DefaultColours[i]);
}

void TColorSet::wColorBtn5Click(TObject*) {
  // Going through the click handler moves the highlights and the globals together: VPstart and
  // VPCTMR become 3, four panes, and VPOTH becomes 0, a single pane. Nothing is written to the
  // file yet.
  PS_BUTTON_1Click(PS_BUTTON_2X2);
  PS_BUTTON_1Click(CM_BUTTON_2X2);
  PS_BUTTON_1Click(AN_BUTTON_1);
}

void TColorSet::wColorBtn9Click(TObject*) {
  if (ColorSetFilling) return;
  // As wkCheckBox1Click reads them, these states mean ScoutHidden false, ScoutOrientation4 false,
  // ScoutImageInImage true, ScoutScanlinesAllImages false and ScoutAllLines true.
  wkCheckBox1->SetChecked(true);
  wkCheckBox2->SetChecked(false);
  wkCheckBox3->SetChecked(true);
  wkCheckBox4->SetChecked(false);
  wkRadioButton1->SetChecked(true);
}

void TColorSet::wColorBtn3Click(TObject*) {
  SyncAuto->SetChecked(true);
  SyncCW->SetChecked(false);
  SyncZoom->SetChecked(false);
}

// Resets the zoom limit and the kind of interpolation. The two edge values on the same tab keep
// what they hold.
void TColorSet::GLclick(TObject*) {
  edSmoothFak->SetText("200");
  wkRadioButton3->SetChecked(true);
}

// ---- "Speichern" ------------------------------------------------------------------------

void TColorSet::wColorBtn4Click(TObject*) {
  const auto ini = TSettingsFile().Open();
  ini->BeginUpdate();
  // Written through boxColour, so a colour that its box does not list goes back to the file
  // unchanged.
  ini->WriteInteger(ViewerSection, "colScanline", boxColour(0));
  ini->WriteInteger(ViewerSection, "colAktiveScanline", boxColour(1));
  ini->WriteInteger(ViewerSection, "colAnnotation", boxColour(2));
  ini->WriteInteger(ViewerSection, "colAnnotationMove", boxColour(3));
  ini->WriteInteger(ViewerSection, "colTmpRahmen", boxColour(4));
  ini->EndUpdate();
}

// Takes the values from the controls, since no handler has copied them to the globals.
void TColorSet::wColorBtn2Click(TObject*) {
  const auto ini = TSettingsFile().Open();
  ini->BeginUpdate();
  ini->WriteString(PortalSection, "BaseDir", ed_DownPath->Text());
  // Without a number the file keeps its value: 0 would delete every download at close.
  const std::string maxDown = ed_MaxDown->Text();
  if (StartsWithDigit(maxDown))
    ini->WriteInteger(PortalSection, "MaxDownloads", TWindowPresetLabels::LeadingNumber(maxDown));
  ini->WriteString(PortalSection, "UpServer", ed_UpServer->Text());
  ini->WriteInteger(PortalSection, "UpAppStart", cbUpStart->Checked() ? 1 : 0);
  ini->WriteInteger(PortalSection, "AutoLoadFromWP", cbAutoLoad->Checked() ? 1 : 0);
  ini->WriteInteger(PortalSection, "NeverUseProxy", cbNeverUse->Checked() ? 0 : 1);
  ini->EndUpdate();
  // The only portal setting that takes effect in the running program; the other globals keep their
  // values, as the note on the tab about a restart says.
  AutoLoadFromWP = cbAutoLoad->Checked();
}

void TColorSet::wColorBtn6Click(TObject*) {
  const auto ini = TSettingsFile().Open();
  ini->BeginUpdate();
  // The globals are already current, because SelectViewportButton sets them with each click.
  ini->WriteInteger(ViewerSection, "VPstart", VPstart);
  ini->WriteInteger(ViewerSection, "VPCTMR", VPCTMR);
  ini->WriteInteger(ViewerSection, "VPOTH", VPOTH);
  ini->EndUpdate();
}

void TColorSet::wColorBtn8Click(TObject*) {
  const auto ini = TSettingsFile().Open();
  ini->BeginUpdate();
  ini->WriteInteger(ViewerSection, "ScoutOrientation4", ScoutOrientation4 ? 1 : 0);
  ini->WriteInteger(ViewerSection, "ScoutScanlinesAllImages", ScoutScanlinesAllImages ? 1 : 0);
  ini->WriteInteger(ViewerSection, "ScoutImageInImage", ScoutImageInImage ? 1 : 0);
  ini->WriteInteger(ViewerSection, "ScoutHidden", ScoutHidden ? 1 : 0);
  ini->WriteInteger(ViewerSection, "ScoutAllLines", ScoutAllLines ? 1 : 0);
  ini->EndUpdate();
}

void TColorSet::wColorBtn7Click(TObject*) {
  const auto ini = TSettingsFile().Open();
  ini->BeginUpdate();
  // The kind of synchronisation is spread over two radio buttons, so its number comes from the
  // global. The next two values are read from the check boxes, which hide the global SyncCW here.
  ini->WriteInteger(ViewerSection, "SyncType", SyncType);
  ini->WriteInteger(ViewerSection, "SyncCW", SyncCW->Checked() ? 1 : 0);
  ini->WriteInteger(ViewerSection, "SyncZoomMove", SyncZoom->Checked() ? 1 : 0);
  ini->EndUpdate();
}

void TColorSet::wColorBtn11Click(TObject*) {
  const auto ini = TSettingsFile().Open();
  ini->BeginUpdate();
  constexpr double lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
  // The file holds whole percents: 150.75 is stored as 150, while SmoothOn keeps its fraction in
  // memory. The limits come before the cast, because converting a double outside the range of
  // int32_t is undefined; 3000000000 is stored as 2147483647.
  ini->WriteInteger(ViewerSection, "SmoothOn", static_cast<int32_t>(std::clamp<double>(std::trunc(SmoothOn), lowest, highest)));
  ini->WriteInteger(ViewerSection, "UseLinearInter", UseLinearInter ? 1 : 0);
  ini->WriteInteger(ViewerSection, "EdgeDivisor", EdgeDivisor);
  ini->WriteInteger(ViewerSection, "EdgeMatrixBase", EdgeMatrixBase);
  ini->EndUpdate();
  // Typing a new zoom limit or edge value redraws nothing, so the viewports are brought up to date
  // here.
  redrawAllViewports();
}

void TColorSet::redrawAllViewports() {
  // Keeps the table index in range even if the monitor count is negative or above MaxMonitors.
  const int monitors = std::clamp<int32_t>(MonitorCount, 0, MaxMonitors);
  for (int m = 0; m < monitors; ++m)
    for (int k = 0; k < 4; ++k) {
      // Each monitor has four consecutive entries: viewport 2 of monitor 1 is entry 1 * 4 + 2 = 6.
      TForm* form = ViewportTable[size_t(m * 4 + k)];
      // The cast gives null for an empty entry as well as for a form that is no viewport, so form
      // is not null when its visibility is asked for.
      auto* viewport = dynamic_cast<IViewport*>(form);
      if (!viewport || !form->Visible()) continue;
      // Set before the redraw is requested, so that this redraw already runs with it.
      viewport->SetFullRedraw(true);
      viewport->RedrawViewport();
    }
}
