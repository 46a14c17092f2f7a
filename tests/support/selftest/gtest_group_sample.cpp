// Cases of every verdict, for the test of tests/support/gtest-group.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
int shared = 0;
}

TEST(Sample, Passes) { std::puts("output of a passing case"); }
TEST(Sample, Fails) { EXPECT_EQ(1, 2) << "the failure's own words"; }
TEST(Sample, IsSkipped) { GTEST_SKIP() << "nothing to test here"; }
TEST(Sample, EndsTheProcess) { std::abort(); }
TEST(Sample, RunsAfterTheEnd) { SUCCEED(); }
// Passes only in a fresh process: in the group it sees what the case before it left.
TEST(Sample, LeavesState) { shared = 1; }
TEST(Sample, NeedsAFreshProcess) { EXPECT_EQ(shared, 0); }
class SampleParam : public testing::TestWithParam<int> {};
TEST_P(SampleParam, IsEven) { EXPECT_EQ(GetParam() % 2, 0); }
INSTANTIATE_TEST_SUITE_P(Numbers, SampleParam, testing::Values(2, 3));
