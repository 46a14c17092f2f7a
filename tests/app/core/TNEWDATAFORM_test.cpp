#include "DataformTestSupport.h"

#include "CommandText.h"
#include "CoreTestFiles.h"
#include "Dicom2.h"
#include "DicomFiles.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "Mystd.h"
#include "PendingForms.h"
#include "Settings.h"
#include "TDOWNPANELFORM.h"
#include "TFont.h"
#include "TTimer.h"
#include "ThemeColors.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using Calls = std::vector<std::string>;

std::string command(const std::string& rest) { return CommandPrefix + rest; }

class Dataform : public testing::Test {
protected:
  void SetUp() override {
    ResetCore();
    form = new RecordingDataform(nullptr);
    window = form->Handle();
  }
  void TearDown() override { delete form; }

  // Posts a command as the process's own senders do; it is handled at once.
  void post(const std::string& text) {
    ASSERT_TRUE(PostDataformCommand(text));
    Application->ProcessMessages();
  }
  // Sends a text as a second start does; whether the window took it. The window
  // carries it out once the start has its answer.
  LRESULT sendFromOutside(const std::string& text) {
    std::vector<char> data(text.begin(), text.end());
    data.push_back('\0');
    COPYDATASTRUCT record;
    record.cbData = static_cast<DWORD>(data.size());
    record.lpData = data.data();
    return SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
  }
  LRESULT handOver(const std::string& text) {
    const LRESULT taken = sendFromOutside(text);
    Application->ProcessMessages();
    return taken;
  }

  ScriptedMessageBoxes boxes;
  RecordingDataform* form = nullptr;
  HWND window = nullptr;
};

TEST_F(Dataform, IsTheInvisibleWindowThatASecondStartFinds) {
  EXPECT_EQ(form->ClassName(), "TNEWDATAFORM");
  EXPECT_EQ(FindWindow("TNEWDATAFORM", "xLumo"), window);
  form->SetBounds(10, 20, 300, 200);
  form->Show();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->BoundsRect(), TRect(0, 0, 0, 0));
}

TEST_F(Dataform, ShowsEveryHintOfTheProgramInItsLook) {
  ASSERT_NE(form->wHint1, nullptr);
  EXPECT_EQ(form->FindComponent("wHint1"), form->wHint1);
  EXPECT_EQ(form->wHint1->HighLightColor(), ThemeColorDark);
  EXPECT_EQ(form->wHint1->ShadowColor(), ThemeColorLight);
  EXPECT_EQ(form->wHint1->HintPosition(), hpNormal);
  EXPECT_EQ(form->wHint1->MoveBeforeOff(), 20);
  EXPECT_EQ(form->wHint1->Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(form->wHint1->Font()->Height(), -11);
  EXPECT_EQ(form->wHint1->Font()->Color(), clWhite);
  EXPECT_NE(dynamic_cast<TwHintWindow*>(Application->HintWindow()), nullptr);
}

TEST_F(Dataform, PathsPostedWhileAFolderOpensAreOpenedInOrderAfterIt) {
  form->onFolder = [](const std::string& folder) {
    if (folder != "/a") return;
    // While the first folder opens, two more arrive and messages are processed.
    PostDataformCommand(command("PATH:/b"));
    PostDataformCommand(command("path:/c"));
    Application->ProcessMessages();
  };
  post(command("PATH:/a"));
  ASSERT_TRUE(PumpUntil([] { return ListLoaded; }));
  // ListLoaded is set only once the queue is empty.
  EXPECT_EQ(form->calls, (Calls{"add /a", "add /b", "add /c"}));
  EXPECT_FALSE(PathQueueBusy);
  EXPECT_EQ(form->PathQueueCount(), 0);
}

// Fault: the box of a cancelled list opened while its folder was being listed, and the
// listing waited behind the box: the box spoke of a study the browser did not show. A
// box waits until the folders opening are listed, then the boxes come one by one.
TEST_F(Dataform, ABoxThatComesWhileAFolderOpensShowsOnceItIsListed) {
  size_t boxesWhileOpening = 99;
  form->onFolder = [&](const std::string& folder) {
    if (folder != "/a") return;
    PostDataformCommand(command("MESS:2 von 3 Bildern fehlen."));
    PostDataformCommand(command("PATH:/b"));
    PostDataformCommand(command("MESS:Kein Speicherplatz mehr"));
    Application->ProcessMessages();
    boxesWhileOpening = boxes.boxes.size();
  };
  post(command("PATH:/a"));
  ASSERT_TRUE(PumpUntil([] { return ListLoaded; }));
  EXPECT_EQ(boxesWhileOpening, 0u);
  EXPECT_EQ(form->calls, (Calls{"add /a", "add /b"}));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "2 von 3 Bildern fehlen.");
  EXPECT_EQ(boxes.boxes[1].text, "Kein Speicherplatz mehr");
  // With no folder opening, a box shows at once.
  post(command("MESS:Datei nicht gefunden"));
  ASSERT_EQ(boxes.boxes.size(), 3u);
}

