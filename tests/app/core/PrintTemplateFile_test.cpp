/*
 * Checks how print templates are read from an ini file into a table of records, and the helpers
 * that name, find and erase their sections. The fixture writes a small ini text to a temporary
 * folder, reads it back and lets the tests compare the records, while scripted message boxes catch
 * what the reader would show. Further tests run the same reader on the shipped file and through
 * the main form, which passes the names on to the print dialog. Parameterised tables at the end
 * cover the parsing of single viewport keys and scout link pairs. Tests that redirect the user's
 * configuration folder do so before the path is asked for and undo it afterwards.
 */
#include "CoreTestFiles.h"
#include "FormTables.h"
#include "IPrintPage.h"
#include "PrintTemplateFile.h"
#include "TApplication.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// This separator stands between the two numbers of a link pair. A Windows-1252 file holds it as
// the single byte A6, which the reader turns into these two UTF-8 bytes.
const std::string Bar = "\xC2\xA6";  // "¦"

// Writes the three keys without which a section gets no record. They take places 0 to 2 among the
// section's keys, so the first key appended by a test has place 3; the Ids expected below count on
// that. The text ends with a line break so that more keys can follow directly.
std::string Head(int n, const std::string& name, int alignment = 1) {
  return "[VORLAGE_" + std::to_string(n) + "]\nName=" + name + "\nImage=VORLAGE_" + std::to_string(n) +
         ".bmp\nalignment=" + std::to_string(alignment) + "\n";
}

class TemplateFile : public testing::Test {
protected:
  // The file stays on disk after the read, so a test can go on to ask FreeTemplateSection or the
  // erase functions about the same text.
  TPrintTemplateTable read(const std::string& text) {
    WriteTextFile(path(), text);
    TPrintTemplateTable table;
    ReadPrintTemplates(path(), table);
    return table;
  }
  std::string path() const { return tmp / "vorlagen.ini"; }
  CoreTempFolder tmp;
  ScriptedMessageBoxes boxes;
};

TEST_F(TemplateFile, MissingOrEmptyFileGivesAnEmptyTable) {
  TPrintTemplateTable table;
  // A name left from an earlier read must go even when the file does not exist, so the reader has
  // to clear the table before it looks for sections.
  table[3].Name = "stale";
  ReadPrintTemplates(tmp / "none.ini", table);
  for (const TPrintTemplate& t : table) EXPECT_TRUE(t.Name.empty());
  EXPECT_TRUE(read("")[0].Name.empty());
  EXPECT_EQ(FreeTemplateSection(path()), "VORLAGE_0");
}

TEST_F(TemplateFile, SectionsFillRecordsInTheOrderOfTheirNumbers) {
  // Sections 7, 0 and 5 stand in the file in that order. They are sorted by number and packed
  // without gaps into records 0, 1 and 2, so a record's index is not its section number.
  const TPrintTemplateTable table = read(Head(7, "Sieben") + Head(0, "Null", 2) + "ClippingX=10\nClippingY=14\n" +
                                         Head(5, "Fünf") + "ScoutLinks=0" + Bar + "1;1" + Bar + "2\n");
  EXPECT_EQ(table[0].Name, "Null");
  EXPECT_EQ(table[1].Name, "Fünf");
  EXPECT_EQ(table[2].Name, "Sieben");
  EXPECT_TRUE(table[3].Name.empty());
  EXPECT_EQ(table[0].Alignment, 2);
  EXPECT_EQ(table[0].ClippingX, 10);
  EXPECT_EQ(table[0].ClippingY, 14);
  // Section 5 has no clipping keys and gets the defaults 20 and 28, not the 10 and 14 read for
  // section 0.
  EXPECT_EQ(table[1].ClippingX, 20);
  EXPECT_EQ(table[1].ClippingY, 28);
  EXPECT_EQ(table[1].Image, "VORLAGE_5.bmp");
  // The trailing pair without ";" stays in the text; no reader counts it.
  EXPECT_EQ(table[1].ScoutLinks, "0" + Bar + "1;1" + Bar + "2");
  EXPECT_EQ(ScoutLinkPieces(table[1].ScoutLinks), std::vector<std::string>{"0" + Bar + "1"});
  // Numbers 0, 5 and 7 are taken, and the lowest free one is 1.
  EXPECT_EQ(FreeTemplateSection(path()), "VORLAGE_1");
}

