/*
 * Checks window messages from packing to delivery: signed coordinates, copied text, posting and
 * sending within and across threads, handles of freed windows, exceptions in handlers, window
 * search and closing. RecordingForm stands at the receiving end and notes what arrives. Posted
 * messages wait until the main thread pumps its queue, so tests post and then call PumpUntil with
 * the state they wait for; a message sent from the main thread has been handled when SendMessage
 * returns.
 */
#include "SysUtils.h"
#include "TForm.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

const UINT WM_TEST = WM_USER + 0x702;  // a private number travels unchanged

class RecordingForm : public TForm {
public:
  using TForm::TForm;
  std::vector<TMessage> got;
  std::function<void(TMessage&)> onMessage;
  void WndProc(TMessage& m) override {
    // Messages from WM_USER up are recorded and go no further; lower ones, such as WM_CLOSE, must
    // reach TForm or the form would not react to them. The copy is taken before the handler runs,
    // so it lacks a Result set there but exists even if the handler throws.
    if (m.Msg >= WM_USER) {
      got.push_back(m);
      if (onMessage) onMessage(m);
      return;
    }
    TForm::WndProc(m);
  }
};

TEST(Messages, PositionParametersPackAndUnpackSignedHalves) {
  // -10 is FFF6 in 16 bits and fills the high half. Reading the halves back has to extend the
  // sign, or y would come out as 65526.
  const LPARAM lp = MAKELPARAM(10, -10);
  EXPECT_EQ(static_cast<uint32_t>(lp), 0xFFF6000Au);
  EXPECT_EQ(GET_X_LPARAM(lp), 10);
  EXPECT_EQ(GET_Y_LPARAM(lp), -10);
  EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-32768, 32767)), -32768);
  EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(-32768, 32767)), 32767);
  static_assert(sizeof(LPARAM) == sizeof(void*) && sizeof(WPARAM) == sizeof(void*));
}

TEST(Messages, CopyDataTextStopsAtZeroAndNeverReadsPastCount) {
  char data[] = {'a', 'b', 'c', 'd'};  // no terminating zero
  COPYDATASTRUCT cds;
  cds.lpData = data;
  cds.cbData = 3;
  EXPECT_EQ(CopyDataText(&cds), "abc");
  char zero[] = "ab\0cd";
  cds.lpData = zero;
  // Counts the inner zero and the closing one, so the text ends at "ab" because of the zero and
  // not the count.
  cds.cbData = 6;
  EXPECT_EQ(CopyDataText(&cds), "ab");
  cds.cbData = 0;
  EXPECT_EQ(CopyDataText(&cds), "");
  EXPECT_EQ(CopyDataText(nullptr), "");
}

TEST(Messages, PostedFromOtherThreadsArriveInOrderOnTheMainThread) {
  RecordingForm form(nullptr);
  HWND h = form.Handle();
  std::thread::id handlerThread;
  form.onMessage = [&](TMessage&) { handlerThread = std::this_thread::get_id(); };
  std::thread poster([h] {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(PostMessage(h, WM_TEST, static_cast<WPARAM>(i), -i));
  });
  // Joined before pumping, so all 100 messages are queued by then and handlerThread is written by
  // the main thread alone. The negative LParam also shows that the sign survives.
  poster.join();
  ASSERT_TRUE(PumpUntil([&] { return form.got.size() == 100; }));
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(form.got[static_cast<size_t>(i)].WParam, static_cast<WPARAM>(i));
    EXPECT_EQ(form.got[static_cast<size_t>(i)].LParam, -i);
  }
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST(Messages, StaleHandleIsRefusedAndQueuedMessagesToAFreedWindowAreDropped) {
  auto* form = new RecordingForm(nullptr);
  HWND h = form->Handle();
  // Queued while the window lives and still waiting when it is deleted, which is the case
  // ProcessMessages has to cope with below.
  ASSERT_TRUE(PostMessage(h, WM_TEST, 1, 0));
  delete form;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, WM_TEST, 2, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(SendMessage(h, WM_TEST, 3, 0), 0);
  Application->ProcessMessages();  // the message queued before must not touch the freed form
  // A new window never reuses the id.
  RecordingForm other(nullptr);
  EXPECT_NE(other.Handle(), h);
}

TEST(Messages, SendMessageRunsAtOnceAndReturnsTheResult) {
  RecordingForm form(nullptr);
  form.onMessage = [](TMessage& m) { m.Result = static_cast<LRESULT>(m.WParam * 2); };
  EXPECT_EQ(SendMessage(form.Handle(), WM_TEST, 21, 0), 42);
  ASSERT_EQ(form.got.size(), 1u);

  // From another thread the call waits for the main thread.
  std::atomic<LRESULT> result{0};
  std::thread sender([&] { result = SendMessage(form.Handle(), WM_TEST, 50, 0); });
  // The sender stays blocked until this thread pumps, so joining it first would wait for ever. The
  // result is atomic because the other thread stores it.
  ASSERT_TRUE(PumpUntil([&] { return result.load() == 100; }));
  sender.join();
}

