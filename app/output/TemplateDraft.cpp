/*
 * Keeps a print template as viewports in page pixels and turns mouse input into changes of that
 * list. Press, Release and RubberBand share FPressPoint: a press on a free spot stores it, the
 * next accepted press or release snaps both points to grid cells and adds the viewport. Links and
 * the pending link end name viewports by list index, so a deletion must renumber them. Load turns
 * page fractions into pixels and SectionValues turns them back, which is why the page size and
 * grid must be set before either is used.
 */
#include "TemplateDraft.h"

#include "LayoutCode.h"
#include "PrintTemplateFile.h"
#include "QVLanguage.h"
#include "SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The layout list's grids as columns x rows, in the list's order.
constexpr std::pair<int32_t, int32_t> kListGrids[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 2},
                                                      {3, 3}, {3, 4}, {4, 3}, {4, 4}, {4, 5}, {5, 4}};
const std::string kLinkMark = "\xC2\xA6";  // "¦"
// A release this close to the press point keeps the viewport open for a second click.
constexpr int32_t kClickSlop = 5;

// The layout list is both written and read back through this text. Its grids have single digits,
// so the result is five characters long, as in "2 x 3", which LayoutListGrid relies on.
std::string gridText(int32_t cols, int32_t rows) { return std::to_string(cols) + " x " + std::to_string(rows); }

// The edges of a span of whole cells of size cell between a and b.
void snapSpan(int32_t a, int32_t b, float cell, int32_t& low, int32_t& high) {
  // The span grows outwards to whole cells whichever way the mouse was dragged. With cells of 10
  // pixels, 12 to 27 and 27 to 12 both give 10 to 30. Equal points take the second branch: 12 and
  // 12 give 10 to 20, but 20 and 20 lie on a grid line and give an empty span.
  const double c = cell;
  int32_t first, second;
  if (a < b) {
    first = static_cast<int32_t>(c * std::floor(a / c));
    second = static_cast<int32_t>(c * std::ceil(b / c));
  } else {
    first = static_cast<int32_t>(c * std::ceil(a / c));
    second = static_cast<int32_t>(c * std::floor(b / c));
  }
  low = std::min(first, second);
  high = std::max(first, second);
}

std::string flagText(uint8_t flag) { return flag ? "1" : "0"; }

// Edge / extent as the file keeps it; 0 without an extent.
std::string fractionText(int32_t edge, int32_t extent) {
  // The cast keeps the division from being an integer one: edge 50 of extent 200 gives 0.25, not
  // 0.
  return FloatToStr(extent != 0 ? static_cast<double>(edge) / extent : 0.0);
}

}  // namespace

void TTemplateDraft::SetPage(int32_t Width, int32_t Height) {
  FPageWidth = Width;
  FPageHeight = Height;
  // The grid is clamped again for the new size. A count cut down for a small page stays cut when
  // the page grows later.
  SetGrid(FGridColumns, FGridRows);
}

void TTemplateDraft::SetGrid(int32_t Columns, int32_t Rows) {
  // A grid line per pixel at most: the grid is drawn line by line.
  FGridColumns = std::clamp(Columns, 1, std::max(FPageWidth, 1));
  // The inner max keeps the upper bound at 1 or more while the page still has no size, since
  // std::clamp needs bounds in order.
  FGridRows = std::clamp(Rows, 1, std::max(FPageHeight, 1));
}

float TTemplateDraft::CellWidth() const { return static_cast<float>(FPageWidth) / static_cast<float>(FGridColumns); }

float TTemplateDraft::CellHeight() const { return static_cast<float>(FPageHeight) / static_cast<float>(FGridRows); }

int32_t TTemplateDraft::ColumnLine(int32_t i) const {
  return static_cast<int32_t>(i * static_cast<double>(CellWidth()));
}

int32_t TTemplateDraft::RowLine(int32_t j) const { return static_cast<int32_t>(j * static_cast<double>(CellHeight())); }

TRect TTemplateDraft::SnapToCells(TPoint A, TPoint B) const {
  TRect r;
  snapSpan(A.x, B.x, CellWidth(), r.left, r.right);
  snapSpan(A.y, B.y, CellHeight(), r.top, r.bottom);
  return r;
}

void TTemplateDraft::Clear() {
  Viewports.clear();
  ScoutLinks.clear();
  PendingLinkEnd = -1;
}

