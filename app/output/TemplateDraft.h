#pragma once
// The print-template editor's working copy of one template, free of windows: a
// page image divided into a grid of cells, the viewports drawn on it cell by
// cell, the scout links between viewports, and what a press, a move or a
// release of the mouse on the page does to them.
#include "TPrintTemplate.h"
#include "WinTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The display options and image grid of a viewport.
struct TDraftOptions {
  uint8_t ShowScout = 1;
  uint8_t ShowScale = 1;
  uint8_t ShowText = 1;
  uint8_t ShowAnnotations = 1;
  uint8_t ShowOrientation = 1;
  uint8_t ShowPalette = 1;
  int32_t Rows = 1;
  int32_t Cols = 1;
};

// A viewport in pixels of the page image, its edges on grid lines.
struct TDraftViewport {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  uint8_t Selected = 0;
  TDraftOptions Options;
  // Edges included.
  bool Contains(TPoint p) const { return p.x >= Left && p.x <= Right && p.y >= Top && p.y <= Bottom; }
  TPoint Centre() const { return TPoint(Left + (Right - Left) / 2, Top + (Bottom - Top) / 2); }
};

// A link between the viewports of two list indexes: each shows the other's scout lines.
using TScoutLink = std::pair<int32_t, int32_t>;

// What a press on the page did.
enum class TPagePress {
  Started,   // the press point of a new viewport is stored
  Added,     // a viewport was made and selected
  Refused,   // the viewport would have been empty or one too many
  Selected,  // a viewport was chosen (and a link end, with the right button)
};

class TTemplateDraft {
public:
  // A template holds areas 1..49.
  static constexpr int32_t kMaxViewports = kTemplateAreaCount - 1;

  // The page image's size; the draft keeps its viewports.
  void SetPage(int32_t Width, int32_t Height);
  int32_t PageWidth() const { return FPageWidth; }
  int32_t PageHeight() const { return FPageHeight; }
  // Each at least 1 and at most the page's pixels in its direction; a new page
  // holds the grid to its size again.
  void SetGrid(int32_t Columns, int32_t Rows);
  int32_t GridColumns() const { return FGridColumns; }
  int32_t GridRows() const { return FGridRows; }
  // Cell sizes in single precision.
  float CellWidth() const;
  float CellHeight() const;
  // Place of grid line i (0 .. columns) and j (0 .. rows).
  int32_t ColumnLine(int32_t i) const;
  int32_t RowLine(int32_t j) const;
  // The rectangle of whole cells that two points span.
  TRect SnapToCells(TPoint A, TPoint B) const;

  // Empties the viewports and links; clears the pending link end.
  void Clear();
  // A mouse press at P: completes the viewport started before, or selects the
  // viewport under P (a right press also makes it a link end), or starts a viewport.
  TPagePress Press(TPoint P, bool Right, const TDraftOptions& Options);
  // A release of any but the right button: a press at P unless it lies within 5
  // pixels of a started viewport's press point. False when nothing happened.
  bool Release(TPoint P, const TDraftOptions& Options, TPagePress& Result);
  // While a viewport is started: its rectangle to P, one pixel larger on the
  // right and bottom. False when none is started or it is the one drawn last.
  bool RubberBand(TPoint P, TRect& Band);
  bool Started() const { return FPressPoint.x >= 0; }

  // The selected viewport's list index, -1 when none.
  int32_t SelectedIndex() const;
  bool SetSelectedOptions(const TDraftOptions& Options);
  // Removes the selected viewport and the links that name it; later indexes
  // move down in the links and the pending end.
  bool DeleteSelected();
  bool RemoveSelectedLinks();
  void RemoveAllLinks();

  // Takes the template's viewports and links; the page and grid must be set.
  // Links that name a viewport the draft does not have are dropped.
  void Load(const TPrintTemplate& Template);
  // The keys of the section as the writer puts them, in their order.
  std::vector<std::pair<std::string, std::string>> SectionValues(const std::string& Name,
                                                                   const std::string& Section) const;

  std::vector<TDraftViewport> Viewports;
  std::vector<TScoutLink> ScoutLinks;
  int32_t PendingLinkEnd = -1;

private:
  TPagePress AddViewport(TPoint A, TPoint B, const TDraftOptions& Options);
  int32_t FPageWidth = 0;
  int32_t FPageHeight = 0;
  int32_t FGridColumns = 20;
  int32_t FGridRows = 28;
  TPoint FPressPoint{-1, -1};
  TRect FLastBand{0, 0, 0, 0};
};

// The layout list's entries: text 4 of the language table, two blanks and
// "c x r", for the twelve grids of the list in their order.
std::vector<std::string> LayoutListEntries();
// The grid of an entry, read from its last five characters; 1 x 1 when they
// name none of the twelve.
void LayoutListGrid(const std::string& Entry, int32_t& Cols, int32_t& Rows);
// The entry that names a grid, as the list shows it.
std::string LayoutListEntry(int32_t Cols, int32_t Rows);
