#include "mybars.hpp"

#include <cstdio>

int main()
{
    Show_Half_Done();
    Print_Progress_Bar(1.0f);
    // A failed write, whether the stream knows of it already or learns of it at the close, must
    // not end in status 0. ../bars/bars.cpp also says why.
    return std::ferror(stdout) == 0 && std::fclose(stdout) == 0 ? 0 : 1;
}
