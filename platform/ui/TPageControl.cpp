/*
 * Keeps an ordered list of sheets in step with a Qt tab bar that shows those with a visible tab. A
 * sheet joins or leaves through SetPageControl, and a new caption, order or tab visibility
 * rebuilds the whole bar. A click runs through tabClicked, which asks CanChange, switches with
 * SetActivePage and calls Change. The bar also signals when code alters it, so FQuiet is raised
 * around such steps and tabClicked then does nothing. Page indexes count all sheets, tab indexes
 * only those with a tab.
 */
#include "TPageControl.h"

#include "Gdi.h"
#include "TApplication.h"
#include "TCanvas.h"
#include "StdCtrlTypes.h"
#include "TFont.h"
#include "TNativeControl.h"

#include <QTabBar>

#include <algorithm>

// --- sheets ---------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  SetColor(clBtnFace);
  SetVisible(false);
}

TTabSheet::~TTabSheet() {
  if (FPageControl) FPageControl->removePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  if (Value == FPageControl) return;
  if (FPageControl) FPageControl->removePage(this);
  // Set before insertPage, which may call SetActivePage, and that ignores a sheet whose
  // FPageControl is not the control itself.
  FPageControl = Value;
  SetParent(Value);
  if (Value) Value->insertPage(this);
}

int TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  const auto& p = FPageControl->FPages;
  return int(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetPageIndex(int Value) {
  if (!FPageControl) return;
  auto& p = FPageControl->FPages;
  // With three sheets a Value of 7 becomes 2. The limit is taken before the erase, so 2 is then
  // the end of the shortened list, still a valid place to insert.
  Value = std::max(0, std::min(Value, int(p.size()) - 1));
  p.erase(std::find(p.begin(), p.end(), this));
  p.insert(p.begin() + Value, this);
  FPageControl->rebuildTabs();
}

void TTabSheet::SetTabVisible(bool Value) {
  if (Value == FTabVisible) return;
  FTabVisible = Value;
  if (FPageControl) FPageControl->rebuildTabs();
}

int TTabSheet::TabIndex() const {
  if (!FPageControl || !FTabVisible) return -1;
  // Counts the visible tabs in front of this sheet: with A, B and C where B has no tab, C gets 1,
  // though its page index is 2.
  int n = 0;
  for (TTabSheet* p : FPageControl->FPages) {
    if (p == this) return n;
    if (p->FTabVisible) ++n;
  }
  return -1;
}

void TTabSheet::TextChanged() {
  if (FPageControl) FPageControl->rebuildTabs();
  TCustomControl::TextChanged();
}

void TTabSheet::Paint() {
  Canvas()->Brush->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

// --- the page control -----------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner), FTabBar(new QTabBar(Widget())) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks;
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
  SetColor(clBtnFace);
  FTabBar->setDrawBase(false);
  FTabBar->setFocusPolicy(Qt::NoFocus);
  FTabBar->setExpanding(false);
  QObject::connect(FTabBar, &QTabBar::currentChanged,
                   [this](int tab) { SafeCall(this, [&] { tabClicked(tab); }); });
}

TPageControl::~TPageControl() {
  // Stays raised, so a tab signal during teardown is ignored. Clearing the back pointers lets a
  // sheet that is destroyed later skip removePage, which would reach into a control that is gone.
  ++FQuiet;
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) throw EInvalidOperation("Page index out of bounds");
  return FPages[size_t(Index)];
}

void TPageControl::insertPage(TTabSheet* Page) {
  FPages.push_back(Page);
  rebuildTabs();
  // While no sheet is active, the added one is shown at once, without OnChanging or OnChange.
  if (!FActivePage) SetActivePage(Page);
  Realign();
}

void TPageControl::removePage(TTabSheet* Page) {
  FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
  if (FActivePage == Page) {
    FActivePage = nullptr;
    // Pages that go with their form show no further page: that would make windows
    // (and fire their events) in a form that is half gone.
    bool formGoing = false;
    for (const TComponent* c = this; c && !formGoing; c = c->Owner()) formGoing = c->Destroying();
    // With no current page the search begins at index 0, so the first sheet with a visible tab is
    // shown, not a neighbour of the removed one. If none has a tab, no sheet is active.
    if (!FPages.empty() && !formGoing) SetActivePage(FindNextPage(nullptr, true, true));
  }
  rebuildTabs();
}

TTabSheet* TPageControl::pageOfTab(int tab) const {
  // The reverse of TabIndex. The && stops before n++ for a sheet without a tab, so with the first
  // of three hidden, tab 0 is the second sheet. A tab of -1 matches none and gives nullptr.
  int n = 0;
  for (TTabSheet* p : FPages)
    if (p->FTabVisible && n++ == tab) return p;
  return nullptr;
}

void TPageControl::rebuildTabs() {
  // Qt moves the selection by itself while tabs are removed and added; unless quiet, each move
  // would be taken for a click and switch pages.
  ++FQuiet;
  while (FTabBar->count() > 0) FTabBar->removeTab(0);
  for (TTabSheet* p : FPages)
    if (p->FTabVisible) FTabBar->addTab(QString::fromStdString(p->Caption()).replace(QLatin1String("&&"), QLatin1String("&")));
  FTabBar->setCurrentIndex(FActivePage ? FActivePage->TabIndex() : -1);
  --FQuiet;
  Realign();
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  if (Page && Page->FPageControl != this) return;
  // Recorded before the visibility changes, so code that runs during them already sees the new
  // page. Null hides all the sheets.
  FActivePage = Page;
  for (TTabSheet* p : FPages) p->SetVisible(p == Page);
  if (Page) Page->BringToFront();
  ++FQuiet;
  FTabBar->setCurrentIndex(Page ? Page->TabIndex() : -1);
  --FQuiet;
}

