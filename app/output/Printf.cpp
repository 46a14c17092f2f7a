/*
 * Drives the print dialog: the choice of a printer, and a model page on which viewports show what
 * will be printed. Both tabs share the panel VP_Back; the series viewport is made once and hidden
 * while the template tab is open, whereas template viewports are deleted and rebuilt for each
 * template. Building pumps messages, so FBuildingPage and FJobRunning make handlers refuse changes
 * in between. Choosing a printer starts a one-shot watcher whose callback selects the same printer
 * again, which renews labels, device context and watcher. Viewports hold slot numbers; the images
 * lie in the store of NEWDATAFORM.
 */
#include "Printf.h"

#include "Blend.h"
#include "CoreText.h"
#include "CustomizeViewportForm.h"
#include "DialogControls.h"
#include "Dicom.h"
#include "Folders.h"
#include "FormTables.h"
#include "LayoutCode.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "Printernotifythread.h"
#include "PrintDocument.h"
#include "PrintTemplateFile.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TFont.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"
#include "TPageControl.h"
#include "ThemeColors.h"
#include "DragToolWindow.h"
#include "RoundTopCorners.h"
#include "ToolWindowFrame.h"
#include "wAnimate.h"
#include "wBtn2.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Entry n names the printer shown as item n of PrinterList, so whoever adds or deletes here must
// do the same there. Like the two variables below it belongs to the module, not to a dialog
// object, and the dialog's destructor frees it.
TStringList* PrinterNames = nullptr;
HDC PrinterDC = nullptr;
TPrinterNotifythread* PrinterWatcher = nullptr;

namespace {


// The image grids of both layout lists: the text "c x r" (columns x rows) and its code.
struct LayoutItem {
  // Doubles as the key: wkComboBox1Change compares the last five characters of a list entry with
  // it, so a longer text such as "10 x 1" would never match.
  const char* text;
  // Passed unchanged to ArrangeImagePanels. It is not the product of columns and rows: "1 x 2" is
  // 3 and "2 x 1" is 2.
  int32_t code;
};
constexpr LayoutItem kLayoutItems[] = {{"1 x 1", 1},  {"1 x 2", 3},  {"2 x 1", 2},  {"2 x 2", 5},
                                       {"2 x 3", 11}, {"3 x 2", 6},  {"3 x 3", 12}, {"3 x 4", 13},
                                       {"4 x 3", 8},  {"4 x 4", 14}, {"4 x 5", 15}, {"5 x 4", 9}};
// A position in kLayoutItems, counted from 0, not a code: row 10 carries code 15. A row inserted
// before it would shift the default.
constexpr int kDefaultLayoutItem = 10;  // "4 x 5"

TImageStore* storeOrNull() { return NEWDATAFORM ? &NEWDATAFORM->Store : nullptr; }

void setWhiteBold(TControl* control, const TFont& font) {
  control->SetParentFont(false);
  control->Font()->Assign(font);
  control->Font()->SetColor(clWhite);
  control->Font()->SetStyle(TFontStyles() << fsBold);
}

TwkComboBox* makeList(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                      const TFont& Font) {
  auto* list = new TwkComboBox(Owner);
  list->Name = Name;
  list->SetParent(Parent);
  list->SetStyle(csDropDownList);
  list->SetBounds(Left, Top, Width, 21);
  list->SetColor(DialogAccentColor);
  SetWhiteFrame(list);
  // Dark text: the drop-down list shows the style's own face, not the accent colour.
  list->SetParentFont(false);
  list->Font()->Assign(Font);
  return list;
}

// Stopped watchers, kept until their threads have ended: a watcher may be stopped from
// inside its own callback.
std::vector<std::unique_ptr<TPrinterNotifythread>>& stoppedWatchers() {
  // Allocated once and never deleted, so no destructor runs at program exit, where clearing the
  // list would wait for threads still running.
  static auto* list = new std::vector<std::unique_ptr<TPrinterNotifythread>>;
  return *list;
}

void reapWatchers() {
  auto& list = stoppedWatchers();
  // Erasing deletes the watcher, and its destructor waits for the thread. Only finished ones go,
  // so this wait ends at once; the others stay for a later call.
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w->Finished(); }), list.end());
}

// Parks the current watcher instead of deleting it. When SelectPrinter runs inside that watcher's
// own callback, its thread is waiting in Synchronize for the main thread; deleting it here would
// make the main thread wait for the thread in turn, and neither would go on.
void stopWatcher() {
  if (!PrinterWatcher) return;
  PrinterWatcher->Stop();
  stoppedWatchers().emplace_back(PrinterWatcher);
  PrinterWatcher = nullptr;
}

struct StatusText {
  DWORD bit;
  const char* text;
};

const StatusText PrinterTexts[] = {
    {0x1, "Pause"},
    {0x2, "Fehler"},
    {0x4, "Drucker gelöscht"},
    {0x8, "Papierstau"},
    {0x10, "Kein Papier"},
    {0x20, "Manuelle Bedienung"},
    {0x40, "Papier Problem"},
    {0x80, "Drucker Ausgeschalten"},
    {0x100, "IO-State"},
    {0x200, "Beschäftigt"},
    {0x400, "Drucken"},
    {0x800, "Ausgabe Schacht voll"},
    {0x1000, "Drucker Status nicht verfügbar"},
    {0x2000, "Warte"},
    {0x4000, "Aufbereitung"},
    {0x8000, "Initialisieren"},
    {0x10000, "Aufwärmen"},
    {0x20000, "Toner wird knapp"},
    {0x40000, "Kein Toner"},
    {0x80000, "Seite zu komplex"},
    {0x100000, "Benutzer Eingriff Notwendig"},
    {0x200000, "Drucker Speicher voll"},
    {0x400000, "Schacht offen"},
    {0x800000, "Status Unbekannt"},
    {0x1000000, "Power Save Modus"},
};

