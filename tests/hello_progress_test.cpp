#include "bar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

// Reads from the descriptor's current offset to its end: the end of a file or a pipe, or the EIO
// that a terminal's master side reads once its slave side has been closed everywhere.
std::string ReadToEnd(int fd)
{
    std::string contents;
    char chunk[256];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            contents.append(chunk, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return contents;
        }
    }
}

std::string ReadAll(std::FILE* file)
{
    std::rewind(file);
    return ReadToEnd(fileno(file));
}

// Runs draw with this process's standard output sent to a temporary file, and returns what
// reached it. The flushes keep the test runner's own output out of the capture and ours in it.
template <typename Draw> std::string CaptureStdout(Draw draw)
{
    std::fflush(stdout);
    std::FILE* sink = std::tmpfile();
    const int saved = dup(STDOUT_FILENO);
    if (sink == nullptr || saved < 0 || dup2(fileno(sink), STDOUT_FILENO) < 0) {
        ADD_FAILURE() << "cannot redirect standard output: " << std::strerror(errno);
        return {};
    }
    draw();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string written = ReadAll(sink);
    std::fclose(sink);
    return written;
}

std::string Line(int filled)
{
    return "|" + std::string(static_cast<std::size_t>(filled), '*') +
           std::string(static_cast<std::size_t>(26 - filled), ' ') + "|\n";
}

// Each table row carries the name its test is reported under.
template <typename Row> std::string NameOfRow(const testing::TestParamInfo<Row>& row)
{
    return row.param.name;
}

