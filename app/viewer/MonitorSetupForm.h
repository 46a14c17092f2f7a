#pragma once
// The "Monitor Setup" window: finds the monitors, shows each as a tile, and hands the
// monitors that are switched on, ordered from left to right, to its caller.
#include "Blend.h"
#include "MonitorRecords.h"
#include "TButton.h"
#include "TForm.h"
#include "TLabel.h"
#include "TPanel.h"

#include <cstdint>
#include <memory>
#include <vector>

class TQRBMonitor;

// Posted by a tile to have its monitor split (WParam: its MonitorID) once the press
// that asked for it is handled, since the split rebuilds every tile.
constexpr UINT WM_SPLITMONITOR = WM_USER + 1;

class TQRBMonitorForm : public TForm {
public:
  // Bit 0 of Flags: automatic mode, in which a single monitor is chosen at once.
  TQRBMonitorForm(TComponent* AOwner, int Flags);

  // "Speichern" puts new records (at most Maximum, owned by the caller from then on)
  // into Table[0 ..] and their number into *Count. Closing the window any other way
  // leaves both as they are.
  void SetResultBuffers(std::unique_ptr<TMonitorRecord>* Table, int Maximum, int32_t* Count);

  // At the first showing: centres the window on Monitor (on the primary screen without
  // one), finds the monitors and shows their tiles; in automatic mode with one monitor,
  // saves and closes.
  void FormShow(TObject* Sender);
  void DetectMonitors();
  void BuildTiles();
  // Splits the monitor into two halves and shows the tiles anew; nothing when the
  // maximum is reached or no monitor has that MonitorID.
  void SplitMonitor(int32_t MonitorID);
  void SaveSelection();
  // The menu side of the tile of that monitor, 0 when there is none.
  int32_t TileMenuSide(int32_t MonitorID) const;
  // Whether the tile of that monitor is switched on; false when there is none.
  bool TileEnabled(int32_t MonitorID) const;
  // Drags the window with the pointer.
  void TitleMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void CloseLabelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // The tiles, one per record, in the order of Monitors.
  const std::vector<TQRBMonitor*>& Tiles() const { return FTiles; }

  // The monitors found, halves of wide ones counted; at most MaxMonitors.
  std::vector<TMonitorRecord> Monitors;
  bool AutoSave;
  // The monitor of the toolbar that opened the window; none at the first start.
  const TMonitorRecord* Monitor = nullptr;

  TPanel* TitlePanel;
  TwBlendPaint* TitleGradient;
  TLabel* TitleLabel;
  TLabel* CloseLabel;
  TPanel* TileArea;
  TButton* SaveButton;
  TLabel* HintLabel;

protected:
  void WndProc(TMessage& Message) override;

private:
  TTileChoices TileChoices() const;
  void DeleteTiles();
  std::unique_ptr<TMonitorRecord>* FResultTable = nullptr;
  int FResultMaximum = 0;
  int32_t* FResultCount = nullptr;
  bool FShownOnce = false;
  std::vector<TQRBMonitor*> FTiles;
};
