// A short seeded random walk through the real program under openbox (xlumo-walk,
// tests/app/walk): a fixed seed per build, so that what it finds is found again. It
// fails on a crash, a sanitizer's report, a window that stops answering and an exit
// that no input asked for; its output names the seed and the last 50 inputs.
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RandomWalkXvfb, AMinuteOfInputDrawnFromTheBuildsSeedFindsNoFault) {
  if (!XvfbInstalled() || !ProgramInstalled("openbox") || !ProgramInstalled("xprop"))
    GTEST_SKIP() << "Xvfb or openbox is not installed";
  std::string output;
  const int status = RunProgram({XLUMO_WALK, "--seconds", "60", "--seed", XLUMO_WALK_SEED}, &output, true);
  EXPECT_EQ(status, 0) << output;
}

}  // namespace
