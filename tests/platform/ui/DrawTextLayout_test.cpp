/*
 * Checks how text is broken into lines, measured, split into runs at tabs and given an accelerator
 * underline. The layout takes its font only through DrawTextMetrics, so a made-up font of fixed
 * width lets each expected number be worked out by hand. A table of cases covers lines, widths and
 * heights; two further tests look at run positions and underline rectangles, which the table
 * leaves out.
 */
#include "DrawTextLayout.h"
#include "Gdi.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A font whose characters are all 10 pixels wide; lines are 10 + 2 high.
DrawTextMetrics monospace() {
  DrawTextMetrics m;
  m.advance = [](const QString& s) { return 10 * int(s.size()); };
  // One character's width is kept free for the ellipsis: w = 40 keeps 4 - 1 = 3 characters and
  // gives 40 pixels again. At w = 10 only the ellipsis is left, and below 10 the text is empty.
  m.elide = [](const QString& s, int w) {
    int keep = w / 10 - 1;
    return keep < 0 ? QString() : s.left(keep) + QChar(0x2026);
  };
  m.ascent = 8;
  m.descent = 2;
  // Counts only under DT_EXTERNALLEADING: two lines are then 2 * (8 + 2 + 3) = 26 high, otherwise
  // 2 * (8 + 2) = 20.
  m.leading = 3;
  m.underlinePos = 1;
  m.lineWidth = 1;
  return m;
}

struct Line {
  std::string text;
  int width;
};

// One row of the table: the input, the width to fit into, and the lines and total height expected.
// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct Case {
  const char* name;
  const char* text;
  UINT format;
  int width;
  std::vector<Line> lines;
  int height;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LayoutDrawText : public testing::TestWithParam<Case> {};

TEST_P(LayoutDrawText, BreaksAndMeasuresLines) {
  const Case& c = GetParam();
  const DrawTextLayout layout = layoutDrawText(QString::fromUtf8(c.text), c.format, monospace(), c.width);
  // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(layout.lines.size(), c.lines.size());
  int widest = 0;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    EXPECT_EQ(layout.lines[i].text.toStdString(), c.lines[i].text) << "line " << i;
    EXPECT_EQ(layout.lines[i].width, c.lines[i].width) << "line " << i;
    widest = std::max(widest, c.lines[i].width);
  }
  EXPECT_EQ(layout.width, widest);
  EXPECT_EQ(layout.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutDrawText, testing::Values(
    Case{"accelerator_takes_no_room", "&Datei", DT_SINGLELINE, 0, {{"Datei", 50}}, 10},
    Case{"double_ampersand_is_one", "a&&b", DT_SINGLELINE, 0, {{"a&b", 30}}, 10},
    Case{"trailing_ampersand_dropped", "ab&", DT_SINGLELINE, 0, {{"ab", 20}}, 10},
    Case{"no_prefix_keeps_marks", "&a", DT_SINGLELINE | DT_NOPREFIX, 0, {{"&a", 20}}, 10},
    Case{"single_line_joins_lines", "a\r\nb", DT_SINGLELINE, 0, {{"a b", 30}}, 10},
    Case{"every_line_end_breaks", "a\r\nb\nc\rd", 0, 0, {{"a", 10}, {"b", 10}, {"c", 10}, {"d", 10}}, 40},
    Case{"words_that_fit_share_a_line", "ab cd ef", DT_WORDBREAK, 55, {{"ab cd", 50}, {"ef", 20}}, 20},
    Case{"long_word_stands_alone", "a verylongword b", DT_WORDBREAK, 30,
         {{"a", 10}, {"verylongword", 120}, {"b", 10}}, 30},
    Case{"spaces_at_the_break_dropped", "ab   cd", DT_WORDBREAK, 30, {{"ab", 20}, {"cd", 20}}, 20},
    Case{"no_wordbreak_keeps_the_line", "ab cd ef", 0, 30, {{"ab cd ef", 80}}, 10},
    Case{"tabs_expand_to_eight_x", "a\tb", DT_EXPANDTABS | DT_SINGLELINE, 0, {{"a\tb", 90}}, 10},
    Case{"tabs_count_as_characters_unexpanded", "a\tb", DT_SINGLELINE, 0, {{"a\tb", 30}}, 10},
    Case{"ellipsis_when_too_wide", "abcdef", DT_SINGLELINE | DT_END_ELLIPSIS, 40,
         {{"abc\xE2\x80\xA6", 40}}, 10},
    Case{"external_leading_adds_to_lines", "a\nb", DT_EXTERNALLEADING, 0, {{"a", 10}, {"b", 10}}, 26}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(LayoutDrawTextRuns, TabsSplitRunsAtTabStops) {
  const DrawTextLayout layout = layoutDrawText(QStringLiteral("ab\t\tc"), DT_EXPANDTABS, monospace(), 500);
  ASSERT_EQ(layout.lines.size(), 1u);
  const std::vector<DrawTextRun>& runs = layout.lines[0].runs;
  ASSERT_EQ(runs.size(), 2u);  // the empty piece between the tabs is left out
  EXPECT_EQ(runs[0].text, QStringLiteral("ab"));
  EXPECT_EQ(runs[0].x, 0);
  EXPECT_EQ(runs[1].text, QStringLiteral("c"));
  EXPECT_EQ(runs[1].x, 160);
  EXPECT_EQ(layout.lines[0].width, 170);
}

TEST(LayoutDrawTextRuns, AcceleratorUnderlineOnItsLine) {
  // Second line, third character: after the wrap the bar sits under "e".
  const DrawTextLayout layout = layoutDrawText(QStringLiteral("abc d&ef"), DT_WORDBREAK, monospace(), 35);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_TRUE(layout.lines[0].underline.isEmpty());
  // The bar's x is one character, 10; its y is ascent 8 + underlinePos 1 = 9, counted from the top
  // of its own line and not of the whole text.
  EXPECT_EQ(layout.lines[1].underline, QRect(10, 9, 10, 1));

  const DrawTextLayout hidden = layoutDrawText(QStringLiteral("&ab"), DT_HIDEPREFIX, monospace(), 100);
  EXPECT_EQ(hidden.lines[0].text, QStringLiteral("ab"));
  EXPECT_TRUE(hidden.lines[0].underline.isEmpty());
  const DrawTextLayout tabbed = layoutDrawText(QStringLiteral("a\t&b"), DT_EXPANDTABS, monospace(), 100);
  EXPECT_EQ(tabbed.lines[0].underline.left(), 80);  // after the tab stop
}

}  // namespace
