#pragma once
// The browser's tree view: items with text, hint, data, a picture in their cell style,
// their own height, a check mark and a tag; an event after each item is drawn (on a
// canvas over the item's rectangle) and one before each item is deleted, so that the
// program frees what it attached; expand and collapse (recursive or not), selection,
// the focused item, double click and the start of a drag. Items are kept here and shown
// by a Qt tree view.
#include "StdCtrlTypes.h"
#include "TForm.h"
#include "TNativeControl.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QRect;
class QStyleOptionViewItem;
class QTreeView;
class TBitmap;
class TCanvas;
class TElTree;

// The look of an item's cell; the tree shows its picture through the post-draw event.
class TElCellStyle {
public:
  TElCellStyle();
  ~TElCellStyle();
  // The picture, made on first use and owned by the style.
  TBitmap* Picture();
  bool HasPicture() const { return FPicture != nullptr; }

private:
  std::unique_ptr<TBitmap> FPicture;
};

class TElTreeItem {
public:
  ~TElTreeItem();

  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  std::string Hint;
  // Not owned: OnItemDeletion is where the program frees it.
  void* Data = nullptr;
  intptr_t Tag = 0;
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  // With OwnerHeight the item is Height pixels high.
  bool OwnerHeight() const { return FOwnerHeight; }
  void SetOwnerHeight(bool Value);
  int Height() const { return FHeight; }
  void SetHeight(int Value);

  // Cell styles; MainStyle is the first, made when there is none.
  TElCellStyle* MainStyle();
  TElCellStyle* AddStyle();
  int StylesCount() const { return int(FStyles.size()); }
  TElCellStyle* Styles(int Index) const;

  TElTreeItem* Parent() const { return FParent; }
  int Count() const { return int(FChildren.size()); }
  TElTreeItem* Children(int Index) const;
  bool HasChildren() const { return !FChildren.empty(); }
  // 0 for the items at the root.
  int Level() const;
  // The place among the parent's children.
  int Index() const;
  // The place in the tree's item order (depth first: an item before its children).
  int AbsoluteIndex() const;
  TElTree* Owner() const { return FOwner; }

  bool Expanded() const;
  void Expand(bool Recursive);
  void Collapse(bool Recursive);
  bool Selected() const;
  void SetSelected(bool Value);
  bool Focused() const;
  void SetFocused(bool Value);
  // Paints the item again.
  void RedrawItem();
  void MakeVisible();
  // Deletes the item with everything below it (OnItemDeletion for each).
  void Delete();

private:
  friend class TElTree;
  friend class TElTreeItems;
  TElTreeItem(TElTree* Owner, TElTreeItem* Parent) : FOwner(Owner), FParent(Parent) {}
  TElTree* FOwner;
  TElTreeItem* FParent;
  std::vector<std::unique_ptr<TElTreeItem>> FChildren;
  std::vector<std::unique_ptr<TElCellStyle>> FStyles;
  std::string FText;
  bool FChecked = false;
  bool FOwnerHeight = false;
  int FHeight = 17;
};

class TElTreeItems {
public:
  // A new item at the end of the parent's children (null: at the root).
  TElTreeItem* AddItem(TElTreeItem* Parent);
  TElTreeItem* AddChild(TElTreeItem* Parent, const std::string& Text);
  TElTreeItem* Add(TElTreeItem* Sibling, const std::string& Text);
  // All items, in item order.
  int Count() const;
  TElTreeItem* Item(int Index) const;
  TElTreeItem* operator[](int Index) const { return Item(Index); }
  int RootCount() const;
  TElTreeItem* RootItem(int Index) const;
  void DeleteItem(TElTreeItem* Item);
  void Clear();
  void BeginUpdate();
  void EndUpdate();

private:
  friend class TElTree;
  explicit TElTreeItems(TElTree* Owner) : FOwner(Owner) {}
  TElTree* FOwner;
};

// The look of the tree's vertical scroll bar: flat, the track in Color, the arrows in
// ArrowColor and the bar in BarColor; the system's own look when not Flat.
struct TElScrollBarStyle {
  bool Flat = false;
  TColor Color = clBtnFace;
  TColor ArrowColor = clBlack;
  TColor BarColor = clBtnShadow;
};

