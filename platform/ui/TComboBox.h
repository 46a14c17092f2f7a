#pragma once
// A combo box over a QComboBox: an edit with a drop-down list (csDropDown), a list only
// (csDropDownList), or items the program paints itself (csOwnerDrawFixed, OnDrawItem;
// the canvas's brush and font are already set for the item's state). Items carry an
// object each. Setting ItemIndex or Text in code fires nothing; a pick of the user
// fires OnClick, then OnSelect (or OnChange without one); typing fires OnChange.
#include "StdCtrlTypes.h"
#include "TNativeControl.h"

#include <memory>

class QComboBox;
class QPainter;
class QRect;
class QSize;
class TCanvas;
class TStrings;

class TComboBox : public TNativeControl {
public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;

  TStrings* Items() const;
  int ItemIndex() const;
  void SetItemIndex(int Value);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  // The height of an owner-drawn item.
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int Value);
  // Items go to their place without regard to case.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool DroppedDown() const;
  void SetDroppedDown(bool Value);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  void Clear();
  // The canvas that owner-drawn items are painted on (bound while OnDrawItem runs).
  TCanvas* Canvas() const { return FCanvas.get(); }
  QComboBox* Combo() const { return FCombo; }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;

protected:
  void TextChanged() override;
  void WndProc(TMessage& Message) override;
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  // Paints one item; without OnDrawItem the item's text on the brush.
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  // A list-only box shows its field in Color too.
  void ApplyAppearance() override;

private:
  class Strings;
  class ComboWidget;
  friend class ComboWidget;
  void picked(int index);
  void edited(const QString& text);
  void paintItem(QPainter* painter, QSize device, int index, const QRect& rect, TOwnerDrawState state);
  bool ownerDraw() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }
  QComboBox* FCombo;
  std::unique_ptr<Strings> FItems;
  std::unique_ptr<TCanvas> FCanvas;
  TComboBoxStyle FStyle = csDropDown;
  int FItemHeight = 16;
  int FDropDownCount = 8;
  bool FSorted = false;
  int FMaxLength = 0;
  int FQuiet = 0;  // programmatic changes of the widget under way
};
