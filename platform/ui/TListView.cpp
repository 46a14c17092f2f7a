/*
 * Shows a table of items through a Qt tree view, where the item objects hold the truth and the
 * view only mirrors it. Model copies nothing: it answers Qt straight from FItemList and
 * FColumnList, so row changes are announced to Qt around the change to the list. A selection made
 * in code goes from the item to the view with FQuiet raised and stays silent, while one made by
 * the user comes back through viewSelectionChanged and fires OnSelectItem. Between BeginUpdate and
 * EndUpdate one model reset stays open, item changes touch only the objects, and resetView brings
 * the view up to date at the end.
 */
#include "TListView.h"

#include "TApplication.h"
#include "TStringList.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

// Sub-items that tell the view when they change.
class TListItem::SubItemList : public TStringList {
public:
  explicit SubItemList(TListItem* item) : m_item(item) {}
  void Put(int Index, const std::string& S) override {
    TStringList::Put(Index, S);
    changed();
  }
  void Insert(int Index, const std::string& S) override {
    TStringList::Insert(Index, S);
    changed();
  }
  int Add(const std::string& S) override {
    const int i = TStringList::Add(S);
    changed();
    return i;
  }
  void Delete(int Index) override {
    TStringList::Delete(Index);
    changed();
  }
  void Clear() override {
    TStringList::Clear();
    changed();
  }

private:
  // The owner is null once the item has left its list view; there is no row to redraw then.
  void changed() {
    if (m_item->FOwner) m_item->FOwner->itemChanged(m_item);
  }
  TListItem* m_item;
};

// The rows and columns as Qt's view asks for them.
class TListView::Model : public QAbstractTableModel {
public:
  explicit Model(TListView* view) : m_view(view) {}
  int rowCount(const QModelIndex& parent) const override {
    // A valid parent means Qt asks for the children of a row. Rows have none, which keeps the tree
    // flat.
    return parent.isValid() ? 0 : int(m_view->FItemList.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    // At least one column is reported, so captions show even before a column is added: 0 columns
    // give 1, 3 give 3.
    return parent.isValid() ? 0 : std::max<int>(1, int(m_view->FColumnList.size()));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= int(m_view->FItemList.size())) return {};
    const TListItem* item = m_view->FItemList[size_t(index.row())].get();
    if (role == Qt::DisplayRole) {
      if (index.column() == 0) return QString::fromStdString(item->Caption());
      // Column 0 is the caption, so column 1 shows sub-item 0. An item with two sub-items leaves
      // column 3 empty, as sub is 2 and not below the count.
      const int sub = index.column() - 1;
      if (sub < item->SubItems()->Count()) return QString::fromStdString(item->SubItems()->Get(sub));
      return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() < int(m_view->FColumnList.size())) {
      const TAlignment a = m_view->FColumnList[size_t(index.column())]->Alignment();
      return int((a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
                 Qt::AlignVCenter);
    }
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < int(m_view->FColumnList.size()))
      return QString::fromStdString(m_view->FColumnList[size_t(section)]->Caption());
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }
  using QAbstractTableModel::beginInsertRows;
  using QAbstractTableModel::beginRemoveRows;
  using QAbstractTableModel::beginResetModel;
  using QAbstractTableModel::endInsertRows;
  using QAbstractTableModel::endRemoveRows;
  using QAbstractTableModel::endResetModel;
  // Announces the whole row from the first to the last column, so one call serves a changed
  // caption as well as any sub-item.
  void rowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, columnCount(QModelIndex()) - 1));
  }
  void headerChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount(QModelIndex()) - 1); }

private:
  TListView* m_view;
};

// --- items --------------------------------------------------------------------------

TListItem::TListItem(TListView* Owner) : FOwner(Owner), FSubItems(std::make_unique<SubItemList>(this)) {}

TListItem::~TListItem() = default;

void TListItem::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (FOwner) FOwner->itemChanged(this);
}

TStrings* TListItem::SubItems() const { return FSubItems.get(); }

// With single selection the other items are deselected first, even if this one is selected
// already. The view is updated through selectInView, so OnSelectItem does not fire.
void TListItem::SetSelected(bool Value) {
  if (!FOwner) return;
  if (Value && !FOwner->FMultiSelect) {
    for (auto& other : FOwner->FItemList)
      if (other.get() != this && other->FSelected) {
        other->FSelected = false;
        FOwner->selectInView(other.get(), false);
      }
  }
  if (Value == FSelected) return;
  FSelected = Value;
  FOwner->selectInView(this, Value);
}

// The focus is not stored in the item; it is the current row of the view.
bool TListItem::Focused() const { return FOwner && FOwner->ItemFocused() == this; }

