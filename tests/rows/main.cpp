// The test program's entry. GoogleTest's own passes a run in which no test ran, as when a filter
// or a list matches nothing, and a run in which rows skipped, as a run in which every row passed.
// This one fails the first, and gives the second the exit status that ctest takes as a skip, 77,
// with a line "Skipped: " and the reason for each row that skipped, which ctest's log keeps. A
// failed row fails the run whatever else skipped.

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr int kSkipped = 77;

// What a skipped row said of why, after GTEST_SKIP()'s own "Skipped" line.
void PrintWhySkipped(const testing::TestInfo& row)
{
    const testing::TestResult& result = *row.result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.skipped()) {
            std::printf("Skipped: %s.%s: %s\n", row.test_suite_name(), row.name(), part.message());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    if (tests.test_to_run_count() == 0) {
        std::fprintf(stderr, "No test ran: no test matches the filter, or the list is empty\n");
        return 1;
    }
    if (result != 0 || tests.skipped_test_count() == 0) {
        return result;
    }
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *tests.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            if (suite.GetTestInfo(t)->result()->Skipped()) {
                PrintWhySkipped(*suite.GetTestInfo(t));
            }
        }
    }
    std::fflush(stdout);
    return kSkipped;
}