TPagePress TTemplateDraft::Press(TPoint P, bool Right, const TDraftOptions& Options) {
  if (Started()) {
    const TPoint start = FPressPoint;
    // The start is cleared before the viewport is tried, so a refused one also ends the drawing
    // and the next press begins anew.
    FPressPoint = TPoint(-1, -1);
    return AddViewport(start, P, Options);
  }
  int32_t hit = -1;
  // The loop runs on after a hit, so of viewports that overlap or share an edge the one latest in
  // the list is chosen.
  for (size_t i = 0; i < Viewports.size(); ++i)
    if (Viewports[i].Contains(P)) hit = static_cast<int32_t>(i);
  if (hit < 0) {
    FPressPoint = P;
    // An empty last band makes the first RubberBand call of this viewport report a rectangle.
    FLastBand = TRect(0, 0, 0, 0);
    return TPagePress::Started;
  }
  for (size_t i = 0; i < Viewports.size(); ++i) Viewports[i].Selected = static_cast<int32_t>(i) == hit;
  if (Right) {
    // Two right presses make a link: one on viewport 0 and then one on viewport 2 store the pair
    // 0, 2. A second press on the same viewport leaves the end pending, so no viewport is linked
    // to itself here.
    if (PendingLinkEnd < 0) {
      PendingLinkEnd = hit;
    } else if (PendingLinkEnd != hit) {
      ScoutLinks.emplace_back(PendingLinkEnd, hit);
      PendingLinkEnd = -1;
    }
  }
  return TPagePress::Selected;
}

TPagePress TTemplateDraft::AddViewport(TPoint A, TPoint B, const TDraftOptions& Options) {
  const TRect r = SnapToCells(A, B);
  // An empty viewport is no area of a template, and one of all-zero edges would
  // end the list of areas that every reader walks.
  if (r.IsEmpty() || static_cast<int32_t>(Viewports.size()) >= kMaxViewports) return TPagePress::Refused;
  // The others are deselected first because SelectedIndex returns the first selected entry and
  // expects no more than one.
  for (TDraftViewport& v : Viewports) v.Selected = 0;
  TDraftViewport v;
  v.Left = r.left;
  v.Top = r.top;
  v.Right = r.right;
  v.Bottom = r.bottom;
  v.Selected = 1;
  v.Options = Options;
  Viewports.push_back(v);
  return TPagePress::Added;
}

bool TTemplateDraft::Release(TPoint P, const TDraftOptions& Options, TPagePress& Result) {
  // After a press at 100, 100 a release at 104, 97 leaves the viewport open, while one at 105, 100
  // completes it. With nothing started the release goes to Press as well; after a second click has
  // added a viewport it falls on that one and just selects it.
  if (Started() && std::abs(P.x - FPressPoint.x) < kClickSlop && std::abs(P.y - FPressPoint.y) < kClickSlop)
    return false;
  Result = Press(P, false, Options);
  return true;
}

bool TTemplateDraft::RubberBand(TPoint P, TRect& Band) {
  if (!Started()) return false;
  TRect r = SnapToCells(FPressPoint, P);
  r.right += 1;
  r.bottom += 1;
  // Moves inside one cell snap to the same rectangle, so the caller has nothing to redraw. The
  // comparison needs the enlarged rectangle, as that is what FLastBand holds.
  if (r == FLastBand) return false;
  FLastBand = r;
  Band = r;
  return true;
}

int32_t TTemplateDraft::SelectedIndex() const {
  for (size_t i = 0; i < Viewports.size(); ++i)
    if (Viewports[i].Selected) return static_cast<int32_t>(i);
  return -1;
}

bool TTemplateDraft::SetSelectedOptions(const TDraftOptions& Options) {
  const int32_t s = SelectedIndex();
  if (s < 0) return false;
  Viewports[static_cast<size_t>(s)].Options = Options;
  return true;
}

bool TTemplateDraft::DeleteSelected() {
  const int32_t s = SelectedIndex();
  if (s < 0) return false;
  Viewports.erase(Viewports.begin() + s);
  std::vector<TScoutLink> kept;
  for (const TScoutLink& link : ScoutLinks) {
    if (link.first == s || link.second == s) continue;
    // Each comparison counts as 0 or 1, so an index above the deleted one drops by one. Deleting
    // viewport 1 turns the link 0, 2 into 0, 1 and the link 2, 3 into 1, 2.
    kept.emplace_back(link.first - (link.first > s), link.second - (link.second > s));
  }
  ScoutLinks = kept;
  // The pending end follows its viewport, so it never names one past the list.
  if (PendingLinkEnd == s)
    PendingLinkEnd = -1;
  else if (PendingLinkEnd > s)
    --PendingLinkEnd;
  return true;
}

bool TTemplateDraft::RemoveSelectedLinks() {
  const int32_t s = SelectedIndex();
  if (s < 0) return false;
  ScoutLinks.erase(std::remove_if(ScoutLinks.begin(), ScoutLinks.end(),
                                  [s](const TScoutLink& l) { return l.first == s || l.second == s; }),
                   ScoutLinks.end());
  // A pending end is given up even when it names a different viewport.
  PendingLinkEnd = -1;
  return true;
}

void TTemplateDraft::RemoveAllLinks() {
  ScoutLinks.clear();
  PendingLinkEnd = -1;
}

