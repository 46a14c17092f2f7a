/*
 * Keeps a memo's text in step between the control's Caption and a QPlainTextEdit. Text set in code
 * reaches the widget through TextChanged, typed text comes back through widgetTextChanged, and a
 * comparison on each side stops the two from calling each other without end. MemoLines stores
 * nothing: it splits the widget's text for each access and writes the whole text back for each
 * change.
 */
#include "TMemo.h"

#include "TApplication.h"
#include "TStrings.h"

#include <QPlainTextEdit>
#include <QStringList>

// The lines of the memo's text; a last empty line after a line break does not count.
class TMemo::MemoLines : public TStrings {
public:
  explicit MemoLines(TMemo* memo) : m_memo(memo) {}
  int Count() const override { return int(lines().size()); }
  std::string Get(int Index) const override {
    const QStringList l = lines();
    if (Index < 0 || Index >= l.size()) IndexError(Index);
    return l[Index].toStdString();
  }
  void Put(int Index, const std::string& S) override {
    QStringList l = lines();
    if (Index < 0 || Index >= l.size()) IndexError(Index);
    l[Index] = QString::fromStdString(S);
    set(l);
  }
  void Insert(int Index, const std::string& S) override {
    QStringList l = lines();
    // An Index equal to the count appends a line.
    if (Index < 0 || Index > l.size()) IndexError(Index);
    l.insert(Index, QString::fromStdString(S));
    set(l);
  }
  void Delete(int Index) override {
    QStringList l = lines();
    if (Index < 0 || Index >= l.size()) IndexError(Index);
    l.removeAt(Index);
    set(l);
  }
  void Clear() override { m_memo->SetText(""); }

private:
  // "a\nb\n" and "a\nb" both give two lines, "\n" gives one empty line and an empty text gives
  // none.
  QStringList lines() const {
    const QString text = m_memo->FEdit->toPlainText();
    if (text.isEmpty()) return {};
    QStringList l = text.split(QLatin1Char('\n'));
    if (l.last().isEmpty()) l.removeLast();
    return l;
  }
  void set(const QStringList& l) {
    // The closing line break keeps a last empty line alive: "a" and "" become "a\n\n", which reads
    // back as two lines, while "a\n" would read as one.
    m_memo->SetText(l.isEmpty() ? std::string() : l.join(QLatin1Char('\n')).toStdString() + "\n");
  }
  TMemo* m_memo;
};

TMemo::TMemo(TComponent* AOwner)
    : TNativeControl(AOwner, new QPlainTextEdit), FEdit(static_cast<QPlainTextEdit*>(Widget())),
      FLines(std::make_unique<MemoLines>(this)) {
  SetBounds(0, 0, 185, 89);
  SetColor(clWindow);
  WatchChild(FEdit->viewport());
  QObject::connect(FEdit, &QPlainTextEdit::textChanged,
                   [this] { SafeCall(this, [this] { widgetTextChanged(); }); });
  SetWordWrap(true);
  SetScrollBars(ssNone);
  ApplyAppearance();
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() const { return FLines.get(); }

void TMemo::widgetTextChanged() {
  const std::string text = FEdit->toPlainText().toStdString();
  // Equal when the change came from SetText with plain line breaks; then only OnChange is left to
  // do.
  if (text != Caption()) SetCaption(text);
  if (OnChange) OnChange(this);
}

void TMemo::TextChanged() {
  // Line breaks of any kind become the widget's.
  QString text = QString::fromStdString(Caption());
  // The pair goes first: the other order would turn "a\r\nb" into "a\n\nb", with an extra empty
  // line.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // setPlainText resets the cursor and the undo history, so it must not run when the text came
  // from the user's typing.
  if (FEdit->toPlainText() != text) FEdit->setPlainText(text);
  TNativeControl::TextChanged();
}

void TMemo::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // All keys are asked for, Enter among them, which makes a line break here.
    Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    return;
  }
  TNativeControl::WndProc(Message);
}

bool TMemo::ReadOnly() const { return FEdit->isReadOnly(); }
void TMemo::SetReadOnly(bool Value) { FEdit->setReadOnly(Value); }

void TMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  FEdit->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  const bool h = Value == ssHorizontal || Value == ssBoth, v = Value == ssVertical || Value == ssBoth;
  FEdit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  FEdit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}
