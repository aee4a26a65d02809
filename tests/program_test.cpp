#include "support.hpp"
#include "test_paths.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

enum class Stdin { UnreadPipe, Closed };
enum class Stdout {
    File,
    Pipe,
    Terminal,
    HungUpTerminal,
    FullDevice,
    FailsAtClose,
    ReaderGone,        // a pipe whose reading side is closed
    PastFileSizeLimit, // a file, with the program's file-size limit at 0
    Closed,
};
enum class Sigpipe { Default, Ignored };
// Whether the program may open files once it has started, or is ended by SIGSYS if it does.
enum class Opens { Allowed, Fatal };

// Standard input, unless a row closes it: a pipe that holds these bytes and whose writing side
// stays open until the program has ended. Every byte must still be there then. A program that
// read its input to the end would never end, and the test's timeout would fail the row.
const std::string kInput = "input that hello-progress must leave unread\n";

// The program's standard output, and where this process reads back what reached it. A -1 means
// none: a closed standard output, or nothing that can be read back.
struct Sink {
    int program_end = -1;
    int reader_end = -1;
    bool is_stream = false; // a pipe or a terminal, read while the program runs
};

void Close(int& fd)
{
    if (fd >= 0) {
        close(fd);
    }
    fd = -1;
}

// How setting up a row's standard output went. A build chroot may lack a device that a row
// needs, and the row is skipped there; any other failure is a fault, and fails the row.
struct Setup {
    enum { Ready, NoDevice, Failed } result = Ready;
    std::string why; // the call that failed, and its errno's text
};

Setup Failed(const std::string& call)
{
    return {Setup::Failed, call + ": " + std::strerror(errno)};
}

// The open of a device failed because the machine lacks it.
Setup Missing(const char* device, const std::string& call)
{
    return {Setup::NoDevice, std::string("needs ") + device + ", which this machine lacks: " +
                                 call + ": " + std::strerror(errno)};
}