void TTemplateDraft::Load(const TPrintTemplate& Template) {
  Clear();
  const double w = FPageWidth, h = FPageHeight;
  for (int32_t k = 1; k <= kMaxViewports; ++k) {
    const TPrintTemplateArea& area = Template.Areas[static_cast<size_t>(k)];
    // The areas count from 1 and the first empty one ends the list, so area k becomes viewport k -
    // 1 without gaps.
    if (area.IsEmpty()) break;
    // The corners move 2 pixels inwards so that a rounded fraction cannot spill into the next
    // cell. On a page 200 wide with 20 columns, 0.1 to 0.5 gives 22 to 98, which snaps back to 20
    // to 100; an edge read as 101 would otherwise snap to 110.
    const TPoint a(static_cast<int32_t>(w * area.Left + 2), static_cast<int32_t>(h * area.Top + 2));
    const TPoint b(static_cast<int32_t>(w * area.Right - 2), static_cast<int32_t>(h * area.Bottom - 2));
    const TRect r = SnapToCells(a, b);
    TDraftViewport v;
    v.Left = r.left;
    v.Top = r.top;
    v.Right = r.right;
    v.Bottom = r.bottom;
    v.Options = TDraftOptions{area.ShowScout, area.ShowScale,       area.ShowText,   area.ShowAnnotations,
                              area.ShowOrientation, area.ShowPalette, 0, 0};
    const TGridSize grid = LayoutGrid(area.Orientation);
    v.Options.Rows = grid.Rows;
    v.Options.Cols = grid.Columns;
    Viewports.push_back(v);
  }
  const int32_t count = static_cast<int32_t>(Viewports.size());
  for (const std::string& piece : ScoutLinkPieces(Template.ScoutLinks)) {
    const int32_t a = ScoutLinkPart(piece, 1), b = ScoutLinkPart(piece, 2);
    if (a >= 0 && a < count && b >= 0 && b < count) ScoutLinks.emplace_back(a, b);
  }
}

std::vector<std::pair<std::string, std::string>> TTemplateDraft::SectionValues(const std::string& Name,
                                                                                 const std::string& Section) const {
  std::string links;
  // Each link is closed by a semicolon, the last one too: the links 0, 2 and 1, 3 become
  // "0¦2;1¦3;". The indexes count from 0, unlike the area numbers below.
  for (const TScoutLink& link : ScoutLinks)
    links += std::to_string(link.first) + kLinkMark + std::to_string(link.second) + ";";
  std::vector<std::pair<std::string, std::string>> values = {
      {"Name", Name},
      {"Image", Section + ".bmp"},
      {"alignment", FPageWidth < FPageHeight ? "1" : "2"},
      {"ClippingX", std::to_string(FGridColumns)},
      {"ClippingY", std::to_string(FGridRows)},
      {"ScoutLinks", links},
  };
  int32_t k = 0;
  for (const TDraftViewport& v : Viewports) {
    ++k;
    const TDraftOptions& o = v.Options;
    // The annotation and palette keys get fixed values, whatever the viewport's options hold.
    const std::pair<int, std::string> keys[] = {
        {tkLeft, fractionText(v.Left, FPageWidth)},
        {tkTop, fractionText(v.Top, FPageHeight)},
        {tkBottom, fractionText(v.Bottom, FPageHeight)},
        {tkRight, fractionText(v.Right, FPageWidth)},
        {tkShowScout, flagText(o.ShowScout)},
        {tkShowScale, flagText(o.ShowScale)},
        {tkShowText, flagText(o.ShowText)},
        {tkShowAnnotations, "1"},
        {tkShowOrientation, flagText(o.ShowOrientation)},
        {tkShowPalette, "0"},
        {tkOrientation, std::to_string(LayoutCodeOfGrid(o.Cols, o.Rows))},
    };
    for (const auto& [kind, value] : keys) values.emplace_back(TemplateAreaKey(k, kind), value);
  }
  return values;
}

std::vector<std::string> LayoutListEntries() {
  std::vector<std::string> entries;
  for (const auto& [cols, rows] : kListGrids) entries.push_back(LayoutListEntry(cols, rows));
  return entries;
}

void LayoutListGrid(const std::string& Entry, int32_t& Cols, int32_t& Rows) {
  Cols = Rows = 1;
  // The length must be checked first, since the subtraction below would wrap around for a shorter
  // entry. Only the tail is compared, so the language of the text in front does not matter.
  if (Entry.size() < 5) return;
  const std::string tail = Entry.substr(Entry.size() - 5);
  for (const auto& [cols, rows] : kListGrids)
    if (tail == gridText(cols, rows)) {
      Cols = cols;
      Rows = rows;
    }
}

std::string LayoutListEntry(int32_t Cols, int32_t Rows) { return LanguageText(4) + "  " + gridText(Cols, Rows); }
