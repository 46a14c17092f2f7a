/*
 * Checks that the user and download folders follow the XDG variables or fall back to HOME, and
 * that the program folder is where the running executable lies.
 */
#include "Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

struct FolderCase {
  const char* name;
  const char* config;  // XDG_CONFIG_HOME, nullptr: unset
  const char* cache;   // XDG_CACHE_HOME, nullptr: unset
  const char* user;
  const char* download;
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class XdgFolders : public testing::TestWithParam<FolderCase> {};

TEST_P(XdgFolders, FollowTheVariablesOrTheHomeFolder) {
  const FolderCase& c = GetParam();
  setenv("HOME", "/home/arzt", 1);
  // A nullptr clears the variable, so no value from an earlier case or the calling shell reaches
  // this one.
  if (c.config) setenv("XDG_CONFIG_HOME", c.config, 1);
  else unsetenv("XDG_CONFIG_HOME");
  if (c.cache) setenv("XDG_CACHE_HOME", c.cache, 1);
  else unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(GetUserFolder(), c.user);
  EXPECT_EQ(GetDefaultDownloadFolder(), c.download);
}

// The last case holds a relative path and an empty text: both count as unset, and the folders
// under HOME are used.
INSTANTIATE_TEST_SUITE_P(
    Table, XdgFolders,
    testing::Values(
        FolderCase{"unset", nullptr, nullptr, "/home/arzt/.config/xlumo", "/home/arzt/.cache/xlumo/portal"},
        FolderCase{"set", "/cfg", "/var/cache/u", "/cfg/xlumo", "/var/cache/u/xlumo/portal"},
        FolderCase{"relative_ignored", "cfg", "", "/home/arzt/.config/xlumo", "/home/arzt/.cache/xlumo/portal"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Folders, ProgramAndSystemFolders) {
  const std::string exe = GetExeFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.back(), '/');
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  // readlink writes no terminator, hence the explicit length; rfind from position 0 can match only
  // at the start.
  EXPECT_EQ(std::string(self, static_cast<size_t>(n)).rfind(exe, 0), 0u);
  EXPECT_EQ(GetWindowsFolder(), "/etc/xlumo");
}

}  // namespace
