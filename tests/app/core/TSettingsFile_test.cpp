/*
 * Checks how the viewer's settings are read from and written to ini files in a user, a system-wide
 * and a program folder. LoadSettings puts the values into global variables and, if given one, into
 * a preset label object; the save calls write monitor records and presets back to the user's file.
 * The fixture gives each test its own temporary folders and a language table, and clears the
 * shared globals for the language and the monitors afterwards. Other tests cover which folder a
 * file or key comes from, the file modes, and what a second reader sees while the file is being
 * written.
 */
#include "CoreTestFiles.h"
#include "IniFileStat.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "QVLanguage.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TIniFile.h"
#include "TSettingsFile.h"
#include "TStringList.h"
#include "TWindowPresetLabels.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <functional>
#include <vector>

namespace {


// A user, a system-wide and a program folder, and a language table with the texts
// that the settings use.
class SettingsFile : public testing::Test {
protected:
  // The language table and the cache folder have to be in place before a test loads settings: the
  // default preset names come from the table, and the default BaseDir is built from
  // XDG_CACHE_HOME. Setting that variable keeps the default inside the temporary folder.
  void SetUp() override {
    WriteTextFile(tmp / "lang.dat",
                  "[Deutsch]\n$12=Thorax:\n$13=Abdomen:\n$14=Lunge:\n$15=Gehirn:\n$16=Knochen:\n"
                  "$17=Kopf / Hals:\n$18=Sekundär:\n$19=Leer:\n$20=Original:\n$224=Nicht gespeichert.\n");
    language = std::make_unique<QVLanguage>("Deutsch", tmp / "lang.dat");
    CurrentLanguage = language.get();
    setenv("XDG_CACHE_HOME", (tmp / "cache").c_str(), 1);
  }
  // CurrentLanguage is a plain pointer to the table that the fixture owns, so it is cleared before
  // the fixture destroys the table. The monitor records are global and would otherwise carry over
  // into the next test.
  void TearDown() override {
    CurrentLanguage = nullptr;
    FreeMonitorList();
  }

  void writeUser(const std::string& text) { WriteTextFile(user(), text); }
  std::string user() const { return tmp / "user/qorbo.ini"; }
  // Each call builds a new object on the same three folders, so a test that saves and then loads
  // gets its values through the file and not from an object's memory.
  TSettingsFile settings() const { return TSettingsFile(tmp / "user", tmp / "etc", tmp / "program/"); }

  CoreTempFolder tmp;
  std::unique_ptr<QVLanguage> language;
};

TEST_F(SettingsFile, MissingFileGivesTheDefaults) {
  TWindowPresetLabels presets;
  settings().LoadSettings(&presets);

  EXPECT_EQ(Language, "English");
  EXPECT_EQ(Lut, 0);
  EXPECT_TRUE(UseLinearInter);
  EXPECT_FLOAT_EQ(SmoothOn, 200.0f);
  EXPECT_EQ(VPstart, 3);
  EXPECT_EQ(VPCTMR, 3);
  EXPECT_EQ(VPOTH, 0);
  EXPECT_EQ(colAktiveScanline, 65280);
  EXPECT_EQ(colScanline, 32896);
  EXPECT_EQ(colAnnotationMove, 55295);
  EXPECT_EQ(colAnnotation, 3145645);
  EXPECT_EQ(colTmpRahmen, 65535);
  EXPECT_EQ(SyncType, 1);
  EXPECT_FALSE(SyncCW);
  EXPECT_FALSE(SyncZoomMove);
  EXPECT_FALSE(ScoutOrientation4);
  EXPECT_TRUE(ScoutAllLines);
  EXPECT_TRUE(ScoutImageInImage);
  EXPECT_FALSE(ScoutHidden);
  EXPECT_FALSE(ScoutScanlinesAllImages);
  EXPECT_TRUE(RedrawScoutsAsynchrone);
  EXPECT_EQ(ContentKey, "");
  EXPECT_EQ(EdgeDivisor, 12);
  EXPECT_EQ(EdgeMatrixBase, 1);
  // This is the XDG_CACHE_HOME folder from SetUp with xlumo/portal added.
  EXPECT_EQ(BaseDir, tmp / "cache/xlumo/portal");
  EXPECT_EQ(MaxDownloads, 10);
  EXPECT_EQ(NeverUseProxy, 0);
  EXPECT_EQ(UpServer, "");
  EXPECT_TRUE(UpAppStart);
  EXPECT_TRUE(AutoLoadFromWP);
  EXPECT_EQ(MaxFileSizeMB, 4096);
  EXPECT_EQ(LowSpeedSeconds, 60);

  EXPECT_EQ(MonitorCount, 0);
  for (const auto& record : MonitorList) EXPECT_EQ(record, nullptr);

  // Presets count from 1, so element 0 of each array is only a filler. Names 1 to 7 come from
  // texts $12 to $18, and 8 to 10 share $19. labC is compared with the widths and labL with the
  // centres: preset 1 is Thorax with 350 and 40.
  const char* descs[] = {"", "Thorax:", "Abdomen:", "Lunge:", "Gehirn:", "Knochen:", "Kopf / Hals:", "Sekundär:",
                         "Leer:", "Leer:", "Leer:"};
  const char* widths[] = {"", "350", "350", "1500", "80", "2500", "350", "127", "0", "0", "0"};
  const char* centres[] = {"", "40", "40", "-600", "40", "480", "90", "255", "0", "0", "0"};
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(presets.labCW[n], descs[n]) << n;
    EXPECT_EQ(presets.labC[n], widths[n]) << n;
    EXPECT_EQ(presets.labL[n], centres[n]) << n;
  }
  EXPECT_EQ(presets.Label103, "Original:");
}

