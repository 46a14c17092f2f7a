/*
 * Checks CanOpenFile against real entries in a temporary folder, and OemToAnsiUmlauts against a
 * table of byte strings with UTF-8 results.
 */
#include "Folders.h"

#include "CoreTestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(CanOpenFile, OnlyARegularFileThatOpensForReading) {
  CoreTempFolder folder;
  WriteTextFile(folder / "a.dcm", "DICM");
  WriteTextFile(folder / "leer.dcm", "");
  // Opening a FIFO for reading normally blocks until a writer comes, so CanOpenFile has to turn it
  // away without waiting on it.
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(CanOpenFile(folder / "a.dcm"));
  EXPECT_TRUE(CanOpenFile(folder / "leer.dcm"));
  EXPECT_FALSE(CanOpenFile(folder / "fehlt.dcm"));
  EXPECT_FALSE(CanOpenFile(folder.path()));
  EXPECT_FALSE(CanOpenFile(folder / "pipe"));
  EXPECT_FALSE(CanOpenFile(""));
}

struct UmlautCase {
  const char* name;
  const char* text;
  const char* repaired;
};
void PrintTo(const UmlautCase& c, std::ostream* os) { *os << c.name; }

class Umlauts : public testing::TestWithParam<UmlautCase> {};

// Text that is already UTF-8 comes back as it was. Otherwise DOS and Windows bytes end as the same
// letter: 0x81 and 0xFC both give C3 BC.
TEST_P(Umlauts, DosLettersBecomeWindowsLetters) {
  EXPECT_EQ(OemToAnsiUmlauts(GetParam().text), GetParam().repaired);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Umlauts,
    testing::Values(
        UmlautCase{"dos_letters", "/home/J\x81rgen/M\x84rz/\x94l", "/home/J\xC3\xBCrgen/M\xC3\xA4rz/\xC3\xB6l"},
        UmlautCase{"capitals_and_sharp_s", "\x8E\x99\x9A\xE1", "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F"},
        UmlautCase{"windows_letters_stay", "Gr\xFC\xDF", "Gr\xC3\xBC\xC3\x9F"},
        // 0x8E 0xA4 would read as one UTF-8 letter once 0x8E became 0xC4.
        UmlautCase{"no_accidental_utf8", "\x8E\xA4", "\xC3\x84\xC2\xA4"},
        UmlautCase{"utf8_stays", "/home/J\xC3\xBCrgen", "/home/J\xC3\xBCrgen"},
        UmlautCase{"ascii", "C:\\Windows", "C:\\Windows"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
