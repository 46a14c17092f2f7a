/*
 * Pins down the exact results of the number, text, string list, file, module and version helpers
 * by comparing literal inputs with literal outputs. The two formatting tables each feed one
 * parameterised test, so a new case is one more row. Tests that write to the disk work in a
 * TempFolder of their own, which goes away with its content when the test ends.
 */
#include "AtomicFile.h"
#include "SysUtils.h"
#include "TStringList.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace {

// Swaps both separators against the default settings, so a formatter that ignores its settings
// fails on any row with a separator in its result.
TFormatSettings german() {
  TFormatSettings s;
  s.DecimalSeparator = ",";
  s.ThousandSeparator = ".";
  return s;
}

struct FloatCase {
  const char* name;
  const char* format;
  double value;
  const char* english;
  const char* german;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }

class FormatFloatTable : public testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTable, FormatsWithTheGivenSeparators) {
  const FloatCase& c = GetParam();
  EXPECT_EQ(FormatFloat(c.format, c.value, TFormatSettings()), c.english);
  EXPECT_EQ(FormatFloat(c.format, c.value, german()), c.german);
}

// 1.005 is stored as slightly less than that, yet must give 1.01: rounding goes by the decimal
// digits, not the binary value. Sign and section are settled after rounding: -0.04 loses its
// minus, and 0.01 becomes 0.0 and takes the third section. The second section gets the value
// without its sign, so -2 gives (2.0).
INSTANTIATE_TEST_SUITE_P(
    Table, FormatFloatTable,
    testing::Values(FloatCase{"grouped_two_decimals", "#,##0.00", 1234567.891, "1,234,567.89", "1.234.567,89"},
                    FloatCase{"six_hash_pattern", "###,##0.00", 0, "0.00", "0,00"},
                    FloatCase{"percent_of_list", "###,##0.00", 50, "50.00", "50,00"},
                    FloatCase{"seconds", "###,##0.00", 59.99, "59.99", "59,99"},
                    FloatCase{"one_decimal", "#,##0.0", 999.95, "1,000.0", "1.000,0"},
                    FloatCase{"half_away_from_zero", "#0", 2.5, "3", "3"},
                    FloatCase{"half_up_on_decimal_digits", "0.00", 1.005, "1.01", "1,01"},
                    FloatCase{"negative", "#,##0.00", -1234.5, "-1,234.50", "-1.234,50"},
                    FloatCase{"negative_rounds_to_zero", "#0.0", -0.04, "0.0", "0,0"},
                    FloatCase{"no_grouping", "0.00", 12345.678, "12345.68", "12345,68"},
                    FloatCase{"optional_decimals", "0.##", 1.5, "1.5", "1,5"},
                    FloatCase{"integer_only", "#0", 37.9, "38", "38"},
                    FloatCase{"literals", "#0.0 'kb/s'", 12.25, "12.3 kb/s", "12,3 kb/s"},
                    FloatCase{"sections", "0.0;(0.0);'zero'", -2, "(2.0)", "(2,0)"},
                    FloatCase{"zero_section", "0.0;(0.0);'zero'", 0.01, "zero", "zero"},
                    FloatCase{"large", "#,##0", 12345678901.0, "12,345,678,901", "12.345.678.901"}),
    [](const auto& i) { return std::string(i.param.name); });

struct IntFormatCase {
  const char* name;
  const char* pattern;
  std::vector<int32_t> args;
  const char* result;  // null: EConvertError
};
void PrintTo(const IntFormatCase& c, std::ostream* os) { *os << c.name; }

class IntFormatTable : public testing::TestWithParam<IntFormatCase> {};

TEST_P(IntFormatTable, FormatsIntegersOrThrows) {
  const IntFormatCase& c = GetParam();
  if (c.result)
    EXPECT_EQ(Format(c.pattern, c.args), c.result);
  else
    EXPECT_THROW(Format(c.pattern, c.args), EConvertError);
}

