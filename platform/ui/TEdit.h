#pragma once
// A one-line edit over a QLineEdit. Text set in code and typed text both fire OnChange.
#include "StdCtrlTypes.h"
#include "TForm.h"
#include "TNativeControl.h"

class QLineEdit;

// Edit styles of the window.
enum : DWORD { ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004 };

class TEdit : public TNativeControl {
public:
  explicit TEdit(TComponent* AOwner);

  // Shown in place of every character; 0 shows the text.
  char32_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char32_t Value);
  // At most this many characters can be typed; 0 means no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  void SelectAll();
  void Clear() { SetText(""); }
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  std::string SelText() const;
  // What the user sees: the text, or as many password characters.
  std::string DisplayText() const;
  QLineEdit* LineEdit() const { return FEdit; }

  TNotifyEvent OnChange;

protected:
  void TextChanged() override;
  void WndProc(TMessage& Message) override;
  virtual void Change();

private:
  void widgetTextChanged();
  void applyPasswordChar();
  QLineEdit* FEdit;
  char32_t FPasswordChar = 0;
  int FMaxLength = 0;
  TAlignment FAlignment = taLeftJustify;
  TFormBorderStyle FBorderStyle = bsSingle;
};
