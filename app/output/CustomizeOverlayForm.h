#pragma once
// The overlay editor: for one section of overlay.ini, the grid laid over the image,
// the font, and the text items, each a DICOM tag placed on the grid by dragging.
// The editor works on its own copy of a layout; only saving and deleting touch the
// file, after which the layout table is read again.
#include "Blend.h"
#include "TForm.h"
#include "TGroupBox.h"
#include "TImage.h"
#include "TLabel.h"
#include "TOverlayLayout.h"
#include "TPanel.h"
#include "wAnimate.h"
#include "wBtn2.h"
#include "wEdit.h"

#include <cstdint>
#include <string>

// A group or element number: a whole number from 1 to 0xFFFF, decimal or
// hexadecimal after "0x" or "$".
bool ParseOverlayTag(const std::string& Text, int32_t& Value);
// "0x" and at least four upper-case hexadecimal digits.
std::string OverlayTagText(int32_t Value);
// The value of an item key: row, column, group, element, kind, text, styles, format.
std::string OverlayItemValue(const TOverlayItem& Item);

// The item text edit: a comma would split the item's fields in the file, so the edit
// drops every comma, typed or pasted.
class TOverlayTextEdit : public TwkEdit {
public:
  using TwkEdit::TwkEdit;

protected:
  void Change() override;
};

class TCustomizeOverlayForm : public TForm {
public:
  static constexpr TColor GridBackColor = 0x00000000;
  static constexpr TColor GridLineColor = 0x00585858;
  static constexpr TColor ItemColor = 0x00FFFFFF;
  static constexpr TColor SelectedItemColor = 0x000000FF;

  explicit TCustomizeOverlayForm(TComponent* AOwner);
  // A new editor owned by Owner, shown without being modal; closing only hides it.
  static TCustomizeOverlayForm* ShowNew(TComponent* Owner);

  void FormShow(TObject* Sender);
  void GridEditChange(TObject* Sender);
  void FontChange(TObject* Sender);
  void ItemControlChange(TObject* Sender);
  void GridMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void GridMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void GridMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  void SaveLayout();
  void DeleteLayout();
  void NewLayout();
  void LoadLayout();
  void AddItem();
  void DeleteItem();
  void SetRoundedRegion();

  // Every record of the layout table is taken: a new name finds no room.
  static bool LayoutTableFull();
  // overlay.ini of the user folder; section names match without regard to case.
  static bool LayoutExists(const std::string& Name);
  static void EraseLayoutSection(const std::string& Name);
  void WriteLayout() const;

  // The layout in work; its items are the items in use.
  TOverlayLayout Layout;
  int32_t GridColumns = 30;
  int32_t GridRows = 30;
  int32_t SelectedItem = -1;
  bool Grabbed = false;
  bool Moving = false;
  bool Filling = false;

  TPanel* TitlePanel;
  TwNWBlendPaint* TitleGradient;
  TLabel* TitleLabel;
  TLabel* CloseLabel;
  TPanel* ClientPanel;
  TPanel* PagePanel;
  TImage* GridImage;
  TGroupBox* GridGroup;
  TwkEdit* GridColumnsEdit;
  TwkEdit* GridRowsEdit;
  TwkFontComboBox* FontList;
  TwkEdit* FontSizeEdit;
  TGroupBox* LayoutGroup;
  TwkEdit* NameEdit;
  TwColorBtn* SaveButton;
  TwkComboBox* LayoutList;
  TwColorBtn* DeleteButton;
  TwColorBtn* NewButton;
  TGroupBox* ItemGroup;
  TwkEdit* GroupEdit;
  TwkEdit* ElementEdit;
  TwkEdit* DescEdit;
  TOverlayTextEdit* TextEdit;
  TwkCheckBox* BoldBox;
  TwkCheckBox* UnderlineBox;
  TwkCheckBox* ItalicBox;
  TwkCheckBox* StrikeOutBox;
  TwkRadioButton* NumberRadio;
  TwkRadioButton* TextRadio;
  TwkRadioButton* DateRadio;
  TwkRadioButton* TimeRadio;
  TwColorBtn* AddItemButton;
  TwColorBtn* DeleteItemButton;

private:
  TCanvas* GridCanvas() const;
  int GridWidth() const;
  int GridHeight() const;
  void RefillLayoutList();
  void ApplyGridSize();
  void FillGrid();
  void DrawGrid();
  void DrawItems();
  void DrawAll();
  void SelectItem(int32_t Index);
  void WriteItemFields();
  void ResetLayout();
  // The font face the editor stands on: the list's choice, else the working one.
  std::string ChosenFont() const;
  // The text drawn for an item and the box it covers on the grid image.
  static std::string ShownText(const TOverlayItem& Item);
  TRect ItemBox(const TOverlayItem& Item);
  TPoint PressPoint;
};
