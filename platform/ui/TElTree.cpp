/*
 * Keeps the items in nested vectors of unique_ptr and shows them through a Qt view whose model
 * reads those vectors directly, each model index carrying its item's pointer. Structural changes
 * go through TElTreeItems and deleteItem, which bracket them with the model's begin and end calls
 * unless an update batch has already opened a reset. Each such change marks the cached depth-first
 * order stale, and the next request rebuilds it. Painting runs from Qt's delegate to the post-draw
 * handler, and mouse events pass through QtEvent, which looks for the start of a drag.
 */
#include "TElTree.h"

#include "TApplication.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TWinControl.h"
#include "WinApi.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

// --- styles and items -----------------------------------------------------------------

TElCellStyle::TElCellStyle() = default;
// Defined here, where TBitmap.h is included: the header only forward-declares TBitmap, and
// unique_ptr needs the complete type to delete it.
TElCellStyle::~TElCellStyle() = default;

// Asking for the picture is enough to create it, so HasPicture() is true afterwards even if
// nothing was put into the bitmap.
TBitmap* TElCellStyle::Picture() {
  if (!FPicture) FPicture = std::make_unique<TBitmap>();
  return FPicture.get();
}

TElTreeItem::~TElTreeItem() = default;

namespace {
[[noreturn]] void indexError(int Index) {
  throw EInvalidOperation("Tree index out of bounds (" + std::to_string(Index) + ")");
}

// A TColor may stand for a system colour such as clWindow, so it is resolved to plain RGB before
// its parts are split off.
QColor qtColor(TColor c) {
  const COLORREF rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// The picture with its bottom-left pixel's colour made transparent.
QImage keyedImage(const TBitmap& picture) {
  QImage image = picture.Image().convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return image;
  // Alpha is forced to full on both sides of the comparison, so only red, green and blue decide.
  // Matching pixels become 0, fully transparent, wherever they lie in the picture.
  const QRgb key = image.pixel(0, image.height() - 1) | 0xFF000000u;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
  }
  return image;
}
}  // namespace

void TElTreeItem::SetText(const std::string& Value) {
  FText = Value;
  RedrawItem();
}

void TElTreeItem::SetChecked(bool Value) {
  FChecked = Value;
  RedrawItem();
}

// The view remembers row heights, so it has to lay out its items again; a repaint alone would keep
// the old height.
void TElTreeItem::SetOwnerHeight(bool Value) {
  FOwnerHeight = Value;
  if (FOwner) FOwner->FView->doItemsLayout();
}

// Values below 1 are ignored and leave the old height. The height takes effect only while
// OwnerHeight is set, because the delegate's sizeHint looks at it only then.
void TElTreeItem::SetHeight(int Value) {
  if (Value < 1) return;
  FHeight = Value;
  if (FOwner) FOwner->FView->doItemsLayout();
}

TElCellStyle* TElTreeItem::MainStyle() { return FStyles.empty() ? AddStyle() : FStyles.front().get(); }

// Styles are held by pointer, so the returned address stays valid when later calls make the vector
// grow.
TElCellStyle* TElTreeItem::AddStyle() {
  FStyles.push_back(std::make_unique<TElCellStyle>());
  return FStyles.back().get();
}

TElCellStyle* TElTreeItem::Styles(int Index) const {
  if (Index < 0 || Index >= StylesCount()) indexError(Index);
  return FStyles[size_t(Index)].get();
}

TElTreeItem* TElTreeItem::Children(int Index) const {
  if (Index < 0 || Index >= Count()) indexError(Index);
  return FChildren[size_t(Index)].get();
}

int TElTreeItem::Level() const {
  int level = 0;
  for (TElTreeItem* p = FParent; p; p = p->FParent) ++level;
  return level;
}

// Searches the sibling list from the front, so the cost grows with the number of siblings, and the
// model's indexOf pays it on each call for an item of the tree.
int TElTreeItem::Index() const {
  if (!FOwner) return -1;
  const auto& siblings = FParent ? FParent->FChildren : FOwner->FRoots;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return int(i);
  return -1;
}

// With roots A (children A1 and A2) and B, the order is A, A1, A2, B, so B gives 3 here while its
// Index() is 1.
int TElTreeItem::AbsoluteIndex() const {
  if (!FOwner) return -1;
  const auto& order = FOwner->order();
  auto it = std::find(order.begin(), order.end(), this);
  return it == order.end() ? -1 : int(it - order.begin());
}

// --- the model ------------------------------------------------------------------------

