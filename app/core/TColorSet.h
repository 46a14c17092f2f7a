#pragma once
// The settings dialog "Einstellungen": six tabs over the keys of ViewerSettings and
// WebPortal in qorbo.ini. The controls and the process-wide settings move together
// through the live handlers; each tab's "Speichern" writes that tab's keys, and
// "Standard Werte" puts the tab's controls back to fixed values (the live handlers
// carry them on into the settings).
#include "Blend.h"
#include "TEdit.h"
#include "TForm.h"
#include "TLabel.h"
#include "TPageControl.h"
#include "TSpeedButton.h"
#include "wAnimate.h"
#include "wBtn2.h"
#include "wEdit.h"

#include <array>
#include <cstdint>

// Set while the first showing fills the controls: the change and click handlers that
// test it leave the settings alone meanwhile. Shared by every instance.
extern bool ColorSetFilling;

class TColorSet : public TForm {
public:
  explicit TColorSet(TComponent* AOwner);

  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label7;
  TPageControl* ConfigPage;

  TTabSheet* ElTabSheet1;
  TwkColorComboBox* wkColorComboBox1;
  TwkColorComboBox* wkColorComboBox2;
  TwkColorComboBox* wkColorComboBox3;
  TwkColorComboBox* wkColorComboBox4;
  TwkColorComboBox* wkColorComboBox5;
  TLabel* Label53;
  TLabel* Label72;
  TLabel* Label54;
  TLabel* Label1;
  TLabel* Label2;
  TwColorBtn* wColorBtn1;
  TwColorBtn* wColorBtn4;

  TTabSheet* ElTabSheet2;
  TEdit* ed_DownPath;
  TEdit* ed_MaxDown;
  TEdit* ed_UpServer;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TwkCheckBox* cbUpStart;
  TwkCheckBox* cbNeverUse;
  TwkCheckBox* cbAutoLoad;
  TLabel* Label11;
  TwColorBtn* wColorBtn2;

  // Rows: programme start, CT / MR, other studies; columns: one pane, two side by
  // side, two stacked, four.
  TTabSheet* ElTabSheet3;
  TSpeedButton* PS_BUTTON_1;
  TSpeedButton* PS_BUTTON_1X1;
  TSpeedButton* PS_BUTTON_1X1U;
  TSpeedButton* PS_BUTTON_2X2;
  TSpeedButton* CM_BUTTON_1;
  TSpeedButton* CM_BUTTON_1X1;
  TSpeedButton* CM_BUTTON_1X1U;
  TSpeedButton* CM_BUTTON_2X2;
  TSpeedButton* AN_BUTTON_1;
  TSpeedButton* AN_BUTTON_1X1;
  TSpeedButton* AN_BUTTON_1X1U;
  TSpeedButton* AN_BUTTON_2X2;
  // The "_set" twins, in the same rows and columns; a shown twin marks its button.
  std::array<std::array<TSpeedButton*, 4>, 3> ViewportButtons{};
  std::array<std::array<TSpeedButton*, 4>, 3> ViewportTwins{};
  TLabel* Label8;
  TLabel* Label9;
  TLabel* Label10;
  TwColorBtn* wColorBtn5;
  TwColorBtn* wColorBtn6;

  TTabSheet* ElTabSheet5;
  TwkCheckBox* wkCheckBox1;
  TwkCheckBox* wkCheckBox2;
  TwkCheckBox* wkCheckBox3;
  TwkCheckBox* wkCheckBox4;
  TwkRadioButton* wkRadioButton1;
  TwkRadioButton* wkRadioButton2;
  TwColorBtn* wColorBtn9;
  TwColorBtn* wColorBtn8;

  TTabSheet* ElTabSheet4;
  TLabel* Label12;
  TwkRadioButton* SyncAuto;
  TwkRadioButton* SyncMan;
  TwkCheckBox* SyncCW;
  TwkCheckBox* SyncZoom;
  TwColorBtn* wColorBtn3;
  TwColorBtn* wColorBtn7;

  TTabSheet* Misc;
  TEdit* edSmoothFak;
  TLabel* Label13;
  TLabel* Label17;  // "%"
  TLabel* Label14;
  TwkRadioButton* wkRadioButton3;
  TwkRadioButton* wkRadioButton4;
  TEdit* edEdgeDivisor;
  TEdit* edEdgeBase;
  TLabel* Label15;
  TLabel* Label16;
  TwColorBtn* wColorBtn10;
  TwColorBtn* wColorBtn11;

  void FormShow(TObject* Sender);
  void Label6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Label7Click(TObject* Sender);

  // Live handlers.
  void wkColorComboBox1Change(TObject* Sender);
  void PS_BUTTON_1Click(TObject* Sender);
  void SelectViewportButton(int Row, int Column);
  void wkCheckBox1Click(TObject* Sender);
  void SyncAutoClick(TObject* Sender);
  void SyncManClick(TObject* Sender);
  void SyncCWClick(TObject* Sender);
  void SyncZoomClick(TObject* Sender);
  void edSmoothFakChange(TObject* Sender);
  void wkRadioButton3Click(TObject* Sender);
  void edEdgeDivisorChange(TObject* Sender);
  void edEdgeBaseChange(TObject* Sender);
  // Leaving an edge edit shows the value that counts.
  void edEdgeExit(TObject* Sender);

  // "Standard Werte".
  void wColorBtn1Click(TObject* Sender);
  void wColorBtn5Click(TObject* Sender);
  void wColorBtn9Click(TObject* Sender);
  void wColorBtn3Click(TObject* Sender);
  void GLclick(TObject* Sender);

  // "Speichern": each writes its tab's keys into the user's qorbo.ini. A file that
  // cannot be opened or written raises the class library's file error.
  void wColorBtn4Click(TObject* Sender);
  void wColorBtn2Click(TObject* Sender);
  void wColorBtn6Click(TObject* Sender);
  void wColorBtn8Click(TObject* Sender);
  void wColorBtn7Click(TObject* Sender);
  void wColorBtn11Click(TObject* Sender);

private:
  std::array<TwkColorComboBox*, 5> colourBoxes() const;
  // The colour a box stands for: its selection, or, while it has none, the colour
  // it could not select when it was filled.
  TColor boxColour(size_t Box) const;
  // The user picked a colour from the box Sender: it replaces one the box could not list.
  void colourPicked(TObject* Sender);
  // Keeps the boxes that stand for a colour they could not list without a selection.
  void keepUnlistedColours();
  // Hides the row's twins and shows the one of the column (none outside 0 to 3).
  void showViewportTwin(int Row, int32_t Column);
  // Sets the full-redraw flag of every visible viewport and repaints it.
  void redrawAllViewports();

  bool FFilled = false;
  std::array<TColor, 5> FUnlistedColours{};
  std::array<bool, 5> FHasUnlistedColour{};
};
