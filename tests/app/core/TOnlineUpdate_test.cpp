// The online update against a local portal over https (its certificate trusted as the
// download library's authority): notices signed, and their files' sizes and SHA-256
// written, by the project's signing tool with a key that it made; the real download
// thread and library; a program folder with an installed notice and an updater.
#include "DataformTestSupport.h"
#include "UiTestHelpers.h"

#include "CoreTestFiles.h"
#include "Folders.h"
#include "IUpdateProgress.h"
#include "LocalHttpServer.h"
#include "QVLanguage.h"
#include "RunProgram.h"
#include "Settings.h"
#include "TDcmDownLoadThread.h"
#include "TOnlineUpdate.h"
#include "TSettingsFile.h"
#include "TStringList.h"
#include "TUpdateForm_.h"
#include "ThemeColors.h"
#include "UpdateSignature.h"

#include <QWidget>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>

namespace {

using Texts = std::vector<std::string>;
const std::string SignTool = XLUMO_BUILD_DIR "/tools/bin/sign-update";
const std::string Separator = "\xA6\xA6\xA6";

// A notice line in the notice's 8-bit code page.
std::string NoticeLine(const std::string& Name, const std::string& Date, const std::string& Time,
                       const std::string& Size) {
  return Name + Separator + Date + Separator + Time + Separator + Size;
}

std::string Notice(const Texts& Lines) {
  std::string text;
  for (const std::string& line : Lines) text += line + "\r\n";
  return text;
}

// The lines of notice bytes as the update reads them.
std::unique_ptr<TStringList> LinesOf(const std::string& Bytes) {
  auto lines = std::make_unique<TStringList>();
  TOnlineUpdate::ReadNotice(Bytes, *lines);
  return lines;
}

uint64_t ReleaseOf(const std::string& Notice) { return TOnlineUpdate::NoticeRelease(*LinesOf(Notice)).Number; }

// The portal's key, made once by the signing tool, with the UpdateKey it printed.
struct PortalKey {
  std::string file;
  std::string pem;
  std::string updateKey;
  std::string Sign(const std::string& Data) const { return SignUpdate(pem, Data); }
};

const PortalKey& TheKey() {
  static CoreTempFolder folder;
  static const PortalKey key = [] {
    PortalKey made;
    made.file = folder / "portal.pem";
    std::string printed;
    if (RunProgram({SignTool, "key", made.file}, &printed) == 0 && printed.rfind("UpdateKey=", 0) == 0)
      made.updateKey = printed.substr(10, printed.find('\n') - 10);
    made.pem = ReadTextFile(made.file);
    return made;
  }();
  return key;
}

// A public key of another kind, in the form of the setting.
std::string X25519Key() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  unsigned char* der = nullptr;
  const int size = i2d_PUBKEY(key, &der);
  std::string text(static_cast<size_t>(4 * ((size + 2) / 3) + 1), '\0');
  text.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]), der, size)));
  OPENSSL_free(der);
  EVP_PKEY_free(key);
  return text;
}

// The files of a folder; the lock that a download base folder keeps is left out.
Texts FilesIn(const std::string& Folder) {
  Texts names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, error))
    if (entry.path().filename() != DownloadBaseLockName) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Records what the staging shows.
class RecordedProgress : public IUpdateProgress {
public:
  void ShowProgress(int32_t Value) override { values.push_back(Value); }
  void ShowFile(const std::string& Url, const std::string& Target) override { files.push_back(Url + " > " + Target); }
  std::vector<int32_t> values;
  Texts files;
};

const char* const NoticeTarget = "/qorbo/install/qorboinstall.txt";
const std::string Viewer = "/qorbo/viewer/";

// The program folder: an installed notice and the updater. The portal: its folder of
// files, signed there by the tool, and the https server that serves them; a plain http
// server stands for a host that a redirect may lead to.
class OnlineUpdate : public testing::Test {
public:
  void SetUp() override {
    ResetCore();
    ASSERT_TRUE(LoadDownloadLibraryOnce());
    ASSERT_FALSE(TheKey().updateKey.empty()) << "the signing tool made no key";
    language.reset(new QVLanguage("Deutsch", std::string(XLUMO_DATA_DIR) + "/qvlanguage.dat"));
    CurrentLanguage = language.get();
    form = new RecordingDataform(nullptr);
    form->Handle();  // the window that the download's commands find
    thread = new TDcmDownLoadThread;
    thread->Setup(true, base.path());

    installed = Notice({NoticeLine("viewer.exe", "01.07.2012", "10:00:00", "3"),
                        NoticeLine("lib.so", "01.07.2012", "10:00:00", "4")});
    WriteTextFile(program / "qorboinstall.txt", installed);
    WriteTextFile(program / "vavurov", "#!/bin/sh\n");
    chmod((program / "vavurov").c_str(), 0755);
  }
  void TearDown() override {
    EXPECT_TRUE(thread->Stop(10000));
    delete thread;
    Application->ProcessMessages();
    delete form;
    CurrentLanguage = nullptr;
    AbortFlag = false;
  }

  TUpdateSetup Setup() const {
    TUpdateSetup setup;
    setup.ProgramFolder = program.path() + "/";
    setup.BaseDir = base / "portal";
    setup.UpServer = server.url("");
    setup.UpdateKey = TheKey().updateKey;
    return setup;
  }
  TOnlineUpdate Update(const TUpdateSetup& setup) {
    return TOnlineUpdate(setup, [this](const std::string& Url, const std::string& LocalFile, uint64_t MaxBytes,
                                       uint32_t WaitMs) {
      fetched.push_back(Url.substr(server.url("").size()));
      limits.push_back(MaxBytes);
      return thread->DownloadFile(Url, LocalFile, MaxBytes, WaitMs);
    });
  }
  TOnlineUpdate Update() { return Update(Setup()); }
  // Runs the check and lets the posted commands (MESS) reach the message boxes.
  int32_t Check(const TUpdateSetup& setup) {
    const int32_t result = Update(setup).CheckForUpdate();
    Application->ProcessMessages();
    return result;
  }
  int32_t Check() { return Check(Setup()); }