// A pseudo-terminal in raw mode, so that the master side reads back exactly the bytes written to
// the slave side. O_NOCTTY on both: it must never become anyone's controlling terminal.
Setup OpenTerminal(Sink& sink)
{
    sink.reader_end = AboveStandardStreams(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (sink.reader_end < 0) {
        // ENOENT: there is no /dev/ptmx. ENODEV: no devpts file system is mounted on /dev/pts.
        return errno == ENOENT || errno == ENODEV ? Missing("a pseudo-terminal", "posix_openpt")
                                                  : Failed("posix_openpt");
    }
    if (grantpt(sink.reader_end) != 0) {
        return Failed("grantpt");
    }
    if (unlockpt(sink.reader_end) != 0) {
        return Failed("unlockpt");
    }
    const char* slave = ptsname(sink.reader_end);
    if (slave == nullptr) {
        return Failed("ptsname");
    }
    sink.program_end = AboveStandardStreams(open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (sink.program_end < 0) {
        return Failed(std::string("open ") + slave);
    }
    termios mode;
    if (tcgetattr(sink.program_end, &mode) != 0) {
        return Failed("tcgetattr");
    }
    cfmakeraw(&mode);
    if (tcsetattr(sink.program_end, TCSANOW, &mode) != 0) {
        return Failed("tcsetattr");
    }
    return {};
}

bool OpenPipe(int (&ends)[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    ends[0] = AboveStandardStreams(ends[0]);
    ends[1] = AboveStandardStreams(ends[1]);
    return ends[0] >= 0 && ends[1] >= 0;
}

Setup OpenSink(Stdout kind, Sink& sink)
{
    switch (kind) {
    case Stdout::File:
    case Stdout::FailsAtClose:
    case Stdout::PastFileSizeLimit:
        sink.reader_end = MemoryFile();
        if (sink.reader_end < 0) {
            return Failed("memfd_create");
        }
        sink.program_end = fcntl(sink.reader_end, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        return sink.program_end < 0 ? Failed("fcntl F_DUPFD_CLOEXEC") : Setup{};
    case Stdout::Pipe: {
        int ends[2];
        if (!OpenPipe(ends)) {
            return Failed("pipe2");
        }
        sink = {ends[1], ends[0], true};
        return {};
    }
    case Stdout::Terminal:
        sink.is_stream = true;
        return OpenTerminal(sink);
    case Stdout::HungUpTerminal: {
        // With the master side gone, every write to the slave side fails with EIO.
        Setup terminal = OpenTerminal(sink);
        Close(sink.reader_end);
        return terminal;
    }
    case Stdout::FullDevice:
        sink.program_end = AboveStandardStreams(open("/dev/full", O_WRONLY | O_CLOEXEC));
        if (sink.program_end < 0) {
            return errno == ENOENT ? Missing("/dev/full", "open") : Failed("open /dev/full");
        }
        return {};
    case Stdout::ReaderGone: {
        // With the reading side gone, every write to the pipe raises SIGPIPE or fails with EPIPE.
        Setup pipe = OpenSink(Stdout::Pipe, sink);
        sink.is_stream = false;
        Close(sink.reader_end);
        return pipe;
    }
    case Stdout::Closed:
        return {};
    }
    return {Setup::Failed, "no such kind of standard output"};
}

// GTEST_SKIP returns from the function it is in, which must return void.
void SkipRow(const std::string& why) { GTEST_SKIP() << why; }

// How a run ends where seccomp filters are not available to the launcher that makes the program's
// close fail, or to the library that makes its opens fatal (seccomp.hpp).
const std::string kFilterNotAvailable = "exit status 125";

std::string KilledBy(int signal)
{
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

std::string Ending(int status)
{
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return KilledBy(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

// Every child of the tests, the program and the forked one alike, is started with SIGCHLD at its
// default: a runner may have left it ignored, and then the kernel reaps the child unasked and
// leaves no status to wait for.
void KeepChildStatuses() { std::signal(SIGCHLD, SIG_DFL); }

// Waits for the child, through any signal that interrupts the wait; waitpid's result.
pid_t WaitFor(pid_t pid, int& status)
{
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return waited;
}

struct Outcome {
    std::string ending; // "exit status 0", or the signal that killed the program
    std::string out;
    std::string err;
    int input_unread = -1; // bytes of kInput left in the pipe
};

// Every descriptor that a run opens, closed however the run ends. Standard error goes into a
// pipe, not a file: a file-size limit would keep a message from a file as well.
struct RunDescriptors {
    Sink sink;
    int input[2] = {-1, -1};
    int err[2] = {-1, -1};
    ~RunDescriptors()
    {
        Close(sink.program_end);
        Close(sink.reader_end);
        Close(input[0]);
        Close(input[1]);
        Close(err[0]);
        Close(err[1]);
    }
};

// Descriptors that this process inherited without close-on-exec stay out of the program too: it
// gets 0, 1 and 2 and nothing else. Without /proc only the tests' own close-on-exec holds.
void CloseInherited(posix_spawn_file_actions_t& actions)
{
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > STDERR_FILENO && fd != dirfd(listing) && (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }
    }
    closedir(listing);
}

// The program's environment: this process's own, and where opens are fatal, the library that
// makes them so, preloaded. The loader splits LD_PRELOAD at spaces and colons, which a build
// directory's path may hold, so the library is named from its own directory, where the program
// then starts. A library that the runner preloads, as fakeroot does, is kept. In a build with
// LeakSanitizer, its search for leaks at exit reads /proc, which is the sanitizer's doing, not the
// program's, and is turned off.
std::vector<std::string> Environment(Opens opens)
{
    std::vector<std::string> environment;
    std::string preload = std::string("LD_PRELOAD=./") + kOpensNothingName;
    std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (opens == Opens::Fatal && text.rfind("LD_PRELOAD=", 0) == 0) {
            preload += ":" + text.substr(std::strlen("LD_PRELOAD="));
        } else if (opens == Opens::Fatal && text.rfind("ASAN_OPTIONS=", 0) == 0) {
            sanitizer = text + ":detect_leaks=0";
        } else {
            environment.push_back(text);
        }
    }
    if (opens == Opens::Fatal) {
        environment.push_back(preload);
        environment.push_back(sanitizer);
    }
    return environment;
}

bool FillInput(int (&input)[2])
{
    return OpenPipe(input) &&
           write(input[1], kInput.data(), kInput.size()) == static_cast<ssize_t>(kInput.size());
}

// Starts the program as its own process, with standard output and standard error captured. It
// gives no outcome when the row could not be set up: it has then failed or skipped the row.
std::optional<Outcome> RunProgram(const std::vector<std::string>& arguments, Stdin stdin_is,
                                  Stdout stdout_is, Sigpipe sigpipe = Sigpipe::Default,
                                  Opens opens = Opens::Allowed)
{
    RunDescriptors fds;
    const Setup setup = OpenSink(stdout_is, fds.sink);
    if (setup.result == Setup::NoDevice) {
        SkipRow(setup.why);
        return std::nullopt;
    }
    if (setup.result == Setup::Failed) {
        ADD_FAILURE() << "cannot connect standard output: " << setup.why;
        return std::nullopt;
    }
    if (!OpenPipe(fds.err)) {
        ADD_FAILURE() << "cannot open a pipe for standard error: " << std::strerror(errno);
        return std::nullopt;
    }
    if (stdin_is == Stdin::UnreadPipe && !FillInput(fds.input)) {
        ADD_FAILURE() << "cannot fill the input pipe: " << std::strerror(errno);
        return std::nullopt;
    }

    // posix_spawn has no step that sets a limit for the program alone, so this process lowers its
    // own soft limit until the spawn, and the program inherits it. Nothing here writes to a file
    // meanwhile, which would end this process by SIGXFSZ.
    rlimit file_size;
    const bool limits_file_size = stdout_is == Stdout::PastFileSizeLimit;
    if (limits_file_size) {
        if (getrlimit(RLIMIT_FSIZE, &file_size) != 0) {
            ADD_FAILURE() << "cannot read the file-size limit: " << std::strerror(errno);
            return std::nullopt;
        }
        const rlimit none = {0, file_size.rlim_max};
        if (setrlimit(RLIMIT_FSIZE, &none) != 0) {
            ADD_FAILURE() << "cannot set the file-size limit: " << std::strerror(errno);
            return std::nullopt;
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    CloseInherited(actions);
    if (stdin_is == Stdin::UnreadPipe) {
        posix_spawn_file_actions_adddup2(&actions, fds.input[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    }
    if (fds.sink.program_end >= 0) {
        posix_spawn_file_actions_adddup2(&actions, fds.sink.program_end, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, fds.err[1], STDERR_FILENO);

    std::vector<std::string> environment = Environment(opens);
    if (opens == Opens::Fatal) {
        posix_spawn_file_actions_addchdir_np(&actions, kOpensNothingDirectory);
    }

    std::vector<std::string> words{kHelloProgressPath};
    if (stdout_is == Stdout::FailsAtClose) {
        words.insert(words.begin(), kCloseFailsPath);
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    // The program gets its signals as a shell leaves them, whatever this process was given: each
    // at its default and none blocked, unless the row asks for SIGPIPE ignored. An ignored signal
    // stays ignored across exec, and so does a blocked one, which would turn a write to a pipe
    // without a reader into EPIPE. This process ignores SIGPIPE from now on, which only spares it
    // from dying on a pipe of its own.
    std::signal(SIGPIPE, SIG_IGN);
    KeepChildStatuses();
    sigset_t defaults;
    sigfillset(&defaults);
    if (sigpipe == Sigpipe::Ignored) {
        sigdelset(&defaults, SIGPIPE);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid;
    const int spawn_error =
        posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    if (limits_file_size) {
        setrlimit(RLIMIT_FSIZE, &file_size);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawn_error != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawn_error);
        return std::nullopt;
    }

    Outcome outcome;
    // Only the program may hold the writing sides, or reading them would never end.
    Close(fds.sink.program_end);
    Close(fds.err[1]);
    if (fds.sink.is_stream) {
        // Read while the program runs, so that it never waits for room.
        outcome.out = ReadAll(fds.sink.reader_end);
    }
    int status;
    // Without a wait there is no status to judge.
    if (WaitFor(pid, status) < 0) {
        ADD_FAILURE() << "cannot wait for " << argv[0] << ": " << std::strerror(errno);
        return std::nullopt;
    }
    outcome.ending = Ending(status);
    if (!fds.sink.is_stream && fds.sink.reader_end >= 0) {
        outcome.out = ReadAll(fds.sink.reader_end);
    }
    outcome.err = ReadAll(fds.err[0]);
    if (fds.input[0] >= 0 && ioctl(fds.input[0], FIONREAD, &outcome.input_unread) != 0) {
        outcome.input_unread = -1;
    }
    const bool filtered = stdout_is == Stdout::FailsAtClose || opens == Opens::Fatal;
    if (filtered && outcome.ending == kFilterNotAvailable) {
        SkipRow(outcome.err);
        return std::nullopt;
    }
    return outcome;
}

std::string ExpectedOutput()
{
    const int fixture = AboveStandardStreams(open(kExpectedOutputPath, O_RDONLY | O_CLOEXEC));
    if (fixture < 0) {
        ADD_FAILURE() << "cannot open " << kExpectedOutputPath << ": " << std::strerror(errno);
        return {};
    }
    std::string contents = ReadAll(fixture);
    close(fixture);
    return contents;
}

struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    Stdin stdin_is;
    Stdout stdout_is;
    Opens opens = Opens::Allowed;
};

// A failure names its row rather than dumping the row's bytes.
void PrintTo(const RunCase& row, std::ostream* os) { *os << row.name; }

class Program : public testing::TestWithParam<RunCase> {};

TEST_P(Program, WritesTheGreetingAndTheBarAndExitsZero)
{
    const RunCase& row = GetParam();
    const std::optional<Outcome> outcome =
        RunProgram(row.arguments, row.stdin_is, row.stdout_is, Sigpipe::Default, row.opens);
    if (!outcome) {
        return;
    }
    EXPECT_EQ(outcome->ending, "exit status 0");
    EXPECT_EQ(outcome->out, ExpectedOutput());
    EXPECT_EQ(outcome->err, "");
    if (row.stdin_is == Stdin::UnreadPipe) {
        EXPECT_EQ(outcome->input_unread, static_cast<int>(kInput.size()));
    }
}

const RunCase kRuns[] = {
    // Standard input is a pipe that holds bytes and stays open: every byte must stay unread.
    {"PlainRunLeavesStdinUnread", {}, Stdin::UnreadPipe, Stdout::File},
    {"ArgumentsAreIgnored", {"--help", "0.9", ""}, Stdin::UnreadPipe, Stdout::File},
    {"ClosedStdinChangesNothing", {}, Stdin::Closed, Stdout::File},
    {"IntoAPipe", {}, Stdin::UnreadPipe, Stdout::Pipe},
    // On a terminal the stream is line-buffered, not fully buffered: the same bytes must arrive.
    {"OnATerminal", {}, Stdin::UnreadPipe, Stdout::Terminal},
    // Only the dynamic loader opens files, before the program's own code starts.
    {"OpensNoFile", {}, Stdin::UnreadPipe, Stdout::File, Opens::Fatal},
};

INSTANTIATE_TEST_SUITE_P(Runs, Program, testing::ValuesIn(kRuns), NameOfRow<RunCase>);

// OpensNoFile proves something only if its filter bites: loaded into a process, the library must
// end that process at its next open.
TEST(OpensNothing, EndsAProcessThatOpensAFileOnceLoaded)
{
    const std::string library = std::string(kOpensNothingDirectory) + "/" + kOpensNothingName;
    KeepChildStatuses();
    const pid_t pid = fork();
    if (pid == 0) {
        if (dlopen(library.c_str(), RTLD_NOW) == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            _exit(EXIT_FAILURE);
        }
        open("/dev/null", O_RDONLY | O_CLOEXEC);
        _exit(0);
    }
    ASSERT_GE(pid, 0) << "cannot fork: " << std::strerror(errno);
    int status;
    ASSERT_EQ(WaitFor(pid, status), pid) << "cannot wait: " << std::strerror(errno);
    if (Ending(status) == kFilterNotAvailable) {
        GTEST_SKIP() << "seccomp filters are not available here";
    }
    EXPECT_EQ(Ending(status), KilledBy(SIGSYS));
}

// What the process that runs the tests was left with by its own runner, before it starts the
// program. The program must still get SIGPIPE at its default, the tests must still learn how it
// ended, and none of their descriptors may take the number of a standard stream.
enum class Runner { AsAShellLeavesIt, BlocksSigpipe, IgnoresSigchld, ClosesStdin };

// Leaves this process as the row's runner would have, until the row ends.
class RunnerLeaves {
  public:
    explicit RunnerLeaves(Runner runner)
    {
        sigset_t sigpipe;
        sigemptyset(&sigpipe);
        sigaddset(&sigpipe, SIGPIPE);
        pthread_sigmask(runner == Runner::BlocksSigpipe ? SIG_BLOCK : SIG_UNBLOCK, &sigpipe,
                        &mask_before_);
        struct sigaction sigchld = {};
        sigchld.sa_handler = runner == Runner::IgnoresSigchld ? SIG_IGN : SIG_DFL;
        sigaction(SIGCHLD, &sigchld, &sigchld_before_);
        if (runner == Runner::ClosesStdin) {
            stdin_before_ = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            close(STDIN_FILENO);
        }
    }
    ~RunnerLeaves()
    {
        if (stdin_before_ >= 0) {
            dup2(stdin_before_, STDIN_FILENO);
            close(stdin_before_);
        }
        sigaction(SIGCHLD, &sigchld_before_, nullptr);
        pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
    }
    RunnerLeaves(const RunnerLeaves&) = delete;
    RunnerLeaves& operator=(const RunnerLeaves&) = delete;

  private:
    sigset_t mask_before_;
    struct sigaction sigchld_before_;
    int stdin_before_ = -1;
};

// How a run whose output fails ends, and what it says on standard error.
struct Expected {
    std::string ending;
    std::string err;
};

Expected ReportsAndExitsOne(int error)
{
    return {"exit status 1",
            std::string("hello-progress: write error: ") + std::strerror(error) + "\n"};
}

Expected EndsQuietlyBy(int signal) { return {KilledBy(signal), ""}; }

struct WriteErrorCase {
    const char* name;
    Stdout stdout_is;
    Expected expected;
    Sigpipe sigpipe = Sigpipe::Default;
    Runner runner = Runner::AsAShellLeavesIt;
};

void PrintTo(const WriteErrorCase& row, std::ostream* os) { *os << row.name; }

class WriteError : public testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteError, EndsTheRunAsTheManualPageSays)
{
    const WriteErrorCase& row = GetParam();
    const RunnerLeaves runner(row.runner);
    const std::optional<Outcome> outcome =
        RunProgram({}, Stdin::UnreadPipe, row.stdout_is, row.sigpipe);
    if (!outcome) {
        return;
    }
    EXPECT_EQ(outcome->ending, row.expected.ending);
    EXPECT_EQ(outcome->err, row.expected.err);
}

const WriteErrorCase kWriteErrors[] = {
    {"FullDevice", Stdout::FullDevice, ReportsAndExitsOne(ENOSPC)},
    {"ClosedStdout", Stdout::Closed, ReportsAndExitsOne(EBADF)},
    // Each line fails as it is written, so the final flush has nothing left to fail on: only the
    // stream's sticky error indicator still knows.
    {"HungUpTerminal", Stdout::HungUpTerminal, ReportsAndExitsOne(EIO)},
    // Every write succeeds and only the close fails, as on NFS or with a quota checked at close.
    {"FailsAtClose", Stdout::FailsAtClose, ReportsAndExitsOne(EIO)},
    // Like most programs, it leaves SIGPIPE and SIGXFSZ at their defaults, so a reader that has
    // gone, or a file that may grow no further, ends it quietly.
    {"ReaderGone", Stdout::ReaderGone, EndsQuietlyBy(SIGPIPE)},
    {"ReaderGoneWithSigpipeIgnored", Stdout::ReaderGone, ReportsAndExitsOne(EPIPE),
     Sigpipe::Ignored},
    {"PastFileSizeLimit", Stdout::PastFileSizeLimit, EndsQuietlyBy(SIGXFSZ)},
    // The program must not inherit a blocked SIGPIPE from the runner.
    {"ReaderGoneWhenTheRunnerBlocksSigpipe", Stdout::ReaderGone, EndsQuietlyBy(SIGPIPE),
     Sigpipe::Default, Runner::BlocksSigpipe},
    {"ReaderGoneWhenTheRunnerIgnoresSigchld", Stdout::ReaderGone, EndsQuietlyBy(SIGPIPE),
     Sigpipe::Default, Runner::IgnoresSigchld},
    // /dev/full is opened on its own, so it would take the closed descriptor 0, and the program's
    // standard input would then replace it as its standard output.
    {"FullDeviceWhenTheRunnerClosedStdin", Stdout::FullDevice, ReportsAndExitsOne(ENOSPC),
     Sigpipe::Default, Runner::ClosesStdin},
};

INSTANTIATE_TEST_SUITE_P(Runs, WriteError, testing::ValuesIn(kWriteErrors),
                         NameOfRow<WriteErrorCase>);

} // namespace
