/*
 * Turns a string and DrawText format flags into positioned lines without painting anything.
 * Accelerator marks are stripped first, then the text becomes either one line or paragraphs broken
 * at spaces, and Layout measures each line and splits it at tabs. The accelerator is carried as an
 * index into the stripped text, so each line is built with its own start index to find out whether
 * the underline falls in it.
 */
#include "DrawTextLayout.h"

#include "Gdi.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace {

// Removes accelerator marks: "&&" stands for "&", "&x" underlines x.
QString stripPrefix(const QString& s, int* underline) {
  // The index refers to the stripped text: "a&bc" gives "abc" with underline 1. The first mark
  // wins, and a lone "&" at the end is dropped.
  QString out;
  *underline = -1;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
      ++i;
      if (s[i] != QLatin1Char('&') && *underline < 0) *underline = out.size();
    } else if (s[i] == QLatin1Char('&')) {
      continue;
    }
    out += s[i];
  }
  return out;
}

class Layout {
public:
  Layout(UINT format, const DrawTextMetrics& m, int underline)
      : m_format(format), m_m(m), m_underline(underline),
        m_tabWidth(8 * m.advance(QStringLiteral("x"))), m_tabs((format & DT_EXPANDTABS) != 0) {}

  // The width of a line, tabs expanded when asked.
  int width(const QString& t) const {
    int x = 0;
    // Pieces come left to right, so the last end stored is the width of the line.
    forEachPiece(t, [&](const QString&, int, int end) { x = end; });
    return x;
  }

  // A line of the text that starts at index start of the text.
  DrawTextLine line(const QString& t, int start) const {
    DrawTextLine l;
    l.text = t;
    l.width = width(t);
    forEachPiece(t, [&](const QString& piece, int x, int) {
      if (!piece.isEmpty()) l.runs.push_back(DrawTextRun{piece, x});
    });
    // With the accelerator at index 7, a line starting at 5 underlines its character 2. Without an
    // accelerator m_underline is -1 and the difference is negative for every line.
    const int prefix = m_underline - start;
    if (prefix >= 0 && prefix < t.size() && !(m_format & DT_HIDEPREFIX)) {
      const int y = m_m.ascent + std::max(1, m_m.underlinePos);
      l.underline = QRect(width(t.left(prefix)), y, m_m.advance(t.mid(prefix, 1)),
                          std::max(1, m_m.lineWidth));
    }
    return l;
  }

private:
  // Calls f(piece, left, right) for the pieces between tabs (the whole line without tabs).
  template <class F>
  void forEachPiece(const QString& t, F f) const {
    if (!m_tabs || !t.contains(QLatin1Char('\t'))) {
      f(t, 0, m_m.advance(t));
      return;
    }
    const QStringList parts = t.split(QLatin1Char('\t'));
    int x = 0;
    for (int i = 0; i < parts.size(); ++i) {
      const int left = x;
      x += m_m.advance(parts[i]);
      f(parts[i], left, x);
      // Moves to the next stop strictly to the right: with stops 40 apart, 35 goes to 40 but 40
      // goes to 80. A tab at the end of a line therefore still widens it, through the empty piece
      // after it.
      if (i + 1 < parts.size() && m_tabWidth > 0) x = (x / m_tabWidth + 1) * m_tabWidth;
    }
  }

  UINT m_format;
  // Held by reference, so the metrics must outlive the Layout.
  const DrawTextMetrics& m_m;
  int m_underline;
  int m_tabWidth;
  bool m_tabs;
};

}  // namespace

DrawTextMetrics DrawTextMetrics::of(const QFontMetrics& metrics) {
  DrawTextMetrics m;
  // The lambdas capture a copy of the metrics, so they stay usable after the argument is gone.
  m.advance = [metrics](const QString& s) { return metrics.horizontalAdvance(s); };
  m.elide = [metrics](const QString& s, int w) { return metrics.elidedText(s, Qt::ElideRight, w); };
  m.ascent = metrics.ascent();
  m.descent = metrics.descent();
  m.leading = metrics.leading();
  m.underlinePos = metrics.underlinePos();
  m.lineWidth = metrics.lineWidth();
  return m;
}

DrawTextLayout layoutDrawText(const QString& text, UINT format, const DrawTextMetrics& metrics,
                              int width) {
  QString s = text;
  int underline = -1;
  if (!(format & DT_NOPREFIX)) s = stripPrefix(s, &underline);
  const Layout layout(format, metrics, underline);
  DrawTextLayout out;
  if (format & DT_SINGLELINE) {
    QString one = s;
    one.remove(QLatin1Char('\r'));
    one.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if ((format & DT_END_ELLIPSIS) && layout.width(one) > width) one = metrics.elide(one, width);
    out.lines.push_back(layout.line(one, 0));
  } else {
    QString norm = s;
    norm.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    norm.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Empty parts are kept, so "a\n\nb" yields three paragraphs, the middle one blank.
    const QStringList paragraphs = norm.split(QLatin1Char('\n'));
    int consumed = 0;  // characters of s before the current paragraph
    for (const QString& para : paragraphs) {
      if (!(format & DT_WORDBREAK) || layout.width(para) <= width) {
        out.lines.push_back(layout.line(para, consumed));
      } else {
        int start = 0;
        while (start < para.size()) {
          // As many words as fit; a word wider than the rectangle stands alone.
          int end = -1, from = start;
          // Extends the line one word at a time. At 10 pixels a character and a width of 50, "aa
          // bbb cc" accepts "aa" (20), refuses "aa bbb" (60) and breaks there. While end is -1 the
          // first candidate is taken unmeasured.
          while (true) {
            int space = para.indexOf(QLatin1Char(' '), from);
            int candidate = space < 0 ? int(para.size()) : space;
            if (end >= 0 && layout.width(para.mid(start, candidate - start)) > width) break;
            end = candidate;
            if (space < 0) break;
            from = space + 1;
          }
          QString piece = para.mid(start, end - start);
          while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
          out.lines.push_back(layout.line(piece, consumed + start));
          // The spaces at the break belong to neither line. Skipping them also moves start forward
          // when the piece was empty because the paragraph began with a space.
          start = end;
          while (start < para.size() && para[start] == QLatin1Char(' ')) ++start;
        }
      }
      // The extra one is the line break that split removed.
      consumed += para.size() + 1;
    }
  }
  out.lineHeight = metrics.ascent + metrics.descent;
  if (format & DT_EXTERNALLEADING) out.lineHeight += std::max(0, metrics.leading);
  out.height = out.lineHeight * int(out.lines.size());
  // May exceed the requested width, since an overlong word is not cut.
  for (const DrawTextLine& l : out.lines) out.width = std::max(out.width, l.width);
  return out;
}