struct ValueCase {
  const char* name;
  const char* ini;
  // This is a function and not a value, because the table of cases is built before any test runs.
  // The global must be read after LoadSettings has set it.
  std::function<std::string()> value;
  const char* expected;
};
// GoogleTest finds this overload by its name and prints the case name in messages instead of the
// raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class SettingValues : public SettingsFile, public testing::WithParamInterface<ValueCase> {};

TEST_P(SettingValues, ReadAsTheSettingsSay) {
  const ValueCase& c = GetParam();
  writeUser(c.ini);
  // The null pointer is allowed and means that no preset labels are filled; the globals are still
  // set.
  settings().LoadSettings(nullptr);
  EXPECT_EQ(c.value(), c.expected);
}

// Brings whole numbers and truth values to one form, so that all cases compare strings. Truth
// values become 1 or 0: ScoutHidden=5 with UseLinearInter=0 gives "1" and "0", joined to "10".
std::string text(int32_t v) { return std::to_string(v); }

// Text that is not a number gives the default. Limits may hold on one side only: VPstart=7 becomes
// 3, while -1 stays. MonitorCount is held on both sides, with 25 becoming 10 and -3 becoming 0.
// Sizes in MB are multiplied by 1048576, so 2 gives 2097152. A size of 0 selects the default,
// which for files is 4096 MB or 4294967296 bytes, one more than 32 bits can hold, so the byte
// count needs a wider type.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingValues,
    testing::Values(
        ValueCase{"layout_above_3_is_3", "[ViewerSettings]\nVPstart=7\n", [] { return text(VPstart); }, "3"},
        ValueCase{"layout_below_0_stays", "[ViewerSettings]\nVPstart=-1\n", [] { return text(VPstart); }, "-1"},
        ValueCase{"layout_not_a_number", "[ViewerSettings]\nVPCTMR=abc\n", [] { return text(VPCTMR); }, "3"},
        ValueCase{"other_layout_limited", "[viewersettings]\nvpoth=9\n", [] { return text(VPOTH); }, "3"},
        ValueCase{"sync_type_missing", "[ViewerSettings]\n", [] { return text(SyncType); }, "1"},
        ValueCase{"sync_type_minus_one", "[ViewerSettings]\nSyncType=-1\n", [] { return text(SyncType); }, "1"},
        ValueCase{"sync_type_zero_stays", "[ViewerSettings]\nSyncType=0\n", [] { return text(SyncType); }, "0"},
        ValueCase{"smooth_decimal_comma", "[ViewerSettings]\nSmoothOn=250,5\n",
                  [] { return std::to_string(SmoothOn); }, "250.500000"},
        ValueCase{"smooth_not_a_number", "[ViewerSettings]\nSmoothOn=viel\n",
                  [] { return std::to_string(SmoothOn); }, "200.000000"},
        ValueCase{"colour_not_a_number", "[ViewerSettings]\ncolAnnotation=gelb\n",
                  [] { return text(colAnnotation); }, "3145645"},
        ValueCase{"colour_in_hex", "[ViewerSettings]\ncolScanline=0xFF\n", [] { return text(colScanline); }, "255"},
        ValueCase{"truth_is_non_zero", "[ViewerSettings]\nScoutHidden=5\nUseLinearInter=0\n",
                  [] { return text(ScoutHidden) + text(UseLinearInter); }, "10"},
        ValueCase{"language_kept", "[ViewerSettings]\nLanguage=Deutsch\n", [] { return Language; }, "Deutsch"},
        ValueCase{"portal_section_any_case", "[Webportal]\nMaxDownloads=0\nUpServer=https://portal.example\n",
                  [] { return text(MaxDownloads) + " " + UpServer; }, "0 https://portal.example"},
        ValueCase{"base_dir_as_given", "[WebPortal]\nBaseDir=/data/portal\n", [] { return BaseDir; },
                  "/data/portal"},
        ValueCase{"portal_file_limit", "[WebPortal]\nMaxFileSizeMB=2\n",
                  [] { return text(MaxFileSizeMB) + " " + std::to_string(MaxPortalFileBytes()); }, "2 2097152"},
        ValueCase{"portal_file_limit_zero_is_the_default", "[WebPortal]\nMaxFileSizeMB=0\n",
                  [] { return std::to_string(MaxPortalFileBytes()); }, "4294967296"},
        ValueCase{"portal_list_limit", "[WebPortal]\nMaxListSizeMB=1\n",
                  [] { return text(MaxListSizeMB) + " " + std::to_string(MaxPortalListBytes()); }, "1 1048576"},
        ValueCase{"portal_list_limit_zero_is_the_default", "[WebPortal]\nMaxListSizeMB=0\n",
                  [] { return std::to_string(MaxPortalListBytes()); }, "16777216"},
        ValueCase{"portal_low_speed_time", "[WebPortal]\nLowSpeedSeconds=3\n", [] { return text(LowSpeedSeconds); },
                  "3"},
        ValueCase{"portal_low_speed_time_zero_is_the_default", "[WebPortal]\nLowSpeedSeconds=0\n",
                  [] { return text(LowSpeedSeconds); }, "60"},
        ValueCase{"monitors_at_most_10", "[MonitorSettings]\nMonitorCount=25\n",
                  [] { return text(MonitorCount) + (MonitorList[10] ? " filled" : " empty"); }, "10 filled"},
        ValueCase{"monitors_negative", "[MonitorSettings]\nMonitorCount=-3\n",
                  [] { return text(MonitorCount) + (MonitorList[1] ? " filled" : " empty"); }, "0 empty"},
        ValueCase{"monitors_not_a_number", "[MonitorSettings]\nMonitorCount=zwei\n",
                  [] { return text(MonitorCount); }, "0"}),
    [](const auto& i) { return std::string(i.param.name); });

