// Preloaded into a program whose steps of work are waits, as examples/bars/bars.cpp's are, it
// takes each wait's place: it says on standard error how many bytes of standard output still wait
// in the stream's buffer, and returns at once.

#include <cstdio>
#include <ctime>

#include <stdio_ext.h>

extern "C" int nanosleep(const timespec*, timespec*)
{
    std::fprintf(stderr, "%zu\n", __fpending(stdout));
    return 0;
}