class TElTree::Model : public QAbstractItemModel {
public:
  explicit Model(TElTree* tree) : m_tree(tree) {}
  TElTreeItem* item(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TElTreeItem*>(index.internalPointer()) : nullptr;
  }
  // Null and items of another tree give the invalid index, which Qt takes as the invisible root.
  // AddItem and deleteItem rely on this for root items, whose parent is null.
  QModelIndex indexOf(const TElTreeItem* item) const {
    if (!item || item->FOwner != m_tree) return {};
    return createIndex(item->Index(), 0, const_cast<TElTreeItem*>(item));
  }
  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    if (column != 0) return {};
    const auto& list = parent.isValid() ? item(parent)->FChildren : m_tree->FRoots;
    if (row < 0 || row >= int(list.size())) return {};
    // The pointer stored here is what item() reads back, so an index must not be used once its
    // item is gone.
    return createIndex(row, 0, list[size_t(row)].get());
  }
  QModelIndex parent(const QModelIndex& child) const override {
    TElTreeItem* c = item(child);
    return c && c->FParent ? indexOf(c->FParent) : QModelIndex();
  }
  int rowCount(const QModelIndex& parent) const override {
    if (parent.column() > 0) return 0;
    return int(parent.isValid() ? item(parent)->FChildren.size() : m_tree->FRoots.size());
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    TElTreeItem* i = item(index);
    if (!i) return {};
    switch (role) {
      case Qt::DisplayRole: return QString::fromStdString(i->Text());
      case Qt::ToolTipRole: return i->Hint.empty() ? QVariant() : QString::fromStdString(i->Hint);
      case Qt::CheckStateRole:
        // An empty value, unlike Qt::Unchecked, makes the delegate draw no box at all.
        if (!m_tree->FShowCheckboxes) return {};
        return i->Checked() ? Qt::Checked : Qt::Unchecked;
      default: return {};
    }
  }
  // ItemIsUserCheckable is left out, so the delegate does not toggle the mark on a click; the mark
  // changes through SetChecked.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }
  using QAbstractItemModel::beginInsertRows;
  using QAbstractItemModel::beginRemoveRows;
  using QAbstractItemModel::beginResetModel;
  using QAbstractItemModel::endInsertRows;
  using QAbstractItemModel::endRemoveRows;
  using QAbstractItemModel::endResetModel;
  void changed(const TElTreeItem* item) {
    const QModelIndex i = indexOf(item);
    if (i.isValid()) emit dataChanged(i, i);
  }

private:
  TElTree* m_tree;
};

// Qt paints the item, then the program's post-draw; items may have their own height.
class TElTree::Delegate : public QStyledItemDelegate {
public:
  explicit Delegate(TElTree* tree) : m_tree(tree) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    TElTreeItem* item = m_tree->FModel->item(index);
    if (item && m_tree->OnItemPostDraw) m_tree->postDraw(p, option, item);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    TElTreeItem* item = m_tree->FModel->item(index);
    if (item && item->OwnerHeight()) s.setHeight(item->Height());
    return s;
  }

private:
  TElTree* m_tree;
};

// The tree's own expand and collapse buttons.
class TElTree::TreeView : public QTreeView {
public:
  explicit TreeView(TElTree* tree) : m_tree(tree) {}

protected:
  // Qt passes the whole indentation area to the left of the item. With custom buttons on, the base
  // is not called, so the style's branch lines are left out along with its buttons.
  void drawBranches(QPainter* p, const QRect& rect, const QModelIndex& index) const override {
    if (!m_tree->FCustomPlusMinus) {
      QTreeView::drawBranches(p, rect, index);
      return;
    }
    m_tree->drawButton(p, rect, m_tree->FModel->item(index), isExpanded(index));
  }

private:
  TElTree* m_tree;
};