// An explicit index also moves the position for the next argument: "%1:d %d" takes arguments 1 and
// 2 of {1, 2, 3}, giving "2 3". Surplus arguments are ignored, as in "0%%" with {50}, while too
// few throw. Under %u and %x a negative number shows its 32-bit pattern. The bar in the width rows
// makes trailing blanks visible.
INSTANTIATE_TEST_SUITE_P(
    Table, IntFormatTable,
    testing::Values(IntFormatCase{"percent", "%d%%", {37}, "37%"},
                    IntFormatCase{"doubled_percent_only", "0%%", {50}, "0%"},
                    IntFormatCase{"caption_of_a_download", "37.9%%", {37}, "37.9%"},
                    IntFormatCase{"indexed", "%1:d/%0:d", {3, 12}, "12/3"},
                    IntFormatCase{"index_then_next", "%1:d %d", {1, 2, 3}, "2 3"},
                    IntFormatCase{"width", "%5d|", {42}, "   42|"},
                    IntFormatCase{"left_justified", "%-5d|", {-42}, "-42  |"},
                    IntFormatCase{"precision", "%.4d", {-7}, "-0007"},
                    IntFormatCase{"unsigned", "%u", {-1}, "4294967295"},
                    IntFormatCase{"hex", "%x %X %.4x", {255, -1, 10}, "FF FFFFFFFF 000A"},
                    IntFormatCase{"string_conversion", "%s", {1}, nullptr},
                    IntFormatCase{"percent_at_the_end", "50%", {50}, nullptr},
                    IntFormatCase{"missing_argument", "%d %d", {1}, nullptr},
                    IntFormatCase{"index_out_of_range", "%2:d", {1, 2}, nullptr},
                    IntFormatCase{"width_beyond_int", "%99999999999d", {1}, nullptr}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Numbers, FloatToStrIsShortestWithFifteenDigits) {
  const TFormatSettings en;
  EXPECT_EQ(FloatToStr(0.1, en), "0.1");
  EXPECT_EQ(FloatToStr(200.0, en), "200");
  EXPECT_EQ(FloatToStr(-2.5, german()), "-2,5");
  EXPECT_EQ(FloatToStr(1e20, en), "1E20");
  EXPECT_EQ(FloatToStr(1.5e-7, en), "1.5E-7");
}

TEST(Numbers, StrToFloatTakesOnlyTheUsersDecimalSeparator) {
  EXPECT_DOUBLE_EQ(StrToFloat(" 37,9 ", german()), 37.9);
  EXPECT_DOUBLE_EQ(StrToFloat("-1,5E2", german()), -150);
  EXPECT_DOUBLE_EQ(StrToFloat("7", german()), 7);
  EXPECT_DOUBLE_EQ(StrToFloat("37.9", TFormatSettings()), 37.9);
  // Grouping is refused along with the foreign separator, so "1.234,5" throws although FormatFloat
  // writes such text. 1e999 overflows a double, and "1e" lacks its exponent digits.
  for (const char* bad : {"37.9", "1.234,5", "", "abc", "1,2,3", "inf", "nan", "0x10", "1e999", ",", "1e"})
    EXPECT_THROW(StrToFloat(bad, german()), EConvertError) << bad;
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", 4.5), 4.5);
}

// Hex text is read as a 32-bit pattern, so $FFFFFFFF is -1 and $100000000, which needs a 33rd bit,
// throws. Decimal text must fit the signed range: -2147483648 passes, 2147483648 does not. A
// leading blank is accepted but a trailing one is not, unlike in StrToFloat.
TEST(Numbers, StrToIntAcceptsDecimalAndHexAndThrowsOnTheRest) {
  EXPECT_EQ(StrToInt("42"), 42);
  EXPECT_EQ(StrToInt(" -7"), -7);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("0x10"), 16);
  EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  for (const char* bad : {"", "4x", "2147483648", "12 ", "$", "0x", "1.0", "$100000000"})
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  EXPECT_EQ(StrToIntDef("junk", 9), 9);
  EXPECT_EQ(IntToStr(-12), "-12");
}