const StatusText JobTexts[] = {
    {0x200, "Druck Fehler"},
    {0x100, "Druckauftrag gelöscht"},
    {0x4, "Druckauftrag wird gelöscht"},
    {0x2, "Druck Fehler"},
    {0x20, "Drucker ist Offline"},
    {0x40, "Kein Papier"},
    {0x1, "Pause"},
    {0x80, "Druckauftrag ausgeführt"},
    {0x10, "Druckauftrag wird ausgeführt"},
    {0x800, "Druckauftrag wurde neugestartet"},
    {0x8, "Druckauftrag wird übertragen"},
    {0x400, "Benutzer Eingriff Notwendig"},
};

// Joins the texts of the set bits in table order; bits without a row are passed over. For
// PrinterTexts, 0x11 gives "Pause - Kein Papier". A status with no known bit gives "Bereit", the
// very word SelectPrinter compares with, so the two must be changed together.
template <size_t N>
std::string statusText(DWORD status, const StatusText (&table)[N]) {
  std::string text;
  for (const StatusText& row : table)
    if (status & row.bit) {
      if (!text.empty()) text += " - ";
      text += row.text;
    }
  return text.empty() ? std::string("Bereit") : text;
}

TLabel* makeLabel(TComponent* Owner, TWinControl* Parent, int Left, int Top, const std::string& Caption,
                  bool RightAligned = false) {
  auto* label = new TLabel(Owner);
  label->SetParent(Parent);
  label->SetTransparent(true);
  label->SetParentFont(false);
  label->Font()->Assign(*Parent->Font());
  label->Font()->SetColor(clWhite);
  label->Font()->SetStyle(TFontStyles() << fsBold);
  if (RightAligned) {
    // The label grows to the left of its right edge at Left.
    label->SetBounds(Left - 1, Top, 1, 13);
    label->SetAlignment(taRightJustify);
  } else {
    label->SetBounds(Left, Top, 1, 13);
  }
  label->SetCaption(Caption);
  return label;
}

TGroupBox* makeGroup(TComponent* Owner, TWinControl* Parent, int Left, int Top, int Width, int Height,
                     const std::string& Caption) {
  auto* group = new TGroupBox(Owner);
  group->SetParent(Parent);
  group->SetBounds(Left, Top, Width, Height);
  group->SetColor(DialogBackColor);
  group->SetParentFont(false);
  group->Font()->Assign(*Parent->Font());
  group->Font()->SetColor(clWhite);
  group->Font()->SetStyle(TFontStyles() << fsBold);
  group->SetCaption(Caption);
  return group;
}

}  // namespace