TEST_F(Dataform, AFailingFolderDoesNotBlockTheNextOnes) {
  form->onFolder = [](const std::string& folder) {
    if (folder == "/a") {
      PostDataformCommand(command("PATH:/b"));
      Application->ProcessMessages();
      throw Exception("Ordner nicht lesbar");
    }
  };
  post(command("PATH:/a"));
  ASSERT_TRUE(PumpUntil([] { return ListLoaded; }));
  EXPECT_EQ(form->calls, (Calls{"add /a", "add /b"}));
  EXPECT_FALSE(PathQueueBusy);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Ordner nicht lesbar.");
  // A later PATH starts a new drain.
  ListLoaded = false;
  post(command("PATH:/c"));
  EXPECT_EQ(form->calls.back(), "add /c");
}

TEST_F(Dataform, ShutDownDuringTheDrainDropsTheRemainingFolders) {
  form->onFolder = [this](const std::string& folder) {
    if (folder != "/a") return;
    PostDataformCommand(command("PATH:/b"));
    PostMessage(window, WM_CLOSE, 0, 0);
    Application->ProcessMessages();
  };
  post(command("PATH:/a"));
  EXPECT_TRUE(AbortFlag);
  // The close waits until the folder's handler, which handled it in a loop of its
  // own, has returned; no further folder is added meanwhile.
  ASSERT_TRUE(PumpUntil([&] { return form->calls.size() >= 2; }));
  EXPECT_EQ(form->calls, (Calls{"add /a", "unload"}));
  EXPECT_EQ(form->PathQueueCount(), 0);
  EXPECT_FALSE(PathQueueBusy);
  EXPECT_TRUE(ListLoaded);
}

// Fault guarded: folders that a second start handed over while another one was opened
// were dropped by the close, although the start had been told yes.
TEST_F(Dataform, ACloseKeepsWhatASecondStartHandedOverForTheNextStart) {
  const std::string savedBase = BaseDir;
  CoreTempFolder base, cd, late;
  BaseDir = base.path();
  form->onFolder = [&](const std::string& folder) {
    if (folder != "/a") return;
    EXPECT_EQ(sendFromOutside("qorbo://PATH:" + cd.path()), TRUE);
    EXPECT_EQ(sendFromOutside(command("RUN1:/media/cd/ARCHIVE")), TRUE);
    // A folder of the download thread: dirs.txt names it already.
    PostDataformCommand(command("PATH:/c"));
    // Answered just before the close, which comes before it is carried out.
    EXPECT_EQ(sendFromOutside("qorbo://PATH:" + late.path()), TRUE);
    form->Close();
    Application->ProcessMessages();
  };
  post(command("PATH:/a"));
  ASSERT_TRUE(PumpUntil([&] { return std::count(form->calls.begin(), form->calls.end(), "unload") > 0; }));
  // As they were handed over, none carried out yet.
  EXPECT_EQ(ReadTextFile(base / "queue.txt"), "qorbo://PATH:" + cd.path() + "\r\n" +
                                                  command("RUN1:/media/cd/ARCHIVE") + "\r\nqorbo://PATH:" +
                                                  late.path() + "\r\n");

  // The next start opens them, in their order, and takes them once.
  AbortFlag = false;
  RecordingDataform next(nullptr);
  next.RunKeptCommands();
  EXPECT_EQ(next.calls, (Calls{"scan " + cd.path(), "scan /media/cd/ARCHIVE", "scan " + late.path()}));
  EXPECT_FALSE(FileExists(base / "queue.txt"));
  BaseDir = savedBase;
}

