/*
 * Declares the memo control, which pairs a text widget with a line-by-line access object that
 * works on the same text.
 */
#pragma once
// A multi-line edit over a QPlainTextEdit; its Lines are the text's lines.
#include "StdCtrlTypes.h"
#include "TNativeControl.h"

#include <memory>

class QPlainTextEdit;
class TStrings;

class TMemo : public TNativeControl {
public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;

  TStrings* Lines() const;
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  void Clear() { SetText(""); }
  QPlainTextEdit* TextEdit() const { return FEdit; }

  // Follows the widget's own change signal, so it fires for typing and also when code sets a
  // different text.
  TNotifyEvent OnChange;

protected:
  void TextChanged() override;
  void WndProc(TMessage& Message) override;

private:
  class MemoLines;
  void widgetTextChanged();
  // The same object as Widget(), kept with its exact type.
  QPlainTextEdit* FEdit;
  std::unique_ptr<MemoLines> FLines;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
};