  // A notice signed here with the portal's key, as the portal serves it.
  void PublishNotice(const std::string& Bytes) { Serve(Bytes, TheKey().Sign(Bytes)); }
  void Serve(const std::string& Notice, const std::string& Signature) {
    portalNotice = Notice;
    portalSignature = Signature;
    server.route(NoticeTarget, HttpRoute::Ok(Notice));
    server.route(std::string(NoticeTarget) + ".sig", HttpRoute::Ok(Signature));
  }
  // The files into the portal's folder and a notice line for each, with the date
  // given (or the one Dates names for it); the signing tool writes their sizes and
  // SHA-256, raises the release of the notice served before (whose release line the
  // operator kept) and signs the notice. All of it is served. The same notice signed
  // once serves every test of the process (the signature of the same bytes is the same).
  void PublishFiles(const std::map<std::string, std::string>& Files, const std::string& Date = "02.07.2012",
                    const std::map<std::string, std::string>& Dates = {}) {
    static std::map<std::string, std::pair<std::string, std::string>> signedBefore;
    Texts lines;
    const auto served = LinesOf(portalNotice);
    for (int i = 0; i < served->Count(); ++i)
      if (TOnlineUpdate::IsReleaseLine((*served)[i])) lines.push_back((*served)[i]);
    std::string published = Notice(lines);
    for (const auto& file : Files) {
      WriteTextFile(portal / ("viewer/" + file.first), file.second);
      server.route(Viewer + file.first, HttpRoute::Ok(file.second));
      const auto date = Dates.find(file.first);
      lines.push_back(NoticeLine(file.first, date == Dates.end() ? Date : date->second, "10:00:00", "?"));
      published += "\n" + lines.back() + "\n" + file.second;
    }
    auto& signedNotice = signedBefore[published];
    if (signedNotice.first.empty()) {
      const std::string notice = portal / "install/qorboinstall.txt";
      WriteTextFile(notice, Notice(lines));
      std::string said;
      ASSERT_EQ(RunProgram({SignTool, "sign", TheKey().file, notice, portal / "viewer"}, &said, true), 0) << said;
      signedNotice = {ReadTextFile(notice), ReadTextFile(notice + ".sig")};
    }
    Serve(signedNotice.first, signedNotice.second);
  }
  Texts Requested() const {
    Texts targets;
    for (const HttpRequest& request : server.requests()) targets.push_back(request.target);
    return targets;
  }
  // The boxes shown with the texts 243 (question) and 245 (done).
  int Boxes(int Text) const {
    return static_cast<int>(std::count_if(boxes.boxes.begin(), boxes.boxes.end(), [&](const auto& box) {
      return box.text.find(LanguageText(Text)) != std::string::npos;
    }));
  }
  // Files of the user's own in BaseDir, named like the notice and the signature
  // that were once fetched there: the check must leave them as they are and add none.
  void PlaceUserFiles() {
    WriteTextFile(base / "portal/qorboinstall.txt", "mine");
    WriteTextFile(base / "portal/qorboupdate.sig", "mine too");
  }
  void ExpectUserFilesAlone() const {
    EXPECT_EQ(FilesIn(base / "portal"), (Texts{"qorboinstall.txt", "qorboupdate.sig"}));
    EXPECT_EQ(ReadTextFile(base / "portal/qorboinstall.txt"), "mine");
    EXPECT_EQ(ReadTextFile(base / "portal/qorboupdate.sig"), "mine too");
  }
  Texts Errors() const {
    Texts texts;
    for (const auto& box : boxes.boxes)
      if (box.caption == "xLumo - Err") texts.push_back(box.text);
    return texts;
  }
  // Nothing staged, the installed notice as it was.
  void ExpectNothingStaged() const {
    EXPECT_FALSE(std::filesystem::exists(program / "UPDATE"));
    EXPECT_EQ(FilesIn(program.path()), (Texts{"qorboinstall.txt", "vavurov"}));
    EXPECT_EQ(ReadTextFile(program / "qorboinstall.txt"), installed);
  }

  LocalHttpServer server{LocalHttpServer::Mode::Tls};
  LocalHttpServer plain;
  CoreTempFolder program;
  CoreTempFolder base;
  CoreTempFolder portal;
  const TrustedCertificates trusted{server.certificatePem()};
  ScriptedMessageBoxes boxes{IDYES};
  std::unique_ptr<QVLanguage> language;
  RecordingDataform* form = nullptr;
  TDcmDownLoadThread* thread = nullptr;
  std::string installed;
  std::string portalNotice;
  std::string portalSignature;
  Texts fetched;
  std::vector<uint64_t> limits;  // of each download, in order
};

TEST_F(OnlineUpdate, StagesTheNewerFilesKeepsEarlierOnesAndThenFindsNothingNew) {
  PlaceUserFiles();
  PublishFiles({{"viewer.exe", "VIEWER"}, {"new.dat", "new data"}});
  ASSERT_EQ(Check(), TOnlineUpdate::Asked);
  ExpectUserFilesAlone();
  EXPECT_EQ(FilesIn(program / "UPDATE"), (Texts{"new.dat", "viewer.exe"}));
  EXPECT_EQ(ReadTextFile(program / "UPDATE/viewer.exe"), "VIEWER");
  // The notice and its signature at most 1 MiB, each file the size its notice line says.
  const uint64_t mib = 1048576;
  EXPECT_EQ(limits, (std::vector<uint64_t>{mib, mib, 8, 6}));
  EXPECT_EQ(Requested(), fetched);
  EXPECT_EQ(ReadTextFile(program / "qorboinstall.txt"), portalNotice);
  EXPECT_EQ(Boxes(243), 1);
  ASSERT_EQ(Boxes(245), 1);
  const auto done = std::find_if(boxes.boxes.begin(), boxes.boxes.end(),
                                 [](const auto& box) { return box.type == (MB_OK | MB_ICONINFORMATION); });
  ASSERT_NE(done, boxes.boxes.end());
  EXPECT_EQ(done->text, LanguageText(245) + "\n\n" + LanguageText(246));
  EXPECT_EQ(done->caption, "xLumo - Online Update");
  EXPECT_TRUE(Errors().empty());

  // The installed notice now claims the staged files.
  EXPECT_EQ(Check(), TOnlineUpdate::NothingNew);
  EXPECT_EQ(Boxes(243), 1);

  // A later update before the restart: the staged files that it names but does not
  // fetch again stay.
  PublishFiles({{"viewer.exe", "VIEWER"}, {"new.dat", "new data"}, {"lib.so", "LIBRARY"}}, "02.07.2012",
               {{"lib.so", "03.07.2012"}});
  ASSERT_EQ(Check(), TOnlineUpdate::Asked);
  EXPECT_EQ(fetched.back(), Viewer + "lib.so");
  EXPECT_EQ(FilesIn(program / "UPDATE"), (Texts{"lib.so", "new.dat", "viewer.exe"}));
  EXPECT_EQ(FilesIn(program.path()), (Texts{"UPDATE", "qorboinstall.txt", "vavurov"}));
  EXPECT_TRUE(Errors().empty());
}

