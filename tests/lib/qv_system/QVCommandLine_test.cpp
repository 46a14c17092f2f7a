/*
 * Checks how a command line is split into arguments, how a program is started from such arguments,
 * and how the current folder of a process is found. The splitter is tested by a table of lines,
 * the other two with real child processes. spawnProgram returns 0 or an error number and passes
 * the process id out through its last parameter; the test then has to wait for the child.
 */
#include "QVCommandLine.h"
#include "getProcessCurrentDirectory.h"
#include "TempFolder.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Args = std::vector<std::string>;

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct SplitCase {
  const char* name;
  const char* line;
  Args args;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitCommandLine : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, FollowsWindowsRuntimeRules) {
  EXPECT_EQ(splitCommandLine(GetParam().line), GetParam().args);
}

// Before a quote, two backslashes become one and an odd one left over makes the quote plain text:
// a\\\"b gives a\"b. The program name differs: its backslashes stay and a quote just switches
// grouping.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLine,
    testing::Values(
        SplitCase{"blanks_and_tabs", "  prog a\t b  ", {"prog", "a", "b"}},
        SplitCase{"empty", "   ", {}},
        SplitCase{"quoted_program", "\"/opt/my app/run\" x", {"/opt/my app/run", "x"}},
        SplitCase{"program_keeps_backslashes", "C:\\bin\\a\\\" b", {"C:\\bin\\a\\ b"}},
        SplitCase{"quoted_argument", "p \"a b\" c", {"p", "a b", "c"}},
        SplitCase{"escaped_quote", "p a\\\"b", {"p", "a\"b"}},
        SplitCase{"even_backslashes_then_quote", "p \"a\\\\\" b", {"p", "a\\", "b"}},
        SplitCase{"odd_backslashes_then_quote", "p a\\\\\\\"b", {"p", "a\\\"b"}},
        SplitCase{"plain_backslashes", "p C:\\dir\\\\x", {"p", "C:\\dir\\\\x"}},
        SplitCase{"doubled_quote_inside", "p \"a\"\"b\"", {"p", "a\"b"}},
        SplitCase{"empty_quoted", "p \"\" x", {"p", "", "x"}},
        SplitCase{"unterminated_quote", "p \"a b", {"p", "a b"}},
        SplitCase{"shell_characters_stay_text", "p ;rm -rf $HOME|x", {"p", ";rm", "-rf", "$HOME|x"}}),
    [](const auto& i) { return std::string(i.param.name); });

// Blocks until the child ends. A child killed by a signal gives -1, which no exit code can equal.
int exitCodeOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SpawnProgram, RunsInGivenFolderWithoutShell) {
  TempFolder dir;
  pid_t pid = 0;
  // The argument reaches the program as one word: no shell splits or expands it.
  ASSERT_EQ(spawnProgram({"sh", "-c", "test \"$(pwd)\" = \"$1\" && test \"$2\" = '$HOME;x'", "sh",
                          dir.path(), "$HOME;x"},
                         dir.path(), pid),
            0);
  EXPECT_EQ(exitCodeOf(pid), 0);
}

TEST(SpawnProgram, MissingProgramIsAnError) {
  pid_t pid = 0;
  EXPECT_EQ(spawnProgram({"/nonexistent/program"}, "", pid), ENOENT);
  // A name without a slash is searched for in PATH.
  EXPECT_EQ(spawnProgram({"xlumo-no-such-program-anywhere"}, "", pid), ENOENT);
  EXPECT_NE(spawnProgram({}, "", pid), 0);
}

TEST(ProcessCurrentDirectory, OwnProcessGivesCurrentFolderWithSlash) {
  // With a null buffer getcwd allocates the text, hence the free below.
  char* cwd = getcwd(nullptr, 0);
  EXPECT_EQ(getProcessCurrentDirectory(getpid()), std::string(cwd) + "/");
  free(cwd);
}

TEST(ProcessCurrentDirectory, ChildInAnotherFolderAndBadProcessesGiveEmptyOrItsFolder) {
  TempFolder dir;
  pid_t pid = 0;
  ASSERT_EQ(spawnProgram({"sleep", "5"}, dir.path(), pid), 0);
  EXPECT_EQ(getProcessCurrentDirectory(pid), dir.path() + "/");
  kill(pid, SIGKILL);
  // Until it is waited for, a killed child remains as a zombie and its id still exists.
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(getProcessCurrentDirectory(pid), "");  // gone
  EXPECT_EQ(getProcessCurrentDirectory(0), "");
  EXPECT_EQ(getProcessCurrentDirectory(-1), "");
}

}  // namespace
