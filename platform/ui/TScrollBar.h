#pragma once
// A scroll bar over a QScrollBar. Position stays within Min..Max; OnChange fires only
// when Position really changes; user scrolling reports OnScroll with its code first,
// and the handler may change the new position.
#include "StdCtrlTypes.h"
#include "TNativeControl.h"

class QScrollBar;

class TScrollBar : public TNativeControl {
public:
  explicit TScrollBar(TComponent* AOwner);

  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
  int Min() const { return FMin; }
  void SetMin(int Value) { SetParams(FPosition, Value, FMax); }
  int Max() const { return FMax; }
  void SetMax(int Value) { SetParams(FPosition, FMin, Value); }
  int Position() const { return FPosition; }
  void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
  // Throws EInvalidOperation when Max is below Min.
  void SetParams(int APosition, int AMin, int AMax);
  int SmallChange() const { return FSmallChange; }
  void SetSmallChange(int Value);
  int LargeChange() const { return FLargeChange; }
  void SetLargeChange(int Value);
  int PageSize() const { return FPageSize; }
  void SetPageSize(int Value);
  QScrollBar* Bar() const { return FBar; }

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

protected:
  virtual void Change();
  virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);

private:
  void userAction(int action);
  void syncBar();
  QScrollBar* FBar;
  TScrollBarKind FKind = sbHorizontal;
  int FMin = 0, FMax = 100, FPosition = 0;
  int FSmallChange = 1, FLargeChange = 1, FPageSize = 0;
  bool FSyncing = false;
};