struct FailureCase {
  const char* name;
  int32_t result;
  const char* what;  // what failed: the check, the download of a file or its verification
  const char* failingTarget;
  const char* reason;  // named after the target in the message
  // Spoils the portal after it was published whole.
  void (*spoil)(OnlineUpdate& Portal);
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class OnlineUpdateFailure : public OnlineUpdate, public testing::WithParamInterface<FailureCase> {};

// Fault guarded: a failed file used to leave the others staged and the new notice
// installed, so that it was never fetched again.
TEST_P(OnlineUpdateFailure, LeavesTheStagingAndTheInstalledNoticeAsTheyWere) {
  const FailureCase& c = GetParam();
  WriteTextFile(program / "UPDATE/earlier.dll", "earlier");
  PlaceUserFiles();
  // Two files of one size, as the two rendering libraries of a build have.
  PublishFiles({{"viewer.exe", "VIEWER"}, {"lib.so", "LIBRAR"}});
  c.spoil(*this);

  EXPECT_EQ(Check(), c.result);
  ExpectUserFilesAlone();
  EXPECT_EQ(FilesIn(program / "UPDATE"), Texts{"earlier.dll"});
  EXPECT_EQ(FilesIn(program.path()), (Texts{"UPDATE", "qorboinstall.txt", "vavurov"}));
  EXPECT_EQ(ReadTextFile(program / "qorboinstall.txt"), installed);
  EXPECT_EQ(Boxes(245), 0);
  const Texts errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind(c.what, 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find(server.url(c.failingTarget) + "\n\n" + c.reason), std::string::npos) << errors[0];
}

// The signature that a file would have had if each file were signed alone: a server
// that kept an old one serves it beside the bytes.
void ServeWithOwnSignature(OnlineUpdate& t, const std::string& Target, const std::string& Bytes) {
  t.server.route(Target, HttpRoute::Ok(Bytes));
  t.server.route(Target + ".sig", HttpRoute::Ok(TheKey().Sign(Bytes)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OnlineUpdateFailure,
    testing::Values(
        // The library of the same size, signed, in the place of the viewer.
        FailureCase{"file_served_under_another_name_of_the_same_size", TOnlineUpdate::Failed,
                    "Could Not verify Update:", "/qorbo/viewer/viewer.exe",
                    "its SHA-256 is not the one that the notice gives for viewer.exe",
                    [](OnlineUpdate& t) { ServeWithOwnSignature(t, Viewer + "viewer.exe", "LIBRAR"); }},
        // Yesterday's viewer, signed by yesterday's notice, for today's notice.
        FailureCase{"older_signed_version_of_the_file", TOnlineUpdate::Failed, "Could Not verify Update:",
                    "/qorbo/viewer/viewer.exe", "its SHA-256 is not the one that the notice gives for viewer.exe",
                    [](OnlineUpdate& t) {
                      t.PublishFiles({{"viewer.exe", "VIEWR2"}, {"lib.so", "LIBRAR"}}, "03.07.2012");
                      ServeWithOwnSignature(t, Viewer + "viewer.exe", "VIEWER");
                    }},
        FailureCase{"file_smaller_than_its_size", TOnlineUpdate::Failed, "Could Not verify Update:",
                    "/qorbo/viewer/viewer.exe", "the size does not match the notice",
                    [](OnlineUpdate& t) { t.server.route(Viewer + "viewer.exe", HttpRoute::Ok("VIEW")); }},
        FailureCase{"file_larger_than_its_size", TOnlineUpdate::Failed, "Could Not download Update:",
                    "/qorbo/viewer/viewer.exe", "too large: more than 6 bytes (127.0.0.1)",
                    [](OnlineUpdate& t) { t.server.route(Viewer + "viewer.exe", HttpRoute::Ok("VIEWER!")); }},
        FailureCase{"file_above_its_size_without_a_length", TOnlineUpdate::Failed, "Could Not download Update:",
                    "/qorbo/viewer/lib.so", "too large: more than 6 bytes (127.0.0.1)",
                    [](OnlineUpdate& t) {
                      HttpRoute file = HttpRoute::Ok("LIBRARY and more");
                      file.unsized = true;
                      t.server.route(Viewer + "lib.so", file);
                    }},
        FailureCase{"file_not_found", TOnlineUpdate::Failed, "Could Not download Update:", "/qorbo/viewer/viewer.exe",
                    "HTTP 404 (127.0.0.1)",
                    [](OnlineUpdate& t) { t.server.route(Viewer + "viewer.exe", HttpRoute::Status(404)); }},
        FailureCase{"file_redirected_to_http", TOnlineUpdate::Failed, "Could Not download Update:",
                    "/qorbo/viewer/viewer.exe", "redirected away from https (127.0.0.1)",
                    [](OnlineUpdate& t) {
                      t.plain.route(Viewer + "viewer.exe", HttpRoute::Ok("VIEWER"));
                      t.server.route(Viewer + "viewer.exe", HttpRoute::Redirect(t.plain.url(Viewer + "viewer.exe")));
                    }},
        // A notice of the earlier form, whose files could be any signed file of their size.
        FailureCase{"notice_without_sha256", TOnlineUpdate::Failed, "Could Not verify Update:", NoticeTarget,
                    "the notice gives no SHA-256 for lib.so",
                    [](OnlineUpdate& t) {
                      t.PublishNotice(Notice({TOnlineUpdate::ReleaseLine(1),
                                              NoticeLine("lib.so", "02.07.2012", "10:00:00", "6"),
                                              NoticeLine("viewer.exe", "02.07.2012", "10:00:00", "6")}));
                    }},
        // A notice signed before notices named their release.
        FailureCase{"notice_without_release", TOnlineUpdate::NoNotice, "Could Not check for Update:", NoticeTarget,
                    "the notice names no release",
                    [](OnlineUpdate& t) {
                      const auto lines = LinesOf(t.portalNotice);
                      std::string notice;
                      for (int i = 0; i < lines->Count(); ++i)
                        if (!TOnlineUpdate::IsReleaseLine((*lines)[i])) notice += (*lines)[i] + "\r\n";
                      t.PublishNotice(notice);
                    }},
        FailureCase{"bad_notice_signature", TOnlineUpdate::NoNotice, "Could Not check for Update:", NoticeTarget,
                    "the signature does not match",
                    [](OnlineUpdate& t) {
                      t.server.route(std::string(NoticeTarget) + ".sig", HttpRoute::Ok(TheKey().Sign("other notice")));
                    }},
        FailureCase{"notice_signed_with_another_key", TOnlineUpdate::NoNotice, "Could Not check for Update:",
                    NoticeTarget, "the signature does not match",
                    [](OnlineUpdate& t) {
                      t.server.route(std::string(NoticeTarget) + ".sig",
                                     HttpRoute::Ok(SignUpdate(NewUpdateSigningKey(), t.portalNotice)));
                    }},
        FailureCase{"missing_notice_signature", TOnlineUpdate::NoNotice, "Could Not check for Update:",
                    "/qorbo/install/qorboinstall.txt.sig", "HTTP 404 (127.0.0.1)",
                    [](OnlineUpdate& t) {
                      t.server.route(std::string(NoticeTarget) + ".sig", HttpRoute::Status(404));
                    }},
        FailureCase{"notice_not_found", TOnlineUpdate::NoNotice, "Could Not check for Update:", NoticeTarget,
                    "HTTP 404 (127.0.0.1)",
                    [](OnlineUpdate& t) { t.server.route(NoticeTarget, HttpRoute::Status(404)); }},
        FailureCase{"notice_redirected_to_http", TOnlineUpdate::NoNotice, "Could Not check for Update:",
                    NoticeTarget, "redirected away from https (127.0.0.1)",
                    [](OnlineUpdate& t) {
                      t.plain.route(NoticeTarget, HttpRoute::Ok(t.portalNotice));
                      t.server.route(NoticeTarget, HttpRoute::Redirect(t.plain.url(NoticeTarget)));
                    }},
        FailureCase{"notice_above_a_mebibyte", TOnlineUpdate::NoNotice, "Could Not check for Update:", NoticeTarget,
                    "too large: more than 1 MB (127.0.0.1)",
                    [](OnlineUpdate& t) { t.PublishNotice(std::string(TOnlineUpdate::MaxNoticeBytes + 1, '\n')); }},
        FailureCase{"signature_above_a_mebibyte", TOnlineUpdate::NoNotice, "Could Not check for Update:",
                    "/qorbo/install/qorboinstall.txt.sig", "too large: more than 1 MB (127.0.0.1)",
                    [](OnlineUpdate& t) {
                      HttpRoute signature = HttpRoute::Ok(std::string(TOnlineUpdate::MaxNoticeBytes + 1, 's'));
                      signature.unsized = true;
                      t.server.route(std::string(NoticeTarget) + ".sig", signature);
                    }}),
    [](const auto& i) { return std::string(i.param.name); });

// Neither the notice nor a file is fetched from the http host that a redirect names.
TEST_F(OnlineUpdate, AnHttpsPortalThatRedirectsToHttpIsNeverFollowed) {
  PublishFiles({{"viewer.exe", "VIEWER"}});
  plain.route(NoticeTarget, HttpRoute::Ok(portalNotice));
  server.route(NoticeTarget, HttpRoute::Redirect(plain.url(NoticeTarget)));
  EXPECT_EQ(Check(), TOnlineUpdate::NoNotice);
  PublishFiles({{"viewer.exe", "VIEWER"}});
  plain.route(Viewer + "viewer.exe", HttpRoute::Ok("VIEWER"));
  server.route(Viewer + "viewer.exe", HttpRoute::Redirect(plain.url(Viewer + "viewer.exe"), 301));
  EXPECT_EQ(Check(), TOnlineUpdate::Failed);
  EXPECT_EQ(plain.connections(), 0);
  EXPECT_EQ(Errors().size(), 2u);
  ExpectNothingStaged();
}

// The check at the start: a portal that takes the request and never answers holds
// the start for the wait, then the start goes on, having said so once.
TEST_F(OnlineUpdate, AtTheStartASilentServerIsGivenUpAfterTenSeconds) {
  HttpRoute silent = HttpRoute::Ok("never");
  silent.gate = "never";
  server.route(NoticeTarget, silent);
  TUpdateSetup setup = Setup();
  setup.NoticeWaitMs = TOnlineUpdate::StartWaitMs;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Check(setup), TOnlineUpdate::NoNotice);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(TOnlineUpdate::StartWaitMs - 100));
  EXPECT_LT(waited, std::chrono::milliseconds(TOnlineUpdate::StartWaitMs + 2000));
  EXPECT_EQ(Requested(), Texts{NoticeTarget});
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Could Not check for Update: \n\n" + server.url(NoticeTarget) + "\n\nno answer within 10 s");
  ExpectNothingStaged();
}

// Fault guarded: the notice was read whole before its check, however large.
TEST_F(OnlineUpdate, AnEndlessNoticeIsRefusedAtItsLimitWithoutWaitingForTheRest) {
  HttpRoute endless = HttpRoute::Ok(std::string(3 * TOnlineUpdate::MaxNoticeBytes, 'n'));
  endless.unsized = true;
  endless.stallAfter = 2 * TOnlineUpdate::MaxNoticeBytes;
  server.route(NoticeTarget, endless);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Check(), TOnlineUpdate::NoNotice);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(Requested(), Texts{NoticeTarget});
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_EQ(FilesIn(base / "portal"), Texts{});
}