// Builds the controls and binds the handlers, nothing more. The series viewport, the printer list
// and the first page count wait for FormActivate, so the series handlers that run earlier find no
// viewport and return.
TPrintForm::TPrintForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "PrintForm";
  MakeToolWindow(this, 742, 562);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  CenterOnMonitor(this, nullptr);

  BACKGROUND = MakeToolWindowBackground(this, wBlendPaint1, labCaption, Label1);
  labCaption->SetLeft(336);
  labCaption->SetCaption(LanguageText(92, "Printer Tool"));
  Label1->SetLeft(710);

  Panel1 = new TPanel(this);
  Panel1->Name = "Panel1";
  Panel1->SetParent(BACKGROUND);
  Panel1->SetBounds(16, 48, 500, 500);
  Panel1->SetBevelOuter(bvRaised);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetCaption("");
  Panel1->SetColor(clGray);
  VP_Back = new TPanel(this);
  VP_Back->Name = "VP_Back";
  VP_Back->SetParent(Panel1);
  VP_Back->SetBounds(71, 4, 352, 492);
  VP_Back->SetBevelOuter(bvNone);
  VP_Back->SetCaption("");
  VP_Back->SetColor(clBlack);

  ElPageControl1 = new TPageControl(this);
  ElPageControl1->Name = "ElPageControl1";
  ElPageControl1->SetParent(BACKGROUND);
  ElPageControl1->SetBounds(528, 48, 225, 223);
  ElPageControl1->SetColor(DialogBackColor);
  ElPageControl1->SetFlat(true);
  ElPageControl1->SetTabBkColor(DialogBackColor);
  ElPageControl1->SetInactiveTabColor(DialogBackColor);
  ElPageControl1->SetActiveTabColor(DialogAccentColor);
  setWhiteBold(ElPageControl1, *Font());
  const auto sheet = [this](const char* name, const std::string& caption) {
    auto* s = new TTabSheet(this);
    s->Name = name;
    s->SetPageControl(ElPageControl1);
    s->SetColor(DialogBackColor);
    s->SetCaption(caption);
    return s;
  };
  // The order of these two lines fixes the tab numbers: 0 is the series and 1 the templates, as
  // ElPageControl1Change and UpdatePageCount expect.
  ElTabSheet1 = sheet("ElTabSheet1", LanguageText(93, "Ganze Serie"));
  ElTabSheet2 = sheet("ElTabSheet2", LanguageText(94, "Selbst definiert"));
  ElPageControl1->SetActivePageIndex(0);

  const std::string portrait = LanguageText(96, "Porträt");
  const std::string landscape = LanguageText(97, "Landscape");
  const std::string clearPage = LanguageText(99, "Seite löschen");

  // The series page.
  PapierAusrichtung = makeGroup(this, ElTabSheet1, 2, 11, 201, 66, LanguageText(95, " Papier Ausrichtung "));
  wkRadioButton2 = new TwkRadioButton(this);
  PlaceFlatButton(wkRadioButton2, PapierAusrichtung, "wkRadioButton2", 14, 18, 170, portrait);
  wkRadioButton1 = new TwkRadioButton(this);
  PlaceFlatButton(wkRadioButton1, PapierAusrichtung, "wkRadioButton1", 14, 38, 170, landscape);
  wkRadioButton2->SetChecked(true);
  GroupBox1 = makeGroup(this, ElTabSheet1, 2, 84, 201, 116, LanguageText(98, " Layout "));
  wkComboBox1 = makeList(this, GroupBox1, "wkComboBox1", 11, 24, 181, *Font());
  // The translated lead may have any length, for wkComboBox1Change reads only the last five
  // characters of an entry.
  const std::string lead = LanguageText(4, "Layout:") + "   ";
  for (const LayoutItem& item : kLayoutItems) wkComboBox1->Items()->Add(lead + item.text);
  wColorBtn5 = MakeToolWindowButton(this, GroupBox1, "wColorBtn5", 53, 56, 100, 26, clearPage);
  cbScoutPrint = new TwkCheckBox(this);
  PlaceFlatButton(cbScoutPrint, GroupBox1, "cbScoutPrint", 11, 90, 181, LanguageText(100, "Scouts vorne einfügen"));

  // The template page.
  GroupBox2 = makeGroup(this, ElTabSheet2, 2, 11, 201, 190, LanguageText(109, " Vorlage "));
  Label3 = makeLabel(this, GroupBox2, 16, 21, LanguageText(110, "Eigene Vorlagen:"));
  wkComboBox2 = makeList(this, GroupBox2, "wkComboBox2", 16, 41, 177, *Font());
  Label5 = makeLabel(this, GroupBox2, 16, 74, LanguageText(111, "Symetrische Vorlagen:"));
  rbVorPor = new TwkRadioButton(this);
  PlaceFlatButton(rbVorPor, GroupBox2, "rbVorPor", 16, 89, 75, portrait);
  rbVorLan = new TwkRadioButton(this);
  PlaceFlatButton(rbVorLan, GroupBox2, "rbVorLan", 98, 89, 91, landscape);
  rbVorPor->SetChecked(true);
  wkComboBox3 = makeList(this, GroupBox2, "wkComboBox3", 16, 114, 177, *Font());
  // This prefix is not translated: wkComboBox3Change checks for "Vorlage" and reads the two
  // numbers at fixed places behind it.
  for (const LayoutItem& item : kLayoutItems) wkComboBox3->Items()->Add(std::string("Vorlage  ") + item.text);
  wColorBtn3 = MakeToolWindowButton(this, GroupBox2, "wColorBtn3", 15, 149, 86, 26, clearPage);
  wColorBtn2 =
      MakeToolWindowButton(this, GroupBox2, "wColorBtn2", 105, 149, 88, 26, LanguageText(112, "Vorlagen Editor"));

  SplitPanel = new TPanel(this);
  SplitPanel->Name = "SplitPanel";
  SplitPanel->SetParent(BACKGROUND);
  SplitPanel->SetBounds(530, 283, 203, 3);
  SplitPanel->SetBevelOuter(bvLowered);
  SplitPanel->SetCaption("");
  SplitPanel->SetColor(DialogBackColor);

  GroupBox3 = makeGroup(this, BACKGROUND, 530, 296, 201, 94, LanguageText(101, " Drucker Auswahl "));
  PrinterList = makeList(this, GroupBox3, "PrinterList", 16, 24, 177, *Font());
  Label8 = makeLabel(this, GroupBox3, 16, 53, LanguageText(102, "Druckaufträge:"));
  Jobcount = makeLabel(this, GroupBox3, 182, 53, "?", true);
  Label6 = makeLabel(this, GroupBox3, 16, 69, LanguageText(103, "Status:"));
  PrintStatus = makeLabel(this, GroupBox3, 182, 69, "?", true);

  DruckUeber = makeGroup(this, BACKGROUND, 530, 408, 201, 84, LanguageText(104, " Druck Übersicht "));
  Label4 = makeLabel(this, DruckUeber, 16, 20, LanguageText(105, "Anzahl Seiten:"));
  lblSITECOUNT = makeLabel(this, DruckUeber, 183, 20, "0", true);
  Label2 = makeLabel(this, DruckUeber, 16, 38, LanguageText(106, "Auflösung:"));
  lblRes = makeLabel(this, DruckUeber, 183, 38, "?", true);
  Label7 = makeLabel(this, DruckUeber, 16, 56, LanguageText(107, "Format:"));
  lblFormat = makeLabel(this, DruckUeber, 183, 56, "?", true);

  wColorBtn4 =
      MakeToolWindowButton(this, BACKGROUND, "wColorBtn4", 638, 517, 93, 26, LanguageText(108, "Drucken"));

  // Bound last: the start values above run no handler.
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
  OnHide = [this](TObject* Sender) { FormHide(Sender); };
  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    wBlendPaint1MouseDown(S, B, Sh, X, Y);
  };
  labCaption->OnMouseDown = wBlendPaint1->OnMouseDown;
  Label1->OnClick = [this](TObject* Sender) { Label1Click(Sender); };
  wkRadioButton2->OnClick = [this](TObject* Sender) { wkRadioButton2Click(Sender); };
  wkRadioButton1->OnClick = [this](TObject* Sender) { wkRadioButton1Click(Sender); };
  wkComboBox1->OnChange = [this](TObject* Sender) { wkComboBox1Change(Sender); };
  wColorBtn5->OnClick = [this](TObject* Sender) { wColorBtn5Click(Sender); };
  cbScoutPrint->OnClick = [this](TObject* Sender) { cbScoutPrintClick(Sender); };
  ElPageControl1->OnChange = [this](TObject* Sender) { ElPageControl1Change(Sender); };
  wkComboBox2->OnChange = [this](TObject* Sender) { wkComboBox2Change(Sender); };
  wkComboBox3->OnChange = [this](TObject* Sender) { wkComboBox3Change(Sender); };
  rbVorPor->OnClick = [this](TObject* Sender) { rbVorPorClick(Sender); };
  rbVorLan->OnClick = [this](TObject* Sender) { rbVorLanClick(Sender); };
  wColorBtn3->OnClick = [this](TObject* Sender) { wColorBtn3Click(Sender); };
  wColorBtn2->OnClick = [this](TObject* Sender) { wColorBtn2Click(Sender); };
  PrinterList->OnChange = [this](TObject* Sender) { PrinterListChange(Sender); };
  wColorBtn4->OnClick = [this](TObject* Sender) { wColorBtn4Click(Sender); };
}

