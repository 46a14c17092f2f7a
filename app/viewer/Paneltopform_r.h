#pragma once
// The toolbar of a monitor, as far as it exists yet: its monitor button.
#include "IToolbar.h"
#include "TForm.h"
#include "TMonitorRecord.h"
#include "TSpeedButton.h"

#include <cstdint>
#include <memory>

class TNEWTOPFORM_R : public TForm, public IToolbar {
public:
  explicit TNEWTOPFORM_R(TComponent* AOwner);

  // The MonitorID of the toolbar's monitor, its 0-based index.
  int32_t MonitorIndex = 0;

  // "Monitoreinstellungen".
  TSpeedButton* SpeedButton10;

  // Runs the monitor setup and writes the choice, if one was saved, for the next start;
  // the running layout stays as it is.
  void SpeedButton10Click(TObject* Sender);
  // Writes the records Table[0] to Table[Count - 1] into [MonitorSettings] of the
  // user's qorbo.ini.
  void SaveMonitorSettings(const std::unique_ptr<TMonitorRecord>* Table, int32_t Count);
};
