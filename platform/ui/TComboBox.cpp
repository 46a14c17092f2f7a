/*
 * Runs a QComboBox as a control of the form library. Item texts live in the widget, with their
 * objects in a parallel list. Picks and typing come in through picked and edited, which copy the
 * text to the caption before the events run; a caption set in code goes the other way through
 * TextChanged. FQuiet is a counter, so that nested calls can raise it, and while it is above zero
 * edited ignores the widget's signals. With owner drawing, the closed box and the list rows both
 * go through paintItem.
 */
#include "TComboBox.h"

#include "OwnerDrawDelegate.h"
#include "TApplication.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TItemStrings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QStyleOptionComboBox>
#include <QStylePainter>


// The items: texts in the widget, objects beside them.
class TComboBox::Strings : public TItemStrings {
public:
  explicit Strings(TComboBox* box) : m_box(box) {}
  int Count() const override { return m_box->FCombo->count(); }
  std::string Get(int Index) const override {
    check(Index);
    return m_box->FCombo->itemText(Index).toStdString();
  }
  void Put(int Index, const std::string& S) override {
    check(Index);
    m_box->FCombo->setItemText(Index, QString::fromStdString(S));
  }
  void Insert(int Index, const std::string& S) override {
    // An Index equal to Count is allowed and appends.
    if (Index < 0 || Index > Count()) IndexError(Index);
    ++m_box->FQuiet;
    const bool none = m_box->FCombo->currentIndex() < 0;
    m_box->FCombo->insertItem(Index, QString::fromStdString(S));
    // The objects must match the widget's items index for index, so each insertion and removal is
    // made in both.
    m_objects.insert(m_objects.begin() + Index, nullptr);
    if (none) m_box->FCombo->setCurrentIndex(-1);  // a new item is not selected by itself
    --m_box->FQuiet;
  }
  void Delete(int Index) override {
    check(Index);
    ++m_box->FQuiet;
    // Read before the removal, because Qt then moves the current index to a neighbouring item.
    const bool current = m_box->FCombo->currentIndex() == Index;
    m_box->FCombo->removeItem(Index);
    m_objects.erase(m_objects.begin() + Index);
    if (current) m_box->FCombo->setCurrentIndex(-1);  // no other item takes its place
    --m_box->FQuiet;
  }
  void Clear() override {
    ++m_box->FQuiet;
    m_box->FCombo->clear();
    m_objects.clear();
    --m_box->FQuiet;
  }

private:
  bool Sorted() const override { return m_box->FSorted; }
  TComboBox* m_box;
};

// The combo box widget: reports the list opening and closing, and paints the box of an
// owner-drawn combo box through the control.
class TComboBox::ComboWidget : public QComboBox {
public:
  // Null until the control's constructor has set it and again once its destructor runs; the widget
  // then behaves as a plain QComboBox.
  TComboBox* box = nullptr;
  void showPopup() override {
    // Runs before the list opens, so a handler can still fill in the items it will show.
    if (box) SafeCall(box, [this] { box->DropDown(); });
    // The list takes the mouse, as the drop-down list of Windows takes the
    // capture: the release of the press that opened it goes to the list, so
    // the box's capture ends here, or the next click anywhere would go to it.
    if (box) {
      TControl* capture = GetCaptureControl();
      if (capture && (capture == box || box->ContainsControl(capture))) SetCaptureControl(nullptr);
    }
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (box) SafeCall(box, [this] { box->CloseUp(); });
  }

protected:
  void paintEvent(QPaintEvent* e) override {
    if (!box || !box->ownerDraw()) {
      QComboBox::paintEvent(e);
      return;
    }
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    // The style draws only the frame and the arrow; the edit field is left to paintItem.
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    TOwnerDrawState state = odComboBoxEdit;
    if (hasFocus()) state |= odSelected | odFocused;
    if (!isEnabled()) state |= odDisabled;
    QPainter* painter = &p;
    SafeCall(box, [&] { box->paintItem(painter, size(), currentIndex(), edit, state); });
  }
};

TComboBox::TComboBox(TComponent* AOwner)
    : TNativeControl(AOwner, new ComboWidget), FCombo(static_cast<QComboBox*>(TNativeControl::Widget())),
      FItems(std::make_unique<Strings>(this)), FCanvas(std::make_unique<TCanvas>(DeviceContext::Kind::Display)) {
  static_cast<ComboWidget*>(FCombo)->box = this;
  // Clicks come from picks in the list, not from the mouse alone.
  ControlStyle = csCaptureMouse | csSetCaption | csDoubleClicks;
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
  FCombo->setInsertPolicy(QComboBox::NoInsert);
  // Both functions ask ownerDraw on each call, so a later change of style needs no new delegate.
  FCombo->setItemDelegate(OwnerDrawDelegate::Make(FCombo, 
      [this](QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) {
        if (!ownerDraw()) return false;
        SafeCall(this, [&] {
          QWidget* device = FCombo->view()->viewport();
          paintItem(p, device->size(), i.row(), o.rect, OwnerDrawStateOf(o));
        });
        return true;
      },
      [this](const QModelIndex&) { return ownerDraw() ? FItemHeight : 0; }));
  QObject::connect(FCombo, qOverload<int>(&QComboBox::activated),
                   [this](int index) { SafeCall(this, [&] { picked(index); }); });
  QObject::connect(FCombo, &QComboBox::editTextChanged,
                   [this](const QString& text) { SafeCall(this, [&] { edited(text); }); });
  SetStyle(csDropDown);
  ApplyAppearance();
}