TPrintForm::~TPrintForm() {
  if (ControlTable[kPrintDialogSlot] == this) ControlTable[kPrintDialogSlot] = nullptr;
  // The series page viewport goes with the dialog.
  if (ControlTable[kSeriesViewportSlot] && ControlTable[kSeriesViewportSlot]->Owner() == this)
    ControlTable[kSeriesViewportSlot] = nullptr;
  // Moves the current watcher to the list that is cleared next, so that it ends there with the
  // others.
  stopWatcher();
  // Each watcher's destructor waits for its thread; a callback queued meanwhile finds
  // it ending and does nothing.
  stoppedWatchers().clear();
  delete PrinterNames;
  PrinterNames = nullptr;
  if (PrinterDC) DeleteDC(PrinterDC);
  PrinterDC = nullptr;
}

void TPrintForm::FillPrinterList() {
  delete PrinterNames;
  PrinterNames = new TStringList;
  PrinterList->Items()->Clear();
  std::vector<PRINTER_INFO_4> printers;
  EnumPrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, printers);
  for (const PRINTER_INFO_4& p : printers) {
    PrinterNames->Add(p.pPrinterName);
    PrinterList->Items()->Add(p.pPrinterName);
  }
}

void TPrintForm::PrinterListChange(TObject*) {
  Jobcount->SetCaption("?");
  PrintStatus->SetCaption("?");
  lblRes->SetCaption("?");
  lblFormat->SetCaption("?");
  // Lets the question marks be painted before SelectPrinter queries the printer on this same
  // thread.
  Application->ProcessMessages();
  SelectPrinter(PrinterList->ItemIndex());
}

// Makes the printer at Index the current one: new device context, new watcher, fresh labels. It
// serves both a new choice and, through PrinterChangedCallback, a change of the same printer,
// because each watcher reports only once. An index out of range, such as -1 for no selection,
// leaves everything as it was.
void TPrintForm::SelectPrinter(int Index) {
  if (!PrinterNames || PrinterNames->Count() == 0 || Index < 0 || Index >= PrinterNames->Count()) return;
  if (PrinterDC) DeleteDC(PrinterDC);
  PrinterDC = nullptr;

  const std::string name = PrinterNames->Strings(Index);
  stopWatcher();
  reapWatchers();
  auto* watcher = new TPrinterNotifythread(true);
  watcher->SetOnChange(PrinterChangedCallback);
  watcher->SetPrinterName(name);
  // Armed before the labels read the printer: a change in between is still reported.
  watcher->Arm();
  watcher->Start();
  PrinterWatcher = watcher;

  HANDLE printer = nullptr;
  PRINTER_DEFAULTS defaults;
  defaults.DesiredAccess = PRINTER_ACCESS_USE;
  if (!OpenPrinter(name, &printer, &defaults)) {
    MessageBox(Handle(), "Dieser Drucker kann nicht verwendet werden! Bitte wählen Sie einen anderen Drucker aus.",
               "", MB_OK);
    // Dropped from both lists to keep their positions equal: after deleting 1 of 0 to 2, the
    // former 2 is number 1 in each. PrinterDC stays null.
    PrinterNames->Delete(Index);
    if (Index < PrinterList->Items()->Count()) PrinterList->Items()->Delete(Index);
    return;
  }
  PRINTER_INFO_2 info;
  GetPrinter(printer, info);
  const std::string p = PrinterStatusText(info.Status);
  const std::string j = JobStatusText(FirstJobStatus(printer));
  std::string status = p;
  // "Bereit" means nothing to report. "Pause" with a job in "Druck Fehler" shows "Pause - Druck
  // Fehler"; a ready printer shows the job's text alone, and a ready job leaves the printer's.
  if (p != "Bereit" && j != "Bereit") status = p + " - " + j;
  else if (p == "Bereit" && j != "Bereit") status = j;
  PrintStatus->SetCaption(status);
  Jobcount->SetCaption(std::to_string(info.cJobs));

  PrinterDC = CreatePrinterDC(Index);
  const int x = GetDeviceCaps(PrinterDC, LOGPIXELSX), y = GetDeviceCaps(PrinterDC, LOGPIXELSY);
  lblRes->SetCaption(x == y ? std::to_string(x) + " dpi" : std::to_string(x) + "x" + std::to_string(y));
  lblFormat->SetCaption(info.pDevMode ? PaperFormatText(*info.pDevMode) : std::string("?"));
  ClosePrinter(printer);
}

// Hands out a new device context that the caller must free with DeleteDC, or null when the index
// is out of range or the printer does not open. SelectPrinter keeps it in PrinterDC until the next
// choice or the end of the dialog.
HDC TPrintForm::CreatePrinterDC(int Index) {
  if (!PrinterNames || Index < 0 || Index >= PrinterNames->Count()) return nullptr;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTS defaults;
  defaults.DesiredAccess = PRINTER_ACCESS_USE;
  if (!OpenPrinter(PrinterNames->Strings(Index), &printer, &defaults)) return nullptr;
  PRINTER_INFO_4 info;
  GetPrinter(printer, info);
  ClosePrinter(printer);
  return CreateDC(nullptr, info.pPrinterName.c_str(), nullptr, nullptr);
}

void TPrintForm::SetPrinterOrientation(int Index) {
  if (!PrinterNames || PrinterNames->Count() == 0 || Index < 0 || Index >= PrinterNames->Count()) return;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTS defaults;
  defaults.DesiredAccess = PRINTER_ACCESS_USE;
  if (!OpenPrinter(PrinterNames->Strings(Index), &printer, &defaults)) return;
  PRINTER_INFO_2 info;
  if (GetPrinter(printer, info) && info.pDevMode) {
    info.pDevMode->dmFields = DM_ORIENTATION;
    // Taken from the shape of the model page rather than from a radio button, so it fits both
    // tabs: 352 x 492 is portrait, 492 x 352 landscape.
    info.pDevMode->dmOrientation =
        VP_Back->Width() < VP_Back->Height() ? short(DMORIENT_PORTRAIT) : short(DMORIENT_LANDSCAPE);
    SetPrinter(printer, info, 0);
  }
  ClosePrinter(printer);
}

