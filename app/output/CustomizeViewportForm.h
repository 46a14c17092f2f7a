#pragma once
// The print-template editor: a model of the paper page divided into a grid of cells,
// on which the user marks viewports cell by cell, gives each an image grid and
// display options, links pairs of viewports whose scout lines show in each other,
// and saves the result under a name in vorlagen.ini.
#include "Blend.h"
#include "TForm.h"
#include "TGroupBox.h"
#include "TImage.h"
#include "TLabel.h"
#include "TPanel.h"
#include "TemplateDraft.h"
#include "wAnimate.h"
#include "wBtn2.h"
#include "wEdit.h"

#include <string>

class TCustomizeViewportForm : public TForm {
public:
  static constexpr TColor PageColor = 0x00C0C0C0;
  static constexpr TColor SelectedColor = 0x00FFCF9F;
  static constexpr TColor ViewportColor = 0x00C1844D;
  static constexpr TColor GridColor = 0x00888888;
  static constexpr TColor LinkColor = 0x000000FF;

  explicit TCustomizeViewportForm(TComponent* AOwner);

  // Form shown: the rounded region, and the template list read anew.
  void FormShow(TObject* Sender);
  void PageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OrientationClick(TObject* Sender);
  void GridEditChange(TObject* Sender);
  void OptionsChange(TObject* Sender);
  void DeleteViewportClick(TObject* Sender);
  void RemoveLinksClick(TObject* Sender);
  void RemoveAllLinksClick(TObject* Sender);

  void SaveTemplate();
  void DeleteTemplate();
  void NewTemplate();
  void LoadTemplate();
  // Portrait: the page image 351 x 492, else 492 x 351; starts a new template.
  void SetOrientation(bool Portrait);
  // The grid edits' numbers (1 for what is no positive number) on a fresh page.
  void ApplyGridSize();

  // vorlagen.ini of the user folder.
  std::string FreeTemplateSection() const;
  bool TemplateExists(const std::string& Name) const;
  void EraseTemplateSection(const std::string& Name) const;
  void WriteTemplate(const std::string& Section) const;

  // The working copy; the page image shows it.
  TTemplateDraft Draft;
  // Set while the editor puts values into its own controls, so that their change
  // handlers do not write back. Shared by all editors.
  static bool Filling;

  TPanel* TitlePanel;
  TwNWBlendPaint* TitleGradient;
  TLabel* TitleLabel;
  TLabel* CloseLabel;
  TPanel* ClientPanel;
  TPanel* PagePanel;
  TImage* PageImage;
  TGroupBox* PageGroup;
  TwkRadioButton* PortraitRadio;
  TwkRadioButton* LandscapeRadio;
  TwkEdit* GridColumnsEdit;
  TwkEdit* GridRowsEdit;
  TGroupBox* TemplateGroup;
  TwkEdit* NameEdit;
  TwColorBtn* SaveButton;
  TwkComboBox* TemplateList;
  TwColorBtn* DeleteButton;
  TwColorBtn* NewButton;
  TGroupBox* ViewportGroup;
  TwkCheckBox* ShowScoutBox;
  TwkCheckBox* ShowScaleBox;
  TwkCheckBox* ShowTextBox;
  TwkCheckBox* ShowAnnotationsBox;
  TwkCheckBox* ShowOrientationBox;
  TwkCheckBox* ShowPaletteBox;
  TwkComboBox* LayoutList;
  TwColorBtn* DeleteViewportButton;
  TGroupBox* LinksGroup;
  TwColorBtn* RemoveLinksButton;
  TwColorBtn* RemoveAllLinksButton;
  TLabel* LinksLabel;

private:
  TCanvas* PageCanvas() const;
  TDraftOptions CurrentOptions() const;
  void PressResult(TPagePress Result);
  void RefillTemplateList();
  void FillPage();
  void DrawGrid();
  void DrawViewports();
  void DrawPage();
  void PageChanged();
};
