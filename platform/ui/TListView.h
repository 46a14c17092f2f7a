#pragma once
// A list view over a Qt item view: items with a caption, sub-items and data, shown in
// columns (report style). The items live here; the view only shows them, so a hidden
// list view is a plain table of rows.
#include "StdCtrlTypes.h"
#include "TForm.h"
#include "TNativeControl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTreeView;
class TListView;
class TStrings;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TListItem {
public:
  ~TListItem();
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  // Columns 1 and on.
  TStrings* SubItems() const;
  // Not owned: whoever sets it frees it.
  void* Data = nullptr;
  bool Selected() const { return FSelected; }
  void SetSelected(bool Value);
  bool Focused() const;
  void SetFocused(bool Value);
  int Index() const { return FIndex; }
  TListView* ListView() const { return FOwner; }
  // Removes the item from its list view and destroys it.
  void Delete();
  void MakeVisible();

private:
  friend class TListView;
  friend class TListItems;
  class SubItemList;
  explicit TListItem(TListView* Owner);
  TListView* FOwner;
  std::string FCaption;
  std::unique_ptr<SubItemList> FSubItems;
  bool FSelected = false;
  int FIndex = 0;
};

class TListItems {
public:
  TListItem* Add();
  TListItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  int Count() const;
  TListItem* Item(int Index) const;
  TListItem* operator[](int Index) const { return Item(Index); }
  int IndexOf(const TListItem* Item) const;
  // Changes between the two reach the view at once at EndUpdate.
  void BeginUpdate();
  void EndUpdate();

private:
  friend class TListView;
  explicit TListItems(TListView* Owner) : FOwner(Owner) {}
  TListView* FOwner;
};

class TListColumn {
public:
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  int Index() const { return FIndex; }

private:
  friend class TListColumns;
  friend class TListView;
  TListColumn(TListView* Owner, int Index) : FOwner(Owner), FIndex(Index) {}
  TListView* FOwner;
  int FIndex;
  std::string FCaption;
  int FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
};

class TListColumns {
public:
  TListColumn* Add();
  int Count() const;
  TListColumn* Items(int Index) const;
  TListColumn* operator[](int Index) const { return Items(Index); }
  void Clear();

private:
  friend class TListView;
  explicit TListColumns(TListView* Owner) : FOwner(Owner) {}
  TListView* FOwner;
};

using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
// Negative, zero or positive, as Item1 sorts before, with or after Item2.
using TLVCompare = std::function<int(TListItem* Item1, TListItem* Item2)>;

class TListView : public TNativeControl {
public:
  explicit TListView(TComponent* AOwner);
  ~TListView() override;

  TListItems* Items() const { return FItems.get(); }
  TListColumns* Columns() const { return FColumns.get(); }
  TViewStyle ViewStyle() const { return FViewStyle; }
  void SetViewStyle(TViewStyle Value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);
  bool ShowColumnHeaders() const { return FShowColumnHeaders; }
  void SetShowColumnHeaders(bool Value);
  // bsNone: no frame around the rows.
  void SetBorderStyle(TFormBorderStyle Value);
  bool ReadOnly = true;
  // The first selected item, or null; setting it selects only that item.
  TListItem* Selected() const;
  void SetSelected(TListItem* Item);
  TListItem* ItemFocused() const;
  void SetItemFocused(TListItem* Item);
  // The index of the first selected item, or -1.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  int SelCount() const;
  void ClearSelection();
  // The item at a client position, or null.
  TListItem* GetItemAt(int X, int Y) const;
  void Clear() { FItems->Clear(); }
  // Sorts the items with the function (a stable sort); AlphaSort sorts by caption.
  void CustomSort(const TLVCompare& Compare);
  void AlphaSort();
  QTreeView* View() const { return FView; }

  TLVSelectItemEvent OnSelectItem;

protected:
  void WndProc(TMessage& Message) override;
  void ApplyAppearance() override;

private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumn;
  friend class TListColumns;
  class Model;
  void itemChanged(const TListItem* Item);
  void selectInView(const TListItem* Item, bool Value);
  void viewSelectionChanged();
  void renumber(int From);
  void resetView();
  void applyColumns();
  QTreeView* FView;
  Model* FModel;
  std::vector<std::unique_ptr<TListItem>> FItemList;
  std::vector<std::unique_ptr<TListColumn>> FColumnList;
  std::unique_ptr<TListItems> FItems;
  std::unique_ptr<TListColumns> FColumns;
  TViewStyle FViewStyle = vsIcon;
  bool FMultiSelect = false;
  bool FRowSelect = false;
  bool FShowColumnHeaders = true;
  int FUpdateCount = 0;
  int FQuiet = 0;
};
