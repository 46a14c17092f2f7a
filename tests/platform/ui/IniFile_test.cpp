/*
 * Checks reading and writing of INI files: which section and key a lookup finds, how values
 * convert, what a rewrite leaves alone, and when a change on disk becomes visible. Tests work in a
 * TempFolder of their own, put exact bytes there with writeFile, go through TIniFile, and compare
 * either the values or the bytes read back. The later tests use two objects on one path, aged time
 * stamps or a replaced stat function, because a parsed file may be kept between reads and must not
 * outlive a change. Update blocks are tested for what they show before their end and what they
 * write at it.
 */
#include "AtomicFile.h"
#include "IniFileStat.h"
#include "SysUtils.h"
#include "TIniFile.h"
#include "TStringList.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

// The temporary stream closes at the end of the statement, so the bytes are in the file on return.
// An existing file is truncated in place and keeps its inode and mode, which the tests on
// permissions and on changes rely on.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string readFile(const std::string& path) {
  std::string s;
  uidetail::ReadWholeFile(path, s);
  return s;
}

// Shared input with the awkward forms on purpose: a key before any section, a key and a section
// repeated in another case, blanks around a value, quotes, and numbers that do not convert. The
// key count in SectionsKeysAndErasing depends on it, so a key added to the first section changes
// that 13.
const char* kSample =
    "Orphan=before any section\n"
    "[ViewerSettings]\n"
    "Lut = 5 \n"
    "lut=6\n"
    ";SmoothOn=1\n"
    "SmoothOn=  200,5\n"
    "Hex=0x1F\n"
    "Dollar=$10\n"
    "Junk=12abc\n"
    "Big=99999999999\n"
    "Neg=-5\n"
    "Quoted=\"a b \"\n"
    "Empty=\n"
    "Flag=yes\n"
    "Two=2\n"
    "Grouped=1.234,5\n"
    "Dot=0.25\n"
    "\n"
    "[viewersettings]\n"
    "Extra=second section is hidden\n"
    "[WebPortal]\n"
    "BaseDir=/tmp/Qorbo\n";

