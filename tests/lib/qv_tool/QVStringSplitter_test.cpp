/*
 * Checks splitting of text at separator characters and the path and file name classes, which bring
 * backslashes and slashes to one form. The tests run over tables: each row holds an input and the
 * expected parts, and its name becomes the test name. A TQVPath can be passed to tokensOf like a
 * splitter, so its components are compared in the same way as plain tokens.
 */
#include "QVStringSplitter.h"
#include "TQVFilename.h"
#include "TQVPath.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// Copies into a vector so that the tables need not know which container getTokens returns.
Tokens tokensOf(const QVStringSplitter& s) { return Tokens(s.getTokens().begin(), s.getTokens().end()); }

struct SplitCase {
  const char* name;
  const char* text;
  const char* separators;
  bool keepEmpty;
  Tokens tokens;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesTokensInOrder) {
  const SplitCase& c = GetParam();
  const QVStringSplitter s(c.text, c.separators, c.keepEmpty);
  EXPECT_EQ(tokensOf(s), c.tokens);
  // Splitting must leave the original text whole, separators included.
  EXPECT_EQ(s.getText(), c.text);
}

// With empty tokens kept, n separators give n + 1 tokens: the four backslashes of the first text
// give five, and dropping the two empty ones leaves three. Each character of the separator string
// separates on its own, and an empty string leaves the text in one piece.
INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    testing::Values(
        SplitCase{"drops_empty", "C:\\a\\\\b\\", "\\", false, {"C:", "a", "b"}},
        SplitCase{"keeps_empty", "C:\\a\\\\b\\", "\\", true, {"C:", "a", "", "b", ""}},
        SplitCase{"several_separators", "a,b c", ", ", false, {"a", "b", "c"}},
        SplitCase{"no_separators", "a,b", "", false, {"a,b"}},
        SplitCase{"empty_text", "", "\\", false, {}},
        SplitCase{"empty_text_kept", "", "", true, {""}},
        SplitCase{"only_separators_kept", ",,", ",", true, {"", "", ""}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Split, TokenOutOfRangeIsEmpty) {
  const QVStringSplitter s("a;b", ";", false);
  EXPECT_EQ(s.getToken(1), "b");
  EXPECT_EQ(s.getToken(2), "");
  // The largest index would wrap to 0 if a range check added 1 to it.
  EXPECT_EQ(s.getToken(~0u), "");
}

struct PathCase {
  const char* name;
  const char* input;
  const char* text;
  Tokens components;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class Path : public testing::TestWithParam<PathCase> {};

TEST_P(Path, EndsWithOneSlashAndKeepsComponents) {
  const PathCase& c = GetParam();
  const TQVPath p(c.input);
  EXPECT_EQ(p.getText(), c.text);
  EXPECT_EQ(tokensOf(p), c.components);
}

// Backslashes are turned one for one, so doubled separators stay in the text but add no empty
// component. A slash is appended only if the text does not end in one, which makes the empty path
// a single slash.
INSTANTIATE_TEST_SUITE_P(
    Table, Path,
    testing::Values(PathCase{"drive", "C:\\data", "C:/data/", {"C:", "data"}},
                    PathCase{"drive_trailing", "C:\\data\\", "C:/data/", {"C:", "data"}},
                    PathCase{"absolute", "/home/u/x", "/home/u/x/", {"home", "u", "x"}},
                    PathCase{"mixed_doubled", "/a\\\\b//c/", "/a//b//c/", {"a", "b", "c"}},
                    PathCase{"empty", "", "/", {}}),
    [](const auto& i) { return std::string(i.param.name); });

struct NameCase {
  const char* name;
  const char* input;
  const char* text;
  const char* fileName;
  const char* path;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class Filename : public testing::TestWithParam<NameCase> {};

TEST_P(Filename, SplitsIntoFolderAndName) {
  const NameCase& c = GetParam();
  const TQVFilename f(c.input);
  EXPECT_EQ(f, c.text);
  EXPECT_EQ(f.getFileName(), c.fileName);
  EXPECT_EQ(f.getPath().getText(), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Filename,
    testing::Values(NameCase{"full", "C:\\a\\b.dcm", "C:/a/b.dcm", "b.dcm", "C:/a/"},
                    NameCase{"drive_only", "C:file.dcm", "C:file.dcm", "file.dcm", "C:/"},
                    NameCase{"bare", "file.dcm", "file.dcm", "file.dcm", "/"},
                    NameCase{"folder", "C:\\a\\", "C:/a", "a", "C:/"},
                    NameCase{"two_trailing_keep_one", "C:\\data\\\\", "C:/data/", "", "C:/data/"},
                    NameCase{"root_file", "/x.txt", "/x.txt", "x.txt", "/"},
                    NameCase{"colon_not_drive", "ab:c", "ab:c", "ab:c", "/"},
                    NameCase{"empty", "", "", "", "/"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Filename, CopyFromStdStringEndsAtZeroByte) {
  EXPECT_EQ(TQVFilename(std::string("a/b\0c", 5)), "a/b");
}

TEST(Filename, JoinsWithOneSlash) {
  const TQVFilename folder("C:\\a");
  EXPECT_EQ(folder + TQVString("b"), "C:/a/b");
  // Joining an empty name must not leave a slash at the end.
  EXPECT_EQ(folder + "", "C:/a");
  EXPECT_EQ(folder + std::string("sub\\x.dcm"), "C:/a/sub/x.dcm");
  // The root gains no second slash.
  EXPECT_EQ(TQVFilename("/") + "etc", "/etc");

  TQVFilename name("/data");
  name += TQVString("img");
  name += "x";
  EXPECT_EQ(name, "/data/img/x");
}

TEST(Filename, RemovesOnlyOneTrailingSeparator) {
  TQVFilename f;
  f.removeTrailingBackslash();
  EXPECT_EQ(f, "");
  // assign stores both slashes as they are, whereas the constructor would already have dropped
  // one.
  f.assign("a//");
  f.removeTrailingBackslash();
  EXPECT_EQ(f, "a/");
}

}  // namespace