// Runs after an item was drawn; Canvas is the tree's, ItemRect in its client coordinates.
using TElItemDrawEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, TElTreeItem* Item, TRect ItemRect, bool DrawFocus)>;
using TElItemEvent = std::function<void(TObject* Sender, TElTreeItem* Item)>;

class TElTree : public TNativeControl {
public:
  explicit TElTree(TComponent* AOwner);
  ~TElTree() override;

  TElTreeItems* Items() const { return FItems.get(); }
  TElTreeItem* Selected() const;
  void SetSelected(TElTreeItem* Item);
  TElTreeItem* ItemFocused() const;
  void SetItemFocused(TElTreeItem* Item);
  void FullExpand();
  void FullCollapse();
  // The item's rectangle in client coordinates (empty when not shown), and the item at a
  // client position.
  TRect GetItemRect(TElTreeItem* Item) const;
  TElTreeItem* GetItemAt(int X, int Y) const;
  // Double clicks expand and collapse unless switched off.
  bool ExpandOnDblClick() const { return FExpandOnDblClick; }
  void SetExpandOnDblClick(bool Value);
  // bsSingle: a sunken frame around the items (the default); bsNone: none.
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  bool ShowCheckboxes() const { return FShowCheckboxes; }
  void SetShowCheckboxes(bool Value);
  // A background running from the first colour at the left to the second at the right.
  void SetBackgroundGradient(TColor Start, TColor End);
  void SetSelectionColor(TColor Value);
  // Pictures in place of the expand and collapse buttons while CustomPlusMinus is set;
  // their bottom-left pixel's colour lets the tree show through. Leaves get none.
  TBitmap* PlusPicture();
  TBitmap* MinusPicture();
  bool CustomPlusMinus() const { return FCustomPlusMinus; }
  void SetCustomPlusMinus(bool Value);
  const TElScrollBarStyle& VertScrollBarStyle() const { return FVertScrollBarStyle; }
  void SetVertScrollBarStyle(const TElScrollBarStyle& Value);
  TCanvas* Canvas() const { return FCanvas.get(); }
  QTreeView* View() const { return FView; }

  TElItemDrawEvent OnItemPostDraw;
  TElItemEvent OnItemDeletion;
  // The user pressed the left button on an item and moved it beyond the drag distance.
  TNotifyEvent OnOleDragStart;

protected:
  bool QtEvent(QEvent* Event) override;
  void WndProc(TMessage& Message) override;
  void ApplyAppearance() override;

private:
  friend class TElTreeItem;
  friend class TElTreeItems;
  class Model;
  class Delegate;
  class TreeView;
  class FlatScrollBar;
  void drawButton(QPainter* Painter, const QRect& Rect, TElTreeItem* Item, bool Expanded) const;
  void deleteItem(TElTreeItem* Item);
  void deleted(TElTreeItem* Item);
  void orderChanged() { FOrderValid = false; }
  const std::vector<TElTreeItem*>& order() const;
  void postDraw(QPainter* Painter, const QStyleOptionViewItem& Option, TElTreeItem* Item);
  QTreeView* FView;
  Model* FModel;
  std::unique_ptr<TElTreeItems> FItems;
  std::vector<std::unique_ptr<TElTreeItem>> FRoots;
  std::unique_ptr<TCanvas> FCanvas;
  mutable std::vector<TElTreeItem*> FOrder;
  mutable bool FOrderValid = true;
  bool FExpandOnDblClick = true;
  bool FShowCheckboxes = false;
  bool FGradient = false;
  TColor FGradientStart = clWindow, FGradientEnd = clWindow;
  TColor FSelectionColor = clHighlight;
  TFormBorderStyle FBorderStyle = bsSingle;
  bool FCustomPlusMinus = false;
  std::unique_ptr<TBitmap> FPlusPicture, FMinusPicture;
  TElScrollBarStyle FVertScrollBarStyle;
  int FUpdateCount = 0;
  bool FDestroying = false;
  // Drag start: the item pressed on and where.
  TElTreeItem* FPressItem = nullptr;
  QPoint FPressPos;
  bool FDragStarted = false;
};
