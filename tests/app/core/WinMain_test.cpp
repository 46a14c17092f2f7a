#include "WinMain.h"

#include "CoreTestFiles.h"
#include "DataformTestSupport.h"
#include "WinApi.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

struct UpdateCase {
  const char* name;
  std::vector<const char*> folders;  // inside UPDATE
  std::vector<const char*> files;    // inside UPDATE
  bool makeUpdateFolder;
  bool pending;
};
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class UpdateFolder : public testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateFolder, IsPendingWhenItHoldsAnEntryThatIsNoFolder) {
  const UpdateCase& c = GetParam();
  CoreTempFolder program;
  if (c.makeUpdateFolder) fs::create_directory(program / "UPDATE");
  for (const char* folder : c.folders) fs::create_directories(program / (std::string("UPDATE/") + folder));
  for (const char* file : c.files) WriteTextFile(program / (std::string("UPDATE/") + file), "neu");
  EXPECT_EQ(IsUpdatePendingIn(program.path() + "/"), c.pending);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFolder,
    testing::Values(UpdateCase{"no_folder", {}, {}, false, false},
                    UpdateCase{"empty", {}, {}, true, false},
                    UpdateCase{"only_sub_folders", {"data", ".hidden"}, {}, true, false},
                    UpdateCase{"file_in_sub_folder_only", {"data"}, {"data/x.dll"}, true, false},
                    UpdateCase{"file", {"data"}, {"xlumo"}, true, true},
                    UpdateCase{"hidden_file", {}, {".version"}, true, true}),
    [](const auto& i) { return std::string(i.param.name); });

const QString kXlumo = QStringLiteral(XLUMO_BIN_DIR "/xlumo");

// Processes of the viewer that share a per-user runtime folder with this test.
class TwoStarts : public testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
    ResetCore();
  }
  void TearDown() override {
    for (auto& p : m_processes) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(30000);
      }
    }
  }
  QProcess* start(const QString& program, const QStringList& args) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_runtime.path()));
    // The viewer's settings go to a folder of the test, never to the user's.
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_runtime / "config"));
    env.insert("XDG_CACHE_HOME", QString::fromStdString(m_runtime / "cache"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->start(program, args);
    m_processes.emplace_back(p);
    return p;
  }
  // Runs a start to its end, serving this process's windows meanwhile; its exit code.
  int run(const QString& program, const QStringList& args) {
    QProcess* p = start(program, args);
    if (!PumpUntil([&] { return p->state() == QProcess::NotRunning; })) return -1;
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
  }
  // Waits until a viewer process shows the main window of the running instance.
  static bool instanceAnswers() {
    return PumpUntil([] { return FindWindow("TNEWDATAFORM", "xLumo") != nullptr; });
  }

  CoreTempFolder m_runtime;
  std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(TwoStarts, ASecondStartHandsEachArgumentToTheRunningInstance) {
  ASSERT_NE(CreateMutex(nullptr, TRUE, "xLumo"), nullptr);
  ASSERT_EQ(GetLastError(), 0u);
  RecordingDataform form(nullptr);
  form.HandleNeeded();

  EXPECT_EQ(run(kXlumo, {"qorbo://PATH:/media/cd", "qorbo://TEXT:https://portal.example/list7.txt",
                         "qorbo://MESS:x"}),
            0);
  EXPECT_EQ(form.records, (Calls{"23 0", "46 0", "15 0"}));
  EXPECT_EQ(form.calls, (Calls{"scan /media/cd", "text https://portal.example/list7.txt"}));
  // Without arguments nothing is sent.
  EXPECT_EQ(run(kXlumo, {}), 0);
  EXPECT_EQ(form.records.size(), 3u);
}

TEST_F(TwoStarts, ASecondStartEndsWith10WhileTheInstanceHasNoMainWindow) {
  ASSERT_NE(CreateMutex(nullptr, TRUE, "xLumo"), nullptr);
  EXPECT_EQ(run(kXlumo, {"qorbo://PATH:/media/cd"}), 10);
}

TEST_F(TwoStarts, TheViewerStartsOnceAndTakesTheArgumentsOfTheNextStart) {
  start(kXlumo, {});
  ASSERT_TRUE(instanceAnswers());
  EXPECT_EQ(run(kXlumo, {"qorbo://PATH:/media/cd"}), 0);
  EXPECT_EQ(run(kXlumo, {}), 0);
  EXPECT_EQ(m_processes.front()->state(), QProcess::Running);
}

// A program folder of its own holding a copy of the viewer, for the updater.
class UpdateStart : public TwoStarts {
protected:
  void SetUp() override {
    TwoStarts::SetUp();
    fs::copy_file(XLUMO_BIN_DIR "/xlumo", m_program / "xlumo");
    fs::create_directories(m_program / "UPDATE");
    WriteTextFile(m_program / "UPDATE/xlumo", "neu");
  }
  void writeUpdater(const std::string& script) {
    WriteTextFile(m_program / "vavurov", script);
    fs::permissions(m_program / "vavurov", fs::perms::owner_all);
  }
  QString program() const { return QString::fromStdString(m_program / "xlumo"); }

  CoreTempFolder m_program;
};

TEST_F(UpdateStart, APendingUpdateStartsOnlyTheUpdater) {
  writeUpdater("#!/bin/sh\n{ pwd; echo \"$#\"; printf '%s\\n' \"$@\"; } > updater.tmp\nmv updater.tmp updater.log\n");
  EXPECT_EQ(run(program(), {"qorbo://RUN1:", "zweites Argument"}), 0);
  ASSERT_TRUE(PumpUntil([&] { return FileExists(m_program / "updater.log"); }));
  EXPECT_EQ(ReadTextFile(m_program / "updater.log"), m_program.path() + "\n1\nqorbo://RUN1:\n");
  EXPECT_EQ(FindWindow("TNEWDATAFORM", "xLumo"), nullptr);
}

TEST_F(UpdateStart, WithoutAWorkingUpdaterTheViewerStarts) {
  start(program(), {"qorbo://RUN1:"});
  ASSERT_TRUE(instanceAnswers());
}

TEST_F(UpdateStart, AnUpdaterThatCannotRunLetsTheViewerStart) {
  writeUpdater("kein Programm\n");
  start(program(), {});
  ASSERT_TRUE(instanceAnswers());
}

}  // namespace