// An empty base folder would put downloads into the root folder.
TEST_F(SettingsFile, EmptyBaseDirTakesTheDefault) {
  writeUser("[WebPortal]\nBaseDir=\n");
  settings().LoadSettings(nullptr);
  EXPECT_EQ(BaseDir, tmp / "cache/xlumo/portal");
}

TEST_F(SettingsFile, MonitorRecordsRoundTrip) {
  // The records include an unused monitor and one left of the origin with negative coordinates, so
  // the sign and the Used flag have to survive the file as well.
  const TMonitorRecord records[] = {{0, 0, 1920, 1080, 1920, 1080, 0, true, 1},
                                    {1920, 0, 2880, 1200, 960, 1200, 1, false, 2},
                                    {-1280, 100, 0, 1124, 1280, 1024, 2, true, 2}};
  for (int m = 0; m < 3; ++m) MonitorList[m + 1] = std::make_unique<TMonitorRecord>(records[m]);
  MonitorCount = 3;
  ASSERT_TRUE(settings().SaveMonitorSettings());
  // Keys in the file count from 0 and MonitorList counts from 1, so Monitor1 is the second record,
  // with its right edge at 2880. The key is spelled Rigth in the file; with another spelling this
  // read would return the default 0.
  EXPECT_EQ(TIniFile(user()).ReadInteger("MonitorSettings", "Monitor1->Rigth", 0), 2880);
  EXPECT_EQ(TIniFile(user()).ReadString("MonitorSettings", "Monitor1->Used", ""), "0");

  // The records are dropped before loading, so the values compared below can only come from the
  // file.
  FreeMonitorList();
  settings().LoadSettings(nullptr);
  ASSERT_EQ(MonitorCount, 3);
  for (int m = 0; m < 3; ++m) {
    const TMonitorRecord& r = *MonitorList[m + 1];
    const TMonitorRecord& e = records[m];
    EXPECT_EQ(std::vector<int32_t>({r.Left, r.Top, r.Right, r.Bottom, r.Width, r.Height, r.MonitorID, r.Menu}),
              std::vector<int32_t>({e.Left, e.Top, e.Right, e.Bottom, e.Width, e.Height, e.MonitorID, e.Menu}));
    EXPECT_EQ(r.Used, e.Used);
  }
  EXPECT_EQ(MonitorList[4], nullptr);
  EXPECT_EQ(FileMode(user()), 0600);
}