TComboBox::~TComboBox() { static_cast<ComboWidget*>(FCombo)->box = nullptr; }

TStrings* TComboBox::Items() const { return FItems.get(); }

int TComboBox::ItemIndex() const { return FCombo->currentIndex(); }

void TComboBox::SetItemIndex(int Value) {
  // An index out of range deselects: with 3 items, 3 and -5 both become -1.
  if (Value < -1 || Value >= FCombo->count()) Value = -1;
  ++FQuiet;
  FCombo->setCurrentIndex(Value);
  // If no item was current, setCurrentIndex(-1) changes nothing and typed text would stay, so the
  // edit is emptied here.
  if (Value < 0 && FCombo->isEditable()) FCombo->setEditText(QString());
  SetCaption(Value < 0 ? std::string() : FItems->Get(Value));
  --FQuiet;
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  FStyle = Value;
  ++FQuiet;
  const bool editable = Value == csDropDown || Value == csSimple;
  FCombo->setEditable(editable);
  if (editable) {
    // The line edit exists only while the box is editable, so its limit and its watch are set up
    // whenever the style makes it so. A FMaxLength of 0 means no limit of its own and gives
    // QLineEdit's default of 32767.
    FCombo->lineEdit()->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
    WatchChild(FCombo->lineEdit());
  }
  --FQuiet;
  FCombo->update();
}

void TComboBox::SetItemHeight(int Value) {
  if (Value <= 0) return;
  FItemHeight = Value;
  FCombo->update();
}

void TComboBox::SetDropDownCount(int Value) {
  FDropDownCount = Value;
  // The widget shows at least one row, while FDropDownCount keeps the value as given.
  FCombo->setMaxVisibleItems(Value > 0 ? Value : 1);
}

void TComboBox::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  // Turning sorting off leaves the items in their present order.
  if (!Value) return;
  // Remembered by text, since sorting moves the indices: with "b" selected in b, a, the index goes
  // from 0 to 1.
  const std::string current = ItemIndex() >= 0 ? FItems->Get(ItemIndex()) : std::string();
  FItems->Resort();
  if (!current.empty()) SetItemIndex(FItems->IndexOf(current));
}

bool TComboBox::DroppedDown() const { return FCombo->view()->isVisible(); }

void TComboBox::SetDroppedDown(bool Value) {
  // Without this check, a second request to open the list would run DropDown again.
  if (Value == DroppedDown()) return;
  if (Value)
    FCombo->showPopup();
  else
    FCombo->hidePopup();
}

void TComboBox::SetMaxLength(int Value) {
  FMaxLength = Value < 0 ? 0 : Value;
  // A list-only box has no line edit; the stored limit is applied when SetStyle makes it editable.
  if (FCombo->lineEdit()) FCombo->lineEdit()->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

void TComboBox::Clear() {
  FItems->Clear();
  // Emptying the list does not settle what the edit and the caption show; this empties both.
  SetItemIndex(-1);
}

void TComboBox::TextChanged() {
  // Text set in code: the edit shows it; a list-only box selects the item of that text.
  const QString text = QString::fromStdString(Caption());
  ++FQuiet;
  if (FCombo->isEditable()) {
    // Setting the text moves the cursor to the end. While the user types, edited sets the caption
    // to what the edit already shows, and this comparison keeps the cursor where it is.
    if (FCombo->currentText() != text) FCombo->setEditText(text);
  } else if (FCombo->currentText() != text) {
    // Qt::MatchFixedString ignores case; text that no item has gives -1 and so deselects.
    FCombo->setCurrentIndex(FCombo->findText(text, Qt::MatchFixedString));
  }
  --FQuiet;
  TNativeControl::TextChanged();
}

void TComboBox::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Asks for characters and arrow keys, so that dialog navigation does not take them from the
    // box.
    Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS;
    return;
  }
  TNativeControl::WndProc(Message);
}

void TComboBox::picked(int index) {
  ++FQuiet;
  // The caption is set before Click and Select, so their handlers read the text just picked.
  SetCaption(index >= 0 ? FItems->Get(index) : std::string());
  --FQuiet;
  Click();
  Select();
}

void TComboBox::edited(const QString& text) {
  // Changes made by code under FQuiet also make the widget signal; they must not be reported as
  // typing.
  if (FQuiet) return;
  ++FQuiet;
  SetCaption(text.toStdString());
  --FQuiet;
  Change();
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TComboBox::Select() {
  // Without an OnSelect handler, a pick is reported as a change instead.
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TComboBox::ApplyAppearance() {
  TNativeControl::ApplyAppearance();
  QPalette pal = FCombo->palette();
  // Qt styles tend to draw a list-only box like a button, so the button role takes the background
  // colour of an edit field.
  pal.setColor(QPalette::Button, pal.color(QPalette::Base));
  FCombo->setPalette(pal);
}

void TComboBox::paintItem(QPainter* painter, QSize device, int index, const QRect& rect, TOwnerDrawState state) {
  const TRect r = Bounds(rect.x(), rect.y(), rect.width(), rect.height());
  DrawOwnerItem(FCanvas.get(), painter, device, Font(), Color(), state, [&] {
    // The closed box passes -1 while nothing is selected; only the background is filled then, and
    // DrawItem never gets an index without an item.
    if (index >= 0)
      DrawItem(index, r, state);
    else
      FCanvas->FillRect(r);
  });
}

void TComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // A handler replaces the default drawing, including the fill below.
  if (ownerDraw() && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas->FillRect(Rect);
  FCanvas->TextOut(Rect.left + 2, Rect.top, FItems->Get(Index));
}
