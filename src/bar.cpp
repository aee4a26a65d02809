#include "bar.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

void Print_Progress_Bar(float fill)
{
    const int width = 26;

    // A NaN passes both clamps below, and converting it to int is undefined behaviour. It is
    // recognised by its bits, not by std::isnan, because -ffast-math lets a compiler assume that
    // no NaN exists and fold std::isnan to false.
    std::uint32_t bits;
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
    // times it to exactly k. The exact product of a float and 26 has at most 29 significant bits,
    // so a register of any width holds it unrounded, x87's 64-bit ones included, and i386
    // compilers may keep it there through a cast or a float variable. A store to a volatile float
    // must happen as written, and it rounds the product once, to nearest even, on every target.
    volatile float product = static_cast<float>(width) * fill;
    const int filled = static_cast<int>(product);

    // The loop's own bound keeps every write inside the buffer, whatever the count came to.
    char bar[width + 1];
    for (int cell = 0; cell < width; ++cell) {
        bar[cell] = cell < filled ? '*' : ' ';
    }
    bar[width] = '\0';

    // Any write error stays in the stream's sticky error indicator, which main checks once.
    std::printf("|%s|\n", bar);
}