// Asks for up to 20 jobs but uses the first alone. No job and a failed query both give 0, which
// JobStatusText turns into "Bereit".
DWORD TPrintForm::FirstJobStatus(HANDLE Printer) {
  std::vector<JOB_INFO_2> jobs;
  if (!EnumJobs(Printer, 0, 20, jobs) || jobs.empty()) return 0;
  return jobs.front().Status;
}

std::string TPrintForm::PrinterStatusText(DWORD Status) { return statusText(Status, PrinterTexts); }

std::string TPrintForm::JobStatusText(DWORD Status) { return statusText(Status, JobTexts); }

// Tries the driver's form name, then the table by paper code, then the bare size. Without a name,
// code 9 gives "A4"; an unlisted code with 2100 by 2970, in tenths of a millimetre, gives
// "2100x2970".
std::string TPrintForm::PaperFormatText(const DEVMODE& DevMode) {
  if (!DevMode.dmFormName.empty()) return DevMode.dmFormName;
  struct Paper {
    short code;
    const char* text;
  };
  static const Paper papers[] = {
      {1, "Letter"},        {5, "Legal"},         {8, "A3"},            {9, "A4"},
      {10, "A4 - klein"},   {11, "A5"},           {12, "B4"},           {13, "B5"},
      {16, "10x14"},        {70, "A6"},           {76, "A3 - gedreht"}, {77, "A4 - gedreht"},
      {78, "A5 - gedreht"}, {79, "B4 - gedreht"}, {80, "B5 - gedreht"}, {83, "A6 - gedreht"},
      {88, "B6"},           {89, "B6 - gedreht"}, {90, "12x11"}};
  for (const Paper& p : papers)
    if (p.code == DevMode.dmPaperSize) return p.text;
  return std::to_string(DevMode.dmPaperWidth) + "x" + std::to_string(DevMode.dmPaperLength);
}

// Runs on the main thread through the watcher's Synchronize. As a plain function it carries no
// object, so it looks the dialog up in ControlTable. During a job it does nothing, for
// SelectPrinter would delete PrinterDC; the watcher that called is used up then, and the next
// SelectPrinter starts a new one.
void PrinterChangedCallback() {
  auto* form = dynamic_cast<TPrintForm*>(ControlTable[kPrintDialogSlot]);
  if (!form || form->FJobRunning) return;
  form->SelectPrinter(form->PrinterList->ItemIndex());
}

// ---- the dialog and the series page ----------------------------------------------------

TFORM_MAIN* TPrintForm::SeriesViewport() { return dynamic_cast<TFORM_MAIN*>(ControlTable[kSeriesViewportSlot]); }

void TPrintForm::FormShow(TObject*) {
  if (FShownOnce) return;
  FShownOnce = true;
  SetRoundedRegion();
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
}

void TPrintForm::SetRoundedRegion() { RoundTopCorners(this); }

void TPrintForm::FormActivate(TObject*) {
  if (FActivatedOnce) return;
  LoadInsertScouts();
  Application->ProcessMessages();
  // On the portrait page this gives 344 x 484 at (5, 5); the orientation and tab handlers use the
  // same sums for FPlacement.
  auto* v = new TFORM_MAIN(this, 1, -1, 5, 5, VP_Back->Width() - 8, VP_Back->Height() - 8);
  // Registered at once, because SeriesViewport looks here and wkComboBox1Change below does nothing
  // without it.
  ControlTable[kSeriesViewportSlot] = v;
  v->SetParent(VP_Back);
  v->FSeriesSlot = kEmptySlot;
  v->FLayout = 1;
  ShowOnPage(v);
  v->ArrangeImagePanels(1);
  v->UpdateScrollBar();
  v->RedrawViewport();
  v->FShowOrientation = 1;
  v->FScoutInImage = 1;
  v->FShowText = 1;
  v->FShowButtons = 0;
  v->FShowScale = 0;  // the job switches it on for each printed image
  v->FShowPaletteBar = 0;
  v->FPrintPage = 1;
  // Replaces the 1 x 1 grid set above by 4 columns and 5 rows; the handler is called directly, so
  // list and viewport agree.
  wkComboBox1->SetItemIndex(kDefaultLayoutItem);
  wkComboBox1Change(wkComboBox1);
  Application->ProcessMessages();
  FillPrinterList();
  if (PrinterNames && PrinterNames->Count() > 0) {
    PrinterList->SetItemIndex(0);
    SelectPrinter(0);
  }
  // Set last: until then ElPageControl1Change returns at once, so a tab click let in by
  // ProcessMessages does not touch the half-built page.
  FActivatedOnce = true;
}

void TPrintForm::wBlendPaint1MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  DragToolWindow(this);
  TFORM_MAIN* v = SeriesViewport();
  if (!v) return;
  const int32_t panels = v->GridRows() * v->GridColumns();
  for (int32_t n = 1; n <= panels; ++n)
    if (auto* panel = dynamic_cast<TControl*>(v->FindComponent("PAN_TEMP_" + std::to_string(n)))) panel->Refresh();
}

void TPrintForm::Label1Click(TObject*) { Close(); }

void TPrintForm::FormHide(TObject*) {
  if (NEWDATAFORM) NEWDATAFORM->ReturnToShownViewport(PopupParent());
}

// Turns the page inside its 500 x 500 panel: the long side of 492 starts at 4, the short one of
// 352 at 71. The viewports on it are not moved; callers place or rebuild them.
void TPrintForm::PlacePage(bool Portrait) {
  if (Portrait) VP_Back->SetBounds(71, 4, 352, 492);
  else VP_Back->SetBounds(4, 71, 492, 352);
}