TEST(Text, TrimCaseAndWindows1252) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_TRUE(SameText("TNewDataForm", "tnewdataFORM"));
  EXPECT_TRUE(AnsiSameText("\xC3\x84rger", "\xC3\xA4RGER"));  // Ärger
  EXPECT_EQ(AnsiLowerCase("M\xC3\x9CLLER^J\xC3\x9CRGEN 1A"), "m\xC3\xBCller^j\xC3\xBCrgen 1a");
  // FC and DF are not valid UTF-8 here, so they are read as Windows-1252 and converted. The next
  // call starts from the converted text and must leave it alone, so converting twice changes
  // nothing.
  EXPECT_EQ(TextToUtf8("gr\xFC\xDF"), "gr\xC3\xBC\xC3\x9F");
  EXPECT_EQ(TextToUtf8("gr\xC3\xBC\xC3\x9F"), "gr\xC3\xBC\xC3\x9F");
}

TEST(StringList, AddInsertDeleteIndexOfAndSortIgnoreCase) {
  TStringList l;
  EXPECT_EQ(l.Add("beta"), 0);
  l.Add("Alpha");
  // The list is now beta, gamma, Alpha, hence index 2 for ALPHA below.
  l.Insert(1, "gamma");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l[1], "gamma");
  EXPECT_EQ(l.IndexOf("ALPHA"), 2);
  EXPECT_EQ(l.IndexOf("delta"), -1);
  l.Sort();
  EXPECT_EQ(l.Text(), "Alpha\nbeta\ngamma\n");
  l.Delete(0);
  EXPECT_EQ(l[0], "beta");
  EXPECT_THROW(l.Delete(5), EStringListError);
  EXPECT_THROW(l.Get(-1), EStringListError);
  TStringList copy;
  copy.Add("old");
  copy.Assign(l);
  EXPECT_EQ(copy.Text(), l.Text());
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Add("b");
  sorted.Add("A");
  // Equality ignores case here too, so B counts as a duplicate and the first spelling, b, stays.
  sorted.Add("B");  // dupIgnore
  EXPECT_EQ(sorted.Text(), "A\nb\n");
}

TEST(StringList, LoadsCrLfOrLfAndSavesCrLf) {
  TempFolder dir;
  // The literal is split because \xE9 followed by e would be read as one longer hex escape. The
  // temporary stream closes at the end of the statement, so the bytes are written before the load.
  // The last line has no line end but still counts, and saving gives it one.
  std::ofstream(dir.file("in.txt"), std::ios::binary) << "one\r\ntwo\nthr\xE9" << "e";
  TStringList l;
  l.LoadFromFile(dir.file("in.txt"));
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l[2], "thr\xC3\xA9" "e");
  l.SaveToFile(dir.file("out.txt"));
  std::string bytes;
  ASSERT_TRUE(uidetail::ReadWholeFile(dir.file("out.txt"), bytes));
  EXPECT_EQ(bytes, "one\r\ntwo\r\nthr\xC3\xA9" "e\r\n");
  EXPECT_THROW(l.LoadFromFile(dir.file("missing.txt")), EFOpenError);
  EXPECT_THROW(l.SaveToFile(dir.file("no/folder/x.txt")), EFCreateError);
}

