// Draws five bars, one for each quarter of some work, each shown as soon as it is drawn.

#include "bar.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

int main()
{
    for (int quarters = 0; quarters <= 4; ++quarters) {
        // A real program would do a step of its work here; this one only waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Print_Progress_Bar(static_cast<float>(quarters) / 4.0f);
        // Into a pipe or a file the stream holds a line until its buffer fills, which would show
        // nothing while the work goes on. The flush sends each line on at once, there too.
        std::fflush(stdout);
    }

    // The renderer reports no error, but a failed write sets the stream's error indicator, which
    // stays set. The close writes what is left, and some file systems (NFS, a disk quota) report
    // a failed write only then. fclose may change errno even when it succeeds, so the reason for
    // an earlier failure is kept.
    bool failed = std::ferror(stdout) != 0;
    int reason = failed ? errno : 0;
    if (std::fclose(stdout) != 0) {
        failed = true;
        reason = errno;
    }
    if (failed) {
        errno = reason;
        std::perror("bars: write error");
        return 1;
    }
    return 0;
}
