// The test program's entry. GoogleTest's own passes a run in which no test ran, as when a filter
// or a list matches nothing, and a run in which rows skipped, as a run in which every row passed.
// This one fails the first, and gives the second the exit status that ctest takes as a skip, 77.
// Where HELLO_PROGRESS_SKIPS names a directory, as ctest's runs do, it writes there why each row
// skipped, for ctest to print after the tests, under the name of the ctest test that ran it:
// HELLO_PROGRESS_TEST, where one test runs many rows, or else the row's own, which is the test's.
// A failed row fails the run whatever else skipped.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSkipped = 77;

// Each row that skipped, and what it said of why, a line to a row.
std::string WhySkipped(const testing::UnitTest& tests)
{
    const char* test = std::getenv("HELLO_PROGRESS_TEST");
    const std::string prefix = test == nullptr ? "" : std::string(test) + ": ";
    std::string why;
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *tests.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& row = *suite.GetTestInfo(t);
            const testing::TestResult& result = *row.result();
            for (int i = 0; i < result.total_part_count(); ++i) {
                const testing::TestPartResult& part = result.GetTestPartResult(i);
                if (part.skipped()) {
                    why += prefix + suite.name() + "." + row.name() + ": " + part.message();
                    why += why.back() == '\n' ? "" : "\n";
                }
            }
        }
    }
    return why;
}

// In a file of this process's own, since ctest runs many at once.
void WriteWhySkipped(const std::string& why)
{
    const char* directory = std::getenv("HELLO_PROGRESS_SKIPS");
    if (directory == nullptr) {
        return;
    }
    mkdir(directory, 0777);
    const std::string path = std::string(directory) + "/rows-" + std::to_string(getpid()) + ".txt";
    if (std::FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(why.c_str(), file);
        std::fclose(file);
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
    WriteWhySkipped(WhySkipped(tests));
    return kSkipped;
}
