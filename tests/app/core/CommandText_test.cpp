#include "CommandText.h"
#include "TNEWDATAFORM.h"

#include <gtest/gtest.h>

namespace {

struct CommandCase {
  const char* name;
  const char* text;
  const char* command;
  const char* panel;
  const char* payload;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandTexts : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandTexts, CommandFromCharacter9AndPayloadFromCharacter14) {
  const CommandCase& c = GetParam();
  const TCommandText parsed = ParseCommandText(c.text);
  EXPECT_EQ(parsed.Command, c.command);
  EXPECT_EQ(parsed.Panel, c.panel);
  EXPECT_EQ(parsed.Payload, c.payload);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandTexts,
    testing::Values(
        // The three prefixes all name the same folder: the prefix is never checked.
        CommandCase{"internal_prefix", "qorbo:\\\\PATH:/media/cd", "path", "path:/med", "/media/cd"},
        CommandCase{"link_prefix", "qorbo://path:/media/cd", "path", "path:/med", "/media/cd"},
        CommandCase{"arbitrary_prefix", "12345678pAtH#/media/cd", "path", "path#/med", "/media/cd"},
        CommandCase{"panel", "qorbo:\\\\DOWN_SHOW", "down", "down_show", "SHOW"},
        CommandCase{"exactly_twelve", "qorbo:\\\\TEXT", "text", "", ""},
        CommandCase{"eleven_is_no_command", "qorbo:\\\\TEX", "", "", ""},
        CommandCase{"empty", "", "", "", ""},
        CommandCase{"payload_keeps_case_and_blanks", "qorbo:\\\\MESS: Fehler A ", "mess", "mess: feh", " Fehler A "}),
    [](const auto& i) { return std::string(i.param.name); });

struct PathCase {
  const char* name;
  const char* path;
  const char* fileName;
  const char* folder;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PathParts : public testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitAtTheLastSeparator) {
  const PathCase& c = GetParam();
  EXPECT_EQ(TNEWDATAFORM::FileNameOfPath(c.path), c.fileName);
  EXPECT_EQ(TNEWDATAFORM::FolderOfPath(c.path), c.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathParts,
    testing::Values(PathCase{"backslashes", "C:\\a\\IMG0001.dcm", "IMG0001.dcm", "C:\\a"},
                    PathCase{"trailing_separator", "C:\\a\\b\\", "b", "C:\\a"},
                    PathCase{"no_separator", "abc", "0", "0"},
                    PathCase{"slashes", "/home/arzt/list.txt", "list.txt", "/home/arzt"},
                    PathCase{"url", "https://portal/inc/x.txt", "x.txt", "https://portal/inc"},
                    PathCase{"root_only", "/", "0", "0"},
                    PathCase{"empty", "", "0", "0"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