// A flat scroll bar: track, arrows and bar in the tree's colours, where the style
// puts them, so that the mouse acts on what is drawn.
class TElTree::FlatScrollBar : public QScrollBar {
public:
  explicit FlatScrollBar(TElTree* tree) : QScrollBar(Qt::Vertical), m_tree(tree) {}

protected:
  void paintEvent(QPaintEvent* e) override {
    const TElScrollBarStyle& look = m_tree->FVertScrollBarStyle;
    if (!look.Flat) {
      QScrollBar::paintEvent(e);
      return;
    }
    QPainter p(this);
    QStyleOptionSlider opt;
    // Fills in the bar's current range, value and size, without which the style could not work out
    // where the slider lies.
    initStyleOption(&opt);
    p.fillRect(rect(), qtColor(look.Color));
    const auto part = [&](QStyle::SubControl sc) {
      return style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
    };
    p.fillRect(part(QStyle::SC_ScrollBarSlider), qtColor(look.BarColor));
    p.setPen(Qt::NoPen);
    p.setBrush(qtColor(look.ArrowColor));
    for (const bool up : {true, false}) {
      const QRect r = part(up ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine);
      if (r.isEmpty()) continue;
      const int half = std::max(2, std::min(r.width(), r.height()) / 4);
      const QPoint c = r.center();
      // In a 16 by 16 button half is 4. For the up arrow tip is -3, which puts the base 3 pixels
      // below the centre and the point 3 above it; for the down arrow tip is 3 and the two swap.
      const int tip = up ? -half / 2 - 1 : half / 2 + 1;
      p.drawPolygon(QPolygon({QPoint(c.x() - half, c.y() - tip), QPoint(c.x() + half, c.y() - tip),
                              QPoint(c.x(), c.y() + tip)}));
    }
  }

private:
  TElTree* m_tree;
};

// --- item operations ------------------------------------------------------------------

bool TElTreeItem::Expanded() const { return FOwner && FOwner->FView->isExpanded(FOwner->FModel->indexOf(this)); }

void TElTreeItem::Expand(bool Recursive) {
  if (!FOwner) return;
  FOwner->FView->expand(FOwner->FModel->indexOf(this));
  if (Recursive)
    for (auto& c : FChildren) c->Expand(true);
}

// Collapses the descendants before the item itself. Without Recursive they keep their own state
// and appear expanded again when the item is next opened.
void TElTreeItem::Collapse(bool Recursive) {
  if (!FOwner) return;
  if (Recursive)
    for (auto& c : FChildren) c->Collapse(true);
  FOwner->FView->collapse(FOwner->FModel->indexOf(this));
}

bool TElTreeItem::Selected() const {
  return FOwner && FOwner->FView->selectionModel()->isSelected(FOwner->FModel->indexOf(this));
}

// Selecting drops the previous selection, while deselecting touches this item alone. Neither moves
// the focused item.
void TElTreeItem::SetSelected(bool Value) {
  if (!FOwner) return;
  FOwner->FView->selectionModel()->select(FOwner->FModel->indexOf(this),
                                          Value ? QItemSelectionModel::ClearAndSelect
                                                : QItemSelectionModel::Deselect);
}

bool TElTreeItem::Focused() const { return FOwner && FOwner->ItemFocused() == this; }

void TElTreeItem::SetFocused(bool Value) {
  if (FOwner) FOwner->SetItemFocused(Value ? this : nullptr);
}

// Nothing is sent during an update batch, since the view reads everything again when the reset
// ends.
void TElTreeItem::RedrawItem() {
  if (FOwner && FOwner->FUpdateCount == 0) FOwner->FModel->changed(this);
}

void TElTreeItem::MakeVisible() {
  if (FOwner) FOwner->FView->scrollTo(FOwner->FModel->indexOf(this));
}

void TElTreeItem::Delete() {
  if (FOwner) FOwner->deleteItem(this);
}

// Qt requires the new row to be announced before the vector grows. The order is marked stale
// before endInsertRows, because the view may query the tree from inside that call. With three
// children already present the new row is 3. A parent from another tree throws before anything has
// changed.
TElTreeItem* TElTreeItems::AddItem(TElTreeItem* Parent) {
  TElTree* t = FOwner;
  if (Parent && Parent->FOwner != t) throw EInvalidOperation("The parent item belongs to another tree");
  auto& list = Parent ? Parent->FChildren : t->FRoots;
  const int row = int(list.size());
  if (t->FUpdateCount == 0) t->FModel->beginInsertRows(t->FModel->indexOf(Parent), row, row);
  list.push_back(std::unique_ptr<TElTreeItem>(new TElTreeItem(t, Parent)));
  t->orderChanged();
  if (t->FUpdateCount == 0) t->FModel->endInsertRows();
  return list.back().get();
}

// The item enters the model with an empty text, so the redraw is what makes the view pick up Text.
TElTreeItem* TElTreeItems::AddChild(TElTreeItem* Parent, const std::string& Text) {
  TElTreeItem* item = AddItem(Parent);
  item->FText = Text;
  item->RedrawItem();
  return item;
}

