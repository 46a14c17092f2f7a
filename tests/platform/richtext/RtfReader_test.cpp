/*
 * Feeds short RTF strings to ReadRtf and compares the paragraphs, their text and the format of
 * their runs. The cases go from plain formatting through groups, tables, skipped content and
 * character encoding to damaged input. Most compare only the text, which the helper flattens to
 * one string per paragraph; the first two also look at the runs, where a new run starts when the
 * format changes.
 */
#include "RtfReader.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> texts(const TRtfDocument& d) {
  std::vector<std::string> t;
  for (const TRtfParagraph& p : d.Paragraphs) t.push_back(p.Text());
  return t;
}

TEST(RtfReader, FontsColoursStylesAndCharacters) {
  const TRtfDocument d = ReadRtf(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\pard\\f0\\fs20 Befund: \\b\\cf1 rot\\b0\\cf0  und \\i kursiv\\i0 , \\ul unter\\ulnone , \\strike weg\\strike0\\par"
      "\\f1\\fs28 Gr\\'fc\\'dfe \\u8364?10\\tab x\\line y\\par}");
  ASSERT_EQ(d.Paragraphs.size(), 2u);
  EXPECT_EQ(d.Paragraphs[0].Text(), "Befund: rot und kursiv, unter, weg");
  EXPECT_EQ(d.Paragraphs[1].Text(), "Grüße €10\tx\u2028y");
  const auto& runs = d.Paragraphs[0].Runs;
  // Plain and styled stretches alternate, so the odd runs 1, 3, 5 and 7 are the bold red, italic,
  // underlined and struck-out words.
  ASSERT_GE(runs.size(), 8u);
  EXPECT_EQ(runs[0].Text, "Befund: ");
  EXPECT_EQ(runs[0].Format.Font, "Arial");
  EXPECT_EQ(runs[0].Format.HalfPoints, 20);
  EXPECT_FALSE(runs[0].Format.HasColor);
  EXPECT_EQ(runs[1].Text, "rot");
  EXPECT_TRUE(runs[1].Format.Bold);
  EXPECT_TRUE(runs[1].Format.HasColor);
  EXPECT_EQ(runs[1].Format.Red, 255);
  EXPECT_EQ(runs[1].Format.Blue, 0);
  EXPECT_FALSE(runs[2].Format.Bold);
  EXPECT_FALSE(runs[2].Format.HasColor);
  EXPECT_TRUE(runs[3].Format.Italic);
  EXPECT_TRUE(runs[5].Format.Underline);
  EXPECT_TRUE(runs[7].Format.StrikeOut);
  EXPECT_EQ(d.Paragraphs[1].Runs[0].Format.Font, "Times New Roman");
  EXPECT_EQ(d.Paragraphs[1].Runs[0].Format.HalfPoints, 28);
}

TEST(RtfReader, GroupsKeepTheirFormatAndPlainResets) {
  const TRtfDocument d =
      ReadRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}}a{\\b b{\\i c}d}e\\b f\\plain g\\par}");
  ASSERT_EQ(d.Paragraphs.size(), 1u);
  const auto& r = d.Paragraphs[0].Runs;
  // One run per letter: closing a group restores the format from before its brace, so d is bold
  // again without italic and e is plain.
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].Text, "a");
  EXPECT_EQ(r[0].Format.Font, "Arial");  // the default font
  EXPECT_EQ(r[1].Text, "b");
  EXPECT_TRUE(r[1].Format.Bold);
  EXPECT_EQ(r[2].Text, "c");
  EXPECT_TRUE(r[2].Format.Bold && r[2].Format.Italic);
  EXPECT_EQ(r[3].Text, "d");
  EXPECT_EQ(r[4].Text, "e");
  EXPECT_FALSE(r[4].Format.Bold);
  EXPECT_EQ(r[5].Text, "f");
  EXPECT_TRUE(r[5].Format.Bold);
  EXPECT_EQ(r[6].Text, "g");
  EXPECT_FALSE(r[6].Format.Bold);
  EXPECT_EQ(r[6].Format.Font, "Arial");
}

TEST(RtfReader, TablesAreRowsWithTabs) {
  const TRtfDocument d = ReadRtf(
      "{\\rtf1\\trowd\\cellx2000\\cellx4000\\pard\\intbl Name\\cell Wert\\cell\\row"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl Hb\\cell 14,2\\cell\\row\\pard Ende\\par}");
  // A tab stands between cells, none follows the last one, and \row ends the paragraph.
  EXPECT_EQ(texts(d), (std::vector<std::string>{"Name\tWert", "Hb\t14,2", "Ende"}));
}

TEST(RtfReader, ObjectsPicturesAndFieldInstructionsAreSkipped) {
  const TRtfDocument d = ReadRtf(
      "{\\rtf1 A{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result B}}"
      "{\\field{\\*\\fldinst HYPERLINK \"file:///etc/passwd\"}{\\fldrslt Link}}"
      "{\\field{\\fldinst INCLUDEPICTURE \"file:///etc/shadow\" \\\\d}{\\fldrslt{\\pict\\pngblip 89504e47}}}"
      "{\\*\\generator Writer}{\\info{\\title Geheim}}{\\pict\\bin4 {}{}}C\\par}");
  // The object's result B is dropped with the object, but a field's result text is kept. The
  // second field's result holds just a picture and adds nothing. The four bytes after \bin4 are
  // data, not groups.
  EXPECT_EQ(texts(d), (std::vector<std::string>{"ALinkC"}));
}

TEST(RtfReader, UnicodeWithSurrogatesAndSkipCounts) {
  const TRtfDocument d = ReadRtf("{\\rtf1\\uc2 \\u-10179\\'3f\\'3f\\u-8704\\'3f\\'3fx\\uc0\\u228 y\\par}");
  EXPECT_EQ(texts(d), (std::vector<std::string>{"\U0001F600xäy"}));
}

TEST(RtfReader, OtherCodePages) {
  if (!QStringDecoder("windows-1251").isValid()) GTEST_SKIP() << "Qt without code page decoders";
  const TRtfDocument d = ReadRtf("{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1\\par}");
  EXPECT_EQ(texts(d), (std::vector<std::string>{"Аб"}));
}

TEST(RtfReader, DeepOrCutDocumentsGiveWhatWasReadBefore) {
  std::string deep = "{\\rtf1 vorher\\par ";
  for (int i = 0; i < 1000; ++i) deep += "{";
  deep += "tief";
  for (int i = 0; i < 1000; ++i) deep += "}";
  deep += "nachher}";
  // Nesting this deep ends the reading altogether: the text after the groups is missing too, not
  // only the text inside them.
  EXPECT_EQ(texts(ReadRtf(deep)), (std::vector<std::string>{"vorher"}));

  // A paragraph cut off before its \par is still delivered, open groups included.
  EXPECT_EQ(texts(ReadRtf("{\\rtf1 eins\\par zwei{\\b drei")), (std::vector<std::string>{"eins", "zweidrei"}));
  EXPECT_EQ(texts(ReadRtf("{\\rtf1 x\\'")), (std::vector<std::string>{"x"}));
  // The \bin count runs far past the end of the input and must not be trusted as a length.
  EXPECT_EQ(texts(ReadRtf("{\\rtf1 x\\bin99999999 abc")), (std::vector<std::string>{"x"}));
  EXPECT_EQ(texts(ReadRtf("{\\rtf1 \\u")), (std::vector<std::string>{}));
  EXPECT_TRUE(ReadRtf("kein rtf").Paragraphs.empty());
  EXPECT_FALSE(IsRtf("{\\rt"));
}

}  // namespace
