/*
 * Draws one fixed bar, then flushes because the renderer does not.
 */
#include "mybars.hpp"

#include <cstdio>

void Show_Half_Done()
{
    // 26 * 0.5 fills 13 cells.
    Print_Progress_Bar(0.5f);
    std::fflush(stdout);
}
