#pragma once
// The miniature of one monitor in the monitor setup: its menu bar on one side, four
// viewports, and a cover while it is switched off. Left click moves the menu to the
// other side, right click switches the monitor on or off, middle click splits it.
#include "TPanel.h"

#include <array>
#include <cstdint>

class TQRBMonitorForm;

class TQRBMonitor : public TPanel {
public:
  explicit TQRBMonitor(TComponent* AOwner);

  // 1 menu on the left, 2 on the right.
  int32_t MenuSide() const { return FMenuSide; }
  // Other values keep the side; the tile is drawn again either way.
  void SetMenuSide(int32_t Side);
  // Switched on: the cover is hidden.
  bool TileEnabled() const { return !DisabledCover->Visible(); }
  // Places the inner panels for the tile's size and menu side.
  void DrawTile();
  void TileMouseDown(TMouseButton Button);

  // The setup window that splits the monitor on a middle click, or none.
  TQRBMonitorForm* OwnerForm = nullptr;

  TPanel* MenuBar;
  // Top left, top right, bottom left, bottom right.
  std::array<TPanel*, 4> Viewports;
  TPanel* MenuLine;
  TPanel* VerticalLine;
  TPanel* HorizontalLine;
  TPanel* DisabledCover;

private:
  TPanel* MakeInnerPanel(TColor Color);
  int32_t FMenuSide = 1;
};