TEST_F(OnlineUpdate, NamesThatLeaveTheFolderAreNeverFetched) {
  WriteTextFile(portal / "ok.bin", "OK");
  const std::string line = NoticeLine("ok.bin", "02.07.2012", "10:00:00", "2") + Separator + FileSha256(portal / "ok.bin");
  server.route(Viewer + "ok.bin", HttpRoute::Ok("OK"));
  PublishNotice(Notice({TOnlineUpdate::ReleaseLine(1), NoticeLine("../x", "02.07.2012", "10:00:00", "1"),
                        NoticeLine("a/b", "02.07.2012", "10:00:00", "1"),
                        NoticeLine("a\\b", "02.07.2012", "10:00:00", "1"), NoticeLine("", "02.07.2012", "10:00:00", "1"),
                        NoticeLine("..", "02.07.2012", "10:00:00", "1"), "no separators", line}));
  ASSERT_EQ(Check(), TOnlineUpdate::Asked);
  EXPECT_EQ(FilesIn(program / "UPDATE"), Texts{"ok.bin"});
  EXPECT_EQ(fetched, (Texts{NoticeTarget, std::string(NoticeTarget) + ".sig", Viewer + "ok.bin"}));
  EXPECT_EQ(Requested(), fetched);
}

TEST_F(OnlineUpdate, NoMeansNothingIsFetched) {
  boxes.answer = IDNO;
  PublishFiles({{"viewer.exe", "VIEWER"}});
  EXPECT_EQ(Check(), TOnlineUpdate::Asked);
  EXPECT_EQ(Boxes(243), 1);
  EXPECT_EQ(Requested(), (Texts{NoticeTarget, std::string(NoticeTarget) + ".sig"}));
  ExpectNothingStaged();
}

TEST_F(OnlineUpdate, NothingNewerAsksNothing) {
  PublishFiles({{"viewer.exe", "VIE"}}, "01.07.2012");
  EXPECT_EQ(Check(), TOnlineUpdate::NothingNew);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(program / "UPDATE"));
}

// The build's installed notice names no release: any signed release is later.
TEST_F(OnlineUpdate, TheBuildsInstalledNoticeTakesASignedNewerNotice) {
  const std::string notice = program / "qorboinstall.txt";
  std::filesystem::remove(notice);
  std::filesystem::copy_file(XLUMO_BIN_DIR "/qorboinstall.txt", notice);
  // Newer than the build's own xlumo.
  PublishFiles({{"xlumo", "VIEWER"}}, "31.12.2099");
  EXPECT_EQ(Check(), TOnlineUpdate::Asked);
  EXPECT_EQ(Boxes(243), 1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ReadTextFile(program / "UPDATE/xlumo"), "VIEWER");
  EXPECT_EQ(ReadTextFile(notice), portalNotice);
}

