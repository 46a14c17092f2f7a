#pragma once
// A page control: a row of tabs over its tab sheets, one shown at a time. A tab clicked
// by the user asks OnChanging (which may refuse), shows the page and fires OnChange;
// ActivePage set in code fires neither, so a handler may set it back. Flat, with tab
// colours, it draws as the flat page control of the tool windows: coloured tabs on a
// coloured strip, the sheets below them without a frame.
#include "TCustomControl.h"

#include <functional>
#include <vector>

class QTabBar;
class TPageControl;

class TTabSheet : public TCustomControl {
public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* Value);
  int PageIndex() const;
  void SetPageIndex(int Value);
  // A sheet without a tab can only be shown in code.
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  // The index among the visible tabs, or -1.
  int TabIndex() const;

protected:
  void TextChanged() override;
  void Paint() override;

private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TCustomControl {
public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int PageCount() const { return int(FPages.size()); }
  TTabSheet* Pages(int Index) const;
  TTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  // The page after (or before) the current one among those with a visible tab.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
  void SelectNextPage(bool GoForward);
  // The index of the selected tab among the visible ones, or -1.
  int TabIndex() const;
  QTabBar* TabBar() const { return FTabBar; }

  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  // clNone (the default) leaves the tabs in the style's look; the captions take the
  // font of the control once a tab colour is set.
  TColor ActiveTabColor() const { return FActiveTabColor; }
  void SetActiveTabColor(TColor Value);
  TColor InactiveTabColor() const { return FInactiveTabColor; }
  void SetInactiveTabColor(TColor Value);
  // The strip behind the tabs; clNone: the control's colour.
  TColor TabBkColor() const { return FTabBkColor; }
  void SetTabBkColor(TColor Value);

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Paint() override;
  void WndProc(TMessage& Message) override;
  virtual bool CanChange();
  virtual void Change();

private:
  friend class TTabSheet;
  void insertPage(TTabSheet* Page);
  void removePage(TTabSheet* Page);
  void rebuildTabs();
  void tabClicked(int tab);
  TTabSheet* pageOfTab(int tab) const;
  void applyTabLook();
  QTabBar* FTabBar;
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  int FQuiet = 0;
  bool FFlat = false;
  TColor FActiveTabColor = clNone;
  TColor FInactiveTabColor = clNone;
  TColor FTabBkColor = clNone;
};
