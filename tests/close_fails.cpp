// Runs a program whose every close of standard output fails with EIO, as a file system that
// reports a failed write only at close does: NFS, or a disk quota checked at close. A seccomp
// filter makes the kernel answer close(1) with that error without closing anything; it needs no
// privilege and it passes to the program across exec.
//
// Usage: close-fails PROGRAM [ARGUMENT...]. Whatever goes wrong, it says why on standard error.
// Where the kernel cannot give the filter (it has no seccomp, or this launcher knows no
// architecture for this build) it exits with status 125, and the test skips its row. A program
// that cannot be run gives 127, or 126, as a shell does; any other failure gives 2. Those fail
// the row: the machine could run it, so something is broken.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kNoFilter = 125;
constexpr int kFailed = 2;

#if defined(__x86_64__) && !defined(__ILP32__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr unsigned kArchitecture = AUDIT_ARCH_I386;
#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#elif defined(__arm__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned kArchitecture = AUDIT_ARCH_ARM;
#else
constexpr unsigned kArchitecture = 0; // none known to this launcher: the row is skipped
#endif

// The low 32 bits of the first argument, where the descriptor is.
constexpr unsigned kDescriptorOffset =
    offsetof(seccomp_data, args[0]) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);

int Report(const char* what, int status)
{
    std::fprintf(stderr, "close-fails: %s: %s\n", what, std::strerror(errno));
    return status;
}

// A kernel built without seccomp filters, or one older than no_new_privs, rejects the request as
// one it does not know.
int PrctlFailed(const char* what) { return Report(what, errno == EINVAL ? kNoFilter : kFailed); }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: close-fails PROGRAM [ARGUMENT...]\n");
        return kFailed;
    }
    if (kArchitecture == 0) {
        errno = ENOSYS;
        return Report("no seccomp architecture is known for this build", kNoFilter);
    }

    sock_filter rules[] = {
        // A system call of another architecture's numbering is let through untouched.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 0, 4),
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
        return PrctlFailed("cannot set no_new_privs");
    }
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) != 0) {
        return PrctlFailed("cannot install the seccomp filter");
    }
    execv(argv[1], argv + 1);
    return Report(argv[1], errno == ENOENT ? 127 : 126);
}
