// Cases of every verdict, for the test of tests/support/gtest-group.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
int shared = 0;
bool together = false;
}

TEST(Sample, Passes) { std::puts("output of a passing case"); }
// GoogleTest's verdict line follows on the same line.
TEST(Sample, PassesWithoutANewline) { std::printf("output without a line break"); }
TEST(Sample, Fails) { EXPECT_EQ(1, 2) << "the failure's own words"; }
TEST(Sample, IsSkipped) { GTEST_SKIP() << "nothing to test here"; }
TEST(Sample, EndsTheProcess) { std::abort(); }
TEST(Sample, RunsAfterTheEnd) { SUCCEED(); }
// Pass in a fresh process, fail after the case before them left its state.
TEST(Sample, LeavesState) { shared = 1; }
TEST(Sample, FailsAfterLeavesState) { EXPECT_EQ(shared, 0) << "state another case left"; }
TEST(Sample, EndsTheProcessAfterLeavesState) {
  if (shared != 0) std::abort();
}
// Fails the process after every verdict, as a leak report does.
TEST(Sample, FailsAtTheProcessEnd) {
  std::atexit([] { std::_Exit(3); });
}
class SampleParam : public testing::TestWithParam<int> {};
TEST_P(SampleParam, IsEven) { EXPECT_EQ(GetParam() % 2, 0); }
INSTANTIATE_TEST_SUITE_P(Numbers, SampleParam, testing::Values(2, 3));

// Fail their process at its end only together: neither fails alone.
TEST(Together, First) { together = true; }
TEST(Together, Second) {
  if (together) std::atexit([] { std::_Exit(3); });
}
TEST(Together, Third) { SUCCEED(); }

// Its set-up's output stands on the line where the case begins.
class GluedSetUp : public testing::Test {
protected:
  static void SetUpTestSuite() { std::printf("set-up output without a line break"); }
};
TEST_F(GluedSetUp, Passes) { std::puts("output after a glued beginning"); }
