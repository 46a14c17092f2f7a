/*
 * Pins down the exact text that the crash report's property writer and report sections produce.
 * Most writer tests build a property table by hand, wrap it in a test object and compare the whole
 * output string, so order, indent and line breaks all count. The section tests put entries into a
 * list that the whole process shares, and take them out again so that later tests find it as it
 * was. The memory tests replace the system's figures with fixed text, which makes the sums
 * predictable.
 */
#include "PropertyReport.h"

#include "ActiveControl.h"
#include "CrashReporter.h"
#include "MemoryInfo.h"
#include "ReportModule.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// An object of the tests: a property table given in the test.
class TTestObject : public TPublished {
public:
  // With typeInfo false the object answers null instead of its table, even when the table has
  // entries. That is a different case from an empty table, and the writer has to cope with both.
  explicit TTestObject(std::vector<TPropInfo> props, bool typeInfo = true)
      : FProps(std::move(props)), FTypeInfo(typeInfo) {}
  const std::vector<TPropInfo>* PublishedProperties() const override { return FTypeInfo ? &FProps : nullptr; }

private:
  std::vector<TPropInfo> FProps;
  bool FTypeInfo;
};

TPropValue ordinal(int64_t v) {
  TPropValue r;
  r.Ordinal = v;
  return r;
}

// The getter keeps its own copy of the value and ignores the object it is asked about. An object
// pointer inside the value is copied as a pointer only, so the object behind it must outlive the
// property.
TPropInfo constant(const char* name, TTypeKind kind, const char* type, TPropValue v,
                   std::vector<std::string> elements = {}) {
  return TPropInfo(name, kind, type, [v](const TPublished&) { return v; }, std::move(elements));
}

TEST(PropertyWriter, LinesOfEveryKind) {
  TPropValue text;
  text.Text = "Straße";
  TPropValue real;
  real.Float = 2.5;
  // The table is out of order on purpose, since the writer sorts it. Sets are read as bits: 5 is
  // bits 0 and 2, which gives a and c. A tkInteger is shown as signed 32 bits, so 3221225472 -
  // 4294967296 = -1073741824, while the tkInt64 value above that range stays whole.
  const TTestObject o({constant("Flag", tkEnumeration, "Boolean", ordinal(1), {"False", "True"}),
                       constant("flags", tkSet, "TFlags", ordinal(0), {"a", "b"}),
                       constant("Members", tkSet, "TFlags", ordinal(5), {"a", "b", "c"}),
                       constant("Big", tkInteger, "Cardinal", ordinal(3221225472LL)),
                       constant("Huge", tkInt64, "Int64", ordinal(5368709120LL)),
                       constant("Key", tkChar, "Char", ordinal(65)),
                       constant("Name", tkLString, "string", text),
                       constant("Ratio", tkFloat, "Double", real),
                       constant("Blob", tkRecord, "TBlob", TPropValue())});
  // The separator is global, so it is changed for this one call only and put back before the
  // check. It turns 2.5 into 2,5.
  FormatSettings.DecimalSeparator = ",";
  const std::string report = WritePublishedProperties(&o);
  FormatSettings.DecimalSeparator = ".";
  // Lines are joined by CR LF with none after the last one. A record has neither an equals sign
  // nor a value.
  EXPECT_EQ(report,
            "- Big: Integer = -1073741824\r\n"
            "- Blob: Record\r\n"
            "- Flag: Enum = True\r\n"
            "- flags: Set = []\r\n"
            "- Huge: Int64 = 5368709120\r\n"
            "- Key: Char = 65\r\n"
            "- Members: Set = [a, c]\r\n"
            "- Name: String = \"Straße\"\r\n"
            "- Ratio: Float = 2,5");
}

// The inner objects are declared first because the getters hand out their addresses, and locals
// are destroyed in reverse order. Each level adds two blanks. An object that is there gets a plus
// sign and its own lines, a null one a minus sign and nil.
TEST(PropertyWriter, NestedAndNilObjectsWithTheirIndent) {
  const TTestObject leaf({constant("Left", tkInteger, "Integer", ordinal(3))});
  const TTestObject middle({TPropInfo("Rect", tkClass, "spiRect",
                                      [&](const TPublished&) {
                                        TPropValue v;
                                        v.Object = &leaf;
                                        return v;
                                      }),
                            constant("Empty", tkClass, "spiRect", TPropValue())});
  const TTestObject root({TPropInfo("WorkArea", tkClass, "spiWorkArea", [&](const TPublished&) {
    TPropValue v;
    v.Object = &middle;
    return v;
  })});
  EXPECT_EQ(WritePublishedProperties(&root),
            "+ WorkArea: spiWorkArea\r\n"
            "  - Empty: spiRect = nil\r\n"
            "  + Rect: spiRect\r\n"
            "    - Left: Integer = 3");
}

TEST(PropertyWriter, EmptyClassClassWithoutTypeInformationAndMissingTypeData) {
  const TTestObject empty({});
  const TTestObject untyped({constant("A", tkInteger, "Integer", ordinal(1))}, false);
  EXPECT_EQ(WritePublishedProperties(&empty), "");
  EXPECT_EQ(WritePublishedProperties(&untyped), "");
  EXPECT_EQ(WritePublishedProperties(nullptr), "");
  // This property has no getter, so its line must come out without the value being read. The
  // missing type data alone leads to the question marks.
  TPropInfo unknownClass("Owner", tkClass, "TForm", nullptr);
  unknownClass.HasTypeData = false;
  const TTestObject o({unknownClass});
  EXPECT_EQ(WritePublishedProperties(&o), "- Owner: ???");
}