void TListItem::SetFocused(bool Value) {
  if (!FOwner) return;
  if (Value)
    FOwner->SetItemFocused(this);
  else if (Focused())
    FOwner->SetItemFocused(nullptr);
}

// The item is destroyed before this returns, so neither the caller nor code added below the call
// may use it afterwards.
void TListItem::Delete() {
  if (FOwner) FOwner->Items()->Delete(FIndex);
}

void TListItem::MakeVisible() {
  if (FOwner) FOwner->FView->scrollTo(FOwner->FModel->index(FIndex, 0));
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int Index) {
  TListView* v = FOwner;
  // An Index equal to Count is valid and appends, which is what Add relies on.
  if (Index < 0 || Index > Count()) throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
  // The constructor is private and open to this class only as a friend, so std::make_unique could
  // not call it.
  auto item = std::unique_ptr<TListItem>(new TListItem(v));
  TListItem* raw = item.get();
  // Qt must hear of the row before and after the list changes. While an update is open the model
  // is already in a reset, which covers the new row.
  if (v->FUpdateCount == 0) v->FModel->beginInsertRows(QModelIndex(), Index, Index);
  v->FItemList.insert(v->FItemList.begin() + Index, std::move(item));
  // Numbers are put right before endInsertRows, when the view may start to ask again. Inserting at
  // 1 among three items gives the new one 1 and moves the old 1 and 2 to 2 and 3.
  v->renumber(Index);
  if (v->FUpdateCount == 0) v->FModel->endInsertRows();
  return raw;
}

void TListItems::Delete(int Index) {
  TListView* v = FOwner;
  if (Index < 0 || Index >= Count()) throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
  // Qt changes its selection by itself when a selected row goes. With FQuiet raised this is not
  // taken for an action of the user.
  ++v->FQuiet;
  if (v->FUpdateCount == 0) v->FModel->beginRemoveRows(QModelIndex(), Index, Index);
  // Keeps the item alive until the view has let go of the row; it is destroyed when the function
  // ends.
  std::unique_ptr<TListItem> gone = std::move(v->FItemList[size_t(Index)]);
  v->FItemList.erase(v->FItemList.begin() + Index);
  v->renumber(Index);
  if (v->FUpdateCount == 0) v->FModel->endRemoveRows();
  --v->FQuiet;
  gone->FOwner = nullptr;
}

// Destroys all items, so pointers to them held elsewhere become invalid. Their Data is left to
// whoever set it.
void TListItems::Clear() {
  TListView* v = FOwner;
  ++v->FQuiet;
  if (v->FUpdateCount == 0) v->FModel->beginResetModel();
  for (auto& item : v->FItemList) item->FOwner = nullptr;
  v->FItemList.clear();
  if (v->FUpdateCount == 0) v->FModel->endResetModel();
  --v->FQuiet;
}

int TListItems::Count() const { return int(FOwner->FItemList.size()); }

TListItem* TListItems::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FOwner->FItemList[size_t(Index)].get();
}

int TListItems::IndexOf(const TListItem* Item) const {
  // Uses the stored index instead of a search, which is right only as long as renumber follows
  // each change of order. Null or an item of another list gives -1.
  return Item && Item->FOwner == FOwner ? Item->FIndex : -1;
}

// Calls may nest, and only the outermost pair touches the model: after two BeginUpdate calls the
// first EndUpdate lowers the count to 1 and the second ends the reset.
void TListItems::BeginUpdate() {
  if (FOwner->FUpdateCount++ == 0) FOwner->FModel->beginResetModel();
}

void TListItems::EndUpdate() {
  // A surplus EndUpdate is ignored, so the count cannot fall below zero.
  if (FOwner->FUpdateCount == 0) return;
  if (--FOwner->FUpdateCount == 0) {
    FOwner->FModel->endResetModel();
    // The reset made the view forget its selection. This must come after the count is back at 0,
    // since selectInView does nothing during an update.
    FOwner->resetView();
  }
}

// --- columns ------------------------------------------------------------------------

void TListColumn::SetCaption(const std::string& Value) {
  FCaption = Value;
  FOwner->FModel->headerChanged();
}

void TListColumn::SetWidth(int Value) {
  FWidth = Value;
  FOwner->applyColumns();
}

void TListColumn::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  // A repaint is enough, because Model::data reads the alignment anew for each cell.
  FOwner->FView->viewport()->update();
}