TEST(Files, CreateCopyDeleteAndAttributes) {
  TempFolder dir;
  const std::string deep = dir.file("a/b/c");
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  std::ofstream(dir.file("src.ini")) << "x";
  chmod(dir.file("src.ini").c_str(), 0444);  // read-only, as copied from a CD
  EXPECT_TRUE(CopyFile(dir.file("src.ini"), dir.file("dst.ini"), true));
  EXPECT_TRUE(FileGetAttr(dir.file("dst.ini")) & faReadOnly);
  std::ofstream(dir.file("other")) << "y";
  EXPECT_FALSE(CopyFile(dir.file("other"), dir.file("dst.ini"), true));  // never overwrites
  // dst.ini is still read-only from the first copy, so this also checks that overwriting works on
  // a read-only target.
  EXPECT_TRUE(CopyFile(dir.file("other"), dir.file("dst.ini"), false));
  std::string bytes;
  uidetail::ReadWholeFile(dir.file("dst.ini"), bytes);
  EXPECT_EQ(bytes, "y");
  EXPECT_FALSE(CopyFile(dir.file("missing"), dir.file("x"), false));
  EXPECT_EQ(FileSetAttr(dir.file("src.ini"), 0), 0);
  EXPECT_FALSE(FileGetAttr(dir.file("src.ini")) & faReadOnly);
  // -1 has all bits set, so a caller that tests faReadOnly without checking for -1 first takes a
  // missing file for a read-only one.
  EXPECT_EQ(FileGetAttr(dir.file("missing")), -1);
  EXPECT_TRUE(DeleteFile(dir.file("src.ini")));
  EXPECT_FALSE(DeleteFile(dir.file("src.ini")));
  EXPECT_FALSE(RemoveDir(dir.file("a")));  // not empty
  EXPECT_TRUE(RemoveDir(deep));
}

// Slash and backslash both count as separators. An extension starts at the last dot behind the
// last separator, so the dot in the folder name b.c does not count.
TEST(Files, NameParts) {
  EXPECT_EQ(ExtractFilePath("/opt/xlumo/bin/qorbo.ini"), "/opt/xlumo/bin/");
  EXPECT_EQ(ExtractFileName("D:\\DICOM\\IMG1.dcm"), "IMG1.dcm");
  EXPECT_EQ(ExtractFileExt("a/b.c/file.tar.GZ"), ".GZ");
  EXPECT_EQ(ExtractFileExt("a/b.c/file"), "");
  EXPECT_EQ(ChangeFileExt("x/report.bdt", ".rtf"), "x/report.rtf");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp//"), "/tmp");
}

TEST(Files, MasksFollowWindowsRules) {
  EXPECT_TRUE(MatchesMask("README", "*.*"));
  EXPECT_TRUE(MatchesMask("Content.XML", "content.xml"));
  EXPECT_TRUE(MatchesMask("IMG0001.DCM", "img????.dcm"));
  EXPECT_FALSE(MatchesMask("IMG01.DCM", "img????.dcm"));
  EXPECT_TRUE(MatchesMask("\xC3\x84" "rzte.txt", "\xC3\x84*"));
  EXPECT_FALSE(MatchesMask("a.xml", "*.xm"));
  // The rules of the file search: a mask ending in '.' takes names without a dot.
  EXPECT_TRUE(MatchesMask("README", "*."));
  EXPECT_FALSE(MatchesMask("a.xml", "*."));
}

