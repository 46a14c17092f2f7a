/*
 * Fixes the printed form, the copied fields and the recorded system error of the exception
 * classes, and the behaviour of the trace and debug outputs. Constructing a system or network
 * exception also writes a trace line when g_pDebugStream is set, which TraceCapture does for one
 * scope. Debug output goes through a separate, replaceable sink. Both settings are global, so each
 * test has to leave them unset for the tests that check the silent state.
 */
#include "QVDataModelException.h"
#include "QVDebugOutput.h"
#include "QVException.h"
#include "QVNetworkException.h"
#include "QVSystemException.h"
#include "QVTrace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string printed(const QVException& e) {
  std::ostringstream out;
  out << e;
  return out.str();
}

// Points g_pDebugStream at a string stream for one test.
class TraceCapture {
public:
  // The destructor sets the pointer to null and doesn't restore an earlier stream, so captures
  // must not be nested.
  TraceCapture() { g_pDebugStream = &m_stream; }
  ~TraceCapture() { g_pDebugStream = nullptr; }
  std::string text() const { return m_stream.str(); }

private:
  std::ostringstream m_stream;
};

TEST(QVException, PrintedForm) {
  // Without a file and line the name is empty and the number 0, which leaves two spaces before
  // LINE.
  EXPECT_EQ(printed(QVException("bad")), "QVExeption --- reason [bad] info [] in:  LINE 0");
  EXPECT_EQ(printed(QVException("bad", "a.cpp", 12)), "QVExeption --- reason [bad] info [] in: a.cpp LINE 12");
  EXPECT_EQ(printed(QVException("bad", TQVString("more"), "a.cpp", 3)),
            "QVExeption --- reason [bad] info [more] in: a.cpp LINE 3");
  // A subclass prints its QVException part.
  EXPECT_EQ(printed(QVDataModelException("dm", "d.cpp", 5)), "QVExeption --- reason [dm] info [] in: d.cpp LINE 5");
}

TEST(QVException, EveryClassKeepsItsFieldsThroughCopies) {
  const QVException base("w0", TQVString("i0"), "f0", 10);
  const QVSystemException system("w1", TQVString("i1"), "f1", 11);
  const QVNetworkException network("w2", "f2", 12);
  const QVDataModelException dataModel("w3", "f3", 13);
  const QVDataModelException whatOnly("w4");
  // Holding a reference avoids slicing the subclasses; the exceptions are named locals, so they
  // outlive the loop.
  struct Expect { const QVException& e; const char* what; const char* info; const char* file; int line; };
  const QVException baseCopy(base);
  const QVSystemException systemCopy(system);
  const QVNetworkException networkCopy(network);
  const QVDataModelException dataModelCopy(dataModel);
  for (const Expect& x : {Expect{baseCopy, "w0", "i0", "f0", 10}, Expect{systemCopy, "w1", "i1", "f1", 11},
                          Expect{networkCopy, "w2", "", "f2", 12}, Expect{dataModelCopy, "w3", "", "f3", 13},
                          Expect{whatOnly, "w4", "", "", 0}}) {
    EXPECT_STREQ(x.e.what(), x.what);
    EXPECT_EQ(x.e.getInfo(), x.info);
    EXPECT_EQ(x.e.getSourceFile(), x.file);
    EXPECT_EQ(x.e.getLine(), x.line);
  }
  // Compared with the original and not with a constant, since the error code depends on errno at
  // the time system was built.
  EXPECT_EQ(systemCopy.getErrorNumber(), system.getErrorNumber());
  EXPECT_EQ(systemCopy.getSystemErrorCode(), system.getSystemErrorCode());
  EXPECT_EQ(systemCopy.getSystemMessage(), system.getSystemMessage());
}

TEST(QVException, CaughtAsStandardRuntimeError) {
  try {
    throw QVNetworkException("gone", __FILE__, __LINE__);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "gone");
  }
}

TEST(QVSystemException, RecordsTheFailedCall) {
  std::FILE* file = std::fopen("/nonexistent-xlumo-folder/file", "rb");
  ASSERT_EQ(file, nullptr);
  // Saved before the exception is built, so the last check can show that the constructor leaves
  // errno unchanged.
  const int failure = errno;
  const QVSystemException e("Open failed", __FILE__, __LINE__);
  EXPECT_EQ(e.getErrorNumber(), ENOENT);
  EXPECT_EQ(e.getSystemErrorCode(), uint32_t(ENOENT));
  EXPECT_EQ(e.getSystemMessage(), std::strerror(ENOENT));
  EXPECT_EQ(errno, failure);
}

