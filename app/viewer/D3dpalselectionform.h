#pragma once
// The palette list of the 3D view "Palettenauswahl": the palettes that d3dsettings.ini
// of the program folder names, from number 2 on. OK or a double click writes the
// chosen number to the caller's integer and closes the window.
#include "TForm.h"

#include <cstdint>
#include <vector>

class TLabel;
class TListView;
class TPanel;
class TwBlendPaint;
class TwColorBtn;

class Td3dPalSelection : public TForm {
public:
  // Result: where the chosen number goes; null writes nothing.
  explicit Td3dPalSelection(TComponent* AOwner, int32_t* Result = nullptr);

  // Fills the list from [MPRPalette] of d3dsettings.ini: entries 2, 3, ... up to the
  // first empty _FILE.
  void ReadPaletteList();
  void ListView1DblClick(TObject* Sender);
  void wColorBtn18Click(TObject* Sender);  // OK
  void wColorBtn16Click(TObject* Sender);  // Abbrechen
  void Label7Click(TObject* Sender);
  void Label6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // The palette number of each list item, in list order.
  const std::vector<int32_t>& PaletteNumbers() const { return FNumbers; }

  TPanel* Panel1;
  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label7;
  TListView* ListView1;
  TwColorBtn* wColorBtn16;
  TwColorBtn* wColorBtn18;

private:
  // Writes the selected item's number and closes; nothing without a selection.
  void TakeSelection();
  int32_t* FResult;
  std::vector<int32_t> FNumbers;
};