TListColumn* TListColumns::Add() {
  TListView* v = FOwner;
  const int index = Count();
  // The first column has index 0 and the model's count stays at 1, so no reset is needed. The
  // second raises it from 1 to 2, which Qt must be told.
  const bool grows = index >= 1;  // the model always has at least one column
  if (grows) v->FModel->beginResetModel();
  v->FColumnList.push_back(std::unique_ptr<TListColumn>(new TListColumn(v, index)));
  if (grows) v->FModel->endResetModel();
  // Widths can be set only now, when the header has a section for the new column.
  v->applyColumns();
  // Needed for the first column above all: without a reset nothing else tells the header of a
  // change.
  v->FModel->headerChanged();
  return v->FColumnList.back().get();
}

int TListColumns::Count() const { return int(FOwner->FColumnList.size()); }

TListColumn* TListColumns::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FOwner->FColumnList[size_t(Index)].get();
}

void TListColumns::Clear() {
  FOwner->FModel->beginResetModel();
  FOwner->FColumnList.clear();
  FOwner->FModel->endResetModel();
}

// --- the view -----------------------------------------------------------------------

TListView::TListView(TComponent* AOwner)
    : TNativeControl(AOwner, new QTreeView), FView(static_cast<QTreeView*>(Widget())), FModel(new Model(this)),
      FItems(new TListItems(this)), FColumns(new TListColumns(this)) {
  SetBounds(0, 0, 250, 150);
  SetColor(clWindow);
  // The model belongs to the widget and is deleted with it, so FModel is never deleted here.
  FModel->setParent(FView);
  FView->setModel(FModel);
  FView->setRootIsDecorated(false);
  FView->setItemsExpandable(false);
  FView->setUniformRowHeights(true);
  FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FView->header()->setStretchLastSection(false);
  FView->header()->setSectionsMovable(false);
  WatchChild(FView->viewport());
  SetMultiSelect(false);
  SetViewStyle(vsIcon);
  // Must follow setModel, which gives the view a new selection model; a connection made earlier
  // would listen to the old one.
  QObject::connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, [this] {
    if (!FQuiet) SafeCall(this, [this] { viewSelectionChanged(); });
  });
  ApplyAppearance();
}