TEST(QVSystemException, UnknownCodeHasNoMessage) {
  // strerror may still give a text such as "Unknown error 123456" for such a code; the exception
  // must report an empty message instead.
  errno = 123456;
  EXPECT_EQ(QVSystemException("x", "f", 1).getSystemMessage(), "");
}

TEST(QVTrace, OffWhileUnset) {
  ASSERT_EQ(g_pDebugStream, nullptr);
  int evaluated = 0;
  // The macro must not evaluate its operand while tracing is off, so the increment never happens.
  QV_TRACE("never " << ++evaluated);
  qvTrace("nothing", "f", 1);
  errno = ENOENT;
  QVSystemException("quiet", "f", 1);
  QVNetworkException("quiet", "f", 1);
  EXPECT_EQ(evaluated, 0);
}

TEST(QVTrace, LineForm) {
  TraceCapture capture;
  qvTrace("hello ", "src/x.cpp", 42);
  // Must stay directly above the QV_TRACE line, as the expected number is this line's plus one.
  const int line = __LINE__ + 1;
  QV_TRACE("n=" << 5);
  // The trace puts no space between message and FILE: "hello " brings its own, while "n=5" runs
  // straight into it.
  EXPECT_EQ(capture.text(), "hello FILE : src/x.cpp LINE: 42\nn=5FILE : " + std::string(__FILE__) +
                                " LINE: " + std::to_string(line) + "\n");
}

TEST(QVTrace, ExceptionsThatTrace) {
  {
    TraceCapture capture;
    errno = ENOENT;
    // The temporary is gone at once; construction alone writes the line, with the system message
    // for the errno set above.
    QVSystemException("Open failed", "f", 1);
    const std::string text = capture.text();
    // Only the beginning is compared, so the file and line that follow are left open.
    EXPECT_EQ(text.rfind("System Exception was generated - reason [Open failed] Sys Error[" +
                             std::string(std::strerror(ENOENT)) + "]FILE : ",
                         0),
              0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  }
  {
    TraceCapture capture;
    QVNetworkException("Read failed", "f", 1);
    // The traced text is fixed and doesn't begin with the reason "Read failed".
    EXPECT_EQ(capture.text().rfind("NetworkException: Client Disconnected.FILE : ", 0), 0u);
  }
  {
    TraceCapture capture;
    // These two classes write nothing even while a stream is set.
    QVException("plain", "f", 1);
    QVDataModelException("plain", "f", 1);
    EXPECT_EQ(capture.text(), "");
  }
}

TEST(QVTrace, LinesOfThreadsStayWhole) {
  TraceCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // The trailing blank yields the " FILE : " searched for below. Four threads with 200 lines
      // each must give 800 lines, so a torn or merged line shows in the search or in the count.
      for (int i = 0; i < 200; ++i) QV_TRACE("thread" << t << "-" << i << ' ');
    });
  // All writers must be finished before the stream's text is read.
  for (std::thread& thread : threads) thread.join();
  std::istringstream lines(capture.text());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) ASSERT_NE(line.find(" FILE : "), std::string::npos) << line;
  EXPECT_EQ(count, 800);
}

TEST(QVDebugOutput, DroppedUntilASinkIsSetAndReplaceable) {
  OutputDebugString("dropped");
  std::vector<std::string> lines;
  // setSink returns the sink it replaces, which is empty here as none was set. The new one refers
  // to the local lines and has to be removed before they go.
  QVDebugOutput::Sink previous = QVDebugOutput::setSink([&](const std::string& text) { lines.push_back(text); });
  EXPECT_FALSE(previous);
  OutputDebugString("one");
  OutputDebugString(std::string("two"));
  // A null pointer arrives at the sink as an empty string.
  OutputDebugString(static_cast<const char*>(nullptr));
  // Putting the empty sink back makes the next output vanish, so exactly three lines remain.
  QVDebugOutput::Sink mine = QVDebugOutput::setSink(previous);
  EXPECT_TRUE(mine);
  OutputDebugString("after");
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", ""}));
}

}  // namespace
