#include "QVSingleton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <log4cplus/logger.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

int g_toolsMade = 0;

// Stand-ins for the repository, the factory and the tool with their longevities.
struct Repository {
  ~Repository() { std::fputs("destroy20 ", stderr); }
};
struct Factory {
  // Asks for the repository after its destruction. The exception must be caught here, since one
  // that leaves a destructor ends the program.
  ~Factory() {
    try {
      QVSingletonHolder<Repository>::Instance();
      std::fputs("recreated ", stderr);
    } catch (const std::logic_error& e) {
      std::fprintf(stderr, "[%s] ", e.what());
    }
    std::fputs("destroy30 ", stderr);
  }
};
struct Tool {
  Tool() { ++g_toolsMade; }
  ~Tool() { std::fputs("destroy40\n", stderr); }
};
// The overload is chosen by the pointer type alone; the pointer is not read.
unsigned int GetLongevity(Repository*) { return QVLongevity::ConfigRepository; }
unsigned int GetLongevity(Factory*) { return QVLongevity::SystemFactory; }
unsigned int GetLongevity(Tool*) { return QVLongevity::SystemTool; }

TEST(QVSingleton, CreatedOnceOnFirstUse) {
  // Holds only while no earlier test in this process has made a Tool; the death test makes its own
  // in the child.
  EXPECT_EQ(g_toolsMade, 0);
  Tool& first = QVSingletonHolder<Tool>::Instance();
  Tool& second = QVSingletonHolder<Tool>::Instance();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(g_toolsMade, 1);
}

TEST(QVSingletonDeathTest, DestroyedByLongevityAndNeverRevived) {
  EXPECT_EXIT(
      {
        QVSingletonHolder<Tool>::Instance();
        QVSingletonHolder<Factory>::Instance();
        QVSingletonHolder<Repository>::Instance();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "destroy20 \\[Dead Reference Detected\\] destroy30 destroy40");
}

TEST(QVTestLog, LoggerExistsFromStartWithoutWorkerThreads) {
  EXPECT_TRUE(log4cplus::Logger::exists(LOG4CPLUS_TEXT("TestLog")));
  // Fork-based death tests need a single-threaded process. The stopped workers may
  // still be on their way out on a busy machine.
  for (int i = 0; i < 200 && testing::internal::GetThreadCount() != 1u; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Reached after at most 200 waits of 10 ms, about two seconds.
  EXPECT_EQ(testing::internal::GetThreadCount(), 1u);
}

}  // namespace