// The sibling only supplies the parent; the new item goes to the end of that list. With roots A, B
// and C, adding D with sibling A gives A, B, C, D.
TElTreeItem* TElTreeItems::Add(TElTreeItem* Sibling, const std::string& Text) {
  return AddChild(Sibling ? Sibling->Parent() : nullptr, Text);
}

int TElTreeItems::Count() const { return int(FOwner->order().size()); }

TElTreeItem* TElTreeItems::Item(int Index) const {
  const auto& o = FOwner->order();
  if (Index < 0 || Index >= int(o.size())) indexError(Index);
  return o[size_t(Index)];
}

int TElTreeItems::RootCount() const { return int(FOwner->FRoots.size()); }

TElTreeItem* TElTreeItems::RootItem(int Index) const {
  if (Index < 0 || Index >= RootCount()) indexError(Index);
  return FOwner->FRoots[size_t(Index)].get();
}

void TElTreeItems::DeleteItem(TElTreeItem* Item) {
  if (Item && Item->FOwner == FOwner) FOwner->deleteItem(Item);
}

// The announcements finish before the reset begins, so the model is still whole while handlers
// run. They run during a walk over the child vectors, so a handler must not add or delete items.
void TElTreeItems::Clear() {
  TElTree* t = FOwner;
  // Every item is announced before it goes, the children of an item first.
  for (auto& root : t->FRoots) t->deleted(root.get());
  if (t->FUpdateCount == 0) t->FModel->beginResetModel();
  t->FRoots.clear();
  t->orderChanged();
  if (t->FUpdateCount == 0) t->FModel->endResetModel();
}

// Calls nest: with two open, the first begins the reset and the second EndUpdate ends it; adds and
// deletes in between send no row signals. A reset makes the Qt view drop expansion, selection and
// the current item, so set these after the batch.
void TElTreeItems::BeginUpdate() {
  if (FOwner->FUpdateCount++ == 0) FOwner->FModel->beginResetModel();
}

// A call without a matching BeginUpdate is ignored, which keeps the count from going negative and
// the model from getting an end without a begin.
void TElTreeItems::EndUpdate() {
  if (FOwner->FUpdateCount == 0) return;
  if (--FOwner->FUpdateCount == 0) FOwner->FModel->endResetModel();
}

// --- the tree -------------------------------------------------------------------------

TElTree::TElTree(TComponent* AOwner)
    : TNativeControl(AOwner, new TreeView(this)), FView(static_cast<QTreeView*>(Widget())), FModel(new Model(this)),
      FItems(new TElTreeItems(this)), FCanvas(std::make_unique<TCanvas>(DeviceContext::Kind::Display)) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  // The view becomes the model's Qt parent and deletes it, so FModel stays a plain pointer.
  FModel->setParent(FView);
  FView->setModel(FModel);
  auto* delegate = new Delegate(this);
  delegate->setParent(FView);  // views do not own their delegates
  FView->setItemDelegate(delegate);
  FView->setHeaderHidden(true);
  // Items can have heights of their own, so the view must ask for each row instead of applying one
  // height to all.
  FView->setUniformRowHeights(false);
  FView->setSelectionMode(QAbstractItemView::SingleSelection);
  FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FView->setVerticalScrollBar(new FlatScrollBar(this));
  // In a Qt scroll area mouse events arrive at the viewport, not at the frame around it.
  WatchChild(FView->viewport());
  // A virtual call made in the base constructor would not reach this class's override, so the
  // colours are applied here.
  ApplyAppearance();
}

// FRoots would free the items by itself but without OnItemDeletion. Clearing here announces them
// while the view, the model and the handler still exist.
TElTree::~TElTree() {
  FDestroying = true;
  FItems->Clear();
}

// The reference is to the cache itself, which is refilled by the first call after a structural
// change, so do not hold it across one. The valid flag starts as true because an empty list is
// right for an empty tree.
const std::vector<TElTreeItem*>& TElTree::order() const {
  if (!FOrderValid) {
    FOrder.clear();
    std::function<void(const std::vector<std::unique_ptr<TElTreeItem>>&)> walk =
        [&](const std::vector<std::unique_ptr<TElTreeItem>>& list) {
          for (const auto& i : list) {
            FOrder.push_back(i.get());
            walk(i->FChildren);
          }
        };
    walk(FRoots);
    FOrderValid = true;
  }
  return FOrder;
}