TEST_F(TemplateFile, ViewportKeysFillTheirAreas) {
  const TPrintTemplateTable table =
      read(Head(0, "A") +
           "VP_1->LEFT=0.25\nvp_1->LEFT=0.75\nvp_2->Top=0.5\nVP_1->Top=0.1\nVP_1->bottom=0.9\nVP_1->Right=0.5\n"
           "VP_2->Left=0.5\nVP_2->Right=1\nVP_2->Bottom=1\n"
           "VP_3->ShowText=0.5\nVP_3->ShowScale=0\nVP_3->Orientation=5.9\nVP_3->ShowAnnotations=-2\n");
  const TPrintTemplate& t = table[0];
  // Only "VP_" in exact case makes a viewport key; its word is read without case.
  EXPECT_FLOAT_EQ(t.Areas[1].Left, 0.25f);
  EXPECT_FLOAT_EQ(t.Areas[1].Top, 0.1f);
  EXPECT_FLOAT_EQ(t.Areas[1].Bottom, 0.9f);
  EXPECT_FLOAT_EQ(t.Areas[1].Right, 0.5f);
  EXPECT_FLOAT_EQ(t.Areas[2].Left, 0.5f);
  // The key vp_2->Top=0.5 is passed over because of its small "vp_", so the edge keeps its default
  // of 0. It still takes place 4 among the keys, which the Ids below include.
  EXPECT_EQ(t.Areas[2].Top, 0.0f);
  // A switch is on for a value other than zero: 0.5 and -2 both give 1. Cutting to an integer
  // first would turn 0.5 into 0. The orientation, in contrast, is cut, from 5.9 to 5.
  EXPECT_EQ(t.Areas[3].ShowText, 1);
  EXPECT_EQ(t.Areas[3].ShowScale, 0);
  EXPECT_EQ(t.Areas[3].ShowAnnotations, 1);
  EXPECT_EQ(t.Areas[3].Orientation, 5);
  // Id: 1000 + the place of the area's last key among the section's keys (Name,
  // Image and alignment come first; the duplicate vp_1->LEFT is no key of its own).
  EXPECT_EQ(t.Areas[1].Id, 1000 + 7);
  EXPECT_EQ(t.Areas[2].Id, 1000 + 10);
  EXPECT_EQ(t.Areas[3].Id, 1000 + 14);
  EXPECT_TRUE(t.Areas[0].IsEmpty());
  EXPECT_EQ(t.Areas[0].Id, 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TemplateFile, TwoViewportsLeaveTheThirdAreaEmpty) {
  const TPrintTemplateTable table = read(Head(0, "Zwei") +
                                         "VP_1->Left=0\nVP_1->Top=0\nVP_1->Bottom=0.5\nVP_1->Right=1\n"
                                         "VP_2->Left=0\nVP_2->Top=0.5\nVP_2->Bottom=1\nVP_2->Right=1\n");
  EXPECT_FALSE(table[0].Areas[1].IsEmpty());
  EXPECT_FALSE(table[0].Areas[2].IsEmpty());
  EXPECT_TRUE(table[0].Areas[3].IsEmpty());
  EXPECT_TRUE(table[0].Areas[0].IsEmpty());
}

TEST_F(TemplateFile, SectionWithoutNameImageOrAlignmentUsesNoRecord) {
  // Section 1 lacks a name, section 2 an image, and section 3 has alignment 0, which counts as
  // none. The three are passed over without leaving a gap, so section 4 lands in record 1.
  const TPrintTemplateTable table = read(Head(0, "Erste") + "[VORLAGE_1]\nImage=VORLAGE_1.bmp\nalignment=1\n"
                                         "VP_1->Left=0.5\nVP_1->Right=1\nVP_1->Bottom=1\n" +
                                         "[VORLAGE_2]\nName=Ohne Bild\nalignment=1\n" + Head(3, "Quer", 0) +
                                         Head(4, "Letzte"));
  EXPECT_EQ(table[0].Name, "Erste");
  EXPECT_EQ(table[1].Name, "Letzte");
  // The viewport keys of the rejected section 1 must not stay behind in the record that the next
  // accepted section fills.
  EXPECT_TRUE(table[1].Areas[1].IsEmpty());
  EXPECT_TRUE(table[2].Name.empty());
}

TEST_F(TemplateFile, ValuesAreMadeSafeWhenRead) {
  const TPrintTemplateTable table =
      read(Head(0, "Kaputt") + "VP_1->Left=nan\nVP_1->Right=7\nVP_1->Top=-0.5\nVP_1->Bottom=1e400\n"
                               "VP_1->Orientation=4\nVP_2->Left=0.1\nVP_2->Right=0.2\nVP_2->Orientation=1e12\n"
                               "VP_3->Right=1\nVP_3->Orientation=junk\nVP_4->Right=1\nVP_4->Orientation=15\n");
  const TPrintTemplate& t = table[0];
  // Edges are kept within 0 to 1: 7 becomes 1 and -0.5 becomes 0. Values that are not finite, such
  // as nan or the overflowing 1e400, give 0 and are not clamped to 1.
  EXPECT_EQ(t.Areas[1].Left, 0.0f);
  EXPECT_EQ(t.Areas[1].Right, 1.0f);
  EXPECT_EQ(t.Areas[1].Top, 0.0f);
  EXPECT_EQ(t.Areas[1].Bottom, 0.0f);
  // An orientation that is no known code falls back to 1, be it 4, the far too large 1e12 or plain
  // text; 15 is a known code and stays.
  EXPECT_EQ(t.Areas[1].Orientation, 1);
  EXPECT_EQ(t.Areas[2].Orientation, 1);
  EXPECT_EQ(t.Areas[3].Orientation, 1);
  EXPECT_EQ(t.Areas[4].Orientation, 15);
}

TEST_F(TemplateFile, ViewportNumbersOutsideTheTableAreIgnored) {
  const TPrintTemplateTable table = read(Head(0, "Weit") + "VP_0->Left=0.5\nVP_0->Right=1\nVP_60->Left=0.5\n"
                                                           "VP_49->Right=0.5\nVP_50->Right=1\nVP_-1->Right=1\n");
  const TPrintTemplate& t = table[0];
  EXPECT_TRUE(t.Areas[0].IsEmpty());
  EXPECT_EQ(t.Areas[0].Id, 0);
  // 49 is the highest viewport number that reaches the table. The numbers -1, 0, 50 and 60 are
  // dropped silently, unlike an unknown word, which brings up a message box.
  EXPECT_FLOAT_EQ(t.Areas[49].Right, 0.5f);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TemplateFile, UnknownWordIsShownAndSetsOnlyTheId) {
  const TPrintTemplateTable table = read(Head(0, "Wort") + "VP_1->Links=0.5\n");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Links");
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Unknown Type");
  EXPECT_EQ(boxes.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_TRUE(table[0].Areas[1].IsEmpty());
  // The unknown key is the fourth of its section, place 3, so the Id is 1000 + 3 although no edge
  // was set.
  EXPECT_EQ(table[0].Areas[1].Id, 1003);
}

TEST_F(TemplateFile, TextsAreCutOnACharacterBoundary) {
  const std::string name = std::string(253, 'n') + "ä";  // 255 bytes, "ä" across the limit
  const std::string links(1100, ';');
  const TPrintTemplateTable table = read(Head(0, name) + "ScoutLinks=" + links + "\n");
  // The limit of 254 bytes would split the two-byte "ä", so the whole character is left out and
  // 253 bytes remain. The links below are single-byte characters and fill their limit of 1023
  // exactly.
  EXPECT_EQ(table[0].Name, std::string(253, 'n'));
  EXPECT_EQ(table[0].ScoutLinks.size(), 1023u);
}

TEST_F(TemplateFile, WindowsFileWithCommaDecimals) {
  // The bytes C4, FC and A6 are no valid UTF-8 here, so the text is taken as Windows-1252. The
  // literals are split after \xFC and \xA6 because the following "be" and "1" are hexadecimal
  // digits and would be read as part of the escape.
  const TPrintTemplateTable table = read(
      "[VORLAGE_0]\r\nName=\xC4rzte \xFC" "ber Knochen\r\nImage=VORLAGE_0.bmp\r\nalignment=2\r\n"
      "ScoutLinks=0\xA6" "1;\r\nVP_1->Left=0,25\r\nVP_1->Right=0,75\r\nVP_1->Bottom=1\r\n");
  EXPECT_EQ(table[0].Name, "Ärzte über Knochen");
  EXPECT_EQ(table[0].ScoutLinks, "0" + Bar + "1;");
  EXPECT_FLOAT_EQ(table[0].Areas[1].Left, 0.25f);
  EXPECT_FLOAT_EQ(table[0].Areas[1].Right, 0.75f);
}

TEST_F(TemplateFile, FullTableHasNoFreeSection) {
  std::string text;
  for (int n = 0; n < kPrintTemplateCount; ++n) text += Head(n, "T" + std::to_string(n));
  const TPrintTemplateTable table = read(text);
  EXPECT_EQ(table[99].Name, "T99");
  // An empty result means that no number is left, so a caller has to check for it before writing a
  // section.
  EXPECT_EQ(FreeTemplateSection(path()), "");
  // Foreign sections take the number after their first "_", or 0.
  WriteTextFile(path(), "[Einstellungen]\n[VORLAGE_1]\n[Mein_2x]\n");
  // "Einstellungen" has no underscore and takes 0, "VORLAGE_1" takes 1 and "Mein_2x" takes 2,
  // which leaves 3.
  EXPECT_EQ(FreeTemplateSection(path()), "VORLAGE_3");
}

TEST_F(TemplateFile, SameNameIsFoundAndErasedInTheLowerSection) {
  // Section 3 comes first in the file, yet the erase picks section 1: the lower number decides,
  // not the position. One call removes one section, and names are compared with case, so "doppelt"
  // stays.
  WriteTextFile(path(), Head(3, "Doppelt") + "VP_1->Right=1\n" + Head(1, "Doppelt") + "VP_1->Right=0.5\n" +
                            Head(2, "doppelt"));
  EXPECT_TRUE(TemplateExists(path(), "Doppelt"));
  EXPECT_FALSE(TemplateExists(path(), "DOPPELT"));
  EraseTemplateSection(path(), "Doppelt");
  const TIniFile ini(path());
  EXPECT_FALSE(ini.SectionExists("VORLAGE_1"));
  EXPECT_TRUE(ini.SectionExists("VORLAGE_2"));
  EXPECT_TRUE(ini.SectionExists("VORLAGE_3"));
  EraseTemplateSection(path(), "Keine");
  EXPECT_TRUE(ini.SectionExists("VORLAGE_3"));
}

TEST(ShippedTemplates, ReadAsFourTemplates) {
  ScriptedMessageBoxes boxes;
  TPrintTemplateTable table;
  ReadPrintTemplates(XLUMO_DATA_DIR "/vorlagen.ini", table);
  EXPECT_EQ(table[0].Name, "Ganze Seite Hochformat");
  EXPECT_EQ(table[3].Name, "Scout mit Serie");
  EXPECT_TRUE(table[4].Name.empty());
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(table[i].Areas[1].IsEmpty()) << i;
    // Of the four shipped templates just the last one, at index 3, has scout links.
    EXPECT_EQ(table[i].ScoutLinks.empty(), i != 3) << i;
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// The print dialog as the core reaches it: its own-template list takes the names.
class RecordingPrintPage : public TForm, public IPrintPage {
public:
  RecordingPrintPage() : TForm(nullptr) {}
  void SetTemplateNames(const std::vector<std::string>& Names) override { names = Names; }
  // The starting entry shows that the form replaces the list and does not append to it.
  std::vector<std::string> names{"stale"};
};

TEST(LoadPrintTemplates, FillsTheTableAndThePrintDialogsList) {
  CoreTempFolder tmp;
  setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
  WriteTextFile(tmp / "xlumo/vorlagen.ini", Head(4, "Vier") + Head(2, "Zwei"));
  // The last argument 0 keeps a platform already chosen in the environment. Qt reads the variable
  // when the application is initialised, so it has to be set before that.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  TNEWDATAFORM form(nullptr);
  form.LoadPrintTemplates();  // no print dialog: the table only
  EXPECT_EQ(form.Store.PrintTemplates[1].Name, "Vier");
  RecordingPrintPage page;
  ControlTable[17] = &page;
  form.LoadPrintTemplates();
  // The page is a local object, so its pointer must leave the global table before the test ends.
  ControlTable[17] = nullptr;
  EXPECT_EQ(page.names, (std::vector<std::string>{"Zwei", "Vier"}));
  unsetenv("XDG_CONFIG_HOME");
}

TEST(TemplateSettingsPath, IsInTheUserFolder) {
  CoreTempFolder tmp;
  setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
  EXPECT_EQ(TNEWDATAFORM::GetTemplateIniPath(), tmp / "xlumo/vorlagen.ini");
  unsetenv("XDG_CONFIG_HOME");
}

struct KeyCase {
  const char* name;
  const char* key;
  int area;
  int kind;
};
// GoogleTest finds this function by its parameter type and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class TemplateKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(TemplateKeys, GiveAreaAndKind) {
  const KeyCase& c = GetParam();
  ScriptedMessageBoxes boxes;
  EXPECT_EQ(TemplateAreaIndex(c.key), c.area);
  EXPECT_EQ(TemplateKeyKind(c.key), c.kind);
  // Reading both the area and the kind of a key shows one box in all for an unknown word and none
  // for a known one.
  EXPECT_EQ(boxes.boxes.size(), c.kind == tkUnknown ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TemplateKeys,
    testing::Values(KeyCase{"left", "VP_1->Left", 1, tkLeft}, KeyCase{"upper_case_word", "VP_12->TOP", 12, tkTop},
                    KeyCase{"bottom", "VP_3->bottom", 3, tkBottom}, KeyCase{"right", "VP_49->Right", 49, tkRight},
                    KeyCase{"show_scout", "VP_2->ShowScout", 2, tkShowScout},
                    KeyCase{"show_scale", "VP_2->showscale", 2, tkShowScale},
                    KeyCase{"show_text", "VP_2->ShowText", 2, tkShowText},
                    KeyCase{"annotations", "VP_2->ShowAnnotations", 2, tkShowAnnotations},
                    KeyCase{"show_orientation", "VP_2->ShowOrientation", 2, tkShowOrientation},
                    KeyCase{"palette", "VP_2->ShowPalette", 2, tkShowPalette},
                    KeyCase{"orientation", "VP_7->Orientation", 7, tkOrientation},
                    KeyCase{"last_underscore_counts", "VP_X_4->Left", 4, tkLeft},
                    KeyCase{"digits_then_junk", "VP_5a->Left", 5, tkLeft},
                    KeyCase{"no_digits", "VP_->Left", 0, tkLeft}, KeyCase{"no_dash", "VP_3", 0, tkUnknown},
                    KeyCase{"unknown_word", "VP_1->Width", 1, tkUnknown}),
    [](const testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST(TemplateKeyNames, ReadBackAsTheirKind) {
  // The loop relies on the kinds being consecutive numbers from tkLeft to tkLastKind. A kind added
  // within that range is checked here without further changes, provided its key can be written and
  // read back.
  for (int kind = tkLeft; kind <= tkLastKind; ++kind) {
    const std::string key = TemplateAreaKey(9, kind);
    EXPECT_EQ(TemplateAreaIndex(key), 9) << key;
    EXPECT_EQ(TemplateKeyKind(key), kind) << key;
  }
  EXPECT_EQ(TemplateAreaKey(1, tkShowPalette), "VP_1->ShowPalette");
}

struct LinkCase {
  const char* name;
  std::string pair;
  int32_t first;
  int32_t second;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class ScoutLinkParts : public testing::TestWithParam<LinkCase> {};

// In "1¦2¦3" the last bar splits the text into "1¦2" and "3"; the first part is read up to its
// first non-digit, giving 1 and 3. Without a bar both parts are 0, even for "12".
TEST_P(ScoutLinkParts, ReadTheNumbersAroundTheLastBar) {
  const LinkCase& c = GetParam();
  EXPECT_EQ(ScoutLinkPart(c.pair, 1), c.first);
  EXPECT_EQ(ScoutLinkPart(c.pair, 2), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScoutLinkParts,
    testing::Values(LinkCase{"plain", "0" + Bar + "2", 0, 2}, LinkCase{"blanks_and_sign", " 3" + Bar + " -4", 3, -4},
                    LinkCase{"last_bar_decides", "1" + Bar + "2" + Bar + "3", 1, 3},
                    LinkCase{"no_bar", "12", 0, 0}, LinkCase{"no_digits", "x" + Bar + "y", 0, 0}),
    [](const testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.name); });

}  // namespace