// The states of one file that a reader finds while it is written: the file as the
// writer looks at it before each of its rewrites.
const char* watchedFile = nullptr;
// Gets one entry each time the watched file is looked at. It is global, so a test clears it before
// recording.
std::vector<std::string> watchedStates;
// Takes the place of the ini writer's stat call. It keeps the text of the watched file and then
// returns the real result, so the writer goes on as usual. Other paths are not recorded, and
// nothing is recorded while watchedFile is null.
int statAndKeep(const char* path, struct stat* st) {
  if (watchedFile && std::string(path) == watchedFile) watchedStates.push_back(ReadTextFile(path));
  return stat(path, st);
}

// Fault guarded: the monitor records were written key by key, one rewrite each, and a
// viewer of the same profile that read the file in between found the count without a
// used monitor, and stalled on the monitor setup. A reader finds the records that were
// there before, or all of the new ones.
TEST_F(SettingsFile, AViewerReadingDuringTheMonitorWriteFindsEveryRecordWholeOrNone) {
  // The file starts with no monitor section, so the state from before the save loads with a count
  // of 0.
  writeUser("[ViewerSettings]\nLanguage=Deutsch\n");
  const TMonitorRecord records[] = {{0, 0, 1920, 1080, 1920, 1080, 0, true, 1},
                                    {1920, 0, 3840, 1080, 1920, 1080, 1, true, 2}};
  for (int m = 0; m < 2; ++m) MonitorList[m + 1] = std::make_unique<TMonitorRecord>(records[m]);
  MonitorCount = 2;
  const std::string path = user();
  // This points into path, so path must not change or go away until watchedFile is null again.
  watchedFile = path.c_str();
  watchedStates.clear();
  const uidetail::FileStatFunction before = uidetail::SetIniFileStat(statAndKeep);
  const bool saved = settings().SaveMonitorSettings();
  // The earlier function goes back in before the first assertion, because a failing ASSERT leaves
  // the test at once and would leave the recording function active for later tests.
  uidetail::SetIniFileStat(before);
  watchedFile = nullptr;
  ASSERT_TRUE(saved);
  // The writer only looks at the file before its rewrites, so the finished file has to be added
  // here as the last state.
  watchedStates.push_back(ReadTextFile(path));
  for (size_t k = 0; k < watchedStates.size(); ++k) {
    SCOPED_TRACE(watchedStates[k]);
    // Each state is loaded from a separate reader folder, which leaves the user's file as the save
    // made it.
    WriteTextFile(tmp / "reader/qorbo.ini", watchedStates[k]);
    FreeMonitorList();
    TSettingsFile(tmp / "reader", tmp / "etc", tmp / "program/").LoadSettings(nullptr);
    // A count of 0 is the old content and is accepted for every state but the last. With two
    // states, the first may have 0 or 2 monitors and the second must have 2. A count of 1 fails in
    // either.
    if (k + 1 < watchedStates.size() && MonitorCount == 0) continue;
    ASSERT_EQ(MonitorCount, 2);
    for (int m = 0; m < 2; ++m) {
      const TMonitorRecord& r = *MonitorList[m + 1];
      EXPECT_EQ(std::vector<int32_t>({r.Left, r.Right, r.Width, r.MonitorID, r.Menu, r.Used}),
                std::vector<int32_t>({records[m].Left, records[m].Right, records[m].Width, records[m].MonitorID,
                                      records[m].Menu, records[m].Used}));
    }
  }
}