TEST(PropertyWriter, MethodSignatures) {
  // The leading number picks the form: 0 writes a procedure, 1 a function with its result type at
  // the end. The flags become the words before a parameter, and pfArray adds "array of" before the
  // type. The structures are static because a property holds just a pointer to them.
  static const TMethodType keyPress{0,
                                    {{0, "Sender", "TObject"}, {pfVar, "Key", "Char"}, {pfConst, "Items", "Integer"},
                                     {pfOut, "Done", "Boolean"}, {pfArray | pfConst, "Names", "string"}},
                                    ""};
  // A parameter with an empty type name is written as its name alone, without a colon.
  static const TMethodType query{1, {{0, "Index", ""}}, "Integer"};
  TPropInfo a("OnKeyPress", tkMethod, "TKeyPressEvent", nullptr);
  a.Method = &keyPress;
  TPropInfo b("OnQuery", tkMethod, "TQueryEvent", nullptr);
  b.Method = &query;
  const TTestObject o({a, b});
  EXPECT_EQ(WritePublishedProperties(&o),
            "- OnKeyPress: procedure (Sender: TObject; var Key: Char; const Items: Integer; out Done: Boolean; "
            "const Names: array of string);\r\n"
            "- OnQuery: function (Index) : Integer;");
}

TEST(PropertyWriter, NamesSortWithoutCaseAndPrefixFirst) {
  // The third letter decides, c before d. Compared by plain character codes, "ABD" would come
  // first, as 'A' is 65 and 'a' is 97.
  EXPECT_TRUE(PropertyNameLess("abc", "ABD"));
  EXPECT_FALSE(PropertyNameLess("ABD", "abc"));
  EXPECT_TRUE(PropertyNameLess("Icon", "IconMetrics"));
  EXPECT_TRUE(PropertyNameLess("Mouse", "Mouse_"));  // '_' after the letters
  EXPECT_TRUE(PropertyNameLess("Area2", "AreaB"));   // digits before them
}

std::string sectionText() { return "text"; }

TEST(ReportSections, ModuleStartedTwiceRegistersOnceAndRemovingTwiceIsHarmless) {
  // The list is fetched anew on each call, so every count shows the state at that moment.
  auto count = [] {
    const auto list = ReportSections();
    return std::count_if(list.begin(), list.end(), [](const TReportSection& s) { return s.Name == "test section"; });
  };
  TReportModule m("test section", "a section of the tests", sectionText);
  // Starts are counted: two starts add one entry, and the entry goes only with the second exit.
  m.Start();
  m.Start();
  EXPECT_EQ(count(), 1);
  m.Exit();
  EXPECT_EQ(count(), 1);  // the second start's exit
  m.Exit();
  EXPECT_EQ(count(), 0);
  UnregisterReportSection("test section");
  EXPECT_EQ(count(), 0);
}

TEST(ReportSections, WrittenInTheOrderOfTheSettingsAndOnlyThose) {
  // Registered in the opposite order to the settings, so a report that followed the registration
  // would fail the position check below.
  RegisterReportSection("second", "", [] { return std::string("2"); }, true);
  RegisterReportSection("first", "", [] { return std::string("1\r\n"); }, true);
  RegisterReportSection("unlisted", "", [] { return std::string("x"); }, true);
  TCrashReporterSettings s;
  s.Sections = "first|missing|second";
  TCrashInfo info;
  info.What = "signal 11 (SIGSEGV) at address 0x10";
  const std::string report = BuildCrashReport(s, info, false);
  // Taken out before the checks, because a failing ASSERT leaves the test at once and would leave
  // the entries behind for later tests.
  UnregisterReportSection("second");
  UnregisterReportSection("first");
  UnregisterReportSection("unlisted");
  EXPECT_EQ(report.find("xLumo\n"), 0u);
  EXPECT_NE(report.find("exception: signal 11 (SIGSEGV) at address 0x10\n"), std::string::npos);
  // A text without a final line break gets one, as "2" does, while "1\r\n" is kept as it is. A
  // blank line then ends each section.
  const size_t first = report.find("\nfirst:\n1\r\n\n"), second = report.find("\nsecond:\n2\n\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(report.find("unlisted"), std::string::npos);
  EXPECT_EQ(report.find("missing"), std::string::npos);
  EXPECT_EQ(BuildCrashReport(s, info, true).find("first:"), std::string::npos);
}

TEST(MemorySection, ValuesAboveFourGibibytesArePositive) {
  // The figures are in kB: 8192000 * 1024 = 8388608000 bytes available, half of the total, hence a
  // load of 50. Committed memory is above the limit by 2000000 kB, and the report must show 0 for
  // that and not a negative number.
  SetMeminfoText(
      "MemTotal:       16384000 kB\nMemFree:         100 kB\nMemAvailable:    8192000 kB\n"
      "CommitLimit:    10000000 kB\nCommitted_AS:   12000000 kB\n");
  const std::string report = GetExtendedMemoryReport();
  SetMeminfoText("");
  EXPECT_NE(report.find("- AvailPageFile: Int64 = 0\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("- AvailPhysicalMemory: Int64 = 8388608000\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("- MemoryLoad: Int64 = 50\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("- TotalPhysicalMemory: Int64 = 16777216000\r\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("= -"), std::string::npos) << report;
}

TEST(MemorySection, StatusFromTheTexts) {
  // A total of 0 must give a load of 0 and not a division by zero. The free address space is the
  // given limit less VmSize: 1073741824 - 2097152 = 1071644672.
  const TMemoryStatus s = MemoryStatusOf("MemTotal: 0 kB\n", "VmSize: 2048 kB\n", 1 << 30);
  EXPECT_EQ(s.MemoryLoad, 0u);
  EXPECT_EQ(s.TotalVirtual, 1u << 30);
  EXPECT_EQ(s.AvailVirtual, (1u << 30) - 2048u * 1024u);
}

}  // namespace
