#pragma once
// A list box over a QListWidget: items with an object each, single or multiple
// selection, owner-drawn items (OnDrawItem). A selection change of the user fires
// OnClick; setting ItemIndex in code fires nothing.
#include "StdCtrlTypes.h"
#include "TNativeControl.h"

#include <memory>

class QListWidget;
class QPainter;
class QRect;
class QSize;
class TCanvas;
class TStrings;

class TListBox : public TNativeControl {
public:
  explicit TListBox(TComponent* AOwner);
  ~TListBox() override;

  TStrings* Items() const;
  int ItemIndex() const;
  void SetItemIndex(int Value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool Selected(int Index) const;
  void SetSelected(int Index, bool Value);
  int SelCount() const;
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle Value);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  int TopIndex() const;
  void SetTopIndex(int Value);
  // The item at a client position, or -1.
  int ItemAtPos(const TPoint& Pos) const;
  void Clear();
  TCanvas* Canvas() const { return FCanvas.get(); }
  QListWidget* List() const { return FList; }

  TDrawItemEvent OnDrawItem;

protected:
  void WndProc(TMessage& Message) override;
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);

private:
  class Strings;
  void paintItem(QPainter* painter, QSize device, int index, const QRect& rect, TOwnerDrawState state);
  QListWidget* FList;
  std::unique_ptr<Strings> FItems;
  std::unique_ptr<TCanvas> FCanvas;
  bool FMultiSelect = false;
  bool FSorted = false;
  TListBoxStyle FStyle = lbStandard;
  int FItemHeight = 16;
  int FQuiet = 0;
};