// Announces the item and everything below it (children first) and detaches them.
void TElTree::deleted(TElTreeItem* Item) {
  for (auto& c : Item->FChildren) deleted(c.get());
  // Forgets a pressed item that is about to go, so that a later mouse move cannot start a drag
  // from it.
  if (FPressItem == Item) FPressItem = nullptr;
  if (OnItemDeletion) SafeCall(this, [&] { OnItemDeletion(this, Item); });
}

// Handlers run first, while the item is still in its place. Its row is looked up only afterwards,
// just before the removal is announced to Qt.
void TElTree::deleteItem(TElTreeItem* Item) {
  deleted(Item);
  auto& list = Item->FParent ? Item->FParent->FChildren : FRoots;
  const int row = Item->Index();
  if (row < 0) return;
  if (FUpdateCount == 0) FModel->beginRemoveRows(FModel->indexOf(Item->FParent), row, row);
  // Keeps the item alive until the function returns, after endRemoveRows, so the pointers in Qt's
  // indexes stay usable while the view handles the removal.
  std::unique_ptr<TElTreeItem> gone = std::move(list[size_t(row)]);
  list.erase(list.begin() + row);
  orderChanged();
  if (FUpdateCount == 0) FModel->endRemoveRows();
}

TElTreeItem* TElTree::Selected() const {
  const QModelIndexList sel = FView->selectionModel()->selectedIndexes();
  return sel.isEmpty() ? nullptr : FModel->item(sel.first());
}

void TElTree::SetSelected(TElTreeItem* Item) {
  if (!Item) {
    FView->selectionModel()->clearSelection();
    return;
  }
  if (Item->FOwner != this) return;
  FView->selectionModel()->select(FModel->indexOf(Item), QItemSelectionModel::ClearAndSelect);
}

TElTreeItem* TElTree::ItemFocused() const { return FModel->item(FView->currentIndex()); }

// NoUpdate moves the current item without changing the selection. Null or an item of another tree
// leaves no item focused.
void TElTree::SetItemFocused(TElTreeItem* Item) {
  FView->selectionModel()->setCurrentIndex(Item && Item->FOwner == this ? FModel->indexOf(Item) : QModelIndex(),
                                           QItemSelectionModel::NoUpdate);
}

void TElTree::FullExpand() { FView->expandAll(); }
void TElTree::FullCollapse() { FView->collapseAll(); }

TRect TElTree::GetItemRect(TElTreeItem* Item) const {
  if (!Item || Item->FOwner != this) return TRect();
  // visualRect answers in viewport coordinates, and the viewport lies inside the frame, so the
  // corner is mapped to the view below. An item under a collapsed parent has no valid rectangle.
  const QRect r = FView->visualRect(FModel->indexOf(Item));
  if (!r.isValid()) return TRect();
  const QPoint tl = FView->viewport()->mapTo(FView, r.topLeft());
  return Bounds(tl.x(), tl.y(), FView->viewport()->width() - tl.x(), r.height());
}

// Maps the opposite way to GetItemRect, from view to viewport. A point on no item gives an invalid
// index and so null.
TElTreeItem* TElTree::GetItemAt(int X, int Y) const {
  return FModel->item(FView->indexAt(FView->viewport()->mapFrom(FView, QPoint(X, Y))));
}

void TElTree::SetExpandOnDblClick(bool Value) {
  FExpandOnDblClick = Value;
  FView->setExpandsOnDoubleClick(Value);
}

void TElTree::SetShowCheckboxes(bool Value) {
  FShowCheckboxes = Value;
  FView->viewport()->update();
}

void TElTree::SetBackgroundGradient(TColor Start, TColor End) {
  FGradient = true;
  FGradientStart = Start;
  FGradientEnd = End;
  ApplyAppearance();
}

void TElTree::SetSelectionColor(TColor Value) {
  FSelectionColor = Value;
  ApplyAppearance();
}