TEST(Messages, NestedProcessMessagesDeliversLaterMessagesInsideAHandler) {
  RecordingForm form(nullptr);
  HWND h = form.Handle();
  std::vector<int> order;
  form.onMessage = [&](TMessage& m) {
    order.push_back(static_cast<int>(m.WParam));
    if (m.WParam == 1) {
      PostMessage(h, WM_TEST, 2, 0);
      // The inner loop delivers message 2 while the handler of 1 is still running, which gives 1,
      // 2, -1; without nesting, -1 would come before 2.
      PumpUntil([&] { return order.size() >= 2; });  // re-entrant
      order.push_back(-1);
    }
  };
  PostMessage(h, WM_TEST, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, -1}));
}

TEST(Messages, AnExceptionInAWindowProcedureIsShownAndStaysInside) {
  ScriptedMessageBoxes boxes;
  RecordingForm form(nullptr);
  form.onMessage = [](TMessage&) { throw Exception("Kaputt"); };
  Application->SetTitle("xLumo");
  EXPECT_NO_THROW(SendMessage(form.Handle(), WM_TEST, 0, 0));
  PostMessage(form.Handle(), WM_TEST, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() == 2; }));
  // The box text gets a full stop that the exception's message lacks, and the application title
  // becomes the caption. One box comes from the sent message, one from the posted one.
  EXPECT_EQ(boxes.boxes[0].text, "Kaputt.");
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo");
  EXPECT_EQ(boxes.boxes[0].type & 0xF0u, static_cast<UINT>(MB_ICONERROR));

  // EAbort is silent.
  form.onMessage = [](TMessage&) { Abort(); };
  SendMessage(form.Handle(), WM_TEST, 0, 0);
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST(Messages, FindWindowMatchesClassWithoutCaseAndCaptionExactlyFromAnyThread) {
  // The local class bears this name because ClassName() and the search by class go by it.
  class TNEWDATAFORM : public TForm {
  public:
    using TForm::TForm;
  };
  TNEWDATAFORM main(nullptr);
  main.SetCaption("xLumo");
  HWND h = main.Handle();
  EXPECT_EQ(main.ClassName(), "TNEWDATAFORM");
  EXPECT_EQ(FindWindow("TNEWDATAFORM", "xLumo"), h);
  EXPECT_EQ(FindWindow("tnewdataform", "xLumo"), h);
  EXPECT_EQ(FindWindow("TNEWDATAFORM", nullptr), h);
  EXPECT_EQ(FindWindow("TNEWDATAFORM", "xlumo"), nullptr);
  EXPECT_EQ(FindWindow("TOTHER", "xLumo"), nullptr);
  HWND fromThread = nullptr;
  std::thread([&] { fromThread = FindWindow("TNEWDATAFORM", "xLumo"); }).join();
  EXPECT_EQ(fromThread, h);
  // A caption change is seen; a form placed into another control is no top-level window.
  main.SetCaption("other");
  EXPECT_EQ(FindWindow("TNEWDATAFORM", "xLumo"), nullptr);
  TForm host(nullptr);
  main.SetParent(&host);
  EXPECT_EQ(FindWindow("TNEWDATAFORM", nullptr), nullptr);
  // host is declared after main and so destroyed first; main is taken out of it before that
  // happens.
  main.SetParent(nullptr);
}

TEST(Messages, CloseMessageClosesTheFormThroughItsHandler) {
  RecordingForm form(nullptr);
  form.SetBounds(10, 10, 100, 80);
  form.Show();
  int closes = 0;
  form.OnClose = [&](TObject*, TCloseAction& a) {
    ++closes;
    // The first close is refused through caNone and the form stays visible; the second hides it.
    a = closes == 1 ? caNone : caHide;
  };
  PostMessage(form.Handle(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return closes == 1; }));
  EXPECT_TRUE(form.Visible());
  SendMessage(form.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(form.Visible());
}

TEST(Messages, TickCountIsMonotonicMilliseconds) {
  const DWORD a = GetTickCount();
  Sleep(20);
  const DWORD b = GetTickCount();
  // The unsigned difference stays right when the counter wraps between the two calls. The bound of
  // 15 leaves room for a coarse clock after a sleep of 20.
  EXPECT_GE(static_cast<DWORD>(b - a), 15u);
}

}  // namespace
