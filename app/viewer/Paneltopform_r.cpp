#include "Paneltopform_r.h"

#include "MonitorList.h"
#include "MonitorSetupForm.h"
#include "QVLanguage.h"
#include "TSettingsFile.h"

#include <array>

TNEWTOPFORM_R::TNEWTOPFORM_R(TComponent* AOwner) : TForm(AOwner) {
  Name = "NEWTOPFORM_R";
  SetBorderStyle(bsNone);
  SpeedButton10 = new TSpeedButton(this);
  SpeedButton10->Name = "SpeedButton10";
  SpeedButton10->SetParent(this);
  SpeedButton10->SetAllowAllUp(true);
  SpeedButton10->Hint = LanguageText(163, "Monitoreinstellungen");
  SpeedButton10->ShowHint = true;
  SpeedButton10->OnClick = [this](TObject* Sender) { SpeedButton10Click(Sender); };
}

void TNEWTOPFORM_R::SpeedButton10Click(TObject*) {
  std::array<std::unique_ptr<TMonitorRecord>, MaxMonitors> table;
  int32_t count = -1;
  std::unique_ptr<TQRBMonitorForm> setup(new TQRBMonitorForm(this, 2));
  setup->SetResultBuffers(table.data(), MaxMonitors, &count);
  setup->ShowModal();
  setup->Close();
  setup.reset();
  if (count != -1) SaveMonitorSettings(table.data(), count);
}

void TNEWTOPFORM_R::SaveMonitorSettings(const std::unique_ptr<TMonitorRecord>* Table, int32_t Count) {
  TSettingsFile().SaveMonitorSettings(Table, Count);
}
