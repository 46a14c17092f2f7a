#include "Bdt.h"

#include "TempFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// A BDT line: length (the line with its CR LF), field id, content.
std::string line(const std::string& id, const std::string& content, int length = -1) {
  if (length < 0) length = int(content.size()) + 9;
  char lll[16];
  std::snprintf(lll, sizeof lll, "%03d", length);
  return std::string(lll) + id + content + "\r\n";
}

// Three lines of field 3101: two of length 80 and one of 40.
std::string threeLines() {
  return line("3101", std::string(71, 'a')) + line("3101", std::string(71, 'b')) + line("3101", std::string(31, 'c'));
}

struct Query {
  std::string text;
  int count = -7;
  int length = -7;
};

Query field(const TBDTParser& p, int id, int mode) {
  Query q;
  q.length = p.GetField(id, q.text, mode, q.count);
  return q;
}

class Bdt : public testing::Test {
protected:
  std::string Write(const std::string& bytes) {
    folder.write("report.bdt", bytes);
    return folder / "report.bdt";
  }
  TempFolder folder;
};

TEST_F(Bdt, Field8000DecidesValidity) {
  // Length 013, no content: valid by the paragraph end alone.
  TBDTParser valid(Write(line("8000", "", 13) + line("3000", "123")));
  EXPECT_TRUE(valid.IsValid());
  EXPECT_EQ(field(valid, 8000, 1).text, "<br>");
  TBDTParser noReport(Write(line("3000", "123") + line("0800", "x")));
  EXPECT_FALSE(noReport.IsValid());
}

TEST_F(Bdt, ParagraphEndsFollowTheLengthFieldInEachMode) {
  TBDTParser p(Write(threeLines()));
  const std::string joined = std::string(71, 'a') + std::string(71, 'b') + std::string(31, 'c');
  Query q = field(p, 3101, 0);
  EXPECT_EQ(q.text, joined);
  EXPECT_EQ(q.count, 3);
  EXPECT_EQ(q.length, int(joined.size()));
  EXPECT_EQ(field(p, 3101, 1).text, joined + "<br>");
  EXPECT_EQ(field(p, 3101, 2).text, joined + "\n\n");
  EXPECT_EQ(field(p, 3101, 7).text, joined + "\n\n");
  // No line of the field: empty, none matched.
  q = field(p, 4711, 0);
  EXPECT_EQ(q.length, 0);
  EXPECT_EQ(q.count, 0);
}

TEST_F(Bdt, ShortIdsGetOneLeadingZero) {
  TBDTParser p(Write(line("0800", "acht") + line("0010", "zehn") + line("010x", "x")));
  EXPECT_EQ(field(p, 800, 0).text, "acht");
  Query q = field(p, 10, 0);
  EXPECT_EQ(q.count, 0);
  EXPECT_EQ(field(p, -1, 0).count, 0);
}

TEST_F(Bdt, UmlautsOfBothCodePagesAndUtf8Output) {
  // "Müller" in CP850 and CP1252; "Straße" in CP850; other high bytes as Windows-1252.
  TBDTParser p(Write(line("3101", "M\x81ller") + line("3102", "M\xFCller") + line("3103", "Stra\xE1" "e") +
                     line("3104", "Stra\xDF" "e") + line("3105", "\x84\x94\x8E\x99\x9A") +
                     line("3106", "Caf\xE9 \x80 5")));
  EXPECT_EQ(field(p, 3101, 0).text, "Mueller");
  EXPECT_EQ(field(p, 3102, 0).text, "Mueller");
  EXPECT_EQ(field(p, 3103, 0).text, "Straße");
  EXPECT_EQ(field(p, 3104, 0).text, "Straße");
  EXPECT_EQ(field(p, 3105, 0).text, "aeoeAeOeUe");
  const Query q = field(p, 3106, 0);
  EXPECT_EQ(q.text, "Café € 5");
  EXPECT_EQ(q.length, int(std::string("Café € 5").size()));

  // Names keep their letters, so that they compare with the images' names.
  EXPECT_EQ(p.GetText(3101), "Müller");
  EXPECT_EQ(p.GetText(3102), "Müller");
  EXPECT_EQ(p.GetText(3103), "Straße");
  EXPECT_EQ(p.GetText(3105), "äöÄÖÜ");
  EXPECT_EQ(p.GetText(3106), "Café € 5");
  EXPECT_EQ(p.GetText(4711), "");
  EXPECT_EQ(TBDTParser(folder / "missing.bdt").GetText(3101), "");

  std::string bytes = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF\xE1!";
  TBDTParser::ReplaceUmlauts(bytes);
  EXPECT_EQ(bytes, "AeOeUeaeoeue\xDF\xDF!");
}

