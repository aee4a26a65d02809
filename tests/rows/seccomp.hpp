#ifndef HELLO_PROGRESS_TESTS_SECCOMP_HPP
#define HELLO_PROGRESS_TESTS_SECCOMP_HPP

// What the tests' two seccomp filters share: the launcher's, which makes the program's close of
// standard output fail, and the one that a library preloaded into the program installs, which
// ends the program if it opens a file. A filter binds the process that installs it, every
// program that it executes and every process that those start.
//
// Where seccomp filters are not available (a kernel built without them, a user-mode emulator such
// as qemu-user, which refuses them, or a sandbox that denies them), the process exits with status
// 125, and the test skips its row. Any other failure gives 2, a filter that the kernel rejects
// included, and fails the row: the machine could run it, so something is broken. Either way it
// says why on standard error.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

constexpr int kNoFilter = 125;
constexpr int kFailed = 2;

inline int ReportFilterError(const char* who, const char* what, int status)
{
    std::fprintf(stderr, "%s: %s: %s\n", who, what, std::strerror(errno));
    return status;
}

// Installs the filter, and gives 0, kNoFilter or kFailed.
inline int InstallFilter(const char* who, sock_filter* rules, unsigned short count)
{
    // A filter at a null address can never be installed, so this call always fails, and its
    // errno tells why. A kernel that has seccomp filters fails to read the filter, with EFAULT,
    // before it checks any permission. One without them refuses the request itself, with EINVAL,
    // and a sandbox whose own filter denies the request answers as it was set to, with ENOSYS or
    // EPERM. Only those mean that filters are not available here, and skip the row: once the
    // probe has passed, any failure below means that something here is wrong.
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, nullptr, 0, 0) != 0 && errno != EFAULT) {
        const bool absent = errno == EINVAL || errno == ENOSYS || errno == EPERM;
        return absent ? ReportFilterError(who, "seccomp filters are not available here", kNoFilter)
                      : ReportFilterError(who, "cannot probe for seccomp filters", kFailed);
    }
    // Without privilege, the kernel takes a filter only from a process that has given up gaining
    // any, so that the filter cannot mislead a set-user-ID program.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return ReportFilterError(who, "cannot set no_new_privs", kFailed);
    }
    sock_fprog filter = {count, rules};
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) != 0) {
        return ReportFilterError(who, "cannot install the seccomp filter", kFailed);
    }
    return 0;
}

#endif
