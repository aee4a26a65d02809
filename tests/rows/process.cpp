#include "process.hpp"

#include "support.hpp"
#include "test_paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace process {

namespace {

using Clock = std::chrono::steady_clock;

// Every variable that chooses a part of the locale, as EveryLocaleInGerman sets them.
const char* const kLocaleVariables = "LANG LANGUAGE LC_ALL LC_ADDRESS LC_COLLATE LC_CTYPE "
                                     "LC_IDENTIFICATION LC_MEASUREMENT LC_MESSAGES LC_MONETARY "
                                     "LC_NAME LC_NUMERIC LC_PAPER LC_TELEPHONE LC_TIME";

bool IsLocaleVariable(const std::string& name)
{
    return (std::string(" ") + kLocaleVariables + " ").find(" " + name + " ") != std::string::npos;
}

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

int MillisecondsUntil(Clock::time_point deadline)
{
    using std::chrono::milliseconds;
    const milliseconds left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads a pipe or a terminal to its end, as ReadAll does, or until the deadline.
std::string ReadUntil(int fd, Clock::time_point deadline)
{
    std::string contents;
    for (;;) {
        pollfd ready = {fd, POLLIN, 0};
        const int polled = poll(&ready, 1, MillisecondsUntil(deadline));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return contents;
        }
        char chunk[256];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            contents.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return contents;
        }
    }
}

// Waits for the child until the deadline: waitpid's result, or 0 where the child still runs then.
pid_t WaitUntil(pid_t pid, int& status, Clock::time_point deadline)
{
    for (;;) {
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited != 0 || Clock::now() >= deadline) {
            if (waited >= 0 || errno != EINTR) {
                return waited;
            }
        }
        const timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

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

// The program's environment: the row's variables, and the libraries that its row preloads. The
// loader splits LD_PRELOAD at spaces and colons, which a build directory's path may hold, so the
// libraries are named from their own directory, where the program then starts. A library that
// the runner preloads, as fakeroot does, is kept. The buffering that a runner such as stdbuf
// sets, in variables that its preloaded library reads, is not: the program starts with the
// buffering that a user's program has, which is what the rows of endings describe. In a
// build with LeakSanitizer, its search for leaks at exit reads /proc, which is the sanitizer's
// doing, not the program's, and is turned off where opens are fatal.
std::vector<std::string> Environment(const std::vector<std::string>& preloads, Opens opens,
                                     Variables variables)
{
    std::vector<std::string> environment;
    if (variables == Variables::EveryLocaleInGerman) {
        std::string names = kLocaleVariables;
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t end = std::min(names.find(' ', at), names.size());
            environment.push_back(names.substr(at, end - at) + "=de_DE.UTF-8");
            at = end + 1;
        }
    }
    std::string preload = "LD_PRELOAD=";
    for (const std::string& library : preloads) {
        preload += "./" + library + ":";
    }
    std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
    const bool preloading = !preloads.empty();
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        const std::string name = text.substr(0, text.find('='));
        if (preloading && name == "LD_PRELOAD") {
            preload += text.substr(std::strlen("LD_PRELOAD="));
        } else if (opens == Opens::Fatal && name == "ASAN_OPTIONS") {
            sanitizer = text + ":detect_leaks=0";
        } else if (name.rfind("_STDBUF_", 0) == 0 || variables == Variables::None ||
                   (IsLocaleVariable(name) && variables == Variables::EveryLocaleInGerman)) {
            continue;
        } else {
            environment.push_back(text);
        }
    }
    if (preloading) {
        environment.push_back(preload);
    }
    if (opens == Opens::Fatal) {
        environment.push_back(sanitizer);
    }
    return environment;
}

bool FillInput(int (&input)[2])
{
    return OpenPipe(input) &&
           write(input[1], kInput.data(), kInput.size()) == static_cast<ssize_t>(kInput.size());
}

// The signal that a row's standard output raises, if any.
int SignalOf(Stdout stdout_is)
{
    return stdout_is == Stdout::ReaderGone          ? SIGPIPE
           : stdout_is == Stdout::PastFileSizeLimit ? SIGXFSZ
                                                    : 0;
}

} // namespace