// What the queue file holds is carried out only as a second start's hand-over would be.
TEST_F(Dataform, KeptCommandsAreThoseASecondStartMayGiveCheckedAsItsAre) {
  const std::string savedBase = BaseDir;
  CoreTempFolder base, cd;
  BaseDir = base.path();
  std::string kept;
  for (const std::string& line :
       {command("MESS:Hallo"), command("WEBF:/tmp/list.txt"), command("DOWN_SHOW"), std::string("\tno link's list"),
        command("PATH:relative/CT"), command("PATH:" + cd / "fehlt"), command("PATH:" + cd.path()),
        std::string("qorbo://RUN1:/media/cd/ARCHIVE"), command("TEXT:https://portal.example/l.txt")})
    kept += line + "\r\n";
  WriteTextFile(base / "queue.txt", kept);
  form->RunKeptCommands();
  EXPECT_EQ(form->calls,
            (Calls{"scan " + cd.path(), "scan /media/cd/ARCHIVE", "text https://portal.example/l.txt"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Der Ordner existiert nicht: " + cd / "fehlt");
  EXPECT_EQ(form->DownloadPanel, nullptr);
  EXPECT_FALSE(FileExists(base / "queue.txt"));
  form->calls.clear();
  form->RunKeptCommands();
  EXPECT_TRUE(form->calls.empty());
  BaseDir = savedBase;
}

TEST_F(Dataform, ASecondStartMayOnlyOpenAFolderOrStartAPortalDownload) {
  CoreTempFolder cd;
  EXPECT_EQ(handOver("qorbo://PATH:" + cd.path()), TRUE);
  EXPECT_EQ(handOver("qorbo://TEXT:https://portal.example/inc/list7.txt"), TRUE);
  // The archive folder of the second start, which stands for its drive when it is missing.
  EXPECT_EQ(handOver(command("RUN1:/media/cd/ARCHIVE")), TRUE);
  for (const char* refused : {"qorbo://MESS:Hallo", "qorbo://WEBF:/tmp/list.txt", "qorbo://DOWN_SHOW",
                              "qorbo://QUEU:3", "qorbo://FDON:50"})
    handOver(refused);
  // The folder of a second start is scanned, never enrolled as a download folder.
  EXPECT_EQ(form->calls, (Calls{"scan " + cd.path(), "text https://portal.example/inc/list7.txt",
                                "scan /media/cd/ARCHIVE"}));
  EXPECT_EQ(StartPath, "/media/cd/ARCHIVE");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(form->DownloadPanel, nullptr);
  EXPECT_EQ(form->WebPortalDirList.Count(), 0);
  // Only a second start has an archive folder of its own to hand over.
  post(command("RUN1:/media/cd/ARCHIVE"));
  EXPECT_EQ(form->calls.size(), 3u);
}

// Fault guarded: a folder that does not exist got no word from a link, and the word
// "not understood" from the PATH switch. And the second start waited until the box was
// answered: it has its answer before the box opens.
TEST_F(Dataform, AFolderThatDoesNotExistIsReportedAndNotScanned) {
  CoreTempFolder folder;
  for (const std::string& text : {"qorbo://PATH:" + folder / "fehlt", command("PATH:" + folder / "fehlt")}) {
    boxes.boxes.clear();
    EXPECT_EQ(sendFromOutside(text), TRUE);
    EXPECT_TRUE(boxes.boxes.empty()) << "the box opened before the second start had its answer";
    Application->ProcessMessages();
    ASSERT_EQ(boxes.boxes.size(), 1u) << text;
    EXPECT_EQ(boxes.boxes[0].text, "Der Ordner existiert nicht: " + folder / "fehlt");
    EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
    EXPECT_EQ(boxes.boxes[0].type, MB_OK | MB_ICONERROR);
  }
  EXPECT_TRUE(form->calls.empty());
}

// Second starts one after the other have their answers at once; their folders are then
// opened in the order they came.
TEST_F(Dataform, SecondStartsAreAnsweredAtOnceAndTheirFoldersOpenedInOrder) {
  CoreTempFolder a, b;
  EXPECT_EQ(sendFromOutside("qorbo://PATH:" + a.path()), TRUE);
  EXPECT_EQ(sendFromOutside(command("PATH:" + b.path())), TRUE);
  EXPECT_TRUE(form->calls.empty());
  ASSERT_TRUE(PumpUntil([&] { return form->calls.size() == 2; }));
  EXPECT_EQ(form->calls, (Calls{"scan " + a.path(), "scan " + b.path()}));
}

TEST_F(Dataform, ACopyDataTextEndsAtItsByteCount) {
  // Guards against reading past cbData when the record's text has no terminating zero.
  CoreTempFolder folder;
  const std::string text = "qorbo://PATH:" + folder.path() + "/y";
  std::unique_ptr<char[]> data(new char[text.size()]);
  std::memcpy(data.get(), text.data(), text.size());
  COPYDATASTRUCT record;
  record.cbData = static_cast<DWORD>(text.size() - 2);
  record.lpData = data.get();
  SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
  data.reset();
  Application->ProcessMessages();
  EXPECT_EQ(form->calls, (Calls{"scan " + folder.path()}));
}

TEST_F(Dataform, DownloadPanelCommands) {
  post(command("DOWN_HIDE"));
  post(command("QUEU:1 von 3"));
  EXPECT_EQ(form->DownloadPanel, nullptr);

  post(command("DOWN_SHOW"));
  TDOWNPANELFORM* panel = form->DownloadPanel;
  ASSERT_NE(panel, nullptr);
  post(command("down_show"));
  EXPECT_EQ(form->DownloadPanel, panel);
  EXPECT_FALSE(panel->Visible());

  post(command("QUEU:2"));
  post(command("F1o2:1 von 4"));
  post(command("TREM:2.00 sec"));
  post(command("CSPE:12.50 kb/s"));
  post(command("DSTA:Download: Index Datei..."));
  EXPECT_EQ(panel->DOWNLOAD_QUEUE->Caption(), "2");
  EXPECT_EQ(panel->DOWNLOAD_OF->Caption(), "1 von 4");
  EXPECT_EQ(panel->DOWNLOAD_REMAIN->Caption(), "2.00 sec");
  EXPECT_EQ(panel->DOWN_SPEED->Caption(), "12.50 kb/s");
  EXPECT_EQ(panel->DOWNLOAD_STATUS->Caption(), "Download: Index Datei...");

  post(command("FDON:37.9"));
  EXPECT_EQ(panel->GAU_FILE->Percent(), 37);
  EXPECT_EQ(panel->GAU_FILE->Caption(), "37.9%%");
  EXPECT_EQ(panel->GAU_FILE->CaptionText(), "37.9%");
  post(command("FDON:viel"));
  EXPECT_EQ(panel->GAU_FILE->Percent(), 37);
  EXPECT_EQ(panel->GAU_FILE->Caption(), "37.9%%");

  post(command("PREM:50.00"));
  EXPECT_EQ(panel->GAU_COMPL->Percent(), 50);
  EXPECT_EQ(panel->GAU_COMPL->Caption(), "50.00%%");
  post(command("PREM:1e300"));
  EXPECT_EQ(panel->GAU_COMPL->Percent(), 50);
  EXPECT_EQ(form->calls, (Calls{"panels 50 50.00%%"}));

  post(command("DOWN_HIDE"));
  EXPECT_EQ(form->DownloadPanel, nullptr);
  post(command("FDON:10"));
}

TEST_F(Dataform, MessageTextAndPortalCommandsFromInside) {
  post(command("MESS:Datei nicht gefunden"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Datei nicht gefunden");
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
  EXPECT_EQ(boxes.boxes[0].type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
  post(command("WEBF:/home/arzt/.cache/xlumo/portal/list7.txt"));
  post(command("Text:https://portal.example/list8.txt"));
  post(command("FILE:/tmp/qorboinstall.txt"));
  post(command("xyz"));
  EXPECT_EQ(form->calls, (Calls{"webf list7.txt", "text https://portal.example/list8.txt"}));
}

TEST_F(Dataform, DragPositionsArriveAsSignedHalves) {
  SendMessage(window, WM_DATAFORM_SERIESDRAG, 0, MAKELPARAM(10, -10));
  SendMessage(window, WM_DATAFORM_SERIESDROP, 0, MAKELPARAM(-1920, 5));
  PostMessage(window, WM_DATAFORM_IMAGEDRAG, 0, MAKELPARAM(-32768, 32767));
  PostMessage(window, WM_DATAFORM_IMAGEDROP, 0, MAKELPARAM(0, -1));
  Application->ProcessMessages();
  EXPECT_EQ(form->calls, (Calls{"drag 10 -10 3344", "drag -1920 5 3346", "drag -32768 32767 3355",
                                "drag 0 -1 3356"}));
}

TEST_F(Dataform, NothingActsOnceTheShutDownBegan) {
  AbortFlag = true;
  post(command("PATH:/a"));
  post(command("DOWN_SHOW"));
  post(command("MESS:spät"));
  // A second start's link is refused, not taken and dropped: the start tries again.
  EXPECT_EQ(sendFromOutside("qorbo://TEXT:https://portal.example/x.txt"), FALSE);
  SendMessage(window, WM_DATAFORM_SERIESDROP, 0, MAKELPARAM(1, 1));
  // A handler that ends meanwhile opens no box: nobody is left to answer it.
  EXPECT_EQ(MessageBox(nullptr, "Die PDF-Datei wurde gespeichert", "xLumo - Info", MB_OK), IDOK);
  EXPECT_TRUE(form->calls.empty());
  EXPECT_EQ(form->DownloadPanel, nullptr);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(form->PathQueueCount(), 0);
}

// A close that comes while a handler shows a message box waits for the box and the
// handler: the handler may still use its windows after the box.
TEST_F(Dataform, ACloseDuringAMessageBoxShutsDownAfterTheHandlerHasReturned) {
  const auto unloaded = [this] { return std::count(form->calls.begin(), form->calls.end(), "unload") > 0; };
  class ClosingBox : public IMessageBoxBackend {
  public:
    explicit ClosingBox(std::function<void()> during) : m_during(std::move(during)) {}
    int Show(HWND, const std::string&, const std::string&, UINT) override {
      m_during();
      return IDOK;
    }

  private:
    std::function<void()> m_during;
  };
  bool unloadedInBox = true, unloadedAfterBox = true, done = false;
  ClosingBox box([&] {
    SendMessage(window, WM_CLOSE, 0, 0);
    unloadedInBox = unloaded();
  });
  IMessageBoxBackend* previous = SetMessageBoxBackend(&box);
  TTimer handler(nullptr);
  handler.SetInterval(1);
  handler.OnTimer = [&](TObject*) {
    handler.SetEnabled(false);
    MessageBox(nullptr, "Fehler", "xLumo - Err", MB_OK | MB_ICONERROR);
    unloadedAfterBox = unloaded();
    done = true;
  };
  ASSERT_TRUE(PumpUntil([&] { return done; }));
  SetMessageBoxBackend(previous);
  EXPECT_TRUE(AbortFlag);
  EXPECT_FALSE(unloadedInBox);
  EXPECT_FALSE(unloadedAfterBox);
  ASSERT_TRUE(PumpUntil(unloaded));
  EXPECT_EQ(std::count(form->calls.begin(), form->calls.end(), "unload"), 1);
}

// Forms that log when they are closed and freed.
std::vector<std::string> shutDownLog;

class LoggedForm : public TForm {
public:
  LoggedForm(TComponent* owner, std::string name) : TForm(owner), m_name(std::move(name)) {
    OnClose = [this](TObject*, TCloseAction&) {
      shutDownLog.push_back("close " + m_name + (AbortFlag ? "" : " before abort"));
    };
  }
  ~LoggedForm() override { shutDownLog.push_back("free " + m_name); }

private:
  std::string m_name;
};

TEST_F(Dataform, ShutDownFreesTheWindowsInItsOrder) {
  shutDownLog.clear();
  for (int entry = 10; entry < 24; ++entry)
    ControlTable[entry] = new LoggedForm(nullptr, "tool " + std::to_string(entry));
  MonitorCount = 2;
  for (int m = 0; m < 2; ++m) {
    const std::string n = std::to_string(m);
    MonitorList[m + 1] = std::make_unique<TMonitorRecord>();
    TForm* host = HostFormTable[m] = new LoggedForm(nullptr, "host " + n);
    ControlTable[m] = new LoggedForm(host, "toolbar " + n);
    PanelFormTable[m] = new LoggedForm(host, "panel " + n);
    for (int k = 0; k < 4; ++k) ViewportTable[m * 4 + k] = new LoggedForm(host, "viewport " + n + std::to_string(k));
    ReportFormTable[m] = new LoggedForm(host, "report " + n);
    PortalViewerTable[m] = new LoggedForm(host, "portal " + n);
    D3DFormTable[m] = new LoggedForm(host, "3d " + n);
  }

  form->Close();

  Calls expected;
  for (int entry : {11, 15, 12, 10, 13, 14, 21, 22, 23, 16, 17, 18, 19, 20}) {
    expected.push_back("close tool " + std::to_string(entry));
    expected.push_back("free tool " + std::to_string(entry));
  }
  for (const std::string n : {"0", "1"}) {
    for (const char* step :
         {"close 3d ", "free 3d ", "close report ", "free report ", "close portal "})
      expected.push_back(step + n);
    for (int k = 0; k < 4; ++k) {
      expected.push_back("close viewport " + n + std::to_string(k));
      expected.push_back("free viewport " + n + std::to_string(k));
    }
    for (const char* step : {"free panel ", "free toolbar ", "close host ", "free host ", "free portal "})
      expected.push_back(step + n);
  }
  EXPECT_EQ(shutDownLog, expected);
  EXPECT_EQ(form->calls, (Calls{"unload"}));
  for (TForm* entry : ControlTable) EXPECT_EQ(entry, nullptr);
  for (TForm* entry : ViewportTable) EXPECT_EQ(entry, nullptr);
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(HostFormTable[m], nullptr);
    EXPECT_EQ(PanelFormTable[m], nullptr);
    EXPECT_EQ(ReportFormTable[m], nullptr);
    EXPECT_EQ(PortalViewerTable[m], nullptr);
    EXPECT_EQ(D3DFormTable[m], nullptr);
    EXPECT_EQ(MonitorList[m + 1], nullptr);
  }
  // A second close does not run the shut-down again.
  form->Close();
  EXPECT_EQ(form->calls, (Calls{"unload"}));
}

struct PortalCase {
  const char* name;
  bool portalMode;
  int32_t maxDownloads;
  bool deleted;
};
void PrintTo(const PortalCase& c, std::ostream* os) { *os << c.name; }

class PortalShutDown : public Dataform, public testing::WithParamInterface<PortalCase> {};

TEST_P(PortalShutDown, DeletesTheDownloadFoldersOnlyWhenNoneAreKept) {
  const PortalCase& c = GetParam();
  CoreTempFolder base;
  WriteTextFile(base / "dirs.txt", base / "a\r\n");
  BaseDir = base.path();
  PortalMode = c.portalMode;
  MaxDownloads = c.maxDownloads;
  form->WebPortalDirList.Add(base / "a");
  form->WebPortalDirList.Add(base / "b");
  // Read from dirs.txt, and "c" not yet opened when the close came.
  form->WebPortalLoadList.Add(base / "a");
  form->WebPortalLoadList.Add(base / "c");
  form->Close();
  if (c.deleted) {
    EXPECT_EQ(form->calls,
              (Calls{"delete " + base / "a", "delete " + base / "b", "delete " + base / "c", "unload"}));
    EXPECT_FALSE(FileExists(base / "dirs.txt"));
  } else {
    EXPECT_EQ(form->calls, (Calls{"unload"}));
    EXPECT_TRUE(FileExists(base / "dirs.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PortalShutDown,
                         testing::Values(PortalCase{"portal_keep_none", true, 0, true},
                                         PortalCase{"portal_keep_two", true, 2, false},
                                         PortalCase{"portal_negative_limit", true, -1, false},
                                         PortalCase{"not_portal", false, 0, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DataformMain, TheApplicationEndsWhenTheMainWindowCloses) {
  ResetCore();
  // The start screen provides the user's files: in a folder of the test.
  CoreTempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  // The forms of a start, as the process entry creates them.
  Application->CreateForm(NEWDATAFORM);
  Application->CreateForm(StartScreen);
  // Only the close is under test: the start-up that the start screen's timer runs
  // would stop at the missing libraries with a message box on a slow machine.
  StartScreen->StartTimer->SetEnabled(false);
  Application->CreateForm(ColorSet);
  Application->CreateForm(d3dPalSelection);
  Application->CreateForm(::EncDiag);
  ASSERT_NE(NEWDATAFORM, nullptr);
  PostMessage(NEWDATAFORM->Handle(), WM_CLOSE, 0, 0);
  Application->Run();
  EXPECT_TRUE(AbortFlag);
  EXPECT_EQ(NEWDATAFORM, nullptr);
}

TEST(DataformMain, TheShutDownUnloadsTheLibraries) {
  // Kept loaded by the test, so that the leak check can still name its frames.
  static const HMODULE keepLoaded = LoadLibrary(XLUMO_BIN_DIR "/CalyxorV.so");
  ASSERT_NE(keepLoaded, nullptr);
  ResetCore();
  TNEWDATAFORM form(nullptr);
  ASSERT_TRUE(form.RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll"));
  ASSERT_GT(form.RenderLib.BindEntries(), 0);
  // An image in the store: its parse goes while the library is still there.
  ASSERT_EQ(form.Store.AllocStore(), kStoreOk);
  form.RenderLib.WireStore(form.Store);
  dicomfiles::TempFolder folder;
  ASSERT_TRUE(dicomfiles::write(dicomfiles::Image(), folder / "ct.dcm"));
  form.Loader.LoadSeries(nullptr, 0, 0, {{folder / "ct.dcm", false}});
  ASSERT_TRUE(form.Store.IsSeriesSlotUsed(0));
  form.Close();
  EXPECT_EQ(form.RenderLib.hRenderLib, nullptr);
  EXPECT_EQ(form.RenderLib.Entries.P_GetDOString, nullptr);
  EXPECT_FALSE(form.Store.IsSeriesSlotUsed(0));
  EXPECT_EQ(form.Store.RenderEntries.P_FreeOffisDataset, nullptr);
}

}  // namespace