// One lookup with both results expected from it. A key that is found but is no integer still gives
// its text as a string, while the integer read falls back to -1: "12abc" and "200,5" do so, and
// 99999999999 because it does not fit an int.
struct ReadCase {
  const char* name;
  const char* section;
  const char* key;
  const char* expectedString;  // ReadString with default "DEF"
  int expectedInt;             // ReadInteger with default -1
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ProfileSemantics) {
  TempFolder dir;
  writeFile(dir.file("qorbo.ini"), kSample);
  TIniFile ini(dir.file("qorbo.ini"));
  const ReadCase& c = GetParam();
  EXPECT_EQ(ini.ReadString(c.section, c.key, "DEF"), c.expectedString);
  EXPECT_EQ(ini.ReadInteger(c.section, c.key, -1), c.expectedInt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniRead,
    testing::Values(ReadCase{"case_blind_first_match", "VIEWERSETTINGS", "LUT", "5", 5},
                    ReadCase{"comment_skipped_value_trimmed", "ViewerSettings", "SmoothOn", "200,5", -1},
                    ReadCase{"hex_0x", "ViewerSettings", "Hex", "0x1F", 31},
                    ReadCase{"hex_dollar", "ViewerSettings", "Dollar", "$10", 16},
                    ReadCase{"trailing_junk", "ViewerSettings", "Junk", "12abc", -1},
                    ReadCase{"out_of_range", "ViewerSettings", "Big", "99999999999", -1},
                    ReadCase{"negative", "ViewerSettings", "Neg", "-5", -5},
                    ReadCase{"quotes_removed", "ViewerSettings", "Quoted", "a b ", -1},
                    ReadCase{"empty_value", "ViewerSettings", "Empty", "", -1},
                    ReadCase{"second_section_hidden", "ViewerSettings", "Extra", "DEF", -1},
                    ReadCase{"key_outside_section", "", "Orphan", "DEF", -1},
                    ReadCase{"missing_key", "WebPortal", "MaxDownloads", "DEF", -1},
                    ReadCase{"missing_section", "CWSettings", "CW1C", "DEF", -1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(IniFile, BoolsAndFloats) {
  TempFolder dir;
  writeFile(dir.file("a.ini"), kSample);
  TIniFile ini(dir.file("a.ini"));
  EXPECT_TRUE(ini.ReadBool("ViewerSettings", "Two", false));
  EXPECT_FALSE(ini.ReadBool("ViewerSettings", "Flag", false));  // not a number: default
  EXPECT_TRUE(ini.ReadBool("ViewerSettings", "Flag", true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("ViewerSettings", "SmoothOn", 0), 200.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("ViewerSettings", "Dot", 0), 0.25);
  // A comma or a dot alone is taken as the decimal mark, as in 200,5 and 0.25 above. With both, as
  // in 1.234,5, the value is not a number and the default comes back.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("ViewerSettings", "Grouped", -1), -1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("ViewerSettings", "Junk", -1), -1);
}

TEST(IniFile, MissingFileGivesDefaultsAndWriteCreatesIt) {
  TempFolder dir;
  TIniFile ini(dir.file("new.ini"));
  EXPECT_EQ(ini.ReadInteger("MonitorSettings", "MonitorCount", 0), 0);
  ini.WriteInteger("MonitorSettings", "MonitorCount", 2);
  ini.WriteString("MonitorSettings", "Monitor0->Rigth", "1920");
  ini.WriteString("ViewerSettings", "Language", "Deutsch");
  // The first write creates the file, a second key joins its section, and a new section is set off
  // by one blank line.
  EXPECT_EQ(readFile(dir.file("new.ini")),
            "[MonitorSettings]\nMonitorCount=2\nMonitor0->Rigth=1920\n\n[ViewerSettings]\nLanguage=Deutsch\n");
}

TEST(IniFile, WritesKeepTheRestOfTheFileAndItsLineEnds) {
  TempFolder dir;
  const std::string path = dir.file("q.ini");
  writeFile(path, "; comment\r\n[A]\r\nx=1\r\n  Y = 2\r\n\r\n[B]\r\nz=3\r\n");
  TIniFile ini(path);
  ini.WriteString("a", "y", "20");  // replaces the first match, keeps the key's spelling
  ini.WriteString("A", "new", "n");  // after the section's last key, before the blank line
  // The replaced line loses its indent and the blanks around "=", so "  Y = 2" becomes "Y=20",
  // while the comment, the other section and the CRLF ends stay; the added line takes CRLF too.
  EXPECT_EQ(readFile(path), "; comment\r\n[A]\r\nx=1\r\nY=20\r\nnew=n\r\n\r\n[B]\r\nz=3\r\n");
}

TEST(IniFile, WriteValuesPutsTheKeysInTheirOrderInOneRewrite) {
  TempFolder dir;
  const std::string path = dir.file("q.ini");
  writeFile(path, "[A]\nx=1\n\n[B]\nz=3\n");
  TIniFile ini(path);
  ini.WriteValues("A", {{"new", "n"}, {"X", "2"}, {"last", "l"}});
  ini.WriteValues("C", {{"c1", "1"}, {"c2", "2"}});
  // "X" matches the existing "x" and is changed where it stands. The two unknown keys follow in
  // the order given, before the blank line, and the unknown section C goes to the end of the file.
  EXPECT_EQ(readFile(path), "[A]\nx=2\nnew=n\nlast=l\n\n[B]\nz=3\n\n[C]\nc1=1\nc2=2\n");
}

TEST(IniFile, ValueWithLineBreaksStaysOneLine) {
  TempFolder dir;
  TIniFile ini(dir.file("i.ini"));
  ini.WriteString("A", "k", "x\n[Injected]\r\nk2=v");
  TStringList sections;
  ini.ReadSections(&sections);
  ASSERT_EQ(sections.Count(), 1);
  // Each CR or LF became one blank, so "\n" leaves one and "\r\n" leaves two. Without that, the
  // text after the break would be read as a section of its own.
  EXPECT_EQ(ini.ReadString("A", "k", ""), "x [Injected]  k2=v");
}

TEST(IniFile, WriteFloatUsesTheUsersSeparatorAndReadsBack) {
  TempFolder dir;
  TIniFile ini(dir.file("f.ini"));
  // FormatSettings is shared by the whole program, so it is put back before the checks; otherwise
  // the comma would carry over into later tests.
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = ",";
  ini.WriteFloat("S", "a", 0.1);
  ini.WriteFloat("S", "b", 200.0);
  ini.WriteFloat("S", "c", 1.0 / 3.0);
  FormatSettings = saved;
  EXPECT_EQ(ini.ReadString("S", "a", ""), "0,1");
  EXPECT_EQ(ini.ReadString("S", "b", ""), "200");
  // Values are written with 15 significant digits, so a third does not come back bit for bit,
  // whereas 0,1 does.
  EXPECT_EQ(ini.ReadString("S", "c", ""), "0,333333333333333");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "a", 0), 0.1);
}

TEST(IniFile, Windows1252FileReadsAsUtf8AndIsConvertedByTheFirstWrite) {
  TempFolder dir;
  const std::string path = dir.file("w.ini");
  // The bytes FC and 80 are not valid UTF-8 here, and Windows-1252 reads them as u umlaut and the
  // euro sign. A write to another key converts the whole text, so the Name line changes its bytes
  // as well.
  writeFile(path, "[Overlay]\nName=M\xFCller \x80\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("overlay", "name", ""), "M\xC3\xBCller \xE2\x82\xAC");
  ini.WriteInteger("Overlay", "Size", 8);
  EXPECT_EQ(readFile(path), "[Overlay]\nName=M\xC3\xBCller \xE2\x82\xAC\nSize=8\n");
}

TEST(IniFile, SectionsKeysAndErasing) {
  TempFolder dir;
  const std::string path = dir.file("s.ini");
  writeFile(path, kSample);
  TIniFile ini(path);
  TStringList list;
  ini.ReadSections(&list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], "ViewerSettings");
  EXPECT_EQ(list[1], "WebPortal");
  ini.ReadSection("viewersettings", &list);
  EXPECT_EQ(list[0], "Lut");
  EXPECT_EQ(list.IndexOf("lut"), 0);
  EXPECT_EQ(list.Count(), 13);  // "lut" again is hidden by the first "Lut"
  EXPECT_TRUE(ini.ValueExists("WebPortal", "basedir"));
  ini.DeleteKey("WebPortal", "BaseDir");
  EXPECT_FALSE(ini.ValueExists("WebPortal", "basedir"));
  ini.EraseSection("ViewerSettings");  // every section of that name
  ini.ReadSections(&list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], "WebPortal");
  // Erasing just the first section would bring the second [viewersettings] into view, and Extra
  // would be found.
  EXPECT_EQ(ini.ReadString("ViewerSettings", "Extra", "gone"), "gone");
}

TEST(IniFile, UnwritableTargetThrowsAndKeepsNothingHalfWritten) {
  TempFolder dir;
  mkdir(dir.file("folder.ini").c_str(), 0755);  // a folder in place of the file
  TIniFile ini(dir.file("folder.ini"));
  EXPECT_THROW(ini.WriteString("A", "b", "c"), EIniFileException);
  TIniFile missing(dir.file("no/such/folder/x.ini"));
  EXPECT_THROW(missing.WriteString("A", "b", "c"), EIniFileException);
  // No temporary file is left behind.
  TSearchRec f;
  int entries = 0;
  for (int r = FindFirst(dir.path() + "/*", faAnyFile, f); r == 0; r = FindNext(f))
    if (f.Name != "." && f.Name != "..") ++entries;
  FindClose(f);
  // Only folder.ini itself is left: the failed writes removed what they made, and the missing
  // parent folders were not created.
  EXPECT_EQ(entries, 1);
}

TEST(IniFile, RewriteKeepsThePermissionsOfTheFile) {
  TempFolder dir;
  const std::string path = dir.file("p.ini");
  writeFile(path, "[A]\nb=1\n");
  // The mode is set explicitly so that the umask has no say in it. A rewrite that put a new file
  // with default permissions in place of the old one would fail the check.
  chmod(path.c_str(), 0640);
  TIniFile(path).WriteInteger("A", "b", 2);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Sets the file's modification time to the given second of 2001, far in the past.
void ageFile(const std::string& path, int second = 0) {
  const timespec times[2] = {{978307200 + second, 0}, {978307200 + second, 0}};
  // A failed ASSERT leaves only this helper and the calling test runs on. The call sets access and
  // modification time, but the system stamps the inode's change time with the present moment.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(IniFile, EveryChangeOnDiskIsSeenByTheNextRead) {
  TempFolder dir;
  const std::string path = dir.file("c.ini");
  // Two objects on one path take turns below, so a parse kept after a read through one must not
  // hide a change from the other.
  const TIniFile first(path), second(path);
  // Past the tick of the clock that stamps files, so that the parse is kept.
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
  writeFile(path, "[A]\nk=1\n");
  ageFile(path);
  settle();
  EXPECT_EQ(first.ReadInteger("A", "k", 0), 1);
  // Rewritten in place with the same size and its old time put back.
  writeFile(path, "[A]\nk=2\n");
  ageFile(path);
  // Size and modification time are the same as at the last read, so only the change time or the
  // content can give the rewrite away.
  EXPECT_EQ(second.ReadInteger("A", "k", 0), 2);
  // Rewritten at once after a read, within one tick.
  writeFile(path, "[A]\nk=3\n");
  EXPECT_EQ(first.ReadInteger("A", "k", 0), 3);
  writeFile(path, "[A]\nk=4\n");
  EXPECT_EQ(first.ReadInteger("A", "k", 0), 4);
  // Replaced by another file of the same size and time.
  writeFile(dir.file("other.ini"), "[A]\nk=5\n");
  ageFile(dir.file("other.ini"));
  ageFile(path);
  settle();
  EXPECT_EQ(first.ReadInteger("A", "k", 0), 4);
  // The rename puts another inode under the path. Its size and modification time equal those of
  // the file just read, so comparing these two alone would still give 4.
  ASSERT_EQ(std::rename(dir.file("other.ini").c_str(), path.c_str()), 0);
  EXPECT_EQ(second.ReadInteger("A", "k", 0), 5);
  // Removed, and made again.
  std::remove(path.c_str());
  EXPECT_EQ(first.ReadInteger("A", "k", 0), 0);
  writeFile(path, "[A]\nk=6\n");
  EXPECT_EQ(first.ReadInteger("A", "k", 0), 6);
}

// The stat of a file system that keeps whole seconds (ext4 with small inodes, ext3).
int coarseStat(const char* path, struct stat* st) {
  const int result = stat(path, st);
  st->st_mtim.tv_nsec = 0;
  st->st_ctim.tv_nsec = 0;
  return result;
}

// A same-size change within the second of the last read used to stay unseen for good.
TEST(IniFile, AChangeWithinACoarseTimeStampIsSeen) {
  // The replacement acts on all INI reads in the process, so the last line must put the old
  // function back. An ASSERT that returned early would leave the coarse one to later tests; the
  // checks here are therefore EXPECTs.
  const uidetail::FileStatFunction before = uidetail::SetIniFileStat(coarseStat);
  TempFolder dir;
  const std::string path = dir.file("r.ini");
  const TIniFile ini(path);
  writeFile(path, "[A]\nk=1\n");
  EXPECT_EQ(ini.ReadInteger("A", "k", 0), 1);
  writeFile(path, "[A]\nk=2\n");
  EXPECT_EQ(ini.ReadInteger("A", "k", 0), 2);
  // More than a second passes, so the next write gets a different stamp even in whole seconds. The
  // write before it may share its second with the read and has the same size.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  writeFile(path, "[A]\nk=3\n");
  EXPECT_EQ(ini.ReadInteger("A", "k", 0), 3);
  uidetail::SetIniFileStat(before);
}

// An update block reads one state of the file with its own writes, and makes its
// writes in one rewrite at its end, on the file as it is then: another writer's change
// made meanwhile stays. A block left open writes nothing.
TEST(IniFile, AnUpdateBlockWritesOnceOnTheFileAsItIsThen) {
  TempFolder dir;
  const std::string path = dir.file("b.ini");
  writeFile(path, "[A]\nk=1\n[B]\nx=1\n");
  ageFile(path);
  TIniFile ini(path), other(path);
  ini.BeginUpdate();
  ini.WriteInteger("A", "k", 2);
  ini.WriteString("A", "new", "n");
  ini.DeleteKey("B", "x");
  EXPECT_EQ(ini.ReadInteger("A", "k", 0), 2);
  EXPECT_EQ(ini.ReadString("A", "new", ""), "n");
  EXPECT_FALSE(ini.ValueExists("B", "x"));
  EXPECT_EQ(readFile(path), "[A]\nk=1\n[B]\nx=1\n");
  other.WriteInteger("B", "y", 5);
  // The block still reads the state from its start plus its own writes, although the other object
  // has already put y on disk.
  EXPECT_FALSE(ini.ValueExists("B", "y"));
  ini.BeginUpdate();
  ini.WriteInteger("A", "k", 3);
  // Ends only the inner block: k = 3 joins the pending writes, and the file still holds 1 until
  // the outer EndUpdate.
  ini.EndUpdate();
  EXPECT_EQ(other.ReadInteger("A", "k", 0), 1);
  ini.EndUpdate();
  EXPECT_EQ(readFile(path), "[A]\nk=3\nnew=n\n[B]\ny=5\n");
  EXPECT_EQ(other.ReadInteger("A", "k", 0), 3);
  {
    TIniFile dropped(path);
    dropped.BeginUpdate();
    dropped.EraseSection("A");
  }
  EXPECT_EQ(readFile(path), "[A]\nk=3\nnew=n\n[B]\ny=5\n");
}

TEST(IniFile, AWriteIsReadBackThroughEveryObjectOfThePath) {
  TempFolder dir;
  const std::string path = dir.file("w.ini");
  writeFile(path, "[A]\nk=1\n[B]\nk=1\n");
  ageFile(path);
  TIniFile writer(path);
  const TIniFile reader(path);
  // Read once before any write, so that the reader may hold a parse which the writer's changes
  // have to replace.
  EXPECT_EQ(reader.ReadInteger("A", "k", 0), 1);
  writer.WriteInteger("a", "K", 2);
  writer.WriteValues("B", {{"k", "3"}, {"n", "4"}, {"K", "5"}});  // a key given twice keeps its last value
  EXPECT_EQ(reader.ReadInteger("A", "k", 0), 2);
  EXPECT_EQ(reader.ReadInteger("B", "k", 0), 5);
  writer.DeleteKey("B", "n");
  EXPECT_FALSE(reader.ValueExists("B", "n"));
  writer.EraseSection("b");
  EXPECT_FALSE(reader.SectionExists("B"));
  writer.WriteValues("C", {{"x", "1"}, {"X", "2"}});
  // Two spellings of one new key make one line, with the first spelling and the last value: x=2.
  EXPECT_EQ(readFile(path), "[A]\nk=2\n\n[C]\nx=2\n");
}

}  // namespace
