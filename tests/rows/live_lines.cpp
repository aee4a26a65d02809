// Preloaded into an example's program, which shows progress, it checks what the README asks of
// such a program: nothing that it drew may still wait in the stream's buffer when it next sleeps,
// as its steps of work do, nor any line that it drew when it draws again, with printf as the
// renderer does. The line that it is drawing, the part after the last newline, may wait for the
// rest of it. As long as standard output has not failed, it says so on standard error, which
// the tests compare, where something waits. It takes each of the C library's ways to sleep, since
// the library's own sleep and usleep call nanosleep within it, where no preloaded one is seen. The
// sleeps themselves return at once, so that the tests do not wait.
//
// The definition of printf below must not meet the inline one that fortified headers give.
#undef _FORTIFY_SOURCE

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <stdio_ext.h>
#include <unistd.h>

extern "C" int __vprintf_chk(int flag, const char* format, va_list arguments);

namespace {

enum class What { Lines, Anything };

void NothingWaits(What what, const char* when)
{
    if (std::ferror(stdout) != 0) {
        return;
    }
    // The bytes that wait are glibc's, from the start of the buffer on.
    std::size_t waiting = __fpending(stdout);
    if (what == What::Lines && waiting != 0) {
        const char* start = stdout->_IO_write_base;
        const void* last = memrchr(start, '\n', waiting);
        waiting = 0;
        if (last != nullptr) {
            waiting = static_cast<std::size_t>(static_cast<const char*>(last) - start) + 1;
        }
    }
    if (waiting != 0) {
        std::fprintf(stderr, "live-lines: %zu bytes drawn before %s still wait to be written\n",
                     waiting, when);
    }
}

} // namespace

extern "C" int printf(const char* format, ...)
{
    NothingWaits(What::Lines, "a draw");
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vprintf(format, arguments);
    va_end(arguments);
    return written;
}

// printf, as a program built with _FORTIFY_SOURCE calls it.
extern "C" int __printf_chk(int flag, const char* format, ...)
{
    NothingWaits(What::Lines, "a draw");
    va_list arguments;
    va_start(arguments, format);
    const int written = __vprintf_chk(flag, format, arguments);
    va_end(arguments);
    return written;
}

extern "C" int nanosleep(const timespec*, timespec*)
{
    NothingWaits(What::Anything, "a wait");
    return 0;
}

extern "C" int clock_nanosleep(clockid_t, int, const timespec*, timespec*)
{
    NothingWaits(What::Anything, "a wait");
    return 0;
}

extern "C" unsigned int sleep(unsigned int)
{
    NothingWaits(What::Anything, "a wait");
    return 0;
}

extern "C" int usleep(useconds_t)
{
    NothingWaits(What::Anything, "a wait");
    return 0;
}
