// Runs a program whose every close of standard output fails with EIO, as a file system that
// reports a failed write only at close does: NFS, or a disk quota checked at close. A seccomp
// filter makes the kernel answer close(1) with that error without closing anything; it needs no
// privilege and it passes to the program across exec.
//
// Usage: close-fails PROGRAM [ARGUMENT...]. Whatever goes wrong, it says why on standard error.
// Where seccomp filters are not available (a kernel built without them, a user-mode emulator such
// as qemu-user, which refuses them, or a sandbox that denies them) it exits with status 125, and
// the test skips its row. A program that cannot be run gives 127, or 126, as a shell does; any
// other failure gives 2, a filter that the kernel rejects included. Those fail the row: the
// machine could run it, so something is broken.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kNoFilter = 125;
constexpr int kFailed = 2;

// The low 32 bits of the first argument, where the descriptor is.
constexpr unsigned kDescriptorOffset =
    offsetof(seccomp_data, args[0]) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);

int Report(const char* what, int status)
{
    std::fprintf(stderr, "close-fails: %s: %s\n", what, std::strerror(errno));
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: close-fails PROGRAM [ARGUMENT...]\n");
        return kFailed;
    }

    // A filter at a null address can never be installed, so this call always fails, and its
    // errno tells why. A kernel that has seccomp filters fails to read the filter, with EFAULT,
    // before it checks any permission. One without them refuses the request itself, with EINVAL,
    // and a sandbox whose own filter denies the request answers as it was set to, with ENOSYS or
    // EPERM. Only those mean that filters are not available here, and skip the row: once the
    // probe has passed, any failure below means that something here is wrong.
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, nullptr, 0, 0) != 0 && errno != EFAULT) {
        const bool absent = errno == EINVAL || errno == ENOSYS || errno == EPERM;
        return absent ? Report("seccomp filters are not available here", kNoFilter)
                      : Report("cannot probe for seccomp filters", kFailed);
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
    sock_fprog filter = {static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};

    // Without privilege, the kernel takes a filter only from a process that has given up gaining
    // any, so that the filter cannot mislead a set-user-ID program.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return Report("cannot set no_new_privs", kFailed);
    }
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) != 0) {
        return Report("cannot install the seccomp filter", kFailed);
    }
    execv(argv[1], argv + 1);
    return Report(argv[1], errno == ENOENT ? 127 : 126);
}
