#include "bar.hpp"

#include <cmath>
#include <cstdio>

void Print_Progress_Bar(float fill)
{
    const int width = 26;
    char bar[width + 1];
    for (int cell = 0; cell < width; ++cell) {
        bar[cell] = '*';
    }
    bar[width] = '\0';

    if (fill > 1.0f) {
        fill = 1.0f;
    }
    if (fill < 0.0f) {
        fill = 0.0f;
    }
    // A NaN passes both comparisons above, and converting it to int is undefined behaviour
    // (on x86-64 it gives INT_MIN, which would send the loop below far outside the buffer).
    if (std::isnan(fill)) {
        fill = 0.0f;
    }

    // The product stays in single precision: for cells 15, 17, 19, 21, 23 and 25 the float nearest
    // to k/26 times 26 rounds to exactly k, where a double product would fall one cell short.
    const int filled = static_cast<int>(static_cast<float>(width) * fill);
    for (int cell = filled; cell < width; ++cell) {
        bar[cell] = ' ';
    }

    // Any write error stays in the stream's sticky error indicator, which main checks once.
    std::printf("|%s|\n", bar);
}