// A count above the records that exist must not make the writer read a missing one.
TEST_F(SettingsFile, SavesOnlyRecordsThatExist) {
  // Slot 2 is empty between two filled ones while the count says 3. The count written is 1, so a
  // record behind the gap is not counted.
  MonitorList[1] = std::make_unique<TMonitorRecord>();
  MonitorList[3] = std::make_unique<TMonitorRecord>();
  MonitorCount = 3;
  ASSERT_TRUE(settings().SaveMonitorSettings());
  EXPECT_EQ(TIniFile(user()).ReadInteger("MonitorSettings", "MonitorCount", -1), 1);
}

TEST_F(SettingsFile, UnwritableFileShowsText224AndWritesNothing) {
  // A plain file takes the name of the folder, so user/qorbo.ini cannot be created. This works
  // even for a root user, whom read-only modes would not stop.
  WriteTextFile(tmp / "user", "a file where the folder should be");
  MonitorList[1] = std::make_unique<TMonitorRecord>();
  MonitorCount = 1;
  // Collects the message boxes that the save shows, so that their number and texts can be checked.
  ScriptedMessageBoxes boxes;
  EXPECT_FALSE(settings().SaveMonitorSettings());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Nicht gespeichert.");
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
  EXPECT_EQ(boxes.boxes[0].type, static_cast<UINT>(MB_OK));
  EXPECT_EQ(ReadTextFile(tmp / "user"), "a file where the folder should be");
  // Open passes the error on as an exception, while SaveMonitorSettings turns it into the message
  // box and a false result.
  EXPECT_THROW(settings().Open(), EFCreateError);
}