std::string KilledBy(int signal)
{
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

std::string HowItEnded(int status)
{
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return KilledBy(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

void KeepChildStatuses() { std::signal(SIGCHLD, SIG_DFL); }

pid_t WaitFor(pid_t pid, int& status)
{
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return waited;
}

std::optional<Outcome> RunProgram(const TestedProgram& program, const Start& start)
{
    RunDescriptors fds;
    const Setup setup = OpenSink(start.stdout_is, fds.sink);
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
    if (start.stdin_is == Stdin::UnreadPipe && !FillInput(fds.input)) {
        ADD_FAILURE() << "cannot fill the input pipe: " << std::strerror(errno);
        return std::nullopt;
    }

    // posix_spawn has no step that sets a limit for the program alone, so this process lowers its
    // own soft limit until the spawn, and the program inherits it. Nothing here writes to a file
    // meanwhile.
    rlimit file_size;
    const bool limits_file_size = start.stdout_is == Stdout::PastFileSizeLimit;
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
    if (start.stdin_is == Stdin::UnreadPipe) {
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

    std::vector<std::string> preloads;
    if (start.opens == Opens::Fatal) {
        preloads.push_back(kOpensNothingName);
    }
    std::vector<std::string> environment = Environment(preloads, start.opens, start.variables);
    if (!preloads.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, kPreloadDirectory);
    }

    std::vector<std::string> words{program.path};
    if (start.stdout_is == Stdout::FailsAtClose) {
        words.insert(words.begin(), kCloseFailsPath);
    }
    words.insert(words.end(), start.arguments.begin(), start.arguments.end());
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

    // The program gets its signals as a shell leaves them, whatever this process was given: every
    // one at its default and none blocked, but for the signal that the row ignores or blocks. An
    // ignored signal stays ignored across exec, and so does a blocked one. So this process ignores
    // SIGPIPE and SIGXFSZ from now on, which only spares it from dying of a pipe or a limit of its
    // own, and resets them for the program unless the row has it ignore them.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    KeepChildStatuses();
    const int signal = SignalOf(start.stdout_is);
    sigset_t defaults;
    sigfillset(&defaults);
    sigset_t blocked;
    sigemptyset(&blocked);
    if (signal != 0 && start.signal_is == Disposition::Ignored) {
        sigdelset(&defaults, signal);
    }
    if (signal != 0 && start.signal_is == Disposition::Blocked) {
        sigaddset(&blocked, signal);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &blocked);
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
    const Clock::time_point deadline = Clock::now() + kRunLimit;
    if (fds.sink.is_stream) {
        // Read while the program runs, so that it never waits for room.
        outcome.out = ReadUntil(fds.sink.reader_end, deadline);
    }
    int status;
    // Without a wait there is no status to judge.
    const pid_t waited = WaitUntil(pid, status, deadline);
    if (waited == 0) {
        ADD_FAILURE() << argv[0] << " had not ended after " << kRunLimit.count()
                      << " s, and was killed. A program under test must end by itself; its "
                         "standard input is a pipe that stays open, so one that reads it to its "
                         "end waits for ever.";
        kill(pid, SIGKILL);
        WaitFor(pid, status);
        return std::nullopt;
    }
    if (waited < 0) {
        ADD_FAILURE() << "cannot wait for " << argv[0] << ": " << std::strerror(errno);
        return std::nullopt;
    }
    outcome.ending = HowItEnded(status);
    if (!fds.sink.is_stream && fds.sink.reader_end >= 0) {
        outcome.out = ReadAll(fds.sink.reader_end);
    }
    outcome.err = ReadAll(fds.err[0]);
    if (fds.input[0] >= 0 && ioctl(fds.input[0], FIONREAD, &outcome.input_unread) != 0) {
        outcome.input_unread = -1;
    }
    const bool filtered = start.stdout_is == Stdout::FailsAtClose || start.opens == Opens::Fatal;
    if (filtered && outcome.ending == kFilterNotAvailable) {
        SkipRow(outcome.err);
        return std::nullopt;
    }
    return outcome;
}

// What the program must print, from the file of that name in tests/outputs.
std::string ExpectedOutput(const TestedProgram& program)
{
    const std::string path = std::string(kOutputsDirectory) + "/" + program.name + ".txt";
    const int fixture = AboveStandardStreams(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fixture < 0) {
        ADD_FAILURE() << "cannot open " << path << ", which must hold what " << program.name
                      << " prints: " << std::strerror(errno);
        return {};
    }
    std::string contents = ReadAll(fixture);
    close(fixture);
    return contents;
}

RunnerLeaves::RunnerLeaves(Runner runner)
{
    sigset_t mask;
    sigemptyset(&mask);
    if (runner == Runner::BlocksEverySignal) {
        sigfillset(&mask);
    }
    pthread_sigmask(SIG_SETMASK, &mask, &mask_before_);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action = {};
        action.sa_handler = runner == Runner::IgnoresEverySignal ? SIG_IGN : SIG_DFL;
        // SIGKILL, SIGSTOP and the signals that the C library keeps for itself cannot be
        // changed, and are left alone.
        changed_[signal] = sigaction(signal, &action, &before_[signal]) == 0;
    }
    if (runner == Runner::ClosesStdin) {
        stdin_before_ = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(STDIN_FILENO);
    }
}

RunnerLeaves::~RunnerLeaves()
{
    if (stdin_before_ >= 0) {
        dup2(stdin_before_, STDIN_FILENO);
        close(stdin_before_);
    }
    for (int signal = 1; signal < NSIG; ++signal) {
        if (changed_[signal]) {
            sigaction(signal, &before_[signal], nullptr);
        }
    }
    pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

} // namespace process
