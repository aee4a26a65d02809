// Runs a program whose every close of standard output fails with EIO, as a file system that
// reports a failed write only at close does: NFS, or a disk quota checked at close. A seccomp
// filter makes the kernel answer close(1) with that error without closing anything; it needs no
// privilege and it passes to the program across exec.
//
// Usage: close-fails PROGRAM [ARGUMENT...]. Whatever goes wrong, it says why on standard error,
// and exits as seccomp.hpp says. A program that cannot be run gives 127, or 126, as a shell does.

#include "seccomp.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The low 32 bits of the first argument, where the descriptor is.
constexpr unsigned kDescriptorOffset =
    offsetof(seccomp_data, args[0]) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: close-fails PROGRAM [ARGUMENT...]\n");
        return kFailed;
    }

    // The filter does not look at the architecture word, so it needs no table of audit
    // architectures and works on every one. That word tells apart the system call numberings of
    // the ABIs that one kernel may run, such as i386 beside x86-64. The filter binds this process,
    // the program it executes and every process that program starts in turn, and each of them
    // fails its close(1) only if it was built for the same ABI as this launcher. A 64-bit
    // launcher with an i386 program, or the reverse, would not fail the program's close, and
    // could fail another call that is numbered there as close is here. The tests never mix them:
    // the launcher and the program come from the same build, for the same target, and the
    // program starts no other.
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kDescriptorOffset),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDOUT_FILENO, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
    };
    const int installed = InstallFilter("close-fails", rules, sizeof rules / sizeof rules[0]);
    if (installed != 0) {
        return installed;
    }
    execv(argv[1], argv + 1);
    return ReportFilterError("close-fails", argv[1], errno == ENOENT ? 127 : 126);
}