float FromBits(std::uint32_t bits)
{
    float value;
    static_assert(sizeof value == sizeof bits, "float must be 32 bits");
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct RendererCase {
    const char* name;
    float fill;
    int filled;
};

class Renderer : public testing::TestWithParam<RendererCase> {};

TEST_P(Renderer, DrawsTheFilledCellsFromTheLeft)
{
    const RendererCase& row = GetParam();
    EXPECT_EQ(CaptureStdout([&] { Print_Progress_Bar(row.fill); }), Line(row.filled));
}

const float kInfinity = std::numeric_limits<float>::infinity();
const float kQuietNaN = std::numeric_limits<float>::quiet_NaN();

const RendererCase kFractions[] = {
    {"Zero", 0.0f, 0},
    {"NegativeZero", -0.0f, 0},
    {"Negative", -0.25f, 0},
    {"NegativeInfinity", -kInfinity, 0},
    {"One", 1.0f, 26},
    {"AboveOne", 1.5f, 26},
    {"LargestFloat", std::numeric_limits<float>::max(), 26},
    {"PositiveInfinity", kInfinity, 26},
    {"Half", 0.5f, 13},
    {"DemonstrationFill", 0.33f, 8},
    {"PointNineNine", 0.99f, 25},
    // 26 times it is 25.999998: only a fraction of 1 or more fills every cell.
    {"LargestBelowOne", std::nextafter(1.0f, 0.0f), 25},
    {"OneBillionth", 1e-9f, 0},
    {"SmallestSubnormal", std::numeric_limits<float>::denorm_min(), 0},
    // 26 times it is 1.03999996, so one cell.
    {"PointZeroFour", 0.04f, 1},
    // Every NaN, whatever its sign or payload, draws the empty bar.
    {"QuietNaN", kQuietNaN, 0},
    {"NegativeNaN", -kQuietNaN, 0},
    {"SignalingNaN", std::numeric_limits<float>::signaling_NaN(), 0},
    {"NaNWithPayload", FromBits(0x7FC12345u), 0},
    {"NegativeNaNAllBitsSet", FromBits(0xFFFFFFFFu), 0},
};

INSTANTIATE_TEST_SUITE_P(Fractions, Renderer, testing::ValuesIn(kFractions),
                         NameOfRow<RendererCase>);

// The filled count only grows with the fraction, so these boundaries fix the line for every
// fraction in [0, 1]. At k = 15, 17, 19, 21, 23 and 25 the float nearest to k/26 lies below k/26:
// only a product kept in single precision fills k cells there.
class CellBoundary : public testing::TestWithParam<int> {};

TEST_P(CellBoundary, NearestFloatToKOver26FillsKCellsAndTheFloatBelowFillsOneFewer)
{
    const int k = GetParam();
    // Division is correctly rounded, so this is the float nearest to k/26.
    const float smallest = static_cast<float>(k) / 26.0f;
    const float below = std::nextafter(smallest, 0.0f);
    EXPECT_EQ(CaptureStdout([&] { Print_Progress_Bar(smallest); }), Line(k));
    EXPECT_EQ(CaptureStdout([&] { Print_Progress_Bar(below); }), Line(k - 1));
}

INSTANTIATE_TEST_SUITE_P(EveryCell, CellBoundary, testing::Range(1, 27),
                         [](const testing::TestParamInfo<int>& cell) {
                             return "Cell" + std::to_string(cell.param);
                         });

TEST(RendererCalls, EachCallDrawsACompleteLineOfItsOwn)
{
    // The full bar after the empty one shows that no cell keeps its state from a previous call.
    EXPECT_EQ(CaptureStdout([] {
                  Print_Progress_Bar(1.0f);
                  Print_Progress_Bar(0.0f);
                  Print_Progress_Bar(1.0f);
              }),
              Line(26) + Line(0) + Line(26));
}

enum class Stdin { Open, Closed };
enum class Stdout { File, Pipe, Terminal, HungUpTerminal, FullDevice, Closed };

// The program's standard output, and where this process reads back what reached it. A -1 means
// none: a closed standard output, or nothing that can be read back.
struct Sink {
    int program_end = -1;
    int reader_end = -1;
    bool is_stream = false; // a pipe or a terminal, read while the program runs
};

// A pseudo-terminal in raw mode, so that the master side reads back exactly the bytes written to
// the slave side. O_NOCTTY on both: it must never become anyone's controlling terminal.
bool OpenTerminal(Sink& sink)
{
    sink.reader_end = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (sink.reader_end < 0 || grantpt(sink.reader_end) != 0 || unlockpt(sink.reader_end) != 0) {
        return false;
    }
    const char* slave = ptsname(sink.reader_end);
    if (slave == nullptr) {
        return false;
    }
    sink.program_end = open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode;
    if (sink.program_end < 0 || tcgetattr(sink.program_end, &mode) != 0) {
        return false;
    }
    cfmakeraw(&mode);
    return tcsetattr(sink.program_end, TCSANOW, &mode) == 0;
}

void Close(int& fd)
{
    if (fd >= 0) {
        close(fd);
    }
    fd = -1;
}

bool OpenSink(Stdout kind, Sink& sink)
{
    switch (kind) {
    case Stdout::File: {
        // Opened twice, so that reading back starts at the beginning whatever the program wrote.
        char path[] = "/tmp/hello-progress-test-XXXXXX";
        sink.program_end = mkstemp(path);
        if (sink.program_end < 0) {
            return false;
        }
        sink.reader_end = open(path, O_RDONLY | O_CLOEXEC);
        return unlink(path) == 0 && sink.reader_end >= 0;
    }
    case Stdout::Pipe: {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        sink = {ends[1], ends[0], true};
        return true;
    }
    case Stdout::Terminal:
        sink.is_stream = true;
        return OpenTerminal(sink);
    case Stdout::HungUpTerminal:
        // With the master side gone, every write to the slave side fails with EIO.
        if (!OpenTerminal(sink)) {
            return false;
        }
        Close(sink.reader_end);
        return true;
    case Stdout::FullDevice:
        sink.program_end = open("/dev/full", O_WRONLY | O_CLOEXEC);
        return sink.program_end >= 0;
    case Stdout::Closed:
        return true;
    }
    return false;
}

void CloseSink(Sink& sink)
{
    Close(sink.program_end);
    Close(sink.reader_end);
}

struct Outcome {
    int exit_status = -1;
    std::string out;
    std::string err;
};

// Starts the program as its own process, with standard output and standard error captured.
Outcome RunProgram(const std::vector<std::string>& arguments, Stdin stdin_is, Stdout stdout_is)
{
    Outcome outcome;
    Sink sink;
    if (!OpenSink(stdout_is, sink)) {
        ADD_FAILURE() << "cannot connect standard output: " << std::strerror(errno);
        CloseSink(sink);
        return outcome;
    }
    std::FILE* err = std::tmpfile();
    if (err == nullptr) {
        ADD_FAILURE() << "cannot create a capture file: " << std::strerror(errno);
        CloseSink(sink);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_is == Stdin::Closed) {
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    }
    if (sink.program_end >= 0) {
        posix_spawn_file_actions_adddup2(&actions, sink.program_end, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);

    std::vector<std::string> words{HELLO_PROGRESS_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t pid;
    const int spawn_error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawn_error != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawn_error);
    } else {
        // Only the program may hold the writing side, or reading a stream would never end.
        Close(sink.program_end);
        if (sink.is_stream) {
            // Read while the program runs, so that it never waits for room.
            outcome.out = ReadToEnd(sink.reader_end);
        }
        int status;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            outcome.exit_status = WEXITSTATUS(status);
        }
        if (!sink.is_stream && sink.reader_end >= 0) {
            outcome.out = ReadToEnd(sink.reader_end);
        }
    }
    CloseSink(sink);
    outcome.err = ReadAll(err);
    std::fclose(err);
    return outcome;
}

