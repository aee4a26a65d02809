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
#include <unistd.h>

namespace {

// Runs draw with this process's standard output sent to a file in memory, and returns what
// reached it. The flushes keep the test runner's own output out of the capture and ours in it.
template <typename Draw> std::string CaptureStdout(Draw draw)
{
    std::fflush(stdout);
    const int sink = MemoryFile();
    const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (sink < 0 || saved < 0 || dup2(sink, STDOUT_FILENO) < 0) {
        ADD_FAILURE() << "cannot redirect standard output: " << std::strerror(errno);
        close(sink);
        close(saved);
        return {};
    }
    draw();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string written = ReadAll(sink);
    close(sink);
    return written;
}

std::string Line(int filled)
{
    return "|" + std::string(static_cast<std::size_t>(filled), '*') +
           std::string(static_cast<std::size_t>(26 - filled), ' ') + "|\n";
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

// A failure names its row rather than dumping the row's bytes.
void PrintTo(const RendererCase& row, std::ostream* os) { *os << row.name; }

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
    {"SmallestNaN", FromBits(0x7F800001u), 0},
    {"NegativeNaNAllBitsSet", FromBits(0xFFFFFFFFu), 0},
};

INSTANTIATE_TEST_SUITE_P(Fractions, Renderer, testing::ValuesIn(kFractions),
                         NameOfRow<RendererCase>);

// The filled count only grows with the fraction, so these boundaries fix the line for every
// fraction in [0, 1]. At k = 15, 17, 19, 21, 23 and 25 the float nearest to k/26 lies below k/26:
// only a product rounded to single precision fills k cells there.
class CellBoundary : public testing::TestWithParam<int> {};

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

} // namespace
