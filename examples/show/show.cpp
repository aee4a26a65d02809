// Draws the bar of a job half done, and then of the job done.

#include "mybars.hpp"

#include <cerrno>
#include <cstdio>

int main()
{
    Show_Half_Done();
    Print_Progress_Bar(1.0f);

    // Neither the library nor the renderer reports an error, but a failed write sets the stream's
    // error indicator, which stays set. The close writes what is left, and some file systems
    // (NFS, a disk quota) report a failed write only then. fclose may change errno even when it
    // succeeds, so the reason for an earlier failure is kept.
    bool failed = std::ferror(stdout) != 0;
    int reason = failed ? errno : 0;
    if (std::fclose(stdout) != 0) {
        failed = true;
        reason = errno;
    }
    if (failed) {
        errno = reason;
        std::perror("show: write error");
        return 1;
    }
    return 0;
}