// Fault: a BDT written in UTF-8 showed "MÃ¼ller". A file that is valid UTF-8 with bytes
// beyond ASCII is read as UTF-8, a file of any other bytes by the code pages.
TEST_F(Bdt, AFileOfUtf8TextIsReadAsUtf8) {
  TBDTParser p(Write(line("3101", "Müller") + line("3102", "Jürgen Straße") + line("3106", "Café € 5") +
                     line("3107", "ÄÖÜäöü")));
  EXPECT_EQ(field(p, 3101, 0).text, "Mueller");
  EXPECT_EQ(field(p, 3102, 0).text, "Juergen Straße");
  EXPECT_EQ(field(p, 3106, 0).text, "Café € 5");
  EXPECT_EQ(field(p, 3107, 0).text, "AeOeUeaeoeue");
  EXPECT_EQ(p.GetText(3101), "Müller");
  EXPECT_EQ(p.GetText(3102), "Jürgen Straße");
  // One byte that is no UTF-8 makes the whole file one of the code pages.
  TBDTParser mixed(Write(line("3101", "Müller") + line("3102", "J\xFCrgen")));
  EXPECT_EQ(mixed.GetText(3101), "MÃ¼ller");
  EXPECT_EQ(mixed.GetText(3102), "Jürgen");
}

TEST_F(Bdt, EveryKindOfLineEndKeepsEveryCharacter) {
  // Bare CR once lost the first character of every following line; LF-only files were
  // one line.
  std::string crlf = threeLines() + line("8000", "", 13);
  for (const char* end : {"\r", "\n"}) {
    std::string other;
    for (size_t i = 0; i < crlf.size(); ++i) {
      if (crlf[i] == '\r' && crlf[i + 1] == '\n') {
        other += end;
        ++i;
      } else {
        other += crlf[i];
      }
    }
    TBDTParser p(Write(other));
    const Query q = field(p, 3101, 1);
    EXPECT_EQ(q.text, std::string(71, 'a') + std::string(71, 'b') + std::string(31, 'c') + "<br>") << int(end[0]);
    EXPECT_EQ(q.count, 3);
    EXPECT_TRUE(p.IsValid());
  }
}

TEST_F(Bdt, LastLineEmptyLinesLongLinesAndLengthsThatAreNoNumber) {
  // A last line without its end, an empty line in the middle, a 5,000-character line,
  // length fields that are no number (counted as the line's own length + 2).
  const std::string longContent(5000, 'x');
  TBDTParser p(Write(line("8000", "", 13) + "\r\n" + line("3101", longContent, 990) + "abc3102kurz\r\n" +
                     "  x3103" + std::string(80, 'y') + "\r\n" + "0123200ende"));
  EXPECT_TRUE(p.IsValid());
  EXPECT_EQ(field(p, 3101, 1).text, longContent);  // 5009 is no paragraph end
  EXPECT_EQ(field(p, 3102, 1).text, "kurz<br>");
  EXPECT_EQ(field(p, 3103, 1).text, std::string(80, 'y'));
  EXPECT_EQ(field(p, 3200, 2).text, "ende\n\n");
  // Lines shorter than seven characters match nothing.
  TBDTParser shortLines(Write("0108000\r\n01080\r\n"));
  EXPECT_EQ(field(shortLines, 8000, 0).count, 1);
}

TEST_F(Bdt, AMissingFileLeavesTheCallersTextAlone) {
  TBDTParser p(folder / "missing.bdt");
  Query q;
  q.text = "unchanged";
  q.length = p.GetField(8000, q.text, 1, q.count);
  EXPECT_EQ(q.length, -1);
  EXPECT_EQ(q.text, "unchanged");
  EXPECT_EQ(q.count, -7);
  EXPECT_FALSE(p.IsValid());
  EXPECT_EQ(p.LoadFile(folder / "missing.bdt"), -1);
  // A folder of the name, and a FIFO of the name, are no report (and never block).
  folder.makeFolder("x.bdt");
  EXPECT_EQ(p.LoadFile(folder / "x.bdt"), -1);
  const std::string fifo = folder / "fifo.bdt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(p.LoadFile(fifo), -1);
  // A failed load drops the block of an earlier one.
  EXPECT_EQ(p.LoadFile(Write(line("8000", "", 13))), 1);
  EXPECT_TRUE(p.IsValid());
  EXPECT_EQ(p.LoadFile(fifo), -1);
  EXPECT_FALSE(p.IsValid());
}

TEST_F(Bdt, AZeroByteEndsALine) {
  TBDTParser p(Write(line("3101", std::string("ab\0cd", 5)) + line("3102", "ok")));
  EXPECT_EQ(field(p, 3101, 0).text, "ab");
  EXPECT_EQ(field(p, 3102, 0).text, "ok");
}

// Fault: a birth date written with points was shown as "24..1.1.19".
TEST(BdtDate, EightDigitsOrDayMonthYearWithPoints) {
  EXPECT_EQ(TBDTParser::DateDigits("24111958"), "24111958");
  EXPECT_EQ(TBDTParser::DateDigits("24.11.1958"), "24111958");
  EXPECT_EQ(TBDTParser::DateDigits(" 24.11.1958\t"), "24111958");
  for (const char* other : {"", "24.11.58", "241158", "1958", "24-11-1958", "24.11.195x", "2411.1958."})
    EXPECT_EQ(TBDTParser::DateDigits(other), "") << other;
}

}  // namespace
