#include "bar.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs draw with this process's standard output sent to a file in memory, and returns what
// reached it. The flushes keep the test runner's own output out of the capture and ours in it.
// Standard output is left as it was found, closed too, as a runner may have left it.
template <typename Draw> std::string CaptureStdout(Draw draw)
{
    std::fflush(stdout);
    const int sink = MemoryFile();
    const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const bool was_closed = saved < 0 && errno == EBADF;
    if (sink < 0 || (saved < 0 && !was_closed) || dup2(sink, STDOUT_FILENO) < 0) {
        ADD_FAILURE() << "cannot redirect standard output: " << std::strerror(errno);
        close(sink);
        close(saved);
        return {};
    }
    draw();
    std::fflush(stdout);
    if (was_closed) {
        close(STDOUT_FILENO);
    } else {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    std::string written = ReadAll(sink);
    close(sink);
    return written;
}

std::string Line(int filled)
{
    return "|" + std::string(static_cast<std::size_t>(filled), '*') +
           std::string(static_cast<std::size_t>(26 - filled), ' ') + "|\n";
}

struct RendererCase {
    const char* name;
    float fill;
    int filled;
};

// A failure names its row rather than dumping the row's bytes.
void PrintTo(const RendererCase& row, std::ostream* os) { *os << row.name; }

using Renderer = testing::TestWithParam<RendererCase>;

TEST_P(Renderer, DrawsTheFilledCellsFromTheLeft)
{
    const RendererCase& row = GetParam();
    EXPECT_EQ(CaptureStdout([&] { Print_Progress_Bar(row.fill); }), Line(row.filled));
}

const float kInfinity = std::numeric_limits<float>::infinity();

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
};

INSTANTIATE_TEST_SUITE_P(Fractions, Renderer, testing::ValuesIn(kFractions),
                         NameOfRow<RendererCase>);

// Every NaN, whatever its sign or payload, draws the empty bar. The rows are bit patterns, made
// into a float only by the call that passes it on: on i386 a float may travel through an x87
// register, and loading a signalling NaN there quiets it, so that a table of floats could hand
// the renderer quiet NaNs only.
//
// In the default and i386 builds these rows pass even without the renderer's NaN check, because
// the undefined conversion of a NaN to int gives INT_MIN there, and the clearing loop's lower
// bound turns that into the empty bar. The sanitize workflow, which stops at that conversion, and
// the fast-math workflow are what catch a missing check.
struct NaNCase {
    const char* name;
    std::uint32_t bits;
};

void PrintTo(const NaNCase& row, std::ostream* os) { *os << row.name; }

// Calls draw with the float that has these bits. Both the check of the bits and the renderer are
// called from here, through a pointer that the compiler cannot see through, so that the same
// instructions pass the float to each.
void CallWithBits(void (*draw)(float), std::uint32_t bits)
{
    float fill;
    static_assert(sizeof fill == sizeof bits, "a float must be 32 bits");
    std::memcpy(&fill, &bits, sizeof fill);
    draw(fill);
}
void (*volatile const call_with_bits)(void (*)(float), std::uint32_t) = CallWithBits;

// Whether a call received exactly the bits sent. They are compared as integers, so that the check
// itself has no need to load the float into an x87 register.
std::uint32_t sent_bits = 0;
bool arrived_intact = false;
void Receive(float fill)
{
    std::uint32_t bits;
    std::memcpy(&bits, &fill, sizeof bits);
    arrived_intact = bits == sent_bits;
}

using NaN = testing::TestWithParam<NaNCase>;

TEST_P(NaN, DrawsTheEmptyBar)
{
    const NaNCase& row = GetParam();
    sent_bits = row.bits;
    call_with_bits(Receive, row.bits);
    if (!arrived_intact) {
        GTEST_SKIP()
            << "this build changes the bits of this NaN on the way into a call (x87 "
               "quiets a signalling NaN that it loads), so the renderer cannot be given it";
    }
    EXPECT_EQ(CaptureStdout([&] { call_with_bits(Print_Progress_Bar, row.bits); }), Line(0));
}

const NaNCase kNaNs[] = {
    {"QuietNaN", 0x7FC00000u},
    {"NegativeNaN", 0xFFC00000u},
    {"NaNWithPayload", 0x7FC12345u},
    {"NegativeNaNAllBitsSet", 0xFFFFFFFFu},
    // Signalling NaNs: the leading bit of the fraction is clear.
    {"SignalingNaN", 0x7FA00000u},
    {"SmallestNaN", 0x7F800001u},
    {"NegativeSignalingNaN", 0xFFBFFFFFu},
};

INSTANTIATE_TEST_SUITE_P(EveryKind, NaN, testing::ValuesIn(kNaNs), NameOfRow<NaNCase>);

// The filled count only grows with the fraction, so these boundaries fix the line for every
// fraction in [0, 1]. At k = 15, 17, 19, 21, 23 and 25 the float nearest to k/26 lies below k/26:
// only a product rounded to single precision fills k cells there.
using CellBoundary = testing::TestWithParam<int>;

TEST_P(CellBoundary, NearestFloatToKOver26FillsKCellsAndTheFloatBelowFillsOneFewer)
{
    const int k = GetParam();
    // The float nearest to k/26, by way of double. Unless it is exact, k/26 repeats every 12
    // bits, so it lies far from any point halfway between two floats: neither a quotient a unit
    // off in the last place of a double (as -ffast-math's reciprocal may give) nor one kept wider
    // (x87) rounds to another float. The volatile makes the rounding to float happen here.
    const volatile float nearest = static_cast<float>(k / 26.0);
    const float smallest = nearest;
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

TEST(RendererCalls, DrawTheSameWhenTheRunnerLeftStdoutClosed)
{
    // A runner that closed it already leaves nothing to put back.
    std::fflush(stdout);
    const int before = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(STDOUT_FILENO);
    const std::string drawn = CaptureStdout([] { Print_Progress_Bar(0.5f); });
    const bool left_closed = fcntl(STDOUT_FILENO, F_GETFD) < 0 && errno == EBADF;
    if (before >= 0) {
        dup2(before, STDOUT_FILENO);
        close(before);
    }
    // The failed writes of a closed descriptor would otherwise stay in the stream's error flag.
    std::clearerr(stdout);
    EXPECT_EQ(drawn, Line(13));
    EXPECT_TRUE(left_closed);
}

TEST(RendererCalls, LeaveTheLineToTheStreamsBuffering)
{
    // A caller that checks for a failed write must flush or close the stream first: the call
    // leaves its line to the stream's buffering. A fully buffered stream, as a file or a pipe
    // gets, still holds the line when the call returns, if its buffer has room for it, so no
    // write has yet been tried that could fail. A line-buffered one, as a terminal gets, writes
    // the line at its newline. One that is unbuffered, or whose buffer is smaller than a line,
    // as a runner may have set with stdbuf, writes as it goes, and there only the line itself
    // can be checked.
    const bool line_buffered = __flbf(stdout) != 0;
    const bool holds_a_line = __fbufsize(stdout) > Line(0).size();
    off_t written_at_return = -1;
    EXPECT_EQ(CaptureStdout([&] {
                  Print_Progress_Bar(0.5f);
                  struct stat file;
                  if (fstat(STDOUT_FILENO, &file) == 0) {
                      written_at_return = file.st_size;
                  }
              }),
              Line(13));
    if (line_buffered) {
        EXPECT_EQ(written_at_return, static_cast<off_t>(Line(13).size()));
    } else if (holds_a_line) {
        EXPECT_EQ(written_at_return, 0);
    }
}

} // namespace