void TPrintForm::ShowOnPage(TFORM_MAIN* Viewport) {
  // Shown in place: bringing it to the front would change the order of the page's
  // viewports, which numbers their scout links. The first show of a viewport only
  // makes it 1 x 1; every later one applies the placement.
  const bool first = !Viewport->FShown;
  Viewport->SetVisible(true);
  if (!first) return;
  Viewport->SetVisible(false);
  Viewport->SetVisible(true);
}

void TPrintForm::wkRadioButton2Click(TObject*) {
  TFORM_MAIN* v = SeriesViewport();
  if (FJobRunning || !v) return;
  v->Hide();
  PlacePage(wkRadioButton2->Checked());
  // Set while the viewport is hidden, for ShowOnPage applies it on showing. Landscape gives 484 x
  // 344.
  v->FPlacement = {5, 5, VP_Back->Width() - 8, VP_Back->Height() - 8};
  v->ArrangeImagePanels(v->FLayout);
  ShowOnPage(v);
  v->RedrawViewport();
}

void TPrintForm::wkRadioButton1Click(TObject* Sender) { wkRadioButton2Click(Sender); }

void TPrintForm::wkComboBox1Change(TObject*) {
  TFORM_MAIN* v = SeriesViewport();
  if (FJobRunning || !v) return;
  const std::string text = wkComboBox1->ItemIndex() >= 0 ? wkComboBox1->Items()->Strings(wkComboBox1->ItemIndex()) : "";
  // "Layout:   4 x 5" is cut to "4 x 5", which finds code 15. An empty text finds nothing and
  // FLayout keeps its value.
  const std::string tail = text.size() >= 5 ? text.substr(text.size() - 5) : text;
  for (const LayoutItem& item : kLayoutItems)
    if (tail == item.text) v->FLayout = item.code;
  v->ArrangeImagePanels(v->FLayout);
  v->UpdateScrollBar();
  v->RedrawViewport();
  UpdatePageCount();
}

// Frees the series in Slot, and with an even slot its scouts, unless a viewport other than Except
// shows them. Except is the viewport about to let go; its FSeriesSlot is not changed here, so the
// caller must reset it or delete the viewport afterwards.
void TPrintForm::ReleaseSeries(int32_t Slot, const TFORM_MAIN* Except) {
  TImageStore* s = storeOrNull();
  if (!s || Slot < 0 || Slot >= kEmptySlot) return;
  std::vector<ILoadViewport*> others = NEWDATAFORM->Viewports();
  const ILoadViewport* self = Except;
  others.erase(std::remove(others.begin(), others.end(), self), others.end());
  const auto shown = [&](int32_t slot) {
    return std::any_of(others.begin(), others.end(), [slot](ILoadViewport* v) { return v->SeriesSlot() == slot; });
  };
  // A copied drop puts one slot into two viewports: freeing it under the other would
  // leave that one on memory that the next series reuses.
  if (shown(Slot)) return;
  s->FreeSeries(Slot);
  // An odd slot holds scouts: the next one is another series.
  const int32_t scouts = Slot + s->GetScoutSlotOffset();
  // With an offset of 1, slot 4 takes its scouts in slot 5 along, while slot 5 by itself frees
  // only slot 5.
  if (Slot % 2 == 0 && scouts < kStoreSlots && !shown(scouts)) s->FreeSeries(scouts);
}

void TPrintForm::wColorBtn5Click(TObject*) {
  TFORM_MAIN* v = SeriesViewport();
  if (FJobRunning || !v || !v->Visible() || v->FSeriesSlot == kEmptySlot) return;
  ReleaseSeries(v->FSeriesSlot, v);
  v->FSeriesSlot = kEmptySlot;
  v->UpdateScrollBar();
  v->RedrawViewport();
}

void TPrintForm::cbScoutPrintClick(TObject*) {
  SaveInsertScouts();
  UpdatePageCount();
}

void TPrintForm::LoadInsertScouts() {
  TIniFile ini(GetUserFolder() + "/qorbo.ini");
  if (ini.ReadInteger("ViewerSettings", "InsertScoutsOnPrint", 0) != 0) cbScoutPrint->SetChecked(true);
}

void TPrintForm::SaveInsertScouts() {
  TIniFile ini(GetUserFolder() + "/qorbo.ini");
  ini.WriteString("ViewerSettings", "InsertScoutsOnPrint", cbScoutPrint->Checked() ? "1" : "0");
}

void TPrintForm::ElPageControl1Change(TObject*) {
  if (!FShownOnce || !FActivatedOnce) return;
  Application->ProcessMessages();
  // Template viewports pump messages while they are built, so a tab click can arrive here midway.
  // Building belongs to tab 1, and the page control is set back to it.
  if (FBuildingPage) {
    ElPageControl1->SetActivePageIndex(1);
    return;
  }
  // The running job prints what the page shows now.
  if (FJobRunning) {
    // FPageTab is the last tab accepted, so a refused click returns to it.
    ElPageControl1->SetActivePageIndex(FPageTab);
    return;
  }
  FPageTab = ElPageControl1->ActivePageIndex();
  TFORM_MAIN* v = SeriesViewport();
  if (FPageTab == 0) {
    // Series and template viewports lie on the same panel, so the template ones are deleted before
    // the page takes the series layout.
    ClearPrintViewports();
    PlacePage(wkRadioButton2->Checked());
    Application->ProcessMessages();
    if (v) {
      v->FPlacement = {5, 5, VP_Back->Width() - 8, VP_Back->Height() - 8};
      ShowOnPage(v);
      v->FRedrawPending = 1;
      v->RedrawViewport();
    }
  } else {
    // Only hidden, so its series, layout and place in ControlTable remain for the way back.
    if (v) v->Hide();
    if (NEWDATAFORM) NEWDATAFORM->LoadPrintTemplates();
    if (wkComboBox2->ItemIndex() < 0 && wkComboBox2->Items()->Count() > 0) {
      wkComboBox2->SetItemIndex(0);
      wkComboBox2Change(wkComboBox2);
    }
  }
  UpdatePageCount();
}

