#pragma once
// The toolbar of a monitor: a row of menu tabs above pages of square buttons, and the
// window buttons at its right edge. Its buttons act on the active viewport, on every
// viewport, on the tool windows or on its own monitor's windows.
#include "IToolbar.h"
#include "TForm.h"
#include "TMonitorRecord.h"
#include "TSpeedButton.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class IViewport;
class TBitBtn;
class TFORM_MAIN;
class TPanel;
class TwBlendPaint;
class TwColorBtn;

class TNEWTOPFORM_R : public TForm, public IToolbar {
public:
  explicit TNEWTOPFORM_R(TComponent* AOwner);

  // The page last shown, 1 to 7 (any other number shows nothing).
  int32_t FCurrentPage = 1;
  // The MonitorID of the toolbar's monitor, its 0-based index.
  int32_t FMonitor = 0;

  // ---- form and pages ----
  void ApplyLanguage();
  void ShowMenuPage(int32_t Page) override;
  void MENU1Click(TObject* Sender);
  void MENU2Click(TObject* Sender);
  void MENU3Click(TObject* Sender);
  void MENU4Click(TObject* Sender);
  void MENU5Click(TObject* Sender);
  void MENU6Click(TObject* Sender);
  void MENU7Click(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormResize(TObject* Sender);
  // Small monitors (800 x 600 or less on either side) get narrower tabs and buttons,
  // larger ones the full ones; chosen again whenever the monitor's size changes.
  void CompactForSmallMonitor();
  // After the host changed: the compact or full form, the page, and the window that
  // holds the viewer area fitted again.
  void FitToHost() override;
  // The monitor of the toolbar that holds the control (it or one of its 20 nearest
  // parents); -1 when it lies on no toolbar.
  static int32_t MonitorOfSender(TObject* Sender);

  // ---- window buttons and help ----
  void BitBtn4Click(TObject* Sender);  // quit
  void BitBtn6Click(TObject* Sender);  // minimise
  void BitBtn7Click(TObject* Sender);  // information
  // The tabs and the window buttons take the keyboard focus when pressed: it goes back
  // to the active viewport, whose image keys then work on, also once a window that they
  // open is gone.
  void FocusActiveViewport();
  void HelpButtonClick(TObject* Sender);

  // ---- tools ----
  // Sets the tool on every viewport of every monitor, the compare tool's and the
  // print page's.
  static void BroadcastTool(int32_t Tool);
  void NormalCursorClick(TObject* Sender);

  // ---- image operations of page 2 ----
  void SpeedButton15Click(TObject* Sender);  // flip top to bottom
  void SpeedButton24Click(TObject* Sender);  // mirror left to right
  void SpeedButton25Click(TObject* Sender);  // -90 degrees
  void SpeedButton26Click(TObject* Sender);  // +90 degrees
  void SpeedButton13Click(TObject* Sender);  // invert

  // ---- zoom, annotations and display toggles ----
  void SpeedButton41Click(TObject* Sender);  // zoom 100 %
  void SpeedButton40Click(TObject* Sender);  // fit
  void SpeedButton51Click(TObject* Sender);  // delete all annotations of the series
  void SpeedButton31Click(TObject* Sender);  // scout inside the image
  void SpeedButton3Click(TObject* Sender);   // scout lines of the series
  void SpeedButton7Click(TObject* Sender);   // keep scout lines
  void SpeedButton32Click(TObject* Sender);  // orientation letters
  void SpeedButton33Click(TObject* Sender);  // scale
  void SpeedButton35Click(TObject* Sender);  // overlay texts
  void SpeedButton21Click(TObject* Sender);  // on-image buttons
  void SpeedButton12Click(TObject* Sender);  // histogram
  void SpeedButton61Click(TObject* Sender);  // link the series
  void ToggleEdgesClick(TObject* Sender);

  // "Monitoreinstellungen": runs the monitor setup and writes the choice, if one was
  // saved, for the next start; the running layout stays as it is.
  void SpeedButton10Click(TObject* Sender);
  // Writes the records Table[0] to Table[Count - 1] into [MonitorSettings] of the
  // user's qorbo.ini.
  void SaveMonitorSettings(const std::unique_ptr<TMonitorRecord>* Table, int32_t Count);

  // ---- tool windows, editors, reports, portal viewer and lookup table ----
  void SpeedButton17Click(TObject* Sender);  // window presets
  void SpeedButton11Click(TObject* Sender);  // cine
  void SpeedButton46Click(TObject* Sender);  // smoothing
  void SpeedButton45Click(TObject* Sender);  // settings dialog
  void BlendClick(TObject* Sender);          // compare tool
  void SpeedButton20Click(TObject* Sender);  // print dialog
  void SpeedButton58Click(TObject* Sender);  // user palette
  void SpeedButton22Click(TObject* Sender);  // a new print-template editor
  void SpeedButton27Click(TObject* Sender);  // a new overlay editor
  // Shows a new editor, owned by this toolbar's viewer window and centred on the
  // monitor of the control that asked for it.
  void ShowEditor(TForm* Editor, TObject* Sender);
  void SpeedButton28Click(TObject* Sender);  // report window on or off
  void SpeedButton29Click(TObject* Sender);  // print the shown report
  void SpeedButton5Click(TObject* Sender);   // portal viewer on or off
  void MainButLUT2Click(TObject* Sender);    // the other lookup table
  // A message box "xLumo - Err" (error icon) or "xLumo - Info" with OK.
  static void ShowReportMessage(bool Error, const std::string& Text);
  // Writes Lut to [ViewerSettings] of the user's qorbo.ini; a failure is traced.
  static void SaveLutSetting();

  // ---- viewer area: it holds the viewports, the report window, the portal viewer or
  // the 3D view of a monitor, one at a time ----
  // Hides the monitor's report window when it shows and closes the report selection.
  void HideReportWindow(int32_t Monitor);
  bool CloseReportWindow(int32_t Monitor) override;
  void ShowReportWindow(int32_t Monitor) override;
  // Hides the monitor's portal viewer when it shows.
  void HidePortalViewer(int32_t Monitor);
  // Closes the monitor's 3D view and brings its viewports back; nothing when the
  // view is not visible.
  void Close3DView(int32_t Monitor) override;
  // The monitor's report window, portal viewer or 3D view, whichever shows, over its
  // viewer area of today (the 3D view as low as it was opened).
  void FitViewerArea(int32_t Monitor);

  // ---- 3D view of page 2 ----
  // Open buttons: the view over the viewer area with the active viewport's series, or,
  // when it is open, another mode and palette of the same series.
  void SpeedButton18Click(TObject* Sender);  // 2D MPR
  void SpeedButton66Click(TObject* Sender);  // 3D MPR
  void SpeedButton67Click(TObject* Sender);  // 2D MIP
  void SpeedButton68Click(TObject* Sender);  // 3D MIP
  void SpeedButton69Click(TObject* Sender);  // 2D VOL
  void SpeedButton70Click(TObject* Sender);  // 3D VOL
  // Palette buttons of the 2D row (mode 3) and the 3D row (mode 2).
  void SpeedButton72Click(TObject* Sender);
  void SpeedButton73Click(TObject* Sender);
  void SpeedButton71Click(TObject* Sender);  // "Schließen"
  // Hidden on/off buttons: 3D MPR, 2D MPR, 3D VOL, 2D MIP (modes 0 to 3).
  void SpeedButton62Click(TObject* Sender);
  void SpeedButton63Click(TObject* Sender);
  void SpeedButton64Click(TObject* Sender);
  void SpeedButton65Click(TObject* Sender);

  // ---- controls ----
  TPanel* PAN_MENU_BACKGROUND;
  TPanel* Panel1;
  TwColorBtn* MENU1;
  TwColorBtn* MENU2;
  TwColorBtn* MENU3;
  TwColorBtn* MENU4;
  TwColorBtn* MENU5;
  TwColorBtn* MENU6;
  TwColorBtn* MENU7;
  TPanel* WINDOW_CONTROL;
  TBitBtn* BitBtn4;
  TBitBtn* BitBtn5;
  TBitBtn* BitBtn6;
  TBitBtn* BitBtn7;
  // Page n is TOOLBOX(n + 1) with its gradient BLEND(n + 1).
  TPanel* TOOLBOX2;
  TPanel* TOOLBOX3;
  TPanel* TOOLBOX4;
  TPanel* TOOLBOX5;
  TPanel* TOOLBOX6;
  TPanel* TOOLBOX7;
  TPanel* TOOLBOX8;
  TwBlendPaint* BLEND2;
  TwBlendPaint* BLEND3;
  TwBlendPaint* BLEND4;
  TwBlendPaint* BLEND5;
  TwBlendPaint* BLEND6;
  TwBlendPaint* BLEND7;
  TwBlendPaint* BLEND8;
  TPanel* Panel2;  // separator on page 2

  // Page 1.
  TSpeedButton* SpeedButton19;
  TSpeedButton* SpeedButton17;
  TSpeedButton* SpeedButton11;
  TSpeedButton* SpeedButton10;
  TSpeedButton* SpeedButton45;
  TSpeedButton* SpeedButton20;
  TSpeedButton* SpeedButton22;
  TSpeedButton* SpeedButton27;
  TSpeedButton* SpeedButton61;
  TSpeedButton* MainButLUT2;
  // Page 2.
  TSpeedButton* SpeedButton16;
  TSpeedButton* SpeedButton15;
  TSpeedButton* SpeedButton24;
  TSpeedButton* SpeedButton25;
  TSpeedButton* SpeedButton26;
  TSpeedButton* SpeedButton13;
  TSpeedButton* SpeedButton18;
  TSpeedButton* SpeedButton66;
  TSpeedButton* SpeedButton67;
  TSpeedButton* SpeedButton68;
  TSpeedButton* SpeedButton69;
  TSpeedButton* SpeedButton70;
  TSpeedButton* SpeedButton72;
  TSpeedButton* SpeedButton73;
  TSpeedButton* SpeedButton71;
  TSpeedButton* SpeedButton62;
  TSpeedButton* SpeedButton63;
  TSpeedButton* SpeedButton64;
  TSpeedButton* SpeedButton65;
  // Page 3.
  TSpeedButton* SpeedButton30;
  TSpeedButton* SpeedButton28;
  TSpeedButton* SpeedButton29;
  TSpeedButton* SpeedButton5;
  // Page 4.
  TSpeedButton* SpeedButton34;
  TSpeedButton* SpeedButton37;
  TSpeedButton* SpeedButton38;
  TSpeedButton* SpeedButton39;
  // Page 5.
  TSpeedButton* SpeedButton23;
  TSpeedButton* SpeedButton31;
  TSpeedButton* SpeedButton3;
  TSpeedButton* SpeedButton7;
  TSpeedButton* SpeedButton32;
  TSpeedButton* SpeedButton33;
  TSpeedButton* SpeedButton35;
  TSpeedButton* SpeedButton21;
  TSpeedButton* SpeedButton12;
  TSpeedButton* Blend;
  TSpeedButton* SpeedButton58;
  TSpeedButton* ToggleEdges;
  TSpeedButton* AdjustEdges;
  // Page 6.
  TSpeedButton* SpeedButton36;
  TSpeedButton* SpeedButton60;
  TSpeedButton* SpeedButton14;
  TSpeedButton* SpeedButton40;
  TSpeedButton* SpeedButton41;
  TSpeedButton* SpeedButton42;
  TSpeedButton* SpeedButton43;
  TSpeedButton* SpeedButton74;
  TSpeedButton* SpeedButton44;
  TSpeedButton* SpeedButton46;
  // Page 7.
  TSpeedButton* SpeedButton57;
  TSpeedButton* SpeedButton59;
  TSpeedButton* SpeedButton47;
  TSpeedButton* SpeedButton48;
  TSpeedButton* SpeedButton49;
  TSpeedButton* SpeedButton50;
  TSpeedButton* SpeedButton52;
  TSpeedButton* SpeedButton53;
  TSpeedButton* SpeedButton55;
  TSpeedButton* SpeedButton56;
  TSpeedButton* SpeedButton54;
  TSpeedButton* SpeedButton51;

  // The page panel of page 1 to 7, or null.
  TPanel* PagePanel(int32_t Page) const;
  // The tabs in the order MENU1 to MENU7.
  std::array<TwColorBtn*, 7> Tabs() const { return {MENU1, MENU2, MENU3, MENU4, MENU5, MENU6, MENU7}; }

private:
  void BuildControls();
  void BuildTabs();
  void BuildWindowButtons();
  void BuildPages();
  void TabClick(int32_t Page);
  // The image operations: 0 flip, 1 mirror, 2 +90, 3 -90 (the image-transform
  // numbers), 4 invert.
  void ImageOperation(int32_t Operation);
  void SetZoomOfTargets(bool Actual);
  // A display flag of the active viewport: 0 becomes 1, anything else 0.
  enum class TViewFlag { ScoutInImage, Orientation, Scale, Text, Buttons, Histogram };
  void ToggleViewFlag(TViewFlag Flag);
  enum class TSeriesFlag { ScoutLines, Linked, Edges };
  void ToggleSeriesFlag(TSeriesFlag Flag);
};