// Fault guarded: a replayed older signed notice listed for fetching the files that the
// installed notice does not name (an old plug-in), and without an installed notice
// every file.
TEST_F(OnlineUpdate, AnOlderNoticeIsRefusedWholeAndSaidOnce) {
  PublishFiles({{"viewer.exe", "VIEWER"}, {"plugin.so", "OLD PLUG-IN"}});
  const std::string older = portalNotice, olderSignature = portalSignature;
  ASSERT_EQ(Check(), TOnlineUpdate::Asked);
  // The next release drops the plug-in: the one staged before goes with it.
  PublishFiles({{"viewer.exe", "VIEWER 2"}}, "03.07.2012");
  ASSERT_GT(ReleaseOf(portalNotice), ReleaseOf(older));
  ASSERT_EQ(Check(), TOnlineUpdate::Asked);
  EXPECT_EQ(FilesIn(program / "UPDATE"), Texts{"viewer.exe"});
  const std::string installedNow = ReadTextFile(program / "qorboinstall.txt");
  EXPECT_EQ(installedNow, portalNotice);
  ASSERT_TRUE(Errors().empty());

  Serve(older, olderSignature);
  fetched.clear();
  EXPECT_EQ(Check(), TOnlineUpdate::NoNotice);
  EXPECT_EQ(fetched, (Texts{NoticeTarget, std::string(NoticeTarget) + ".sig"}));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Could Not check for Update: \n\n" + server.url(NoticeTarget) + "\n\nrelease " +
                             std::to_string(ReleaseOf(older)) + " of the notice is older than the installed release " +
                             std::to_string(ReleaseOf(installedNow)));
  EXPECT_EQ(FilesIn(program / "UPDATE"), Texts{"viewer.exe"});
  EXPECT_EQ(ReadTextFile(program / "UPDATE/viewer.exe"), "VIEWER 2");
  EXPECT_EQ(ReadTextFile(program / "qorboinstall.txt"), installedNow);
  EXPECT_EQ(Boxes(243), 2);
}

// The build describes the program folder: every file with its size, in the notice's format.
TEST(BuiltInstallNotice, DescribesTheFilesOfTheProgramFolder) {
  TStringList lines;
  lines.LoadFromFile(XLUMO_BIN_DIR "/qorboinstall.txt");
  std::map<std::string, std::string> entries;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = lines[i];
    entries[TOnlineUpdate::NoticeField(line, 0)] = line;
    EXPECT_EQ(TOnlineUpdate::NoticeField(line, 1).size(), 8u) << line;
    EXPECT_EQ(TOnlineUpdate::NoticeField(line, 2).size(), 6u) << line;
  }
  for (const char* name : {"xlumo", "download.so", "CalyxorV.so", "qorbo.ini"}) {
    ASSERT_EQ(entries.count(name), 1u) << name;
    EXPECT_EQ(TOnlineUpdate::NoticeSize(entries[name]), std::filesystem::file_size(XLUMO_BIN_DIR "/" + std::string(name)))
        << name;
  }
  EXPECT_EQ(entries.count("qorboinstall.txt"), 0u);
}

TEST_F(OnlineUpdate, TheShutDownStopsTheDownloadsAndStagesNothing) {
  PublishFiles({{"a.bin", "A"}, {"b.bin", "B"}});
  const TUpdateList list = TOnlineUpdate::ListUpdateFiles(*LinesOf(installed), *LinesOf(portalNotice));
  ASSERT_EQ(list.Files.size(), 2u);
  struct AbortAfterFirst : RecordedProgress {
    void ShowFile(const std::string& Url, const std::string& Target) override {
      RecordedProgress::ShowFile(Url, Target);
      AbortFlag = true;
    }
  } progress;
  EXPECT_FALSE(Update().DownloadUpdateFiles(list, portalNotice, progress));
  EXPECT_EQ(progress.files.size(), 1u);
  EXPECT_EQ(Requested(), Texts{Viewer + "a.bin"});
  EXPECT_EQ(FilesIn(program.path()), (Texts{"qorboinstall.txt", "vavurov"}));
  EXPECT_EQ(ReadTextFile(program / "qorboinstall.txt"), installed);
}

struct GaugeCase {
  const char* name;
  Texts files;
  std::vector<int32_t> values;
};
void PrintTo(const GaugeCase& c, std::ostream* os) { *os << c.name; }

class UpdateGauge : public OnlineUpdate, public testing::WithParamInterface<GaugeCase> {};

// The gauge stands one file behind, as it always did: after the last file it shows
// the files before it, and jumps to its maximum at the end.
TEST_P(UpdateGauge, StandsAtHundredPerFileFinishedBeforeTheCurrentOne) {
  std::map<std::string, std::string> files;
  for (const std::string& name : GetParam().files) files[name] = name;
  PublishFiles(files);
  const TUpdateList list = TOnlineUpdate::ListUpdateFiles(*LinesOf(installed), *LinesOf(portalNotice));
  RecordedProgress progress;
  ASSERT_TRUE(Update().DownloadUpdateFiles(list, portalNotice, progress));
  EXPECT_EQ(progress.values, GetParam().values);
  const std::string from = server.url(Viewer + list.Files[0].Name) + " > " + program.path() + "/UPDATE-";
  EXPECT_EQ(progress.files.front().substr(0, from.size()), from);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateGauge,
                         testing::Values(GaugeCase{"one_file", {"a.bin"}, {1, 100}},
                                         GaugeCase{"two_files", {"a.bin", "b.bin"}, {0, 100, 200}}),
                         [](const auto& i) { return std::string(i.param.name); });

struct DisabledCase {
  const char* name;
  const char* reason;
  const char* told;  // the start of what the user is told
  void (*change)(TUpdateSetup& Setup, const std::string& ProgramFolder);
};
void PrintTo(const DisabledCase& c, std::ostream* os) { *os << c.name; }

class UpdateOff : public OnlineUpdate, public testing::WithParamInterface<DisabledCase> {};