int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int Value) {
  // An index out of range, such as -1, leaves no sheet active, where Pages would throw.
  SetActivePage(Value >= 0 && Value < PageCount() ? FPages[size_t(Value)] : nullptr);
}

int TPageControl::TabIndex() const { return FTabBar->currentIndex(); }

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
  if (FPages.empty()) return nullptr;
  const int n = int(FPages.size());
  // Without a current page the start lies one step outside: going forward, n - 1 leads to 0 first,
  // and going back, 0 leads to n - 1. The walk wraps round and its last step returns to the start,
  // so a lone candidate finds itself.
  int start = CurPage ? CurPage->PageIndex() : (GoForward ? n - 1 : 0);
  int i = start;
  for (int step = 0; step < n; ++step) {
    i = GoForward ? (i + 1) % n : (i + n - 1) % n;
    if (!CheckTabVisible || FPages[size_t(i)]->FTabVisible) return FPages[size_t(i)];
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward) {
  TTabSheet* next = FindNextPage(FActivePage, GoForward, true);
  // The only sheet with a tab is its own successor; leaving here keeps both events from firing for
  // no change.
  if (!next || next == FActivePage || !CanChange()) return;
  SetActivePage(next);
  Change();
}

bool TPageControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  if (OnChange) OnChange(this);
}

// The user picked a tab: OnChanging may keep the old page; OnChange may pick another.
void TPageControl::tabClicked(int tab) {
  if (FQuiet) return;
  TTabSheet* page = pageOfTab(tab);
  if (page == FActivePage) return;
  if (!CanChange()) {
    // Qt has moved the selection before it signals, so a refusal selects the tab of the active
    // sheet again. Without the quiet count this would come back here as another click.
    ++FQuiet;
    FTabBar->setCurrentIndex(FActivePage ? FActivePage->TabIndex() : -1);
    --FQuiet;
    return;
  }
  SetActivePage(page);
  Change();
}

void TPageControl::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Realign();
  Invalidate();
}

void TPageControl::SetActiveTabColor(TColor Value) {
  FActiveTabColor = Value;
  applyTabLook();
}

void TPageControl::SetInactiveTabColor(TColor Value) {
  FInactiveTabColor = Value;
  applyTabLook();
}

void TPageControl::SetTabBkColor(TColor Value) {
  FTabBkColor = Value;
  Invalidate();
}

void TPageControl::applyTabLook() {
  if (FActiveTabColor == clNone && FInactiveTabColor == clNone) {
    FTabBar->setStyleSheet(QString());
    return;
  }
  // Two hex digits for each channel, padded with zero: red 255, green 128, blue 0 gives #ff8000.
  const auto css = [](TColor c) {
    const COLORREF rgb = ColorToRGB(c);
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'));
  };
  const QString text = css(Font()->Color());
  const QString inactive = FInactiveTabColor == clNone ? QStringLiteral("transparent") : css(FInactiveTabColor);
  // An unset active colour falls back on the inactive one, so the selected tab then looks like the
  // others.
  const QString active = FActiveTabColor == clNone ? inactive : css(FActiveTabColor);
  FTabBar->setFont(QtFontOf(Font()));
  FTabBar->setStyleSheet(QStringLiteral("QTabBar::tab { background: %1; color: %2; border: none; padding: 3px 6px; }"
                                        "QTabBar::tab:selected { background: %3; }")
                             .arg(inactive, text, active));
  Realign();
}

void TPageControl::WndProc(TMessage& Message) {
  TCustomControl::WndProc(Message);
  // The style sheet contains the font's colour as text and the bar has a font set of its own, so
  // both must be applied again when the control's font changes.
  if (Message.Msg == CM_FONTCHANGED && (FActiveTabColor != clNone || FInactiveTabColor != clNone)) applyTabLook();
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect) {
  // The bar takes its height off the top, then the frame takes 2 pixels on each side: an area of
  // 289 by 193 with tabs 24 high leaves the sheets (2, 26) to (287, 191). Hidden sheets are sized
  // as well, so SetActivePage need not realign.
  const int tabHeight = FTabBar->count() > 0 ? FTabBar->sizeHint().height() : 0;
  FTabBar->setGeometry(Rect.left, Rect.top, Rect.Width(), tabHeight);
  Rect.top += tabHeight;
  if (!FFlat) InflateRect(&Rect, -2, -2);
  for (TTabSheet* p : FPages) p->SetBoundsRect(Rect);
  TCustomControl::AlignControls(AControl, Rect);
}

void TPageControl::Paint() {
  TCanvas* c = Canvas();
  c->Brush->SetColor(Color());
  c->FillRect(ClientRect());
  const int tabHeight = FTabBar->count() > 0 ? FTabBar->sizeHint().height() : 0;
  if (FTabBkColor != clNone) {
    c->Brush->SetColor(FTabBkColor);
    c->FillRect(TRect(0, 0, Width(), tabHeight));
  }
  if (FFlat) return;
  // Starts below the tabs, using the same height as AlignControls; the raised edge fills the 2
  // pixels left free around the sheets.
  RECT frame{0, tabHeight, Width(), Height()};
  DrawEdge(c->Handle(), &frame, EDGE_RAISED, BF_RECT);
}
