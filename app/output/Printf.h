#pragma once
// The print dialog: the page image with its viewports on the left, the printer choice
// with the printer's status, resolution and paper on the right. Its printer group lists
// the machine's printers, shows the chosen printer's state and keeps a watcher on it,
// whose callback chooses the printer again when the printer changes.
#include "Gdi.h"
#include "TForm.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TPanel.h"
#include "TStringList.h"
#include "WinSpool.h"
#include "wEdit.h"

#include <string>

class TPrinterNotifythread;

class TPrintForm : public TForm {
public:
  explicit TPrintForm(TComponent* AOwner);
  // Stops the printer watcher, frees PrinterNames, deletes PrinterDC.
  ~TPrintForm() override;

  // Builds PrinterNames and the items of PrinterList.
  void FillPrinterList();
  // Makes printer Index the chosen one: status labels, PrinterDC, watcher. Nothing
  // for an index outside the list.
  void SelectPrinter(int Index);
  void PrinterListChange(TObject* Sender);
  // The context of printer Index with its current defaults; 0 on failure.
  HDC CreatePrinterDC(int Index);
  // Writes the orientation of the page image into this process's defaults of printer Index.
  void SetPrinterOrientation(int Index);
  DWORD FirstJobStatus(HANDLE Printer);
  static std::string PrinterStatusText(DWORD Status);
  static std::string JobStatusText(DWORD Status);
  static std::string PaperFormatText(const DEVMODE& DevMode);

  TPanel* BACKGROUND;
  TPanel* Panel1;
  TPanel* VP_Back;
  TGroupBox* GroupBox3;
  TwkComboBox* PrinterList;
  TLabel* Label8;
  TLabel* Jobcount;
  TLabel* Label6;
  TLabel* PrintStatus;
  TGroupBox* DruckUeber;
  TLabel* Label4;
  TLabel* lblSITECOUNT;
  TLabel* Label2;
  TLabel* lblRes;
  TLabel* Label7;
  TLabel* lblFormat;

  bool FShownOnce = false;
  bool FActivatedOnce = false;
  bool FJobRunning = false;
  bool FBuildingPage = false;
};

// The printers in the order of the spooler; entry i belongs to item i of PrinterList.
extern TStringList* PrinterNames;
// The chosen printer's context, 0 when none.
extern HDC PrinterDC;
// The watcher of the chosen printer.
extern TPrinterNotifythread* PrinterWatcher;

// The watcher's callback (main thread): chooses the dialog's printer again, unless a
// print job runs.
void PrinterChangedCallback();
