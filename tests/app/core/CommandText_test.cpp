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
        CommandCase{"payload_keeps_case_and_blanks", "qorbo:\\\\MESS: Fehler A ", "mess", "mess: feh", " Fehler A "},
        // The links of old and the command texts keep their payload as written: a
        // folder's name may hold "%41".
        CommandCase{"link_payload_as_written", "qorbo://PATH:/a%41 b", "path", "path:/a%4", "/a%41 b"},
        CommandCase{"internal_payload_as_written", "qorbo:\\\\PATH:/a%41 b", "path", "path:/a%4", "/a%41 b"},
        CommandCase{"link_relative_path", "qorbo://PATH:cd/CT", "path", "path:cd/c", "cd/CT"},
        CommandCase{"internal_panel", "qorbo:\\\\DOWN_HIDE", "down", "down_hide", "HIDE"}),
    [](const auto& i) { return std::string(i.param.name); });

// A portal's link as a browser hands it to the program: `written` is the link on the
// page, `handed` what new URL(written).href gives (Node.js, computed once), which is
// the argument the desktop starts the program with.
struct LinkCase {
  const char* name;
  const char* written;
  const char* handed;
  const char* command;
  const char* payload;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class BrowserLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(BrowserLinks, AreReadByTheirParts) {
  const LinkCase& c = GetParam();
  SCOPED_TRACE(std::string("written ") + c.written);
  const TCommandText parsed = ParseCommandText(c.handed);
  EXPECT_EQ(parsed.Command, c.command);
  EXPECT_EQ(parsed.Payload, c.payload);
}

const char* const kList = "http://h/files/a/list.txt";
const char* const kFolder = "/home/arzt/Röntgen 2024/CT";

INSTANTIATE_TEST_SUITE_P(
    Table, BrowserLinks,
    testing::Values(
        // "qorbo://TEXT:http://..." is no URL (its port would be "http"): no browser
        // hands it over. These are.
        LinkCase{"text_colon", "qorbo:TEXT:http://h/files/a/list.txt", "qorbo:TEXT:http://h/files/a/list.txt",
                 "text", kList},
        LinkCase{"text_any_case", "QORBO:text:http://h/files/a/list.txt", "qorbo:text:http://h/files/a/list.txt",
                 "text", kList},
        LinkCase{"text_two_slashes", "qorbo://TEXT/http://h/files/a/list.txt",
                 "qorbo://TEXT/http://h/files/a/list.txt", "text", kList},
        LinkCase{"text_three_slashes", "qorbo:///TEXT/http://h/files/a/list.txt",
                 "qorbo:///TEXT/http://h/files/a/list.txt", "text", kList},
        LinkCase{"text_backslashes", "qorbo:\\\\TEXT:http://h/files/a/list.txt",
                 "qorbo:\\\\TEXT:http://h/files/a/list.txt", "text", kList},
        // Firefox escapes the backslashes.
        LinkCase{"text_escaped_backslashes", "qorbo:%5C%5CTEXT:http://h/files/a/list.txt",
                 "qorbo:%5C%5CTEXT:http://h/files/a/list.txt", "text", kList},
        LinkCase{"text_small_escapes", "qorbo:%5c%5ctext:http://h/files/a/list.txt",
                 "qorbo:%5c%5ctext:http://h/files/a/list.txt", "text", kList},
        // The URL keeps the escapes the browser made, and its own; a blank, which no URL
        // holds, goes as "%20", as the browser would ask for it.
        LinkCase{"text_umlauts_and_blanks", "qorbo:TEXT:http://127.0.0.1:8080/files/Müller Anna/list.txt?id=ä b&x=%41",
                 "qorbo:TEXT:http://127.0.0.1:8080/files/M%C3%BCller Anna/list.txt?id=%C3%A4%20b&x=%41", "text",
                 "http://127.0.0.1:8080/files/M%C3%BCller%20Anna/list.txt?id=%C3%A4%20b&x=%41"},
        LinkCase{"text_umlauts_and_blanks_two_slashes",
                 "qorbo://TEXT/http://127.0.0.1:8080/files/Müller Anna/list.txt?id=ä b&x=%41",
                 "qorbo://TEXT/http://127.0.0.1:8080/files/M%C3%BCller%20Anna/list.txt?id=%C3%A4%20b&x=%41", "text",
                 "http://127.0.0.1:8080/files/M%C3%BCller%20Anna/list.txt?id=%C3%A4%20b&x=%41"},
        // Fault guarded: the colon after PATH goes, and the path was read as "home/...".
        LinkCase{"path_two_slashes", "qorbo://PATH:/home/arzt/Röntgen 2024/CT",
                 "qorbo://PATH/home/arzt/R%C3%B6ntgen%202024/CT", "path", kFolder},
        LinkCase{"path_colon", "qorbo:PATH:/home/arzt/Röntgen 2024/CT", "qorbo:PATH:/home/arzt/R%C3%B6ntgen 2024/CT",
                 "path", kFolder},
        LinkCase{"path_three_slashes", "qorbo:///PATH/home/arzt/Röntgen 2024/CT",
                 "qorbo:///PATH/home/arzt/R%C3%B6ntgen%202024/CT", "path", kFolder},
        LinkCase{"path_escaped_backslashes", "qorbo:%5C%5CPATH:/home/arzt/Röntgen 2024/CT",
                 "qorbo:%5C%5CPATH:/home/arzt/R%C3%B6ntgen 2024/CT", "path", kFolder},
        LinkCase{"path_percent", "qorbo:PATH:/tmp/100%25 sicher", "qorbo:PATH:/tmp/100%25 sicher", "path",
                 "/tmp/100% sicher"},
        LinkCase{"path_percent_two_slashes", "qorbo://PATH/tmp/100%25 sicher", "qorbo://PATH/tmp/100%25%20sicher",
                 "path", "/tmp/100% sicher"},
        // A "%" the portal left unescaped, and a "%00", which no path holds, stay.
        LinkCase{"path_lone_percent", "qorbo:PATH:/tmp/100% sicher", "qorbo:PATH:/tmp/100% sicher", "path",
                 "/tmp/100% sicher"},
        LinkCase{"path_zero_byte", "qorbo:PATH:/tmp/a%00b", "qorbo:PATH:/tmp/a%00b", "path", "/tmp/a%00b"},
        LinkCase{"path_trailing_slash", "qorbo://PATH:/a/b/", "qorbo://PATH/a/b/", "path", "/a/b/"},
        // No browser's working folder counts: a path of a link is absolute.
        LinkCase{"path_without_root", "qorbo:PATH:a/b", "qorbo:PATH:a/b", "path", "/a/b"},
        LinkCase{"run1_two_slashes", "qorbo://RUN1:", "qorbo://RUN1", "run1", ""},
        LinkCase{"run1_colon", "qorbo:RUN1:", "qorbo:RUN1:", "run1", ""},
        LinkCase{"unknown_short", "qorbo:FOO", "qorbo:FOO", "", ""}),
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
