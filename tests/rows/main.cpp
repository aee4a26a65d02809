// The test program's entry. GoogleTest's own passes a run in which no test ran, as when a filter
// or a list matches nothing, and a run in which rows skipped, as a run in which every row passed.
// This one fails the first, and gives the second the exit status that ctest takes as a skip, 77.
// A failed row fails the run whatever else skipped. A row that skips says why in its output.

#include <gtest/gtest.h>

#include <cstdio>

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
    return 77;
}
