/*
 * Presents a QListWidget as a list box whose items are reached as a TStrings. The widget holds the
 * texts, while the Strings adapter keeps one object pointer per row beside them. Code that changes
 * rows or the selection raises FQuiet meanwhile, so that Click answers only selection changes made
 * elsewhere. For the owner-drawn styles, the item delegate calls paintItem, which leads to
 * DrawItem and from there to OnDrawItem if it is set.
 */
#include "TListBox.h"

#include "OwnerDrawDelegate.h"
#include "TApplication.h"
#include "TCanvas.h"
#include "TItemStrings.h"

#include <QListWidget>
#include <QScrollBar>


class TListBox::Strings : public TItemStrings {
public:
  explicit Strings(TListBox* box) : m_box(box) {}
  int Count() const override { return m_box->FList->count(); }
  std::string Get(int Index) const override {
    check(Index);
    return m_box->FList->item(Index)->text().toStdString();
  }
  // Changes the text in place: the object stays with the row, and a sorted list is not sorted
  // again.
  void Put(int Index, const std::string& S) override {
    check(Index);
    m_box->FList->item(Index)->setText(QString::fromStdString(S));
  }
  void Insert(int Index, const std::string& S) override {
    // An index equal to Count is valid here and appends.
    if (Index < 0 || Index > Count()) IndexError(Index);
    // Inserting or removing rows can change the selection, which would otherwise call Click.
    // FQuiet is a counter, so quiet stretches can nest.
    ++m_box->FQuiet;
    m_box->FList->insertItem(Index, QString::fromStdString(S));
    m_objects.insert(m_objects.begin() + Index, nullptr);
    --m_box->FQuiet;
  }
  void Delete(int Index) override {
    check(Index);
    ++m_box->FQuiet;
    // takeItem hands the item over to the caller, so it has to be deleted here. The object pointer
    // is erased too, to keep m_objects in step with the rows.
    delete m_box->FList->takeItem(Index);
    m_objects.erase(m_objects.begin() + Index);
    --m_box->FQuiet;
  }
  void Clear() override {
    ++m_box->FQuiet;
    m_box->FList->clear();
    m_objects.clear();
    --m_box->FQuiet;
  }

private:
  bool Sorted() const override { return m_box->FSorted; }
  TListBox* m_box;
};

TListBox::TListBox(TComponent* AOwner)
    : TNativeControl(AOwner, new QListWidget), FList(static_cast<QListWidget*>(Widget())),
      FItems(std::make_unique<Strings>(this)), FCanvas(std::make_unique<TCanvas>(DeviceContext::Kind::Display)) {
  // Clicks come from selection changes, not from the mouse alone.
  ControlStyle = csSetCaption | csDoubleClicks | csOpaque;
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  WatchChild(FList->viewport());
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  // Both callbacks read FStyle and FItemHeight when called, so the setters need only ask for a new
  // layout.
  FList->setItemDelegate(OwnerDrawDelegate::Make(Widget(), 
      [this](QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) {
        if (FStyle == lbStandard) return false;
        SafeCall(this, [&] { paintItem(p, FList->viewport()->size(), i.row(), o.rect, OwnerDrawStateOf(o)); });
        return true;
      },
      [this](const QModelIndex&) { return FStyle == lbStandard ? 0 : FItemHeight; }));
  QObject::connect(FList, &QListWidget::itemSelectionChanged, [this] {
    if (!FQuiet) SafeCall(this, [this] { Click(); });
  });
  ApplyAppearance();
}

TListBox::~TListBox() = default;

TStrings* TListBox::Items() const { return FItems.get(); }

// With multiple selection this is the current row, selected or not; otherwise it is the selected
// row, or -1 when nothing is selected.
int TListBox::ItemIndex() const {
  if (FMultiSelect) return FList->currentRow();
  const QList<QListWidgetItem*> sel = FList->selectedItems();
  return sel.isEmpty() ? -1 : FList->row(sel.first());
}

void TListBox::SetItemIndex(int Value) {
  // An index out of range counts as -1, which clears the selection in both modes.
  if (Value < -1 || Value >= FList->count()) Value = -1;
  ++FQuiet;
  if (Value < 0) {
    FList->clearSelection();
    FList->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
  } else if (FMultiSelect) {
    // NoUpdate moves the current row and leaves the selected items as they are.
    FList->setCurrentRow(Value, QItemSelectionModel::NoUpdate);
  } else {
    FList->setCurrentRow(Value, QItemSelectionModel::ClearAndSelect);
  }
  --FQuiet;
}

void TListBox::SetMultiSelect(bool Value) {
  FMultiSelect = Value;
  FList->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int Index) const {
  if (Index < 0 || Index >= FList->count()) throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FList->item(Index)->isSelected();
}

void TListBox::SetSelected(int Index, bool Value) {
  if (Index < 0 || Index >= FList->count()) throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
  ++FQuiet;
  // Selecting an item adds it to the selection, so in single mode the old one is cleared first.
  if (!FMultiSelect && Value) FList->clearSelection();
  FList->item(Index)->setSelected(Value);
  --FQuiet;
}

int TListBox::SelCount() const { return FMultiSelect ? int(FList->selectedItems().size()) : -1; }

void TListBox::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  if (!Value) return;
  // Resort clears the list and adds every item again, so the selection is lost, without a Click.
  // Turning sorting off keeps the present order.
  FItems->Resort();
}

void TListBox::SetStyle(TListBoxStyle Value) {
  FStyle = Value;
  FList->setUniformItemSizes(Value != lbOwnerDrawVariable);
  FList->doItemsLayout();
}

void TListBox::SetItemHeight(int Value) {
  // A height of 0 or less is ignored and the old one stays; 0 is what the delegate's height
  // callback returns for lbStandard.
  if (Value <= 0) return;
  FItemHeight = Value;
  FList->doItemsLayout();
}

int TListBox::TopIndex() const {
  // The point lies just inside the viewport's corner and so finds the first visible row; with no
  // item there the result is 0.
  QListWidgetItem* top = FList->itemAt(2, 2);
  return top ? FList->row(top) : 0;
}

void TListBox::SetTopIndex(int Value) {
  if (Value >= 0 && Value < FList->count())
    FList->scrollToItem(FList->item(Value), QAbstractItemView::PositionAtTop);
}

int TListBox::ItemAtPos(const TPoint& Pos) const {
  // Pos is relative to the whole control, but itemAt expects viewport coordinates. If the viewport
  // starts 1 pixel in, (10, 10) becomes (9, 9).
  QListWidgetItem* item = FList->itemAt(FList->viewport()->mapFrom(FList, QPoint(Pos.x, Pos.y)));
  return item ? FList->row(item) : -1;
}

void TListBox::Clear() { FItems->Clear(); }

void TListBox::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Claims characters and arrow keys for the list itself, so that they are not used for dialog
    // navigation.
    Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS;
    return;
  }
  TNativeControl::WndProc(Message);
}

void TListBox::paintItem(QPainter* painter, QSize device, int index, const QRect& rect, TOwnerDrawState state) {
  const TRect r = Bounds(rect.x(), rect.y(), rect.width(), rect.height());
  DrawOwnerItem(FCanvas.get(), painter, device, Font(), Color(), state, [&] { DrawItem(index, r, state); });
}

void TListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // A handler replaces the default drawing entirely, so it has to paint the background as well.
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas->FillRect(Rect);
  FCanvas->TextOut(Rect.left + 2, Rect.top, FItems->Get(Index));
}