void TPrintForm::UpdatePageCount() {
  if (ElPageControl1->ActivePageIndex() == 1) {
    const std::vector<TFORM_MAIN*> page = TemplateViewports();
    const bool any = std::any_of(page.begin(), page.end(), [](TFORM_MAIN* v) { return v->FSeriesSlot != kEmptySlot; });
    lblSITECOUNT->SetCaption(any ? "1" : "0");
    return;
  }
  TFORM_MAIN* v = SeriesViewport();
  if (!v) return;
  const int32_t s = v->FSeriesSlot;
  if (s == kEmptySlot) {
    lblSITECOUNT->SetCaption("0");
    return;
  }
  int32_t n = SlotImageCount(s);
  if (cbScoutPrint->Checked()) n += SlotImageCount(ScoutSlotOf(s));
  const int32_t cells = std::max(1, v->GridRows() * v->GridColumns());
  // Rounds up: 45 images on 20 cells give (45 + 19) / 20 = 3 sheets, 40 images give 2.
  lblSITECOUNT->SetCaption(std::to_string((n + cells - 1) / cells));
}

void TPrintForm::ResetSeriesPage() {
  wkComboBox1->SetItemIndex(kDefaultLayoutItem);
  wkComboBox1Change(wkComboBox1);
}

std::vector<IViewport*> TPrintForm::PageViewports() {
  std::vector<IViewport*> viewports;
  for (int i = 0; i < VP_Back->ControlCount(); ++i)
    if (auto* v = dynamic_cast<TFORM_MAIN*>(VP_Back->Controls(i))) viewports.push_back(v);
  return viewports;
}

// The same walk as PageViewports without the series viewport, which lies on VP_Back even while the
// template tab is open.
std::vector<TFORM_MAIN*> TPrintForm::TemplateViewports() const {
  std::vector<TFORM_MAIN*> viewports;
  const TFORM_MAIN* series = SeriesViewport();
  for (int i = 0; i < VP_Back->ControlCount(); ++i) {
    auto* v = dynamic_cast<TFORM_MAIN*>(VP_Back->Controls(i));
    if (v && v != series) viewports.push_back(v);
  }
  return viewports;
}

// ---- the template page ------------------------------------------------------------------

void TPrintForm::SetTemplateNames(const std::vector<std::string>& Names) {
  // An item's position is the index ApplyTemplate uses in PrintTemplates, so the names must come
  // in the order of the store and without gaps.
  wkComboBox2->Items()->Clear();
  for (const std::string& name : Names) wkComboBox2->Items()->Add(name);
  wkComboBox2->SetItemIndex(-1);
}

void TPrintForm::wkComboBox2Change(TObject*) {
  if (FBuildingPage || FJobRunning) {
    wkComboBox2->SetItemIndex(-1);
    return;
  }
  wkComboBox3->SetItemIndex(-1);
  ApplyTemplate(wkComboBox2->ItemIndex());
}

TFORM_MAIN* TPrintForm::MakeTemplateViewport(int32_t Id, int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                                             int32_t Layout) {
  auto* v = new TFORM_MAIN(this, 1, Id, Left, Top, Width, Height);
  // Black while it is set up, so the page shows no flash of the panel colour.
  const TColor colour = v->ImageBackColor();
  v->SetImageBackColor(clBlack);
  v->FSeriesSlot = kEmptySlot;
  v->FLayout = Layout;
  v->ArrangeImagePanels(Layout);
  v->UpdateScrollBar();
  v->SetParent(VP_Back);
  ShowOnPage(v);
  v->SetImageBackColor(colour);
  v->RedrawViewport();
  // Lets the new viewport be painted. Handlers may run in here, so both callers hold FBuildingPage
  // set.
  Application->ProcessMessages();
  v->FShowButtons = 0;
  v->FPrintPage = 1;
  v->FOnTemplatePage = 1;
  return v;
}

// Rebuilds the page from one stored template, whose areas are fractions of the page. Without a
// store or with an index out of range the current page stays.
void TPrintForm::ApplyTemplate(int Index) {
  TImageStore* s = storeOrNull();
  if (Index < 0 || Index >= kPrintTemplateCount || !s) return;
  const TPrintTemplate& t = s->PrintTemplates[static_cast<size_t>(Index)];
  FBuildingPage = true;
  ClearPrintViewports();
  PlacePage(t.Alignment == 1);
  Application->ProcessMessages();
  const int32_t W = VP_Back->Width() - 2, H = VP_Back->Height() - 2;
  const auto times = [](int32_t size, float fraction) { return static_cast<int32_t>(size * double(fraction)); };
  // Starts at 1, so area 0 gets no viewport; the first empty area ends the list.
  for (int k = 1; k < kTemplateAreaCount; ++k) {
    const TPrintTemplateArea& a = t.Areas[static_cast<size_t>(k)];
    if (a.IsEmpty()) break;
    const int32_t left = times(W, a.Left) + 2, top = times(H, a.Top) + 2;
    // The difference of cut edges, not a cut difference, makes neighbours meet. With W = 350,
    // areas in thirds have edges 0, 116, 233 and 350, so widths of 116, 117 and 117 that fill the
    // page.
    const int32_t width = times(W, a.Right) - times(W, a.Left), height = times(H, a.Bottom) - times(H, a.Top);
    // An area narrower or lower than a pixel gets no viewport; k still numbers the links.
    if (width < 1 || height < 1) continue;
    // The area's Orientation serves as the layout code of the image grid.
    TFORM_MAIN* v = MakeTemplateViewport(a.Id, left, top, width, height, a.Orientation);
    v->FShowOrientation = a.ShowOrientation;
    v->FScoutInImage = a.ShowScout;
    v->FShowText = a.ShowText;
    v->FShowScale = a.ShowScale;
    v->FShowPaletteBar = a.ShowPalette;
    // The link text counts areas from 0, so area 1 is number 0.
    ReadScoutLinks(v->FScoutLinks, t.ScoutLinks, k - 1);
  }
  FBuildingPage = false;
}

