/*
 * Runs the sample-medium tool as a child process and checks what it leaves on disk. Each test
 * works in a temporary folder of its own, which tear-down deletes with its contents. The first
 * test walks the folder the tool wrote, counts the files per subfolder and passes each one to
 * dcmdump; the second expects exit status 2 for bad slice counts. The runs within a test share one
 * log file, emptied by the next run, so its text is read before that.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs a program with its output in the file out; returns its exit status.
int run(std::vector<std::string> args, const std::string& out) {
  // The pointers lead into the strings of args, a copy of its own, which must outlive the spawn
  // call; the null pointer ends the list.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Standard error joins the file only because descriptor 1 was opened on it first.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A program that a signal ended gives -1, like one that did not start, so it cannot pass for an
  // exit status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// nftw hands its callback no user data, so the paths gather here; clear it before each walk.
std::vector<std::string> g_files;

int collect(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_F) g_files.push_back(path);
  return 0;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

class SampleMedium : public testing::Test {
protected:
  void SetUp() override {
    char folder[] = "/tmp/xlumo_sample_medium_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    FFolder = folder;
  }
  void TearDown() override {
    // FTW_DEPTH visits a folder after its contents, since remove() takes only empty folders;
    // FTW_PHYS keeps the walk from following links.
    if (!FFolder.empty()) nftw(FFolder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  std::string FFolder;
};

TEST_F(SampleMedium, EveryFileOpensWithDcmdump) {
  const std::string medium = FFolder + "/medium";
  const std::string log = FFolder + "/log.txt";
  ASSERT_EQ(run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, "3"}, log), 0) << readText(log);

  g_files.clear();
  nftw(medium.c_str(), collect, 16, FTW_PHYS);
  std::map<std::string, int> perFolder;
  for (const std::string& file : g_files) {
    // With the medium at /t/medium, the file /t/medium/CT/a counts under "CT": two characters from
    // position 10.
    ++perFolder[file.substr(medium.size() + 1, file.find('/', medium.size() + 1) - medium.size() - 1)];
    EXPECT_EQ(run({XLUMO_DCMDUMP, "-M", file}, log), 0) << file << "\n" << readText(log);
    const std::string dump = readText(log);
    EXPECT_NE(dump.find("(7fe0,0010)"), std::string::npos) << file << " has no pixel data";
    EXPECT_EQ(dump.find("E: "), std::string::npos) << file << "\n" << dump;
  }
  // The localizer and three slices, two MR series of 12, one CR and one multi-frame image.
  EXPECT_EQ(perFolder, (std::map<std::string, int>{{"CT", 4}, {"MR", 24}, {"CR", 1}, {"XA", 1}}));
}

TEST_F(SampleMedium, RefusesABadSliceCount) {
  for (const char* slices : {"0", "1001", "x"})
    EXPECT_EQ(run({XLUMO_SAMPLE_MEDIUM_TOOL, FFolder + "/m", slices}, FFolder + "/log.txt"), 2) << slices;
}

}  // namespace
