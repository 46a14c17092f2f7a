#pragma once
// Item painting of the list and combo controls through the form library's canvas:
// each item is handed to the control's DrawItem with the canvas bound to Qt's painter.
// Internal.
#include "StdCtrlTypes.h"

#include <QStyledItemDelegate>

#include <functional>

class TCanvas;
class TFont;

class OwnerDrawDelegate : public QStyledItemDelegate {
public:
  // Returns false to leave the item to Qt's own painting.
  using PaintItem = std::function<bool(QPainter*, const QStyleOptionViewItem&, const QModelIndex&)>;
  // 0 leaves the height to Qt.
  using ItemHeight = std::function<int(const QModelIndex&)>;
  OwnerDrawDelegate(PaintItem paint, ItemHeight height) : m_paint(std::move(paint)), m_height(std::move(height)) {}
  // A delegate owned by the widget (views do not own their delegates).
  static OwnerDrawDelegate* Make(QObject* Owner, PaintItem paint, ItemHeight height) {
    auto* d = new OwnerDrawDelegate(std::move(paint), std::move(height));
    d->setParent(Owner);
    return d;
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  PaintItem m_paint;
  ItemHeight m_height;
};

// Binds the canvas to the painter over a device of the given size, sets brush and font
// for the item's state (highlight colours when selected), runs draw and unbinds.
void DrawOwnerItem(TCanvas* Canvas, QPainter* Painter, QSize Device, TFont* Font, TColor Color,
                   TOwnerDrawState State, const std::function<void()>& Draw);
// The owner-draw state of a Qt view item.
TOwnerDrawState OwnerDrawStateOf(const QStyleOptionViewItem& Option);
