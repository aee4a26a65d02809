#include "process.hpp"
#include "support.hpp"
#include "test_paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace process;

const TestedProgram kHelloProgress = {"hello-progress", kHelloProgressPath};

// The rows of hello-progress alone: what its manual page promises of a run.
struct RunCase {
    const char* name;
    Start start;
};

// A failure names its row rather than dumping the row's bytes.
void PrintTo(const RunCase& row, std::ostream* os) { *os << row.name; }

using Program = testing::TestWithParam<RunCase>;

TEST_P(Program, WritesTheGreetingAndTheBarAndExitsZero)
{
    const RunCase& row = GetParam();
    const std::optional<Outcome> outcome = RunProgram(kHelloProgress, row.start);
    if (!outcome) {
        return;
    }
    EXPECT_EQ(outcome->ending, "exit status 0");
    EXPECT_EQ(outcome->out, ExpectedOutput(kHelloProgress));
    EXPECT_EQ(outcome->err, "");
    if (row.start.stdin_is == Stdin::UnreadPipe) {
        EXPECT_EQ(outcome->input_unread, static_cast<int>(kInput.size()));
    }
}

Start WithVariables(Variables variables)
{
    Start start;
    start.variables = variables;
    return start;
}

const RunCase kRuns[] = {
    // Standard input is a pipe that holds bytes and stays open: every byte must stay unread.
    {"PlainRunLeavesStdinUnread", {}},
    {"ArgumentsAreIgnored", {{"--help", "0.9", ""}}},
    // The environment is ignored: the locale, for one, chooses no other greeting.
    {"EveryLocaleVariableInGerman", WithVariables(Variables::EveryLocaleInGerman)},
    {"NoVariableAtAll", WithVariables(Variables::None)},
    {"ClosedStdinChangesNothing", {{}, Stdin::Closed}},
    {"IntoAPipe", {{}, Stdin::UnreadPipe, Stdout::Pipe}},
    // On a terminal the stream is line-buffered, not fully buffered: the same bytes must arrive.
    {"OnATerminal", {{}, Stdin::UnreadPipe, Stdout::Terminal}},
    // Only the dynamic loader opens files, before the program's own code starts. The locale is
    // one that a program that read it would look for in files, which the C locale would not.
    {"OpensNoFile",
     {{},
      Stdin::UnreadPipe,
      Stdout::File,
      Disposition::Default,
      Opens::Fatal,
      Variables::EveryLocaleInGerman}},
};

INSTANTIATE_TEST_SUITE_P(Runs, Program, testing::ValuesIn(kRuns), NameOfRow<RunCase>);

// OpensNoFile proves something only if its filter bites: loaded into a process, the library must
// end that process at its next open.
TEST(OpensNothing, EndsAProcessThatOpensAFileOnceLoaded)
{
    const std::string library = std::string(kPreloadDirectory) + "/" + kOpensNothingName;
    KeepChildStatuses();
    const pid_t pid = fork();
    if (pid == 0) {
        if (dlopen(library.c_str(), RTLD_NOW) == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            _exit(EXIT_FAILURE);
        }
        open("/dev/null", O_RDONLY | O_CLOEXEC);
        _exit(0);
    }
    ASSERT_GE(pid, 0) << "cannot fork: " << std::strerror(errno);
    int status;
    ASSERT_EQ(WaitFor(pid, status), pid) << "cannot wait: " << std::strerror(errno);
    if (HowItEnded(status) == kFilterNotAvailable) {
        GTEST_SKIP() << "seccomp filters are not available here";
    }
    EXPECT_EQ(HowItEnded(status), KilledBy(SIGSYS));
}

// How a run ends, and the write error that it reports on standard error, if any.
struct Expected {
    std::string ending;
    int error = 0;
};

const Expected kPrintsItAll = {"exit status 0"};
Expected ReportsAndExitsOne(int error) { return {"exit status 1", error}; }
Expected EndsQuietlyBy(int signal) { return {KilledBy(signal)}; }

// What a program of the project says of a write error: its name and the reason.
std::string WriteErrorMessage(const std::string& name, int error)
{
    return error == 0 ? "" : name + ": write error: " + std::strerror(error) + "\n";
}

// What a row says of a program that read some of its standard input: how much it read, or that
// the pipe would not tell what it still holds.
std::string InputReadMessage(const std::string& name, int unread)
{
    const std::string size = std::to_string(kInput.size());
    if (unread < 0) {
        return "cannot tell whether " + name + " read its standard input: the pipe of " + size +
               " bytes would not say how many it still holds";
    }
    const std::size_t taken = kInput.size() - static_cast<std::size_t>(unread);
    return name + " read " + std::to_string(taken) + " of the " + size +
           " bytes of its standard input, which it must leave unread";
}

// The endings that every program of the project must give, hello-progress and each example's
// alike: whatever becomes of its output, it tells success from failure as its comments say, and it
// leaves its input unread.
struct EndingCase {
    const char* name;
    Stdout stdout_is;
    Expected expected;
    Disposition signal_is = Disposition::Default;
    Runner runner = Runner::AsAShellLeavesIt;
};

