// Text of a device context: runs, extents, metrics and DrawText.
#include "DeviceContextImpl.h"

#include "DrawTextLayout.h"

#include <algorithm>

using namespace uidetail;

DeviceContext::Impl::TextRun DeviceContext::Impl::layoutText(int x, int y, const QString& text,
                                                             bool stencil) {
  TextRun run;
  run.font = qfont(stencil);
  const QFontMetrics& m = metrics();
  run.width = m.horizontalAdvance(text);
  run.ascent = m.ascent();
  run.descent = m.descent();
  UINT h = st.align & (TA_CENTER), v = st.align & TA_BASELINE;
  int left = h == TA_RIGHT ? x - run.width : h == TA_CENTER ? x - run.width / 2 : x;
  int base = v == TA_BASELINE ? y : v == TA_BOTTOM ? y - run.descent : y + run.ascent;
  QPoint d = dev(left, base);
  run.baseline = d;
  run.box = QRect(d.x(), d.y() - run.ascent, run.width, run.ascent + run.descent);
  return run;
}

void DeviceContext::Impl::drawRun(const TextRun& run, const QString& text, const QRect* clipTo) {
  QColor color = qcolor(resolve(st.text));
  QRect bounds = run.box.adjusted(-2, -2, 2, 2);
  if (clipTo) bounds &= *clipTo;
  paint(bounds, [&](QPainter& p, bool stencil) {
    if (clipTo) p.setClipRect(*clipTo, Qt::IntersectClip);
    QFont f = run.font;
    if (stencil) f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(color);
    p.drawText(run.baseline, text);
  });
}

bool DeviceContext::TextOut(int x, int y, const std::string& text) {
  return ExtTextOut(x, y, 0, nullptr, text);
}

bool DeviceContext::ExtTextOut(int x, int y, UINT options, const RECT* rect,
                               const std::string& text) {
  bool update = (d->st.align & TA_UPDATECP) != 0;
  if (update) {
    x = d->st.pos.x();
    y = d->st.pos.y();
  }
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  Impl::TextRun run = d->layoutText(x, y, s, !d->direct());
  QRect clipRect;
  bool clipped = false;
  if (rect) {
    clipRect = toQRect(rect->left, rect->top, rect->right, rect->bottom).translated(d->st.origin);
    if (options & ETO_OPAQUE) d->fillSolid(clipRect, d->resolve(d->st.bk));
    clipped = (options & ETO_CLIPPED) != 0;
  }
  if (d->st.bkMode == OPAQUE) {
    QRect box = clipped ? run.box & clipRect : run.box;
    d->fillSolid(box, d->resolve(d->st.bk));
  }
  if (!s.isEmpty()) d->drawRun(run, s, clipped ? &clipRect : nullptr);
  if (update) {
    UINT h = d->st.align & TA_CENTER;
    if (h == TA_RIGHT) d->st.pos.rx() -= run.width;
    else if (h != TA_CENTER) d->st.pos.rx() += run.width;
  }
  return true;
}

SIZE DeviceContext::TextExtent(const std::string& text) const {
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  const QFontMetrics& m = d->metrics();
  return SIZE{m.horizontalAdvance(s), m.ascent() + m.descent()};
}

TEXTMETRIC DeviceContext::TextMetrics() const {
  QFont f = d->qfont(false);
  const QFontMetrics& m = d->metrics();
  TEXTMETRIC tm{};
  tm.tmAscent = m.ascent();
  tm.tmDescent = m.descent();
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - f.pixelSize());
  tm.tmExternalLeading = std::max(0, m.leading());
  tm.tmAveCharWidth = m.horizontalAdvance(QLatin1Char('x'));
  tm.tmMaxCharWidth = m.maxWidth();
  LOGFONT lf{};
  if (d->st.font) lf = d->st.font->font;
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm.tmItalic = lf.lfItalic;
  tm.tmUnderlined = lf.lfUnderline;
  tm.tmStruckOut = lf.lfStrikeOut;
  tm.tmFirstChar = 32;
  tm.tmLastChar = 255;
  tm.tmDefaultChar = '?';
  tm.tmBreakChar = ' ';
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = Dpi();
  tm.tmPitchAndFamily = QFontInfo(f).fixedPitch() ? 0 : 1;  // GDI's bit: set = variable pitch
  tm.tmCharSet = lf.lfCharSet;
  return tm;
}

int DeviceContext::DrawText(const std::string& text, RECT* rect, UINT format) {
  if (!rect) return 0;
  const QString s = QString::fromUtf8(text.data(), int(text.size()));
  const QFontMetrics& m = d->metrics();
  const int rectWidth = rect->right - rect->left;
  const DrawTextLayout layout = layoutDrawText(s, format, DrawTextMetrics::of(m), rectWidth);
  if (format & DT_CALCRECT) {
    rect->right = rect->left + layout.width;
    rect->bottom = rect->top + layout.height;
    return layout.height;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - layout.height) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - layout.height;
  }
  const QRect clipRect =
      toQRect(rect->left, rect->top, rect->right, rect->bottom).translated(d->st.origin);
  const bool clip = !(format & DT_NOCLIP);
  const bool stencil = !d->direct();
  const UINT savedAlign = d->st.align;
  d->st.align = TA_LEFT | TA_TOP;
  for (const DrawTextLine& l : layout.lines) {
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (rectWidth - l.width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - l.width;
    if (d->st.bkMode == OPAQUE) {
      QRect box = QRect(d->dev(x, y), QSize(l.width, layout.lineHeight));
      d->fillSolid(clip ? box & clipRect : box, d->resolve(d->st.bk));
    }
    for (const DrawTextRun& piece : l.runs) {
      Impl::TextRun run = d->layoutText(x + piece.x, y, piece.text, stencil);
      d->drawRun(run, piece.text, clip ? &clipRect : nullptr);
    }
    if (!l.underline.isEmpty()) {
      QRect bar = l.underline.translated(d->dev(x, y));
      d->fillSolid(clip ? bar & clipRect : bar, d->resolve(d->st.text));
    }
    y += layout.lineHeight;
  }
  d->st.align = savedAlign;
  int top = rect->top;
  return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - top : layout.height;
}
