// The signing tool of the online update, as a portal's operator runs it: a key pair,
// its UpdateKey line, and a notice signed with its files' sizes and SHA-256.
#include "RunProgram.h"
#include "TOnlineUpdate.h"
#include "TempFolder.h"
#include "UpdateSignature.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

const std::string Tool = XLUMO_SIGN_UPDATE_TOOL;
const std::string Bar = "\xA6\xA6\xA6";       // the separator in the 8-bit code page
const std::string Utf8Bar = "¦¦¦";            // the same in UTF-8

int RunTool(const std::vector<std::string>& Args, std::string* Said = nullptr) {
  std::vector<std::string> all{Tool};
  all.insert(all.end(), Args.begin(), Args.end());
  return RunProgram(all, Said, true);
}

// The UpdateKey that a run printed; empty when it printed none.
std::string PrintedKey(const std::string& Said) {
  return Said.rfind("UpdateKey=", 0) == 0 ? Said.substr(10, Said.find('\n') - 10) : std::string();
}

// The key, made once for all the tests.
struct MadeKey {
  TempFolder folder;
  std::string file = folder.file("portal.pem");
  std::string said;
  int status = RunTool({"key", file}, &said);
  std::string updateKey = PrintedKey(said);
};
const MadeKey& TheKey() {
  static const MadeKey key;
  return key;
}

class SignUpdateTool : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(TheKey().status, 0) << TheKey().said;
    folder.makeFolder("files");
    folder.write("files/viewer.exe", "VIEWER");
    folder.write("files/lib.so", std::string(70000, 'L'));
  }
  std::string notice() const { return folder.file("qorboinstall.txt"); }
  int sign(std::string* Said = nullptr) { return RunTool({"sign", TheKey().file, notice(), folder.file("files")}, Said); }

  TempFolder folder;
  const std::string& updateKey = TheKey().updateKey;
};

TEST_F(SignUpdateTool, MakesAPrivateKeyOnceAndPrintsItsUpdateKey) {
  EXPECT_TRUE(IsUpdateKey(updateKey)) << updateKey;
  struct stat info {};
  ASSERT_EQ(stat(TheKey().file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string pem = TheKey().folder.read("portal.pem");
  // A key file is never replaced: the portal's files stay signed by the key users have.
  std::string said;
  EXPECT_EQ(RunTool({"key", TheKey().file}, &said), 1);
  EXPECT_NE(said.find("never replaced"), std::string::npos) << said;
  EXPECT_EQ(TheKey().folder.read("portal.pem"), pem);
  EXPECT_EQ(RunTool({"public", TheKey().file}, &said), 0);
  EXPECT_EQ(PrintedKey(said), updateKey);
  EXPECT_EQ(RunTool({"public", folder.file("files/viewer.exe")}, &said), 1);
  EXPECT_EQ(RunTool({"sign"}), 2);
}

TEST_F(SignUpdateTool, WritesEachFilesSizeAndSha256AndSignsTheNoticeInItsCodePage) {
  for (const bool eightBit : {true, false}) {
    SCOPED_TRACE(eightBit ? "8-bit notice" : "UTF-8 notice");
    const std::string bar = eightBit ? Bar : Utf8Bar;
    // A stale size and digest are replaced; name, date, time and order stay.
    folder.write("qorboinstall.txt", "viewer.exe" + bar + "04.07.2012" + bar + "13:45:10" + bar + "1" + bar +
                                         "00ff\r\n\r\nlib.so" + bar + "05.07.2012" + bar + "08:00:00" + bar + "\r\n");
    std::string said;
    ASSERT_EQ(sign(&said), 0) << said;
    const std::string signedNotice = folder.read("qorboinstall.txt");
    EXPECT_EQ(signedNotice, "viewer.exe" + bar + "04.07.2012" + bar + "13:45:10" + bar + "6" + bar +
                                FileSha256(folder.file("files/viewer.exe")) + "\r\n\r\nlib.so" + bar + "05.07.2012" +
                                bar + "08:00:00" + bar + "70000" + bar + FileSha256(folder.file("files/lib.so")) +
                                "\r\n");
    EXPECT_TRUE(VerifyUpdateSignature(updateKey, signedNotice, folder.read("qorboinstall.txt.sig")));
  }
}

struct RefusalCase {
  const char* name;
  std::string line;
  const char* said;  // part of what the tool says
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SignUpdateRefusal : public SignUpdateTool, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SignUpdateRefusal, ChangesNothing) {
  ASSERT_EQ(symlink(folder.file("files/viewer.exe").c_str(), folder.file("files/link.exe").c_str()), 0);
  const std::string text = "viewer.exe" + Bar + "04.07.2012" + Bar + "13:45:10" + Bar + "6\r\n" + GetParam().line;
  folder.write("qorboinstall.txt", text);
  std::string said;
  EXPECT_EQ(sign(&said), 1);
  EXPECT_NE(said.find(GetParam().said), std::string::npos) << said;
  EXPECT_EQ(folder.read("qorboinstall.txt"), text);
  EXPECT_FALSE(std::filesystem::exists(folder.file("qorboinstall.txt.sig")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignUpdateRefusal,
    testing::Values(RefusalCase{"missing_file", "gone.so" + Bar + "04.07.2012" + Bar + "13:45:10" + Bar + "1",
                                "line 2: cannot read"},
                    RefusalCase{"link_in_place_of_the_file",
                                "link.exe" + Bar + "04.07.2012" + Bar + "13:45:10" + Bar + "6", "line 2: cannot read"},
                    RefusalCase{"name_with_a_folder", "../x" + Bar + "04.07.2012" + Bar + "13:45:10" + Bar + "1",
                                "line 2: no plain file name"},
                    RefusalCase{"no_separators", "viewer.exe", "line 2: no plain file name"},
                    RefusalCase{"short_date", "lib.so" + Bar + "4.7.2012" + Bar + "13:45:10" + Bar + "1",
                                "line 2: the date and time"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
