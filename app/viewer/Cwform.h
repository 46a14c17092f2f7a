#pragma once
// The window-preset window ("Center / Window", ControlTable 11): ten named presets of
// window width and centre held in the captions of its rows, and the own window of the
// active series' first image. A row click applies its preset to the active series,
// "Original:" gives every image its own window back, "Edit" opens the preset editor.
#include "IToolWindows.h"
#include "TForm.h"
#include "TWindowPresetLabels.h"

#include <array>
#include <cstdint>
#include <string>

class TChangeCWFormSave;
class TLabel;
class TPanel;
class TwBlendPaint;
class TwColorBtn;

class TChangeCWForm : public TForm, public IPresetWindow {
public:
  explicit TChangeCWForm(TComponent* AOwner);
  ~TChangeCWForm() override;

  // A click on row n (its panel or one of its labels, Tag n): its width and centre
  // to the active series.
  void labCW1Click(TObject* Sender);
  // The "Original:" row: every image its own window.
  void Label103Click(TObject* Sender);
  // An "Edit" button (Tag n): a new editor for preset n beside the window.
  void wColorBtn5Click(TObject* Sender);
  void Label7Click(TObject* Sender);
  void Label6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // Row n (1 .. 10) takes the description and the numbers as decimal texts.
  void SetPresetRow(int32_t N, const std::string& Description, int32_t Width, int32_t Centre);

  void ShowPresets(const TWindowPresetLabels& Presets) override;
  TWindowPresetLabels PresetLabels() const override;
  void ShowOriginalWindow(int32_t Width, int32_t Centre) override;

  TPanel* Panel1;
  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label7;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  // Index 1 .. 10: the rows (Panel22, Panel24 .. Panel32), their labels and "Edit"
  // buttons (wColorBtn5 .. wColorBtn14).
  std::array<TPanel*, 11> RowPanels{};
  std::array<TLabel*, 11> labCW{};
  std::array<TLabel*, 11> labC{};
  std::array<TLabel*, 11> labL{};
  std::array<TwColorBtn*, 11> EditButtons{};
  TPanel* Panel33;
  TLabel* Label103;
  TLabel* labCO;
  TLabel* labLO;
  TwColorBtn* wColorBtn15;
};

// The open preset editor, or null.
extern TChangeCWFormSave* PresetEditor;
