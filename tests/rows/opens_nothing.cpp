// A library that, preloaded into the program, ends it by SIGSYS the moment it opens a file. By
// the time that its initialiser runs, the dynamic loader has opened every file that starting the
// program takes, and the program's own initialisers and main have not begun: whatever opens a
// file from then on is the program's own code. The filter binds the program alone, which starts
// no other, and it is built for the program's ABI by the same build, as the launcher's filter is
// (close_fails.cpp).

#include "seccomp.hpp"

#include <cstddef>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Every call that opens a file by its name or by a handle, on an ABI that has it.
constexpr long kOpens[] = {
    SYS_openat, // the call that the C library makes for open and fopen
    SYS_open_by_handle_at,
#ifdef SYS_open
    SYS_open,
#endif
#ifdef SYS_creat
    SYS_creat,
#endif
#ifdef SYS_openat2
    SYS_openat2,
#endif
};
constexpr unsigned short kCount = sizeof kOpens / sizeof kOpens[0];

__attribute__((constructor)) void EndTheProgramAtItsFirstOpen()
{
    // One comparison for each call, which jumps to the last rule, and a rule that lets any other
    // call through.
    sock_filter rules[kCount + 3];
    rules[0] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    for (unsigned short i = 0; i < kCount; ++i) {
        const auto to_the_end = static_cast<unsigned char>(kCount - i);
        rules[i + 1] =
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(kOpens[i]), to_the_end, 0);
    }
    rules[kCount + 1] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    rules[kCount + 2] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    const int installed = InstallFilter("opens-nothing", rules, kCount + 3);
    if (installed != 0) {
        _exit(installed);
    }
}

} // namespace
