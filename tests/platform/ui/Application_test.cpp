#include "MessageBox.h"
#include "StderrCapture.h"
#include "SysUtils.h"
#include "TForm.h"
#include "TScreen.h"
#include "TThread.h"
#include "TTimer.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"
#include "WinApi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the steps one per timer tick while the message loop runs.
class Script {
public:
  explicit Script(std::vector<std::function<void()>> steps) : m_steps(std::move(steps)), m_timer(nullptr) {
    m_timer.SetInterval(1);
    m_timer.OnTimer = [this](TObject*) {
      if (m_next < m_steps.size()) m_steps[m_next++]();
    };
  }

private:
  std::vector<std::function<void()>> m_steps;
  size_t m_next = 0;
  TTimer m_timer;
};

// Each test runs Application->Run, which ends the message loop for good, so each runs
// in a process of its own.
class ApplicationDeathTest : public testing::Test {
protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ApplicationDeathTest, RunEndsOnlyWhenTheMainFormCloses) {
  auto body = [] {
        TForm* main = nullptr;
        TForm* other = nullptr;
        Application->CreateForm(main);
        Application->CreateForm(other);
        bool ok = Application->MainForm() == main;
        other->SetBounds(0, 0, 50, 50);
        other->Show();
        const HWND mainHandle = main->Handle();
        bool otherClosed = false;
        Script script({[&] { other->Close(); },
                       [&] {
                         otherClosed = !other->Visible();
                         PostMessage(mainHandle, WM_CLOSE, 0, 0);
                       }});
        Application->Run();
        ok = ok && otherClosed && Application->Terminated();
        // The forms are gone and nothing more is queued.
        ok = ok && !IsWindow(mainHandle) && Screen->FormCount() == 0;
        std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationDeathTest, AfterRunPostsFailAndSynchronizeReturnsWithoutRunning) {
  auto body = [] {
        TForm* main = nullptr;
        Application->CreateForm(main);
        TForm keep(nullptr);
        const HWND h = keep.Handle();
        std::atomic<bool> waiting{false}, ran{false}, returned{false};
        // A thread that waits in Synchronize while the loop ends is released.
        std::thread blocked([&] {
          waiting = true;
          TThread::Synchronize(nullptr, [&] {
            Sleep(0);
            ran = true;
          });
          returned = true;
        });
        Script script({[&] {
          while (!waiting) Sleep(1);
          Sleep(20);  // let the thread enter the wait; either way it must not hang
          Application->Terminate();
        }});
        Application->Run();
        blocked.join();
        bool ok = returned;
        bool ranLater = false;
        std::thread late([&] { TThread::Synchronize(nullptr, [&] { ranLater = true; }); });
        late.join();
        ok = ok && !ranLater && !PostMessage(h, WM_USER, 0, 0);
        (void)ran;
        std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationDeathTest, RunWithoutMainFormReturnsAtOnce) {
  auto body = [] {
        Application->Run();
        std::_Exit(0);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

// The session's end (SIGTERM) and Ctrl+C (SIGINT) close the main form as its close
// button does: the process lives on, its close handler runs and the loop ends; after
// Run they end the process as usual.
TEST_F(ApplicationDeathTest, SessionEndSignalsCloseTheMainForm) {
  for (int sig : {SIGTERM, SIGINT}) {
    auto body = [sig] {
      TForm* main = nullptr;
      Application->CreateForm(main);
      static bool closed = false;
      main->OnClose = [](TObject*, TCloseAction&) { closed = true; };
      Script script({[sig] { raise(sig); }});
      Application->Run();
      struct sigaction after {};
      sigaction(sig, nullptr, &after);
      std::_Exit(closed && after.sa_handler == SIG_DFL ? 0 : 1);
    };
    EXPECT_EXIT(body(), testing::ExitedWithCode(0), "") << sig;
  }
}

TEST_F(ApplicationDeathTest, TerminateEndsAModalLoopWithCancel) {
  auto body = [] {
        TForm* main = nullptr;
        Application->CreateForm(main);
        int result = -1;
        Script script({[&] {
          TForm dialog(nullptr);
          dialog.SetBounds(0, 0, 40, 40);
          Script inner({[&] { Application->Terminate(); }});
          result = dialog.ShowModal();
        }});
        Application->Run();
        std::_Exit(result == mrCancel ? 0 : 1);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

TEST(Forms, ZeroSizeFormIsNeverMappedButFollowsShow) {
  TForm form(nullptr);
  int shows = 0;
  form.OnShow = [&](TObject*) { ++shows; };
  form.SetBounds(0, 0, 0, 0);
  form.Show();
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(shows, 1);
  EXPECT_FALSE(form.Widget()->isVisible());
  form.SetBounds(5, 5, 30, 20);
  EXPECT_TRUE(form.Widget()->isVisible());
  form.SetWidth(0);
  EXPECT_FALSE(form.Widget()->isVisible());
  EXPECT_EQ(form.Width(), 0);
  form.Hide();
  EXPECT_FALSE(form.Visible());
}

TEST(Forms, ShowModalReturnsTheModalResultAndCloseQueryCanRefuse) {
  TForm dialog(nullptr);
  dialog.SetBounds(0, 0, 60, 40);
  int queries = 0;
  dialog.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
  TTimer timer(nullptr);
  timer.SetInterval(1);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) {
    if (!dialog.Modal()) return;
    ++ticks;
    if (ticks == 1) dialog.SetModalResult(mrOk);   // refused by OnCloseQuery
    if (ticks == 2) dialog.SetModalResult(mrYes);  // accepted
  };
  EXPECT_EQ(dialog.ShowModal(), mrYes);
  EXPECT_EQ(queries, 2);
  EXPECT_FALSE(dialog.Visible());

  ticks = 10;
  timer.OnTimer = [&](TObject*) {
    if (dialog.Modal()) dialog.Close();
  };
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

TEST(Forms, ReleaseFreesTheFormAfterItsHandlerReturned) {
  auto* form = new TForm(nullptr);
  bool destroyed = false;
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  form->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  form->Close();
  EXPECT_FALSE(destroyed);
  ASSERT_TRUE(PumpUntil([&] { return destroyed; }));
}

// Fault: a form released while one of its handlers waited in a message loop (a panel's
// click that let events run, and a command among them freed the panel) was freed under
// that handler. It goes once no loop is nested.
TEST(Forms, ReleaseWaitsForTheHandlersThatWaitInANestedLoop) {
  auto* form = new TForm(nullptr);
  bool destroyed = false;
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  bool goneDuringHandler = true;
  TTimer handler(nullptr), command(nullptr);
  command.SetEnabled(false);
  for (TTimer* t : {&handler, &command}) t->SetInterval(1);
  command.OnTimer = [&](TObject*) {
    command.SetEnabled(false);
    form->Hide();
    form->Release();
  };
  handler.OnTimer = [&](TObject*) {
    handler.SetEnabled(false);
    command.SetEnabled(true);
    PumpUntil([&] { return destroyed; }, 400);
    goneDuringHandler = destroyed;
  };
  ASSERT_TRUE(PumpUntil([&] { return !handler.Enabled() && !command.Enabled() && destroyed; }));
  EXPECT_FALSE(goneDuringHandler);
}

TEST(Forms, OwnerFreesOwnedComponentsAndFindComponentIgnoresCase) {
  auto* owner = new TForm(nullptr);
  auto* child = new TForm(owner);
  child->Name = "labCW1";
  bool childGone = false;
  child->OnDestroy = [&](TObject*) { childGone = true; };
  EXPECT_EQ(owner->FindComponent("LABcw1"), child);
  EXPECT_EQ(owner->FindComponent("nothing"), nullptr);
  delete owner;
  EXPECT_TRUE(childGone);
}

TEST(Forms, ParentKeepsChildrenInOrderAndLetsThemGoWithoutFreeingThem) {
  TForm parent(nullptr);
  auto* a = new TWinControl(&parent);
  auto* b = new TWinControl(&parent);
  a->SetParent(&parent);
  b->SetParent(&parent);
  ASSERT_EQ(parent.ControlCount(), 2);
  EXPECT_EQ(parent.Controls(0), a);
  EXPECT_EQ(parent.Controls(1), b);
  delete a;
  ASSERT_EQ(parent.ControlCount(), 1);
  EXPECT_EQ(parent.Controls(0), b);
  EXPECT_EQ(b->Parent(), &parent);
}

// Records whether its parent still existed when it went.
class ParentProbe : public TWinControl {
public:
  ParentProbe(TComponent* Owner, bool& HadParent) : TWinControl(Owner), FHadParent(HadParent) {}
  ~ParentProbe() override { FHadParent = Parent() != nullptr; }

private:
  bool& FHadParent;
};

TEST(Forms, AWindowGoesAfterItsChildrenAndTakesTheFocusOutOfItsTopLevelFirst) {
  auto* form = new TForm(nullptr);
  form->SetBounds(10, 10, 200, 100);
  auto* panel = new TWinControl(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 100, 100);
  bool hadParent = false;
  // Owned by the form, placed in the panel.
  auto* inner = new ParentProbe(form, hadParent);
  inner->Name = "inner";
  inner->SetParent(panel);
  inner->SetBounds(0, 0, 50, 50);
  inner->SetTabStop(true);
  form->Show();
  inner->SetFocus();
  const QWidget* innerWidget = inner->Widget();
  ASSERT_EQ(form->Widget()->focusWidget(), innerWidget);

  delete panel;
  EXPECT_TRUE(hadParent);
  EXPECT_EQ(form->FindComponent("inner"), nullptr);
  EXPECT_NE(form->Widget()->focusWidget(), innerWidget);
  EXPECT_EQ(form->ControlCount(), 0);
  delete form;
}

TEST(Forms, InNestedLoopTellsAHandlerThatAnotherWaitsInAMessageLoopBelowIt) {
  std::vector<bool> nested;
  TTimer outer(nullptr), inner(nullptr);
  inner.SetEnabled(false);
  for (TTimer* t : {&outer, &inner}) t->SetInterval(1);
  inner.OnTimer = [&](TObject*) {
    inner.SetEnabled(false);
    nested.push_back(Application->InNestedLoop());
  };
  outer.OnTimer = [&](TObject*) {
    outer.SetEnabled(false);
    nested.push_back(Application->InNestedLoop());
    inner.SetEnabled(true);
    // The outer handler waits for the inner one in a loop of its own.
    PumpUntil([&] { return nested.size() == 2; });
  };
  EXPECT_FALSE(Application->InNestedLoop());
  // Without Run, the outermost ProcessMessages is the main loop.
  ASSERT_TRUE(PumpUntil([&] { return nested.size() == 2; }));
  EXPECT_EQ(nested, (std::vector<bool>{false, true}));
}

// A message box (the test's answering one or Qt's) and a modal form are loops of their
// own: what runs while they are open learns that a handler waits below it.
TEST(Forms, InNestedLoopCountsMessageBoxesAndDialogs) {
  class Recording : public IMessageBoxBackend {
  public:
    int Show(HWND, const std::string&, const std::string&, UINT) override {
      nested = Application->InNestedLoop();
      return IDOK;
    }
    bool nested = false;
  };
  struct Case {
    const char* name;
    std::function<bool()> open;  // opens one from a handler; whether it was nested there
  };
  const std::vector<Case> cases{
      {"answered_box",
       [] {
         Recording recording;
         IMessageBoxBackend* previous = SetMessageBoxBackend(&recording);
         MessageBox(nullptr, "Text", "Caption", MB_OK);
         SetMessageBoxBackend(previous);
         return recording.nested;
       }},
      {"qt_box",
       [] {
         IMessageBoxBackend* previous = SetMessageBoxBackend(nullptr);
         bool nested = false;
         QTimer::singleShot(20, [&] {
           nested = Application->InNestedLoop();
           if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
         });
         MessageBox(nullptr, "Text", "Caption", MB_OK);
         SetMessageBoxBackend(previous);
         return nested;
       }},
      {"modal_form",
       [] {
         TForm dialog(nullptr);
         dialog.SetBounds(0, 0, 40, 40);
         bool nested = false;
         QTimer::singleShot(20, [&] {
           nested = Application->InNestedLoop();
           dialog.SetModalResult(mrOk);
         });
         return dialog.ShowModal() == mrOk && nested;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTimer handler(nullptr);
    handler.SetInterval(1);
    bool done = false, nested = false;
    handler.OnTimer = [&](TObject*) {
      handler.SetEnabled(false);
      nested = c.open();
      done = true;
    };
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_TRUE(nested);
    EXPECT_FALSE(Application->InNestedLoop());
  }
}

TEST(Forms, MinimizeAndRestoreActOnTheVisibleForms) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 50, 50);
  form.Show();
  Application->Minimize();
  EXPECT_EQ(form.WindowState(), wsMinimized);
  Application->Restore();
  EXPECT_EQ(form.WindowState(), wsNormal);
}

// Fault: a taskbar's restore of one viewer window left the program's others minimised;
// then the others took the activation from it. Minimised together, the restore of one
// by the window system brings back all, and that one keeps the activation; one
// minimised by itself comes back alone.
TEST(Forms, TheRestoreOfOneWindowRestoresAllThatWereMinimisedTogether) {
  TForm viewer0(nullptr), viewer1(nullptr), tool(nullptr);
  for (TForm* f : {&viewer0, &viewer1, &tool}) {
    f->SetBounds(0, 0, 50, 50);
    f->Show();
  }
  Application->Minimize();
  EXPECT_TRUE(Application->Minimized());
  viewer1.Widget()->setWindowState(Qt::WindowNoState);  // as the window system reports it
  for (TForm* f : {&viewer0, &viewer1, &tool}) EXPECT_EQ(f->WindowState(), wsNormal);
  EXPECT_FALSE(Application->Minimized());
  EXPECT_EQ(Screen->ActiveForm(), &viewer1);
  // The window manager activates another window as it comes back, after the one the
  // user brought back: the activation returns, a few times at most.
  for (int i = 0; i < 6; ++i) {
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(viewer0.Widget(), &activate);
    EXPECT_EQ(Screen->ActiveForm(), i < 5 ? &viewer1 : &viewer0) << i;
  }
  // Once the user has pressed a key or a button, the window manager's choice holds.
  Application->Minimize();
  viewer1.Widget()->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(Screen->ActiveForm(), &viewer1);
  Application->UserInput();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(viewer0.Widget(), &activate);
  EXPECT_EQ(Screen->ActiveForm(), &viewer0);

  viewer0.SetWindowState(wsMinimized);
  tool.SetWindowState(wsMinimized);
  viewer0.Widget()->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(tool.WindowState(), wsMinimized);
}

}  // namespace

// Fault: the standard buttons read "Yes", "No" and "Cancel" in the German interface.
TEST(MessageBoxes, StandardButtonsSpeakGermanAndAnswerWithTheirIds) {
  struct Case {
    UINT type;
    std::vector<std::string> texts;
    const char* pick;
    int id;
  };
  const Case cases[] = {{MB_OK, {"OK"}, "OK", IDOK},
                        {MB_OKCANCEL, {"OK", "Abbrechen"}, "Abbrechen", IDCANCEL},
                        {MB_YESNO, {"&Ja", "&Nein"}, "&Ja", IDYES},
                        {MB_YESNOCANCEL, {"&Ja", "&Nein", "Abbrechen"}, "&Nein", IDNO},
                        {MB_RETRYCANCEL, {"&Wiederholen", "Abbrechen"}, "&Wiederholen", IDRETRY},
                        {MB_ABORTRETRYIGNORE, {"&Abbrechen", "&Wiederholen", "&Ignorieren"}, "&Ignorieren", IDIGNORE}};
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll.stop();
      QAbstractButton* chosen = nullptr;
      for (QAbstractButton* b : box->buttons()) {
        seen.push_back(b->text().toStdString());
        if (b->text() == QString::fromUtf8(c.pick)) chosen = b;
      }
      if (chosen)
        chosen->click();
      else
        box->reject();
    });
    poll.start();
    EXPECT_EQ(MessageBox(nullptr, "Text", "xLumo - Info", c.type), c.id) << c.type;
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> expected = c.texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected) << c.type;
  }
}

// While the program ends nobody answers a box: held boxes open not, from the main
// thread or another, their text goes to stderr, and each is answered as a close of its
// window would answer it.
TEST(MessageBoxes, HeldBoxesOpenNotAndAnswerAsAClosedBoxWould) {
  class Counting : public IMessageBoxBackend {
  public:
    int Show(HWND, const std::string&, const std::string&, UINT) override {
      ++shown;
      return IDYES;
    }
    int shown = 0;
  } counting;
  IMessageBoxBackend* previous = SetMessageBoxBackend(&counting);
  bool held = true;
  SetMessageBoxesHeld([&] { return held; });
  StderrCapture errors;
  const std::pair<UINT, int> answers[] = {{MB_OK | MB_ICONINFORMATION, IDOK}, {MB_OKCANCEL, IDCANCEL},
                                          {MB_YESNO, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL}};
  for (const auto& [type, answer] : answers) EXPECT_EQ(MessageBox(nullptr, "Gespeichert", "xLumo - Info", type), answer);
  std::atomic<int> fromThread{-1};
  std::thread thread([&] { fromThread = MessageBox(nullptr, "Aus dem Thread", "xLumo - Err", MB_OK); });
  EXPECT_TRUE(PumpUntil([&] { return fromThread != -1; }));
  thread.join();
  EXPECT_EQ(fromThread, IDOK);
  EXPECT_EQ(counting.shown, 0);
  held = false;
  EXPECT_EQ(MessageBox(nullptr, "Frage", "xLumo", MB_YESNO), IDYES);
  EXPECT_EQ(counting.shown, 1);
  SetMessageBoxesHeld(nullptr);
  SetMessageBoxBackend(previous);
  const std::string text = errors.text();
  EXPECT_NE(text.find("xLumo - Info: Gespeichert\n"), std::string::npos) << text;
  EXPECT_NE(text.find("xLumo - Err: Aus dem Thread\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Frage"), std::string::npos) << text;
}
