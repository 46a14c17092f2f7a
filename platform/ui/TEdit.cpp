/*
 * Wraps a QLineEdit and keeps its text and Caption equal in both directions. Typing comes in
 * through widgetTextChanged, text set in code goes out through TextChanged, and each side writes
 * only when the texts differ, which stops the echo. OnChange follows the widget's signal, so it
 * fires for both.
 */
#include "TEdit.h"

#include "TApplication.h"

#include <QLineEdit>

TEdit::TEdit(TComponent* AOwner) : TNativeControl(AOwner, new QLineEdit), FEdit(static_cast<QLineEdit*>(Widget())) {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  QObject::connect(FEdit, &QLineEdit::textChanged, [this](const QString&) {
    SafeCall(this, [this] { widgetTextChanged(); });
  });
  FEdit->setMaxLength(32767);
  ApplyAppearance();
}

void TEdit::widgetTextChanged() {
  const std::string text = FEdit->text().toStdString();
  // When setText in TextChanged raised the signal, the texts usually match already. They differ if
  // the widget cut the text: with MaxLength 3, setting "abcd" in an empty edit makes Caption
  // "abc".
  if (text != Caption()) SetCaption(text);  // typed: the control's text follows
  Change();
}

void TEdit::Change() {
  if (OnChange) OnChange(this);
}

void TEdit::TextChanged() {
  const QString text = QString::fromStdString(Caption());
  if (FEdit->text() != text) FEdit->setText(text);
  TNativeControl::TextChanged();
}

void TEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS;
    return;
  }
  TNativeControl::WndProc(Message);
}

void TEdit::applyPasswordChar() {
  if (FPasswordChar == 0) {
    FEdit->setEchoMode(QLineEdit::Normal);
    // Removes the rule for the earlier password character as well.
    FEdit->setStyleSheet(QString());
    return;
  }
  FEdit->setEchoMode(QLineEdit::Password);
  // The style sheet takes the character as its code number: '*' is written as 42.
  FEdit->setStyleSheet(
      QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(uint(FPasswordChar)));
}

void TEdit::SetPasswordChar(char32_t Value) {
  if (Value == FPasswordChar) return;
  FPasswordChar = Value;
  applyPasswordChar();
}

void TEdit::SetMaxLength(int Value) {
  if (Value < 0) Value = 0;
  FMaxLength = Value;
  // Zero means no limit of the program's own, and the widget gets the constructor's 32767 again.
  FEdit->setMaxLength(Value == 0 ? 32767 : Value);
}

void TEdit::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Qt::Alignment h = Value == taRightJustify ? Qt::AlignRight : Value == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  FEdit->setAlignment(h | Qt::AlignVCenter);
}

bool TEdit::ReadOnly() const { return FEdit->isReadOnly(); }
void TEdit::SetReadOnly(bool Value) { FEdit->setReadOnly(Value); }

void TEdit::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value;
  FEdit->setFrame(Value != bsNone);
}

void TEdit::SelectAll() { FEdit->selectAll(); }

int TEdit::SelStart() const {
  return FEdit->hasSelectedText() ? FEdit->selectionStart() : FEdit->cursorPosition();
}

// Moving the cursor drops the selection, so set SelStart before SelLength: in "hello", 1 and then
// 3 select "ell".
void TEdit::SetSelStart(int Value) { FEdit->setCursorPosition(Value); }

int TEdit::SelLength() const { return FEdit->hasSelectedText() ? FEdit->selectedText().size() : 0; }

void TEdit::SetSelLength(int Value) { FEdit->setSelection(SelStart(), Value); }

std::string TEdit::SelText() const { return FEdit->selectedText().toStdString(); }

std::string TEdit::DisplayText() const { return FEdit->displayText().toStdString(); }
