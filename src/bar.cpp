#include "bar.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

void Print_Progress_Bar(float fill)
{
    const int width = 26;
    char bar[width + 1];
    for (int cell = 0; cell < width; ++cell) {
        bar[cell] = '*';
    }
    bar[width] = '\0';

    // A NaN passes both clamps below, and converting it to int is undefined behaviour. It is
    // recognised by its bits, not by std::isnan, because -ffast-math lets a compiler assume that
    // no NaN exists and fold std::isnan to false.
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof fill, "a float must be 32 bits");
    std::memcpy(&bits, &fill, sizeof bits);
    if ((bits & 0x7FFFFFFFu) > 0x7F800000u) {
        fill = 0.0f;
    }
    if (fill > 1.0f) {
        fill = 1.0f;
    }
    if (fill < 0.0f) {
        fill = 0.0f;
    }

    // The cell count is decided by the product rounded to single precision: for cells 15, 17, 19,
    // 21, 23 and 25 the float nearest to k/26 lies below k/26, and only that rounding lifts 26
    // times it to exactly k. The exact product of a float and 26 has at most 28 significant bits,
    // so a register wider than a float holds it unrounded. x87's registers are, and compilers for
    // i386 may keep the product there through a cast or a float variable. A store to a volatile
    // float must happen as written, and it rounds the exact product once, to nearest with ties to
    // even: the very result that a single-precision multiply gives on other targets.
    volatile float product = static_cast<float>(width) * fill;
    const int filled = static_cast<int>(product);

    // The count lies in [0, 26] by the float reasoning above. The loop's bounds keep every write
    // inside the buffer by integer reasoning alone, whatever the count came to.
    for (int cell = std::max(filled, 0); cell < width; ++cell) {
        bar[cell] = ' ';
    }

    // A failed write is not lost: it stays in the stream's sticky error indicator for the caller.
    std::printf("|%s|\n", bar);
}
