/*
 * Hands item painting and item heights to the callbacks given at construction, and falls back to
 * Qt's own when the paint callback returns false or the height is not positive. DrawOwnerItem
 * brackets the drawing of one item between binding and unbinding the canvas.
 */
#include "OwnerDrawDelegate.h"

#include "TCanvas.h"
#include "TFont.h"

#include <QPainter>

void OwnerDrawDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!m_paint(p, option, index)) QStyledItemDelegate::paint(p, option, index);
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int h = m_height(index);
  return h > 0 ? QSize(option.rect.width(), h) : QStyledItemDelegate::sizeHint(option, index);
}

TOwnerDrawState OwnerDrawStateOf(const QStyleOptionViewItem& Option) {
  TOwnerDrawState s = 0;
  if (Option.state & QStyle::State_Selected) s |= odSelected;
  if (Option.state & QStyle::State_HasFocus) s |= odFocused;
  if (!(Option.state & QStyle::State_Enabled)) s |= odDisabled;
  return s;
}

void DrawOwnerItem(TCanvas* Canvas, QPainter* Painter, QSize Device, TFont* Font, TColor Color,
                   TOwnerDrawState State, const std::function<void()>& Draw) {
  Painter->save();
  Canvas->BindPainter(Painter, Device.width(), Device.height(), 96);
  // Must come before the selected case below: assigned later, the item's own font would replace
  // the highlight text colour.
  Canvas->Font->Assign(*Font);
  Canvas->Brush->SetColor(Color);
  if (State & odSelected) {
    Canvas->Brush->SetColor(clHighlight);
    Canvas->Font->SetColor(clHighlightText);
  }
  Draw();
  Canvas->Unbind();
  Painter->restore();
}