std::string ExpectedOutput()
{
    std::FILE* fixture = std::fopen(EXPECTED_OUTPUT_PATH, "rb");
    if (fixture == nullptr) {
        ADD_FAILURE() << "cannot open " << EXPECTED_OUTPUT_PATH;
        return {};
    }
    std::string contents = ReadAll(fixture);
    std::fclose(fixture);
    return contents;
}

struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    Stdin stdin_is;
    Stdout stdout_is;
};

class Program : public testing::TestWithParam<RunCase> {};

TEST_P(Program, WritesTheGreetingAndTheBarAndExitsZero)
{
    const RunCase& row = GetParam();
    const Outcome outcome = RunProgram(row.arguments, row.stdin_is, row.stdout_is);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.out, ExpectedOutput());
    EXPECT_EQ(outcome.err, "");
}

const RunCase kRuns[] = {
    {"PlainRun", {}, Stdin::Open, Stdout::File},
    {"ArgumentsAreIgnored", {"--help", "0.9", ""}, Stdin::Open, Stdout::File},
    {"ClosedStdinChangesNothing", {}, Stdin::Closed, Stdout::File},
    {"IntoAPipe", {}, Stdin::Open, Stdout::Pipe},
    // A terminal is line-buffered: each line leaves at its newline, not in the final flush.
    {"OnATerminal", {}, Stdin::Open, Stdout::Terminal},
};

INSTANTIATE_TEST_SUITE_P(Runs, Program, testing::ValuesIn(kRuns), NameOfRow<RunCase>);

struct WriteErrorCase {
    const char* name;
    Stdout stdout_is;
    const char* reason;
};

class WriteError : public testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteError, IsReportedOnStderrWithExitStatusOne)
{
    const WriteErrorCase& row = GetParam();
    const Outcome outcome = RunProgram({}, Stdin::Open, row.stdout_is);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err, std::string("hello-progress: write error: ") + row.reason + "\n");
}

const WriteErrorCase kWriteErrors[] = {
    {"FullDevice", Stdout::FullDevice, "No space left on device"},
    {"ClosedStdout", Stdout::Closed, "Bad file descriptor"},
    // Each line fails as it is written, so the final flush has nothing left to fail on: only the
    // stream's sticky error indicator still knows.
    {"HungUpTerminal", Stdout::HungUpTerminal, "Input/output error"},
};

INSTANTIATE_TEST_SUITE_P(Runs, WriteError, testing::ValuesIn(kWriteErrors),
                         NameOfRow<WriteErrorCase>);

} // namespace
