#ifndef HELLO_PROGRESS_TESTS_SUPPORT_HPP
#define HELLO_PROGRESS_TESTS_SUPPORT_HPP

// What both test files share: table rows that name their tests, and where the tests catch what
// is written. A file in memory needs no writable file system and no TMPDIR, so the rows run with
// a read-only /tmp too, as in a build chroot.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// Each table row carries the name its test is reported under.
template <typename Row> std::string NameOfRow(const testing::TestParamInfo<Row>& row)
{
    return row.param.name;
}

// A runner may have left standard input, output or error closed, and a descriptor opened then
// would take its number: the program could be handed it in place of a stream of its own, or a
// stream meant for it could replace it. So every descriptor that the tests open is moved above
// those three, and it is close-on-exec, so that the program gets 0, 1 and 2 only.
inline int AboveStandardStreams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO) {
        return fd;
    }
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

inline int MemoryFile()
{
    return AboveStandardStreams(memfd_create("hello-progress-test", MFD_CLOEXEC));
}

// Reads to the end: of a file from its start, wherever its offset was left; of a pipe; or of a
// terminal's master side up to the EIO that it reads once the slave side is closed everywhere.
inline std::string ReadAll(int fd)
{
    lseek(fd, 0, SEEK_SET); // fails harmlessly on a pipe or a terminal, which read on
    std::string contents;
    char chunk[256];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            contents.append(chunk, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return contents;
        }
    }
}

#endif
