#include "bar.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

int main()
{
    std::puts("Hello, world!");
    Print_Progress_Bar(0.33f);

    // The stream's error indicator is sticky, so one flush and one check cover every write above:
    // a full disk or a closed stdout must not end in exit status 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "hello-progress: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