void TElTree::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value;
  FView->setFrameShape(Value == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

TBitmap* TElTree::PlusPicture() {
  if (!FPlusPicture) FPlusPicture = std::make_unique<TBitmap>();
  return FPlusPicture.get();
}

TBitmap* TElTree::MinusPicture() {
  if (!FMinusPicture) FMinusPicture = std::make_unique<TBitmap>();
  return FMinusPicture.get();
}

void TElTree::SetCustomPlusMinus(bool Value) {
  FCustomPlusMinus = Value;
  FView->viewport()->update();
}

void TElTree::SetVertScrollBarStyle(const TElScrollBarStyle& Value) {
  FVertScrollBarStyle = Value;
  FView->verticalScrollBar()->update();
}

// The picture of an item with children, centred in the indentation step before it.
void TElTree::drawButton(QPainter* Painter, const QRect& Rect, TElTreeItem* Item, bool Expanded) const {
  if (!Item || !Item->HasChildren()) return;
  // A picture that was never asked for, or is still empty, leaves the slot blank.
  const TBitmap* picture = Expanded ? FMinusPicture.get() : FPlusPicture.get();
  if (!picture || picture->Empty()) return;
  const QImage image = keyedImage(*picture);
  const int step = FView->indentation();
  // Takes the last indentation step, the one next to the item. For a Rect from x 0 with width 40
  // and a step of 20 the slot starts at 20, and a picture 9 wide is drawn at 20 + 11 / 2 = 25.
  const QRect slot(Rect.right() + 1 - step, Rect.top(), step, Rect.height());
  Painter->drawImage(slot.left() + (slot.width() - image.width()) / 2,
                     slot.top() + (slot.height() - image.height()) / 2, image);
}

void TElTree::ApplyAppearance() {
  TNativeControl::ApplyAppearance();
  const auto qc = qtColor;
  // Read after the base call, so that whatever it put into the palette is carried over and just
  // the roles below are replaced.
  QPalette pal = FView->palette();
  if (FGradient) {
    // The gradient is laid out in pixels across the current width, which is why QtEvent calls this
    // method again on a resize. At least 1 keeps its two ends apart.
    QLinearGradient g(0, 0, std::max(1, Width()), 0);
    g.setColorAt(0, qc(FGradientStart));
    g.setColorAt(1, qc(FGradientEnd));
    pal.setBrush(QPalette::Base, QBrush(g));
  }
  pal.setColor(QPalette::Highlight, qc(FSelectionColor));
  pal.setColor(QPalette::HighlightedText, qc(Font()->Color()));
  FView->setPalette(pal);
}

// Lends Qt's painter to the tree's canvas for the length of the handler. Font, brush and text
// colour are set anew for each item, so changes a handler makes to them do not carry over to the
// next. The canvas is unbound before the painter's saved state is restored.
void TElTree::postDraw(QPainter* Painter, const QStyleOptionViewItem& Option, TElTreeItem* Item) {
  const TRect itemRect = Bounds(Option.rect.x(), Option.rect.y(), Option.rect.width(), Option.rect.height());
  Painter->save();
  const QSize device = FView->viewport()->size();
  FCanvas->BindPainter(Painter, device.width(), device.height(), 96);
  FCanvas->Font->Assign(*Font());
  FCanvas->Brush->SetColor(Color());
  HDC dc = FCanvas->Handle();
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  const bool focus = (Option.state & QStyle::State_HasFocus) != 0;
  SafeCall(this, [&] { OnItemPostDraw(this, FCanvas.get(), Item, itemRect, focus); });
  FCanvas->Unbind();
  Painter->restore();
}

bool TElTree::QtEvent(QEvent* Event) {
  if (!Forwarding()) {
    if (Event->type() == QEvent::Resize && FGradient) ApplyAppearance();
    auto* mouse = dynamic_cast<QMouseEvent*>(Event);
    if (mouse && mouse->button() == Qt::LeftButton && Event->type() == QEvent::MouseButtonPress) {
      // Goes through global coordinates because the event's own position is relative to the widget
      // that received it, while GetItemAt expects view coordinates.
      const QPoint p = FView->mapFromGlobal(mouse->globalPosition().toPoint());
      FPressItem = GetItemAt(p.x(), p.y());
      FPressPos = p;
      FDragStarted = false;
    } else if (mouse && Event->type() == QEvent::MouseButtonRelease) {
      FPressItem = nullptr;
    } else if (mouse && Event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) && FPressItem &&
               !FDragStarted) {
      const QPoint p = FView->mapFromGlobal(mouse->globalPosition().toPoint());
      // The distance is the sum of both offsets: with a drag distance of 10, moving 6 across and 4
      // down is enough.
      if ((p - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Set before the handler runs, so that further moves with the button held do not raise the
        // event again. The next left press resets it.
        FDragStarted = true;
        TNativeControl::QtEvent(Event);
        if (OnOleDragStart) SafeCall(this, [&] { OnOleDragStart(this); });
        return true;
      }
    }
  }
  return TNativeControl::QtEvent(Event);
}

// Asks for characters and arrow keys, so that dialog navigation leaves them to the tree.
void TElTree::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS;
    return;
  }
  TNativeControl::WndProc(Message);
}
