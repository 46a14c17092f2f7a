#include "Printf.h"

#include "FormTables.h"
#include "MessageBox.h"
#include "Printernotifythread.h"
#include "PrintDocument.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TFont.h"
#include "ThemeColors.h"

#include <algorithm>
#include <memory>
#include <vector>

TStringList* PrinterNames = nullptr;
HDC PrinterDC = nullptr;
TPrinterNotifythread* PrinterWatcher = nullptr;

namespace {

constexpr size_t PrintFormSlot = 17;

// Stopped watchers, kept until their threads have ended: a watcher may be stopped from
// inside its own callback.
std::vector<std::unique_ptr<TPrinterNotifythread>>& stoppedWatchers() {
  static auto* list = new std::vector<std::unique_ptr<TPrinterNotifythread>>;
  return *list;
}

void reapWatchers() {
  auto& list = stoppedWatchers();
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w->Finished(); }), list.end());
}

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

TPrintForm::TPrintForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "PrintForm";
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(742);
  SetClientHeight(562);
  SetColor(DialogBackColor);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  BACKGROUND = new TPanel(this);
  BACKGROUND->SetParent(this);
  BACKGROUND->SetAlign(alClient);
  BACKGROUND->SetBevelOuter(bvNone);
  BACKGROUND->SetCaption("");
  BACKGROUND->SetColor(DialogBackColor);

  Panel1 = new TPanel(this);
  Panel1->SetParent(BACKGROUND);
  Panel1->SetBounds(16, 48, 500, 500);
  Panel1->SetBevelOuter(bvRaised);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetCaption("");
  Panel1->SetColor(clGray);
  VP_Back = new TPanel(this);
  VP_Back->SetParent(Panel1);
  VP_Back->SetBounds(71, 4, 352, 492);
  VP_Back->SetBevelOuter(bvNone);
  VP_Back->SetCaption("");
  VP_Back->SetColor(clBlack);

  GroupBox3 = makeGroup(this, BACKGROUND, 530, 296, 201, 94, LanguageText(101, " Drucker Auswahl "));
  PrinterList = new TwkComboBox(this);
  PrinterList->SetParent(GroupBox3);
  PrinterList->SetStyle(csDropDownList);
  PrinterList->SetBounds(16, 24, 177, 21);
  PrinterList->SetColor(DialogAccentColor);
  // Dark text: the drop-down list shows the style's own face, not the accent colour.
  PrinterList->SetParentFont(false);
  PrinterList->Font()->Assign(*Font());
  PrinterList->OnChange = [this](TObject* Sender) { PrinterListChange(Sender); };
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
}

TPrintForm::~TPrintForm() {
  if (ControlTable[PrintFormSlot] == this) ControlTable[PrintFormSlot] = nullptr;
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
  Application->ProcessMessages();
  SelectPrinter(PrinterList->ItemIndex());
}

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
  watcher->Start();
  PrinterWatcher = watcher;

  HANDLE printer = nullptr;
  PRINTER_DEFAULTS defaults;
  defaults.DesiredAccess = PRINTER_ACCESS_USE;
  if (!OpenPrinter(name, &printer, &defaults)) {
    MessageBox(Handle(), "Dieser Drucker kann nicht verwendet werden! Bitte wählen Sie einen anderen Drucker aus.",
               "", MB_OK);
    PrinterNames->Delete(Index);
    if (Index < PrinterList->Items()->Count()) PrinterList->Items()->Delete(Index);
    return;
  }
  PRINTER_INFO_2 info;
  GetPrinter(printer, info);
  const std::string p = PrinterStatusText(info.Status);
  const std::string j = JobStatusText(FirstJobStatus(printer));
  std::string status = p;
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
    info.pDevMode->dmOrientation =
        VP_Back->Width() < VP_Back->Height() ? short(DMORIENT_PORTRAIT) : short(DMORIENT_LANDSCAPE);
    SetPrinter(printer, info, 0);
  }
  ClosePrinter(printer);
}

DWORD TPrintForm::FirstJobStatus(HANDLE Printer) {
  std::vector<JOB_INFO_2> jobs;
  if (!EnumJobs(Printer, 0, 20, jobs) || jobs.empty()) return 0;
  return jobs.front().Status;
}

std::string TPrintForm::PrinterStatusText(DWORD Status) { return statusText(Status, PrinterTexts); }

std::string TPrintForm::JobStatusText(DWORD Status) { return statusText(Status, JobTexts); }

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

void PrinterChangedCallback() {
  auto* form = dynamic_cast<TPrintForm*>(ControlTable[PrintFormSlot]);
  if (!form || form->FJobRunning) return;
  form->SelectPrinter(form->PrinterList->ItemIndex());
}