TEST_P(UpdateOff, MakesNoRequest) {
  TUpdateSetup setup = Setup();
  GetParam().change(setup, program.path() + "/");
  PublishFiles({{"viewer.exe", "VIEWER"}});
  TOnlineUpdate update = Update(setup);
  EXPECT_EQ(update.DisabledReason(), GetParam().reason);
  EXPECT_EQ(update.NotSetUpText("F").rfind(GetParam().told, 0), 0u) << update.NotSetUpText("F");
  EXPECT_EQ(update.CheckForUpdate(), TOnlineUpdate::NotSetUp);
  EXPECT_TRUE(fetched.empty());
  EXPECT_EQ(server.connections(), 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateOff,
    testing::Values(
        DisabledCase{"http_server", "the update server is not https", "UpServer ist keine https-Adresse (Abschnitt [WebPortal], gelesen aus F).",
                     [](TUpdateSetup& s, const std::string&) { s.UpServer = "http" + s.UpServer.substr(5); }},
        DisabledCase{"no_server", "no update server", "Es fehlt UpServer (", [](TUpdateSetup& s, const std::string&) { s.UpServer.clear(); }},
        DisabledCase{"no_key", "no valid update key", "Es fehlt UpdateKey (", [](TUpdateSetup& s, const std::string&) { s.UpdateKey.clear(); }},
        DisabledCase{"garbled_key", "no valid update key", "UpdateKey ist kein gültiger Schlüssel (",
                     [](TUpdateSetup& s, const std::string&) { s.UpdateKey = s.UpdateKey.substr(4); }},
        DisabledCase{"key_of_another_kind", "no valid update key", "UpdateKey ist kein gültiger Schlüssel (",
                     [](TUpdateSetup& s, const std::string&) { s.UpdateKey = X25519Key(); }},
        DisabledCase{"no_updater", "no updater in the program folder", "Im Programmordner fehlt das ausführbare Programm vavurov: /",
                     [](TUpdateSetup&, const std::string& p) { std::filesystem::remove(p + "vavurov"); }},
        DisabledCase{"updater_not_executable", "no updater in the program folder", "Im Programmordner fehlt das ausführbare Programm vavurov: /",
                     [](TUpdateSetup&, const std::string& p) { chmod((p + "vavurov").c_str(), 0644); }},
        DisabledCase{"no_program_folder", "the program folder is not writable", "Der Programmordner ist nicht beschreibbar: /",
                     [](TUpdateSetup& s, const std::string& p) { s.ProgramFolder = p + "missing/"; }},
        // Nothing would say what is installed: any signed notice, however old, would do.
        DisabledCase{"no_installed_notice", "no installed notice in the program folder", "Im Programmordner fehlt qorboinstall.txt: /",
                     [](TUpdateSetup&, const std::string& p) { std::filesystem::remove(p + "qorboinstall.txt"); }},
        DisabledCase{"installed_notice_is_a_folder", "no installed notice in the program folder", "Im Programmordner fehlt qorboinstall.txt: /",
                     [](TUpdateSetup&, const std::string& p) {
                       std::filesystem::remove(p + "qorboinstall.txt");
                       std::filesystem::create_directory(p + "qorboinstall.txt");
                     }}),
    [](const auto& i) { return std::string(i.param.name); });

// The main window's check runs with the https rule, whatever the settings say.
TEST_F(OnlineUpdate, TheMainWindowRefusesAPlainHttpServer) {
  PublishFiles({{"viewer.exe", "VIEWER"}});
  UpServer = plain.url("");
  UpdateKey = TheKey().updateKey;
  BaseDir = base / "portal";
  EXPECT_EQ(form->CheckForUpdate(), TOnlineUpdate::NotSetUp);
  EXPECT_EQ(form->CheckForUpdateAtStart(), TOnlineUpdate::NotSetUp);
  EXPECT_EQ(plain.connections(), 0);
  EXPECT_EQ(DownloadThread, nullptr);
  UpServer.clear();
  UpdateKey.clear();
  EXPECT_EQ(TNEWDATAFORM::GetProgramFolder(), GetExeFolder());
}

// Fault guarded: the empty update lines that every user's copy of the shipped file has
// hid the server and key that the operator put into the default file later.
TEST_F(OnlineUpdate, EmptyUserLinesTakeTheDefaultFilesServerAndKey) {
  CoreTempFolder settings;
  const std::string emptyLines = "[WebPortal]\nUpServer=\nUpdateKey=\n";
  WriteTextFile(settings / "user/qorbo.ini", emptyLines);
  WriteTextFile(settings / "program/qorbo.ini",
                "[WebPortal]\nUpServer=" + server.url("") + "\nUpdateKey=" + TheKey().updateKey + "\n");
  const TSettingsFile files(settings / "user", settings / "etc", settings / "program");
  files.LoadSettings(nullptr);
  TUpdateSetup setup = Setup();
  setup.UpServer = UpServer;
  setup.UpdateKey = UpdateKey;
  PublishFiles({{"viewer.exe", "VIEWER"}});
  EXPECT_EQ(Check(setup), TOnlineUpdate::Asked);
  EXPECT_EQ(FilesIn(program / "UPDATE"), Texts{"viewer.exe"});

  // Empty everywhere: the message says which settings are missing and where from.
  WriteTextFile(settings / "program/qorbo.ini", emptyLines);
  files.LoadSettings(nullptr);
  setup.UpServer = UpServer;
  setup.UpdateKey = UpdateKey;
  EXPECT_EQ(Update(setup).NotSetUpText("A, wo dort leer, aus B"),
            "Es fehlen UpServer und UpdateKey (Abschnitt [WebPortal], gelesen aus A, wo dort leer, aus B).");
  EXPECT_EQ(form->UpdateNotSetUpText(),
            LanguageText(263) + "\n\nEs fehlen UpServer und UpdateKey (Abschnitt [WebPortal], gelesen aus " +
                TSettingsFile().FileName() + ", wo dort leer, aus " + TSettingsFile().DefaultFileName() + ").");
  EXPECT_EQ(LanguageText(263), "Das Online-Update ist nicht eingerichtet.");
}

// A program folder on a read-only mount (an installed copy): made in a child process
// with a mount namespace of its own; skipped where that is not allowed.
TEST_F(OnlineUpdate, AReadOnlyProgramFolderMakesNoRequest) {
  PublishFiles({{"viewer.exe", "VIEWER"}});
  const TUpdateSetup setup = Setup();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char* folder = program.path().c_str();
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(folder, folder, nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      _exit(77);
    TOnlineUpdate update(setup, [](const std::string&, const std::string&, uint64_t, uint32_t) -> std::string {
      _exit(2);
    });
    const bool off = update.DisabledReason() == "the program folder is not writable";
    _exit(off && update.CheckForUpdate() == TOnlineUpdate::NotSetUp ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(server.connections(), 0);
}

// ---- the notice rules, without a portal ----

struct NewerCase {
  const char* name;
  std::string installed;
  std::string portal;
  bool newer;
};
void PrintTo(const NewerCase& c, std::ostream* os) { *os << c.name; }

class NewerEntry : public testing::TestWithParam<NewerCase> {};

TEST_P(NewerEntry, ComparesDateAndTimeOfTheSameNameCaseBlind) {
  const NewerCase& c = GetParam();
  EXPECT_EQ(TOnlineUpdate::IsNewerEntry((*LinesOf(c.portal))[0], *LinesOf(c.installed)), c.newer);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewerEntry,
    testing::Values(
        NewerCase{"one_second_later_other_case", NoticeLine("viewer.exe", "01.07.2012", "10:00:00", "500"),
                  NoticeLine("VIEWER.EXE", "01.07.2012", "10:00:01", "600"), true},
        NewerCase{"same_time", NoticeLine("viewer.exe", "01.07.2012", "10:00:00", "500"),
                  NoticeLine("VIEWER.EXE", "01.07.2012", "10:00:00", "600"), false},
        NewerCase{"new_year", NoticeLine("a.dll", "31.12.2011", "23:59:59", "1"),
                  NoticeLine("a.dll", "01.01.2012", "00:00:00", "1"), true},
        NewerCase{"installed_is_later", NoticeLine("a.dll", "01.01.2012", "00:00:00", "1"),
                  NoticeLine("a.dll", "31.12.2011", "23:59:59", "1"), false},
        NewerCase{"umlaut_case_blind", NoticeLine("\xC4rzte.txt", "01.01.2012", "00:00:00", "1"),
                  NoticeLine("\xE4rzte.txt", "01.01.2012", "00:00:00", "1"), false},
        NewerCase{"file_new_to_the_installed_notice", NoticeLine("a.dll", "01.01.2012", "00:00:00", "1"),
                  NoticeLine("b.dll", "01.01.2000", "00:00:00", "1"), true},
        NewerCase{"first_installed_entry_counts",
                  Notice({NoticeLine("a.dll", "01.01.2012", "00:00:00", "1"),
                          NoticeLine("A.DLL", "01.01.2010", "00:00:00", "1")}),
                  NoticeLine("a.dll", "01.01.2011", "00:00:00", "1"), false}),
    [](const auto& i) { return std::string(i.param.name); });

struct FieldCase {
  const char* name;
  std::string line;
  int n;
  const char* field;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class NoticeFields : public testing::TestWithParam<FieldCase> {};

TEST_P(NoticeFields, AreRearrangedFromWhatExists) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(TOnlineUpdate::NoticeField((*LinesOf(c.line))[0], c.n), c.field);
}

const std::string Full = NoticeLine("viewer.exe", "04.07.2012", "13:45:10", "1048576 bytes");

INSTANTIATE_TEST_SUITE_P(
    Table, NoticeFields,
    testing::Values(FieldCase{"name", Full, 0, "viewer.exe"}, FieldCase{"date", Full, 1, "20120704"},
                    FieldCase{"time", Full, 2, "134510"}, FieldCase{"size_is_the_rest", Full, 3, "1048576 bytes"},
                    FieldCase{"no_field_4", Full, 4, ""}, FieldCase{"no_field_minus_1", Full, -1, ""},
                    FieldCase{"short_date", NoticeLine("a", "4.7.12", "1", "2"), 1, ".14."},
                    FieldCase{"short_time", NoticeLine("a", "04.07.2012", "13:4", "2"), 2, "134"},
                    FieldCase{"size_before_a_sha256", Full + Separator + "AB12", 3, "1048576 bytes"},
                    FieldCase{"sha256", Full + Separator + "AB12", 4, "AB12"}, FieldCase{"no_field_5", Full, 5, ""},
                    FieldCase{"no_separators_name", "viewer.exe", 0, ""},
                    FieldCase{"no_separators_size", "viewer.exe", 3, ""},
                    // Fault guarded: a line ending after its time had no time.
                    FieldCase{"time_at_the_end", "a" + Separator + "04.07.2012" + Separator + "13:45:10", 2, "134510"},
                    FieldCase{"no_size_after_the_time", "a" + Separator + "04.07.2012" + Separator + "13:45:10", 3, ""},
                    FieldCase{"date_at_the_end", "a" + Separator + "04.07.2012", 1, "20120704"},
                    FieldCase{"name_before_a_last_separator", "a" + Separator, 0, "a"},
                    FieldCase{"release_line", "release=7", 0, ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(UpdateList, NewerFilesInNoticeOrderWithTheirSizesAndA64BitTotal) {
  const auto installed = LinesOf(Notice({NoticeLine("old.dll", "01.01.2012", "00:00:00", "1")}));
  const auto portal =
      LinesOf(Notice({TOnlineUpdate::ReleaseLine(1), NoticeLine("b.dll", "01.01.2012", "00:00:00", "3000000000"),
                      NoticeLine("old.dll", "01.01.2012", "00:00:00", "7"), "",
                      NoticeLine("a.dll", "01.01.2012", "00:00:00", "3000000000x"),
                      NoticeLine("c.dll", "01.01.2012", "00:00:00", "none")}));
  const TUpdateList list = TOnlineUpdate::ListUpdateFiles(*installed, *portal);
  Texts names;
  std::vector<uint64_t> sizes;
  for (const TUpdateFile& file : list.Files) {
    names.push_back(file.Name);
    sizes.push_back(file.Size);
  }
  EXPECT_EQ(names, (Texts{"b.dll", "a.dll", "c.dll"}));
  EXPECT_EQ(sizes, (std::vector<uint64_t>{3000000000u, 3000000000u, 0}));
  EXPECT_EQ(list.Total, 6000000000u);
}

struct ReleaseCase {
  const char* name;
  Texts installed;  // release lines of the installed notice, before viewer.exe of 01.07.2012
  Texts portal;     // release lines of the portal's, after viewer.exe of 02.07.2012 and plugin.so
  bool listed;      // both files
  const char* refused;
};
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class NoticeReleases : public testing::TestWithParam<ReleaseCase> {};

// Only a later release lists files; an older one, or one that cannot be read, is refused whole.
TEST_P(NoticeReleases, DecideWhetherTheNoticeListsAnything) {
  const ReleaseCase& c = GetParam();
  // The release line first in one notice and last in the other: it counts anywhere.
  Texts installed = c.installed;
  installed.push_back(NoticeLine("viewer.exe", "01.07.2012", "10:00:00", "6"));
  Texts portal{NoticeLine("viewer.exe", "02.07.2012", "10:00:00", "6"), NoticeLine("plugin.so", "01.01.2000", "10:00:00", "6")};
  portal.insert(portal.end(), c.portal.begin(), c.portal.end());
  const TUpdateList list = TOnlineUpdate::ListUpdateFiles(*LinesOf(Notice(installed)), *LinesOf(Notice(portal)));
  EXPECT_EQ(list.Files.size(), c.listed ? 2u : 0u);
  EXPECT_EQ(list.Refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoticeReleases,
    testing::Values(
        ReleaseCase{"later_release", {"release=6"}, {"release=7"}, true, ""},
        ReleaseCase{"compared_as_numbers", {"release=9"}, {"release=10"}, true, ""},
        ReleaseCase{"installed_notice_of_the_build", {}, {"release=1"}, true, ""},
        ReleaseCase{"same_release", {"release=6"}, {"release=6"}, false, ""},
        ReleaseCase{"older_release", {"release=6"}, {"release=5"}, false,
                    "release 5 of the notice is older than the installed release 6"},
        ReleaseCase{"no_release", {"release=6"}, {}, false, "the notice names no release"},
        ReleaseCase{"other_case_is_no_release", {}, {"Release=7"}, false, "the notice names no release"},
        ReleaseCase{"release_twice", {}, {"release=7", "release=8"}, false, "the release of the notice cannot be read"},
        ReleaseCase{"release_not_a_number", {}, {"release=7a"}, false, "the release of the notice cannot be read"},
        ReleaseCase{"release_empty", {}, {"release="}, false, "the release of the notice cannot be read"},
        ReleaseCase{"release_of_19_digits", {}, {"release=1000000000000000000"}, false,
                    "the release of the notice cannot be read"},
        ReleaseCase{"highest_release", {"release=6"}, {"release=999999999999999999"}, true, ""},
        ReleaseCase{"installed_release_unreadable", {"release=x"}, {"release=7"}, false,
                    "the release of the installed notice cannot be read"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(UpdateList, FromFilesNeedsAnInstalledNotice) {
  CoreTempFolder folder;
  WriteTextFile(folder / "portal.txt", Notice({"release=1", NoticeLine("a.dll", "01.01.2012", "00:00:00", "1")}));
  EXPECT_EQ(TOnlineUpdate::ListUpdateFiles(folder / "missing.txt", folder / "portal.txt").Refused,
            "no installed notice in the program folder");
  WriteTextFile(folder / "installed.txt", Notice({NoticeLine("b.dll", "01.01.2012", "00:00:00", "1")}));
  EXPECT_EQ(TOnlineUpdate::ListUpdateFiles(folder / "installed.txt", folder / "portal.txt").Files.size(), 1u);
  EXPECT_THROW(TOnlineUpdate::ListUpdateFiles(folder / "installed.txt", folder / "missing.txt"), EFOpenError);
}

struct SizeCase {
  const char* name;
  Texts sizes;
  const char* text;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class UpdateSizeText : public testing::TestWithParam<SizeCase> {};

TEST_P(UpdateSizeText, InTheUsersNotation) {
  FormatSettings = TFormatSettings();  // English: ',' groups thousands, '.' decimals
  Texts lines{TOnlineUpdate::ReleaseLine(1)};
  for (const std::string& size : GetParam().sizes) lines.push_back(NoticeLine("f" + size, "01.01.2012", "1", size));
  const TUpdateList list = TOnlineUpdate::ListUpdateFiles(TStringList(), *LinesOf(Notice(lines)));
  EXPECT_EQ(TOnlineUpdate::SizeText(list.Total), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateSizeText,
                         testing::Values(SizeCase{"three_files_just_over_a_megabyte", {"1000000", "48576", "1"},
                                                  "1.00 MB)"},
                                         SizeCase{"exactly_a_megabyte", {"1048576"}, "1,024.00 KB)"},
                                         SizeCase{"exactly_a_kilobyte", {"1024"}, "1,024.00 byte)"},
                                         SizeCase{"beyond_32_bits", {"3000000000", "3000000000"}, "5,722.05 MB)"}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- the progress window ----

// Forwards to the window and notes where the gauge's white bar ends at each step, on
// the top row of the bar area (above the caption's letters).
class WatchedWindow : public IUpdateProgress {
public:
  explicit WatchedWindow(TUpdateForm_& Window) : window(Window) {}
  void ShowProgress(int32_t Value) override {
    window.ShowProgress(Value);
    window.Repaint();
    const QImage& image = *window.BackBuffer();
    const TwGauge* gauge = window.gau_Update;
    const int y = gauge->Top() + 2, left = gauge->Left() + 2, right = gauge->Left() + gauge->Width() - 2;
    int x = left;
    while (x < right && (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) ++x;
    barEnds.push_back(x - left);
    if (getenv("UPDATE_SHOTS")) image.save(QString("/tmp/update-wt/update%1.png").arg(barEnds.size()));
    const QRgb p = image.pixel(right - 1, y);
    empty.push_back(RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p))));
  }
  void ShowFile(const std::string& Url, const std::string& Target) override { window.ShowFile(Url, Target); }
  TUpdateForm_& window;
  std::vector<int> barEnds;
  std::vector<COLORREF> empty;
};

TEST_F(OnlineUpdate, TheWindowShowsTheGaugeEmptyThenHalfThenFull) {
  PublishFiles({{"a.bin", std::string(1000, 'a')}, {"b.bin", std::string(2000, 'b')}});
  const TUpdateList list = TOnlineUpdate::ListUpdateFiles(*LinesOf(installed), *LinesOf(portalNotice));
  TUpdateForm_ window(nullptr);
  window.StartFiles(2, TOnlineUpdate::SizeText(list.Total));
  window.Show();
  EXPECT_EQ(window.Label1->Caption(), "Herunterladen der Dateien (2 Dateien, 2.93 KB)");
  EXPECT_EQ(window.Label2->Caption(), "Von:");
  EXPECT_EQ(window.Label4->Caption(), "Nach:");
  EXPECT_EQ(window.Label6->Caption(), "Online Update");

  WatchedWindow watched(window);
  ASSERT_TRUE(Update().DownloadUpdateFiles(list, portalNotice, watched));
  const int bar = window.gau_Update->Width() - 4;
  ASSERT_EQ(watched.barEnds.size(), 3u);
  EXPECT_EQ(watched.barEnds[0], 0);
  EXPECT_NEAR(watched.barEnds[1], bar / 2, 1);
  EXPECT_EQ(watched.barEnds[2], bar);
  EXPECT_EQ(watched.empty[0], COLORREF(ThemeColorDark));
  EXPECT_EQ(watched.empty[1], COLORREF(ThemeColorDark));
  EXPECT_EQ(window.gau_Update->CaptionText(), "100%");
  EXPECT_EQ(window.Label3->Caption(), server.url(Viewer + "b.bin"));
  // The white letters of the URL on the dark window.
  window.Repaint();
  int dark = 0, light = 0;
  for (int y = window.Label3->Top(); y < window.Label3->Top() + window.Label3->Height(); ++y)
    for (int x = window.Label3->Left(); x < window.Label3->Left() + window.Label3->Width(); ++x) {
      const QRgb p = window.BackBuffer()->pixel(x, y);
      dark += RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p))) == COLORREF(ThemeColorDark);
      light += qGray(p) > 128;
    }
  EXPECT_GT(light, 50);
  EXPECT_GT(dark, light);
  EXPECT_EQ(window.Label5->Caption().substr(0, program.path().size() + 8), program.path() + "/UPDATE-");
}

TEST_F(OnlineUpdate, TheWindowIsBorderlessWithRoundedTopCorners) {
  TUpdateForm_ window(nullptr);
  EXPECT_EQ(window.ClientWidth(), 449);
  EXPECT_EQ(window.ClientHeight(), 145);
  EXPECT_EQ(window.BorderStyle(), bsNone);
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(window.Handle(), region), RGN_ERROR);
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_FALSE(PtInRegion(region, 447, 1));
  EXPECT_TRUE(PtInRegion(region, 224, 0));
  EXPECT_TRUE(PtInRegion(region, 0, 144));
  EXPECT_TRUE(PtInRegion(region, 448, 144));
  DeleteObject(region);
  // The title strip is the gradient from the dark to the light theme colour; the body
  // is dark.
  window.Show();
  // 449 x 24 from the centre out: 12 rings, ring k in colour step k of 12.
  const auto step = [](int k, int shift) {
    const int a = (ThemeColorDark >> shift) & 0xFF, b = (ThemeColorLight >> shift) & 0xFF;
    return BYTE(a + MulDiv(k, b - a, 12));
  };
  for (int k : {0, 6, 11}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(PixelOf(window.wBlendPaint1, 224, k), RGB(step(k, 0), step(k, 8), step(k, 16)));
  }
  EXPECT_EQ(PixelOf(&window, 5, 140), COLORREF(ThemeColorDark));
}

TEST_F(OnlineUpdate, TheWindowIsTranslucentWhileItsTitleStripMovesIt) {
  NEWDATAFORM = form;
  form->RenderLib.BindPlatformEntries();
  TUpdateForm_ window(nullptr);
  window.Show();
  std::vector<double> opacity;
  SetMouseButtonSource([&] {
    opacity.push_back(window.Widget()->windowOpacity());
    return 0u;  // released at once: the move ends
  });
  window.Label6MouseDown(window.Label6, mbLeft, 0, 5, 5);
  SetMouseButtonSource(nullptr);
  form->RenderLib.ClearPlatformEntries();
  NEWDATAFORM = nullptr;
  ASSERT_FALSE(opacity.empty());
  EXPECT_NEAR(opacity.front(), 100.0 / 255, 0.01);
  EXPECT_DOUBLE_EQ(window.Widget()->windowOpacity(), 1.0);
  EXPECT_TRUE(window.Visible());
}

}  // namespace