TEST(Files, FindFirstListsByMaskAndAttributes) {
  TempFolder dir;
  ForceDirectories(dir.file("Sub"));
  ForceDirectories(dir.file(".hiddendir"));
  std::ofstream(dir.file("A.DCM")) << "12345";
  std::ofstream(dir.file("b.dcm")) << "1";
  std::ofstream(dir.file("c.txt")) << "1";
  auto list = [&](const std::string& mask, int attr) {
    std::set<std::string> names;
    TSearchRec f;
    for (int r = FindFirst(dir.path() + "/" + mask, attr, f); r == 0; r = FindNext(f)) {
      names.insert(f.Name);
      if (f.Name == "A.DCM") {
        EXPECT_EQ(f.Size, 5);
      }
      if (f.Name == "." || f.Name == ".." || f.Name == "Sub") {
        EXPECT_EQ(f.Attr & faDirectory, faDirectory);
      }
    }
    FindClose(f);
    return names;
  };
  EXPECT_EQ(list("*.dcm", 0), (std::set<std::string>{"A.DCM", "b.dcm"}));
  EXPECT_EQ(list("*.*", 0), (std::set<std::string>{"A.DCM", "b.dcm", "c.txt"}));
  // The attribute adds to the plain files instead of filtering them: faDirectory brings in ., ..
  // and Sub beside the three files, but not .hiddendir, which appears with faAnyFile.
  EXPECT_EQ(list("*.*", faDirectory), (std::set<std::string>{".", "..", "A.DCM", "b.dcm", "c.txt", "Sub"}));
  EXPECT_EQ(list("*.*", faAnyFile).count(".hiddendir"), 1u);
  TSearchRec f;
  EXPECT_NE(FindFirst(dir.file("none/*.*"), faAnyFile, f), 0);
  EXPECT_NE(FindFirst(dir.file("*.xyz"), faAnyFile, f), 0);
  EXPECT_EQ(FindNext(f), static_cast<int>(ERROR_NO_MORE_FILES));
}

TEST(Modules, SystemModulesAreBuiltInAndMissingLibrariesFail) {
  HMODULE user32 = LoadLibrary("user32.dll");
  ASSERT_NE(user32, nullptr);
  // The module hands out the address of the function linked into the program, so both ways of
  // calling reach the same code.
  EXPECT_EQ(GetProcAddress(user32, "SetLayeredWindowAttributes"),
            reinterpret_cast<FARPROC>(&SetLayeredWindowAttributes));
  EXPECT_EQ(GetProcAddress(user32, "NoSuchCall"), nullptr);
  EXPECT_EQ(LoadLibrary("MSIMG32.DLL"), LoadLibrary("msimg32.dll"));
  EXPECT_EQ(LoadLibrary("/no/such/library.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(user32));
}

// A request for a .dll falls back to the .so of the same name, and the bare name then gives the
// handle already open. The two loads count as two references, so the third FreeLibrary fails.
TEST(Modules, SharedObjectByDllNameAndThenByBareName) {
  TempFolder dir;
  // The math library stands in for a plugin: copied as "plugin.so", asked for as "plugin.dll".
  ASSERT_TRUE(CopyFile("/lib/x86_64-linux-gnu/libm.so.6", dir.file("plugin.so"), false) ||
              CopyFile("/usr/lib/x86_64-linux-gnu/libm.so.6", dir.file("plugin.so"), false));
  HMODULE h = LoadLibrary(dir.file("plugin.dll").c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_NE(GetProcAddress(h, "cos"), nullptr);
  EXPECT_EQ(GetProcAddress(h, "no_such_symbol"), nullptr);
  EXPECT_EQ(LoadLibrary("plugin.dll"), h);  // the module already loaded
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_FALSE(FreeLibrary(h));
}

TEST(VersionInfo, ProgramFileHasTheBuildVersionOthersNone) {
  const std::string exe = Application->ExeName();
  DWORD handle = 1;
  const DWORD size = GetFileVersionInfoSize(exe.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfo(exe.c_str(), handle, size, block.data()));
  void* value = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &len));
  const WORD* t = static_cast<const WORD*>(value);
  // The query wants language and code page as eight hex digits. The block holds them as two 16-bit
  // values, language first, so that one goes into the upper half: 0x0409 and 0x04E4, for example,
  // give 040904e4.
  const DWORD translation = static_cast<DWORD>(t[0]) * 65536u + t[1];
  char query[64];
  std::snprintf(query, sizeof query, "\\StringFileInfo\\%08x\\FileVersion", translation);
  ASSERT_TRUE(VerQueryValue(block.data(), query, &value, &len));
  EXPECT_EQ(std::string(static_cast<const char*>(value)), ProgramVersion());
  const std::string version = ProgramVersion();
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
  EXPECT_EQ(GetFileVersionInfoSize("/etc/hostname", &handle), 0u);
}

}  // namespace