// One row gives the content of the sources and of the user's file, and the content that the user's
// file must have afterwards.
struct CopyCase {
  const char* name;
  const char* system;   // content of the system-wide file, nullptr: none
  const char* program;  // content of the program folder's file, nullptr: none
  const char* user;     // content of the user's file, nullptr: none
  const char* expected;
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class ProvideIniFiles : public SettingsFile, public testing::WithParamInterface<CopyCase> {};

TEST_P(ProvideIniFiles, CopiesTheFirstSourceAndNeverOverwrites) {
  const CopyCase& c = GetParam();
  // All three ini files follow the same rule, so each gets the same contents in the three folders.
  for (const char* name : {"qorbo.ini", "overlay.ini", "vorlagen.ini"}) {
    if (c.system) WriteTextFile(tmp / (std::string("etc/") + name), c.system);
    if (c.program) WriteTextFile(tmp / (std::string("program/") + name), c.program);
    if (c.user) WriteTextFile(tmp / (std::string("user/") + name), c.user);
  }
  settings().ProvideIniFiles();
  for (const char* name : {"qorbo.ini", "overlay.ini", "vorlagen.ini"}) {
    EXPECT_EQ(ReadTextFile(tmp / (std::string("user/") + name)), c.expected) << name;
  }
  // Only qorbo.ini is checked for the private mode, and it holds whether the file was copied or
  // was already there.
  EXPECT_EQ(FileMode(user()), 0600);
}

// The system-wide file comes before the program folder's file, and a user's file that exists wins
// over both, even if it is empty.
INSTANTIATE_TEST_SUITE_P(Table, ProvideIniFiles,
                         testing::Values(CopyCase{"system_first", "[S]\n", "[P]\n", nullptr, "[S]\n"},
                                         CopyCase{"program_second", nullptr, "[P]\n", nullptr, "[P]\n"},
                                         CopyCase{"user_file_kept", "[S]\n", "[P]\n", "[U]\n", "[U]\n"},
                                         CopyCase{"empty_user_file_kept", "[S]\n", nullptr, "", ""}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SettingsFile, ProvideMakesAPrivateFolderAndAPrivateSettingsFile) {
  // None of the folders in this path exist yet. Every level that gets created must be private, the
  // outer one as well as the last.
  const TSettingsFile nested(tmp / "home/.config/xlumo", tmp / "etc", tmp / "program");
  nested.ProvideIniFiles();
  EXPECT_EQ(FileMode(tmp / "home"), 0700);
  EXPECT_EQ(FileMode(tmp / "home/.config/xlumo"), 0700);
  // Without a source the settings file starts empty (and private); the others stay missing.
  EXPECT_EQ(FileMode(tmp / "home/.config/xlumo/qorbo.ini"), 0600);
  EXPECT_EQ(ReadTextFile(tmp / "home/.config/xlumo/qorbo.ini"), "");
  // FileMode returns -1 for a file that does not exist.
  EXPECT_EQ(FileMode(tmp / "home/.config/xlumo/overlay.ini"), -1);
}

TEST_F(SettingsFile, ProvideSetsModesOfExistingFiles) {
  WriteTextFile(tmp / "program/qorbo.ini", "[ViewerSettings]\n");
  // The source is read-only, so a copy that took over its mode could not be written by the user.
  chmod((tmp / "program/qorbo.ini").c_str(), 0444);
  WriteTextFile(user(), "[ViewerSettings]\n");
  chmod(user().c_str(), 0644);
  WriteTextFile(tmp / "user/overlay.ini", "[CT]\n");
  chmod((tmp / "user/overlay.ini").c_str(), 0444);
  // The modes are corrected even where nothing is copied. The settings file goes from 0644 to
  // 0600, and overlay.ini goes from 0444 to 0644, which makes it writable again.
  settings().ProvideIniFiles();
  EXPECT_EQ(FileMode(user()), 0600);
  EXPECT_EQ(FileMode(tmp / "user/overlay.ini"), 0644);

  // A copy of a read-only source is writable for the user.
  std::filesystem::remove(user());
  // With the user's file gone, this call copies the read-only source, which it would not do over
  // an existing file.
  settings().ProvideIniFiles();
  EXPECT_EQ(FileMode(user()), 0600);
}

TEST_F(SettingsFile, WritesKeepTheFilePrivate) {
  settings().Open()->WriteString("ViewerSettings", "EncryptionKey", "00112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(FileMode(user()), 0600);
  EXPECT_EQ(FileMode(tmp / "user"), 0700);
  // The second write goes to a file that already exists and must leave its mode at 0600 too.
  settings().Open()->WriteInteger("ViewerSettings", "Lut", 1);
  EXPECT_EQ(FileMode(user()), 0600);
}

struct SettingsKeyCase {
  const char* name;
  const char* system;
  const char* program;
  // A nullptr here still writes a user file, but one without the key lines. For system and program
  // it means that there is no file.
  const char* user;
  const char* content;  // the content key read
  // UpdateKey and UpServer follow the same rule, so one value is expected for both.
  const char* update;   // the update key and server read
};
void PrintTo(const SettingsKeyCase& c, std::ostream* os) { *os << c.name; }

class ContentKeyFrom : public SettingsFile, public testing::WithParamInterface<SettingsKeyCase> {};

TEST_P(ContentKeyFrom, UserFileElseTheDefaultFile) {
  const SettingsKeyCase& c = GetParam();
  // Writes the same value into all three keys, so the value read back tells which folder's file it
  // came from.
  const auto keyFile = [](const char* key) {
    return std::string("[ViewerSettings]\nEncryptionKey=") + key + "\n[WebPortal]\nUpdateKey=" + key +
           "\nUpServer=" + key + "\n";
  };
  if (c.system) WriteTextFile(tmp / "etc/qorbo.ini", keyFile(c.system));
  if (c.program) WriteTextFile(tmp / "program/qorbo.ini", keyFile(c.program));
  writeUser(c.user ? keyFile(c.user) : "[ViewerSettings]\nLut=1\n");
  settings().LoadSettings(nullptr);
  // The content key and the update values are checked apart because they can come from different
  // files: in the row empty_user_lines the content key stays with the user's file, while the
  // update values come from the program folder.
  EXPECT_EQ(ContentKey, c.content);
  EXPECT_EQ(UpdateKey, c.update);
  EXPECT_EQ(UpServer, c.update);
}

// An empty update line in the user's file stands for "not set"; an empty content key
// line is the user's own choice.
INSTANTIATE_TEST_SUITE_P(Table, ContentKeyFrom,
                         testing::Values(SettingsKeyCase{"user_key", "AAAA", "BBBB", "CCCC", "CCCC", "CCCC"},
                                         SettingsKeyCase{"system_default", "AAAA", "BBBB", nullptr, "AAAA", "AAAA"},
                                         SettingsKeyCase{"program_default", nullptr, "BBBB", nullptr, "BBBB", "BBBB"},
                                         SettingsKeyCase{"empty_user_lines", nullptr, "BBBB", "", "", "BBBB"},
                                         SettingsKeyCase{"empty_everywhere", nullptr, "", "", "", ""},
                                         SettingsKeyCase{"no_key_anywhere", nullptr, nullptr, nullptr, "", ""}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SettingsFile, WindowPresetsReadAndWritten) {
  // The file sets only some keys, and each missing one takes its own default. CW3C is not a
  // number, so preset 3 keeps 1500, and CW8Desc replaces the name of a preset that is otherwise
  // empty.
  writeUser("[CWSettings]\nCW1Desc=Mediastinum:\nCW1C=400\nCW1L=50\nCW3C=breit\nCW8Desc=Leber:\n");
  TWindowPresetLabels presets;
  settings().LoadSettings(&presets);
  EXPECT_EQ(presets.labCW[1], "Mediastinum:");
  EXPECT_EQ(presets.labC[1], "400");
  EXPECT_EQ(presets.labL[1], "50");
  EXPECT_EQ(presets.labC[3], "1500");
  EXPECT_EQ(presets.labCW[8], "Leber:");
  EXPECT_EQ(presets.labCW[9], "Leer:");
  EXPECT_EQ(presets.labCW[9], presets.labCW[10]);

  // The labels hold free text, and the save keeps only the leading number: "-600abc" is written as
  // -600 and "abc" as 0.
  presets.labC[2] = "-600abc";
  presets.labL[2] = "abc";
  ASSERT_TRUE(settings().SaveWindowPresets(presets));
  TStringList keys;
  TIniFile(user()).ReadSection("CWSettings", &keys);
  // Ten presets with three keys each, Desc, C and L, make 30. The save writes all of them,
  // including presets that were never in the file, so the defaults are stored too.
  ASSERT_EQ(keys.Count(), 30);
  EXPECT_EQ(keys[0], "CW1Desc");
  EXPECT_EQ(keys[1], "CW1C");
  EXPECT_EQ(keys[2], "CW1L");
  EXPECT_EQ(keys[29], "CW10L");
  EXPECT_EQ(TIniFile(user()).ReadString("CWSettings", "CW2C", ""), "-600");
  EXPECT_EQ(TIniFile(user()).ReadString("CWSettings", "CW2L", ""), "0");
  EXPECT_EQ(TIniFile(user()).ReadString("CWSettings", "CW9Desc", ""), "Leer:");
}

// An optional sign and the digits right after it count, and reading stops at the first other
// character, so "-600 HU" gives -600. A leading blank is not skipped, so " 7" gives 0. A number
// too large for 32 bits is held at the nearest limit instead of wrapping round.
TEST(WindowPresetLabels, LeadingNumber) {
  const std::pair<const char*, int32_t> cases[] = {
      {"350", 350}, {"-600 HU", -600}, {"+5", 5},         {"abc", 0},
      {"", 0},      {"-", 0},          {" 7", 0},         {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN}};
  for (const auto& [caption, value] : cases) EXPECT_EQ(TWindowPresetLabels::LeadingNumber(caption), value) << caption;
}

TEST_F(SettingsFile, ViewportKeysFromTheUsersFileOrTheProgramFoldersCopy) {
  TViewportKeys keys;
  // The second argument selects the file: false reads the user's file, true the program folder's
  // copy. Neither exists yet, so both calls return false.
  EXPECT_FALSE(settings().ReadViewportKeys(keys, false));
  EXPECT_FALSE(settings().ReadViewportKeys(keys, true));
  WriteTextFile(tmp / "program/qorbo.ini", "[ViewerSettings]\nScreen=2\n");
  ASSERT_TRUE(settings().ReadViewportKeys(keys, true));
  EXPECT_EQ(keys.Screen, 2);
  writeUser("[viewersettings]\nScoutViewport=1\nShowScout=4\nViewport=3\nImgInImg=x\n");
  ASSERT_TRUE(settings().ReadViewportKeys(keys, false));
  EXPECT_EQ(keys.ScoutViewport, 1);
  EXPECT_EQ(keys.ShowScout, 4);
  EXPECT_EQ(keys.Viewport, 3);
  EXPECT_EQ(keys.ImgInImg, 0);  // not a number
  // The same struct held Screen 2 from the read before. The user's file has no such key, so the
  // read must set the field to 0 and not leave the old value.
  EXPECT_EQ(keys.Screen, 0);
}

}  // namespace