// The column header keeps the system's button colours, whatever the list's colour and
// font colour: light text of a dark list would vanish on the header's light face.
void TListView::ApplyAppearance() {
  // The base goes first: it gives the whole widget, ButtonText included, the list's colours, and
  // the header's own palette then overrides them.
  TNativeControl::ApplyAppearance();
  QHeaderView* header = FView->header();
  QPalette pal = header->palette();
  const COLORREF face = ColorToRGB(clBtnFace), text = ColorToRGB(clBtnText);
  pal.setColor(QPalette::Button, QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
  pal.setColor(QPalette::ButtonText, QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
  header->setPalette(pal);
}

TListView::~TListView() {
  // Never lowered again, so selection signals that arrive during destruction are dropped.
  ++FQuiet;
  for (auto& item : FItemList) item->FOwner = nullptr;
}

// Keeps the rule that FIndex is the item's position in FItemList. Items before From must be
// numbered correctly already.
void TListView::renumber(int From) {
  for (size_t i = size_t(std::max(0, From)); i < FItemList.size(); ++i) FItemList[i]->FIndex = int(i);
}

void TListView::itemChanged(const TListItem* Item) {
  // During an update the row need not be announced, as the reset at the end makes the view read
  // everything again.
  if (FUpdateCount == 0) FModel->rowChanged(Item->FIndex);
}

void TListView::selectInView(const TListItem* Item, bool Value) {
  // The item's FSelected keeps the state meanwhile, and resetView carries it to the view after the
  // update.
  if (FUpdateCount) return;
  ++FQuiet;
  // The index names column 0 only; the Rows flag widens it to the full row, which isRowSelected
  // needs to recognise it later.
  FView->selectionModel()->select(FModel->index(Item->FIndex, 0),
                                  (Value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                      QItemSelectionModel::Rows);
  --FQuiet;
}

// The user changed the selection: the items follow and OnSelectItem reports each change.
void TListView::viewSelectionChanged() {
  // All items are updated before the first handler runs, so a handler sees the final selection.
  // Moving from row 5 to row 2 collects row 2 on, then row 5 off, and the sort puts row 5 first.
  std::vector<std::pair<TListItem*, bool>> changes;
  for (auto& item : FItemList) {
    const bool sel = FView->selectionModel()->isRowSelected(item->FIndex, QModelIndex());
    if (sel != item->FSelected) {
      item->FSelected = sel;
      changes.emplace_back(item.get(), sel);
    }
  }
  // Deselections first, as the list view reports them.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const auto& a, const auto& b) { return !a.second && b.second; });
  for (auto& [item, sel] : changes)
    if (OnSelectItem) OnSelectItem(this, item, sel);
}

// After the rows were rebuilt the view shows the items' own selection again.
void TListView::resetView() {
  ++FQuiet;
  FView->selectionModel()->clearSelection();
  for (auto& item : FItemList)
    if (item->FSelected) selectInView(item.get(), true);
  --FQuiet;
  // A model reset can rebuild the header's sections, so the widths are applied again.
  applyColumns();
}

void TListView::applyColumns() {
  for (auto& c : FColumnList) FView->header()->resizeSection(c->FIndex, c->FWidth);
}

void TListView::SetViewStyle(TViewStyle Value) {
  FViewStyle = Value;
  // The style decides only about the header: vsReport shows it if FShowColumnHeaders is set, and
  // the other styles hide it.
  FView->setHeaderHidden(Value != vsReport || !FShowColumnHeaders);
}

void TListView::SetMultiSelect(bool Value) {
  FMultiSelect = Value;
  FView->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TListView::SetRowSelect(bool Value) {
  FRowSelect = Value;
  // Whole rows are selected whatever Value is, as viewSelectionChanged counts only these. Value
  // decides just how far the focus frame reaches.
  FView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FView->setAllColumnsShowFocus(Value);
}

void TListView::SetBorderStyle(TFormBorderStyle Value) {
  FView->setFrameShape(Value == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TListView::SetShowColumnHeaders(bool Value) {
  FShowColumnHeaders = Value;
  SetViewStyle(FViewStyle);
}

TListItem* TListView::Selected() const {
  for (auto& item : FItemList)
    if (item->FSelected) return item.get();
  return nullptr;
}

void TListView::SetSelected(TListItem* Item) {
  // Comes before the check, so null or an item of another list view simply leaves nothing
  // selected.
  ClearSelection();
  if (Item && Item->FOwner == this) Item->SetSelected(true);
}

TListItem* TListView::ItemFocused() const {
  const QModelIndex current = FView->currentIndex();
  return current.isValid() && current.row() < int(FItemList.size()) ? FItemList[size_t(current.row())].get()
                                                                     : nullptr;
}

void TListView::SetItemFocused(TListItem* Item) {
  ++FQuiet;
  FView->selectionModel()->setCurrentIndex(Item && Item->FOwner == this ? FModel->index(Item->FIndex, 0)
                                                                        : QModelIndex(),
                                           QItemSelectionModel::NoUpdate);
  --FQuiet;
}

int TListView::ItemIndex() const {
  TListItem* s = Selected();
  return s ? s->FIndex : -1;
}

void TListView::SetItemIndex(int Value) {
  // An index out of range, such as -1 or the item count, clears the selection instead of throwing.
  SetSelected(Value >= 0 && Value < int(FItemList.size()) ? FItemList[size_t(Value)].get() : nullptr);
}

int TListView::SelCount() const {
  return int(std::count_if(FItemList.begin(), FItemList.end(), [](const auto& i) { return i->FSelected; }));
}

void TListView::ClearSelection() {
  for (auto& item : FItemList) item->FSelected = false;
  ++FQuiet;
  FView->selectionModel()->clearSelection();
  --FQuiet;
}

TListItem* TListView::GetItemAt(int X, int Y) const {
  // The viewport starts below the header and inside the frame. With a header 20 pixels high and no
  // frame, Y 30 becomes 10 in the viewport.
  const QModelIndex i = FView->indexAt(FView->viewport()->mapFrom(FView, QPoint(X, Y)));
  return i.isValid() ? FItemList[size_t(i.row())].get() : nullptr;
}

void TListView::CustomSort(const TLVCompare& Compare) {
  if (!Compare) return;
  // Remembered as a pointer, because the reset drops the current row and the index changes with
  // the sort. The item objects themselves do not move.
  TListItem* focused = ItemFocused();
  FModel->beginResetModel();
  // Compare should use only its two items: the list's slots are in motion, and Index() still gives
  // the old position until renumber runs.
  std::stable_sort(FItemList.begin(), FItemList.end(),
                   [&](const std::unique_ptr<TListItem>& a, const std::unique_ptr<TListItem>& b) {
                     return Compare(a.get(), b.get()) < 0;
                   });
  renumber(0);
  FModel->endResetModel();
  resetView();
  if (focused) SetItemFocused(focused);
}

void TListView::AlphaSort() {
  CustomSort([](TListItem* a, TListItem* b) { return AnsiCompareText(a->Caption(), b->Caption()); });
}

void TListView::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Asks for characters and arrow keys, so that a dialog leaves them to the list.
    Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS;
    return;
  }
  TNativeControl::WndProc(Message);
}
