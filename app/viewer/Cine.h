#pragma once
// The cine window ("Cine Mode", ControlTable 13): starts and stops cine on the active
// viewport, sets its delay, and holds the two options the cine loop reads on every step.
#include "IToolWindows.h"
#include "TForm.h"

class TLabel;
class TPanel;
class TSpeedButton;
class TwBlendPaint;
class TwkCheckBox;
class TwSlideBar;

class TCineForm : public TForm, public ICineOptions {
public:
  explicit TCineForm(TComponent* AOwner);
  ~TCineForm() override;

  // The slide bar moved: the active viewport's delay.
  void SpeedChange(TObject* Sender);
  // Start: runs cine on the active viewport; returns when it ends.
  void SpeedButton27Click(TObject* Sender);
  // Stop: the running loop ends after its current step.
  void SpeedButton20Click(TObject* Sender);
  void Label7Click(TObject* Sender);
  void wBlendPaint1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  bool SmoothSteps() const override;
  bool RunBackward() const override;
  void ShowCineDelay(int32_t Delay) override;

  TPanel* Panel1;
  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label7;
  TSpeedButton* SpeedButton27;
  TSpeedButton* SpeedButton20;
  TLabel* Label72;
  TwSlideBar* Speed;
  TLabel* Label75;
  TLabel* Label76;
  TwkCheckBox* cbRunBackward;
  TwkCheckBox* cbSmooth;

private:
  bool FShowingDelay = false;  // the slide bar follows a viewport: its change sets nothing
};
