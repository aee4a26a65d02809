// Preloaded into an example's program, which shows progress, it checks that each line leaves as
// soon as it is drawn: as long as standard output has not failed, nothing that the program drew
// may still wait in the stream's buffer when it draws again, with printf as the renderer does, or
// when it waits, as its steps of work do. It says so on standard error, which the tests compare,
// where something does. The waits themselves return at once, so that the tests do not wait.
//
// The definition of printf below must not meet the inline one that fortified headers give.
#undef _FORTIFY_SOURCE

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include <stdio_ext.h>

extern "C" int __vprintf_chk(int flag, const char* format, va_list arguments);

namespace {

void NothingWaits(const char* when)
{
    if (std::ferror(stdout) == 0 && __fpending(stdout) != 0) {
        std::fprintf(stderr, "live-lines: %zu bytes drawn before %s still wait to be written\n",
                     __fpending(stdout), when);
    }
}

} // namespace

extern "C" int printf(const char* format, ...)
{
    NothingWaits("a draw");
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vprintf(format, arguments);
    va_end(arguments);
    return written;
}

// printf, as a program built with _FORTIFY_SOURCE calls it.
extern "C" int __printf_chk(int flag, const char* format, ...)
{
    NothingWaits("a draw");
    va_list arguments;
    va_start(arguments, format);
    const int written = __vprintf_chk(flag, format, arguments);
    va_end(arguments);
    return written;
}

extern "C" int nanosleep(const timespec*, timespec*)
{
    NothingWaits("a wait");
    return 0;
}

extern "C" int clock_nanosleep(clockid_t, int, const timespec*, timespec*)
{
    NothingWaits("a wait");
    return 0;
}