const EndingCase kEndings[] = {
    {"IntoAFile", Stdout::File, kPrintsItAll},
    {"FullDevice", Stdout::FullDevice, ReportsAndExitsOne(ENOSPC)},
    {"ClosedStdout", Stdout::Closed, ReportsAndExitsOne(EBADF)},
    // Each line fails as it is written, so the final flush has nothing left to fail on: only the
    // stream's sticky error indicator still knows.
    {"HungUpTerminal", Stdout::HungUpTerminal, ReportsAndExitsOne(EIO)},
    // Every write succeeds and only the close fails, as on NFS or with a quota checked at close.
    {"FailsAtClose", Stdout::FailsAtClose, ReportsAndExitsOne(EIO)},
    // Like most programs, they leave SIGPIPE and SIGXFSZ to do as they were set: at its default,
    // a reader that has gone, or a file that may grow no further, ends the program quietly;
    // ignored or blocked, it is a write error.
    {"ReaderGone", Stdout::ReaderGone, EndsQuietlyBy(SIGPIPE)},
    {"ReaderGoneWithSigpipeIgnored", Stdout::ReaderGone, ReportsAndExitsOne(EPIPE),
     Disposition::Ignored},
    {"ReaderGoneWithSigpipeBlocked", Stdout::ReaderGone, ReportsAndExitsOne(EPIPE),
     Disposition::Blocked},
    {"PastFileSizeLimit", Stdout::PastFileSizeLimit, EndsQuietlyBy(SIGXFSZ)},
    {"PastFileSizeLimitWithSigxfszIgnored", Stdout::PastFileSizeLimit, ReportsAndExitsOne(EFBIG),
     Disposition::Ignored},
    {"PastFileSizeLimitWithSigxfszBlocked", Stdout::PastFileSizeLimit, ReportsAndExitsOne(EFBIG),
     Disposition::Blocked},
    // Whatever the runner left this process with, the program starts as a shell starts it.
    {"ReaderGoneWhenTheRunnerIgnoresEverySignal", Stdout::ReaderGone, EndsQuietlyBy(SIGPIPE),
     Disposition::Default, Runner::IgnoresEverySignal},
    {"PastFileSizeLimitWhenTheRunnerBlocksEverySignal", Stdout::PastFileSizeLimit,
     EndsQuietlyBy(SIGXFSZ), Disposition::Default, Runner::BlocksEverySignal},
    // /dev/full is opened on its own, so it would take the closed descriptor 0, and the program's
    // standard input would then replace it as its standard output.
    {"FullDeviceWhenTheRunnerClosedStdin", Stdout::FullDevice, ReportsAndExitsOne(ENOSPC),
     Disposition::Default, Runner::ClosesStdin},
};

// The programs whose endings are tested: hello-progress, or, where HELLO_PROGRESS_TEST_PROGRAMS
// names a directory, every program in it, as the tests of the examples install them there. A
// directory that cannot be read, or holds no program, gives a program without a path, whose rows
// fail.
std::vector<TestedProgram> ProgramsUnderTest()
{
    const char* named = std::getenv("HELLO_PROGRESS_TEST_PROGRAMS");
    if (named == nullptr) {
        return {kHelloProgress};
    }
    // An example's program starts in another directory, where a relative path would not lead.
    char* absolute = realpath(named, nullptr);
    const std::string directory = absolute != nullptr ? absolute : named;
    std::free(absolute);
    std::vector<TestedProgram> programs;
    if (DIR* listing = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string path = directory + "/" + entry->d_name;
            struct stat file;
            if (stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
                access(path.c_str(), X_OK) == 0) {
                programs.push_back({entry->d_name, path});
            }
        }
        closedir(listing);
    }
    std::sort(programs.begin(), programs.end(),
              [](const TestedProgram& a, const TestedProgram& b) { return a.name < b.name; });
    if (programs.empty()) {
        programs.push_back({"no program in " + directory, ""});
    }
    return programs;
}

struct EndingRow {
    TestedProgram program;
    EndingCase ending;
    std::string name; // the ending's, and the program's with every other character made '_'
};

void PrintTo(const EndingRow& row, std::ostream* os) { *os << row.name; }

std::vector<EndingRow> EndingRows()
{
    std::vector<EndingRow> rows;
    for (const TestedProgram& program : ProgramsUnderTest()) {
        std::string name = program.name;
        for (char& c : name) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
                c = '_';
            }
        }
        for (const EndingCase& ending : kEndings) {
            rows.push_back({program, ending, std::string(ending.name) + "_" + name});
        }
    }
    return rows;
}

using Ending = testing::TestWithParam<EndingRow>;

TEST_P(Ending, AsPromised)
{
    const EndingRow& row = GetParam();
    ASSERT_NE(row.program.path, "") << row.program.name;
    const RunnerLeaves runner(row.ending.runner);
    Start start;
    start.stdout_is = row.ending.stdout_is;
    start.signal_is = row.ending.signal_is;
    const std::optional<Outcome> outcome = RunProgram(row.program, start);
    if (!outcome) {
        return;
    }
    const Expected& expected = row.ending.expected;
    EXPECT_EQ(outcome->ending, expected.ending);
    EXPECT_EQ(outcome->err, WriteErrorMessage(row.program.name, expected.error));
    if (row.ending.stdout_is == Stdout::File) {
        EXPECT_EQ(outcome->out, ExpectedOutput(row.program));
    }
    if (start.stdin_is == Stdin::UnreadPipe) {
        EXPECT_EQ(outcome->input_unread, static_cast<int>(kInput.size()))
            << InputReadMessage(row.program.name, outcome->input_unread);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, Ending, testing::ValuesIn(EndingRows()), NameOfRow<EndingRow>);

} // namespace