// Collects the partners of viewport N. With N = 2, the pairs (0, 2), (1, 3) and (2, 5) put 0 and 5
// into List. It stops when List is full, and entries beyond the last partner keep their values.
void TPrintForm::ReadScoutLinks(std::array<int32_t, 128>& List, const std::string& Text, int N) {
  size_t i = 0;
  for (const std::string& pair : ScoutLinkPieces(Text)) {
    if (i >= List.size()) break;
    const int a = ScoutLinkPart(pair, 1), b = ScoutLinkPart(pair, 2);
    if (a == N) List[i++] = b;
    else if (b == N) List[i++] = a;
  }
}

// The leading :: reaches the free function; without it the method would call itself without end.
int TPrintForm::ScoutLinkPart(const std::string& Pair, int Which) { return ::ScoutLinkPart(Pair, Which); }

void TPrintForm::wkComboBox3Change(TObject*) {
  if (FBuildingPage || FJobRunning) {
    wkComboBox3->SetItemIndex(-1);
    return;
  }
  FBuildingPage = true;
  ClearPrintViewports();
  wkComboBox2->SetItemIndex(-1);
  int32_t columns = 0, rows = 0;
  const int item = wkComboBox3->ItemIndex();
  const std::string text = item >= 0 ? wkComboBox3->Items()->Strings(item) : "";
  // "Vorlage  4 x 5" has 14 characters, with the columns at position 9 and the rows at 13. An item
  // that does not fit, or none, leaves both at 0 and the page empty.
  if (text.size() >= 14 && text.compare(0, 7, "Vorlage") == 0) {
    columns = LeadingInt32(text.substr(9, 1), false);
    rows = LeadingInt32(text.substr(13, 1), false);
  }
  PlacePage(rbVorPor->Checked());
  const int32_t W = VP_Back->Width() - 4, H = VP_Back->Height() - 4;
  if (columns > 0 && rows > 0) {
    // Whole pixels only: a portrait page of 348 x 488 with 4 x 5 gives cells of 87 x 97, and 3
    // rows of pixels stay free at the bottom.
    const int32_t cw = W / columns, ch = H / rows;
    for (int32_t i = 0; i < rows; ++i)
      for (int32_t j = 0; j < columns; ++j) {
        TFORM_MAIN* v = MakeTemplateViewport(10001 + i * j, 2 + j * cw, 2 + i * ch, cw, ch, 1);
        v->FShowOrientation = 1;
        v->FScoutInImage = 1;
        v->FShowText = 1;
        v->FShowScale = 1;
        v->FShowPaletteBar = 0;
      }
  }
  UpdatePageCount();
  FBuildingPage = false;
}

void TPrintForm::rbVorPorClick(TObject*) {
  // A named template brings its own orientation, so the buttons count only while none is chosen.
  if (wkComboBox2->ItemIndex() != -1 || FBuildingPage || FJobRunning) return;
  FBuildingPage = true;
  PlacePage(rbVorPor->Checked());
  // Cleared before the call below, which would otherwise refuse and reset its list.
  FBuildingPage = false;
  wkComboBox3Change(nullptr);
}

void TPrintForm::rbVorLanClick(TObject* Sender) { rbVorPorClick(Sender); }

void TPrintForm::ClearPrintViewports() {
  TImageStore* s = storeOrNull();
  // Backwards, because each delete takes a control out of the panel and moves the later ones down.
  for (int i = VP_Back->ControlCount() - 1; i >= 0; --i) {
    auto* v = dynamic_cast<TFORM_MAIN*>(VP_Back->Controls(i));
    if (!v || v == SeriesViewport()) continue;
    if (s && v->FSeriesSlot != kEmptySlot && s->IsSeriesSlotUsed(v->FSeriesSlot)) ReleaseSeries(v->FSeriesSlot, v);
    delete v;
  }
}

void TPrintForm::wColorBtn3Click(TObject*) {
  TImageStore* s = storeOrNull();
  if (FJobRunning || !s) return;
  const std::vector<TFORM_MAIN*> page = TemplateViewports();
  for (auto it = page.rbegin(); it != page.rend(); ++it) {
    TFORM_MAIN* v = *it;
    if (v->FSeriesSlot == kEmptySlot || !s->IsSeriesSlotUsed(v->FSeriesSlot)) continue;
    // If two viewports show slot 6, the first pass frees nothing because the other still shows it;
    // the first is then emptied, and the second pass frees the slot.
    ReleaseSeries(v->FSeriesSlot, v);
    v->FSeriesSlot = kEmptySlot;
    v->UpdateScrollBar();
    v->RedrawViewport();
  }
}

void TPrintForm::wColorBtn2Click(TObject*) {
  auto* editor = new TCustomizeViewportForm(this);
  // On the monitor that shows the dialog.
  if (const TMonitorRecord* r = MonitorRecordAt(Left() + Width() / 2, Top() + Height() / 2)) CenterOnMonitor(editor, r);
  editor->Show();
}

int32_t TPrintForm::SlotImageCount(int32_t Slot) {
  TImageStore* s = storeOrNull();
  // No store, a slot out of range or a slot without a record all count as 0, so UpdatePageCount
  // may pass the result of ScoutSlotOf unchecked.
  const TSeriesRecord* series = s && Slot >= 0 && Slot < kEmptySlot ? s->SeriesRecords(Slot) : nullptr;
  return series ? series->ImageCount : 0;
}

// Gives kEmptySlot for an invalid slot and when the scouts would lie at kEmptySlot or beyond; with
// an offset of 1, slot 4 gives 5.
int32_t TPrintForm::ScoutSlotOf(int32_t Slot) {
  TImageStore* s = storeOrNull();
  const int32_t scouts = Slot + (s ? s->GetScoutSlotOffset() : 1);
  return Slot < 0 || Slot >= kEmptySlot || scouts >= kEmptySlot ? kEmptySlot : scouts;
}
