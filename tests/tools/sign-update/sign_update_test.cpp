// The signing tool of the online update, as a portal's operator runs it: a key pair,
// its UpdateKey line, and a notice signed with its files' sizes and SHA-256 and its
// release; every form of notice line that an operator may write is read by the tool
// as the viewer reads it.
#include "RunProgram.h"
#include "SysUtils.h"
#include "TOnlineUpdate.h"
#include "TStringList.h"
#include "TempFolder.h"
#include "UpdateSignature.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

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

// The UTC time now as the tool writes a release.
uint64_t Now() {
  const time_t now = time(nullptr);
  struct tm utc {};
  gmtime_r(&now, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  return std::stoull(text);
}

// The notice's lines as the viewer reads them.
std::vector<std::string> LinesOf(const std::string& Bytes) {
  TStringList lines;
  TOnlineUpdate::ReadNotice(Bytes, lines);
  std::vector<std::string> read;
  for (int i = 0; i < lines.Count(); ++i) read.push_back(lines[i]);
  return read;
}

uint64_t ReleaseOf(const std::string& Bytes) {
  TStringList lines;
  TOnlineUpdate::ReadNotice(Bytes, lines);
  const TNoticeRelease release = TOnlineUpdate::NoticeRelease(lines);
  return release.State == TNoticeRelease::Named ? release.Number : 0;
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
    const uint64_t release = ReleaseOf(signedNotice);
    EXPECT_NE(said.find("signed 2 files, release " + std::to_string(release)), std::string::npos) << said;
    EXPECT_EQ(signedNotice, "release=" + std::to_string(release) + "\r\nviewer.exe" + bar + "04.07.2012" + bar +
                                "13:45:10" + bar + "6" + bar +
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

// Each signing raises the release: to the time of signing, or above the release the
// notice named before when that is later. One release line stays, at the top.
TEST_F(SignUpdateTool, RaisesTheReleaseWithEachSigning) {
  const std::string line = "viewer.exe" + Bar + "04.07.2012" + Bar + "13:45:10\r\n";
  folder.write("qorboinstall.txt", line);
  const uint64_t before = Now();
  ASSERT_EQ(sign(), 0);
  const uint64_t first = ReleaseOf(folder.read("qorboinstall.txt"));
  EXPECT_GE(first, before);
  EXPECT_LE(first, Now());
  ASSERT_EQ(sign(), 0);
  EXPECT_GT(ReleaseOf(folder.read("qorboinstall.txt")), first);

  folder.write("qorboinstall.txt", line + "release=99990101000000\r\n" + line);
  ASSERT_EQ(sign(), 0);
  const std::vector<std::string> lines = LinesOf(folder.read("qorboinstall.txt"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "release=99990101000001");
  EXPECT_FALSE(TOnlineUpdate::IsReleaseLine(lines[1]));
  EXPECT_FALSE(TOnlineUpdate::IsReleaseLine(lines[2]));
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
                                "line 2: the date and time"},
                    RefusalCase{"no_time", "lib.so" + Bar + "04.07.2012", "line 2: the date and time"},
                    RefusalCase{"release_not_a_number", "release=7a", "its release line must read"},
                    RefusalCase{"highest_release", "release=999999999999999999", "cannot be raised"}),
    [](const auto& i) { return std::string(i.param.name); });

// The forms of a line that an operator may write, each naming a file of its own.
struct NoticeForm {
  const char* name;
  const char* line;  // '|' stands for the separator
};
const NoticeForm Forms[] = {
    {"time_last", "time_last.bin|04.07.2012|13:45:10"},
    {"time_and_separator_last", "time_and_separator_last.bin|04.07.2012|13:45:10|"},
    {"size_last", "size_last.bin|04.07.2012|13:45:10|2"},
    {"size_and_separator_last", "size_and_separator_last.bin|04.07.2012|13:45:10|99|"},
    {"stale_size_and_sha256", "stale_size_and_sha256.bin|04.07.2012|13:45:10|1|00ff"},
};

// Fault guarded: a line that ended after its time was refused by the tool and read
// without a time by the viewer. One notice of every form, with an empty line and the
// release line of an earlier signing, is signed in each code page (each with another
// line end); the viewer reads each line as the tool did and lists its file with its
// size and SHA-256.
TEST_F(SignUpdateTool, EveryFormOfALineIsReadAlikeByTheToolAndTheViewer) {
  struct Writing {
    const char* name;
    bool eightBit;
    const char* start;
    const char* end;
  };
  for (const Writing& w :
       {Writing{"8-bit, CR LF", true, "", "\r\n"}, Writing{"UTF-8 with a byte-order mark, LF", false, "\xEF\xBB\xBF", "\n"}}) {
    SCOPED_TRACE(w.name);
    std::string notice = w.start;
    size_t i = 0;
    for (const NoticeForm& form : Forms) {
      folder.write("files/" + std::string(form.name) + ".bin", std::string(++i, 'x'));
      for (const char c : std::string(form.line)) notice += c == '|' ? (w.eightBit ? Bar : Utf8Bar) : std::string(1, c);
      notice += w.end + std::string(i == 2 ? w.end : "") + (i == 3 ? "release=20120704134510" + std::string(w.end) : "");
    }
    folder.write("qorboinstall.txt", notice);

    const std::vector<std::string> read = LinesOf(notice);
    std::string said;
    ASSERT_EQ(sign(&said), 0) << said;
    const std::string signedNotice = folder.read("qorboinstall.txt");
    EXPECT_TRUE(VerifyUpdateSignature(updateKey, signedNotice, folder.read("qorboinstall.txt.sig")));
    EXPECT_EQ(TextToUtf8(signedNotice) != signedNotice, w.eightBit);
    EXPECT_GT(ReleaseOf(signedNotice), 20120704134510u);

    TStringList portal;
    TOnlineUpdate::ReadNotice(signedNotice, portal);
    const TUpdateList list = TOnlineUpdate::ListUpdateFiles(TStringList(), portal);
    EXPECT_EQ(list.Refused, "");
    ASSERT_EQ(list.Files.size(), std::size(Forms));
    for (size_t k = 0; k < list.Files.size(); ++k) {
      const NoticeForm& form = Forms[k];
      SCOPED_TRACE(form.name);
      const std::string name = std::string(form.name) + ".bin";
      // Its date and time as the viewer reads them, before and after the signing.
      for (const std::vector<std::string>& lines : {read, LinesOf(signedNotice)}) {
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
          return TOnlineUpdate::NoticeField(l, 0) == name;
        });
        ASSERT_NE(line, lines.end());
        EXPECT_EQ(TOnlineUpdate::NoticeField(*line, 1) + TOnlineUpdate::NoticeField(*line, 2), "20120704134510");
      }
      const TUpdateFile& file = list.Files[k];
      EXPECT_EQ(file.Name, name);
      EXPECT_EQ(file.Size, k + 1);
      EXPECT_EQ(file.Digest, FileSha256(folder.file("files/" + name)));
    }
  }
}

// The build's own notice, as the README offers it for a portal's first notice.
TEST_F(SignUpdateTool, TheBuildsNoticeIsSignedAsItStands) {
  std::filesystem::copy_file(XLUMO_BIN_DIR "/qorboinstall.txt", notice());
  const std::vector<std::string> built = LinesOf(folder.read("qorboinstall.txt"));
  std::string said;
  ASSERT_EQ(RunTool({"sign", TheKey().file, notice(), XLUMO_BIN_DIR}, &said), 0) << said;
  TStringList portal;
  TOnlineUpdate::ReadNotice(folder.read("qorboinstall.txt"), portal);
  const TUpdateList list = TOnlineUpdate::ListUpdateFiles(TStringList(), portal);
  ASSERT_EQ(list.Files.size(), built.size());
  for (size_t i = 0; i < built.size(); ++i) {
    EXPECT_EQ(list.Files[i].Name, TOnlineUpdate::NoticeField(built[i], 0));
    EXPECT_EQ(list.Files[i].Size, std::filesystem::file_size(XLUMO_BIN_DIR "/" + list.Files[i].Name)) << built[i];
    EXPECT_TRUE(IsSha256Text(list.Files[i].Digest)) << built[i];
  }
}

}  // namespace
