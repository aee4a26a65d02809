#include "bar.hpp"

#include <cerrno>
#include <cstdio>

int main()
{
    std::puts("Hello, world!");
    Print_Progress_Bar(0.33f);

    // A full disk or a closed standard output must not end in exit status 0. The stream's error
    // indicator is sticky, so it covers every write above; closing the stream then writes what is
    // still buffered and closes the descriptor, where some file systems (NFS, a disk quota) first
    // report that a write failed. After the close nothing may touch the stream again.
    //
    // errno still names the reason a write failed, but fclose may change errno even when it
    // succeeds, so the reason is kept before the close and put back for perror to give.
    bool failed = std::ferror(stdout) != 0;
    int reason = failed ? errno : 0;
    if (std::fclose(stdout) != 0) {
        failed = true;
        reason = errno;
    }
    if (failed) {
        errno = reason;
        std::perror("hello-progress: write error");
        return 1;
    }
    return 0;
}
