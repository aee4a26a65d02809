#ifndef HELLO_PROGRESS_TESTS_PROCESS_HPP
#define HELLO_PROGRESS_TESTS_PROCESS_HPP

// How the rows of the programs start a program and watch it: what it is given on each standard
// stream, in its environment and of its signals, how long it may run, and what it left behind.
// The rows themselves only say which of these each wants, and what must come of it.

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace process {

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
// How the program starts with the signal that its row's standard output raises: SIGPIPE for a pipe
// without a reader, SIGXFSZ for a file past its limit.
enum class Disposition { Default, Ignored, Blocked };
// Whether the program may open files once it has started, or is ended by SIGSYS if it does.
enum class Opens { Allowed, Fatal };

// Standard input, unless a row closes it: a pipe that holds these bytes and whose writing side
// stays open until the program has ended. Every byte must still be there then. A program that
// read its input to the end would never end, so a row gives it kRunLimit and no more.
inline const std::string kInput = "input that hello-progress must leave unread\n";
inline constexpr std::chrono::seconds kRunLimit(5);

// The environment that a row starts the program with: this process's own, or that with every
// variable of the locale set to a German one, or none at all. Either way, the program's output
// must not change: it reads no variable.
enum class Variables { Inherited, EveryLocaleInGerman, None };

// How a run ends where seccomp filters are not available to the launcher that makes the program's
// close fail, or to the library that makes its opens fatal (seccomp.hpp).
inline const std::string kFilterNotAvailable = "exit status 125";

std::string KilledBy(int signal);
std::string HowItEnded(int status);

// Every child of the tests, the program and the forked one alike, is started with SIGCHLD at its
// default: a runner may have left it ignored, and then the kernel reaps the child unasked and
// leaves no status to wait for.
void KeepChildStatuses();

// Waits for the child, through any signal that interrupts the wait; waitpid's result.
pid_t WaitFor(pid_t pid, int& status);

struct Outcome {
    std::string ending; // "exit status 0", or the signal that killed the program
    std::string out;
    std::string err;
    int input_unread = -1; // bytes of kInput left in the pipe
};

// A program that the tests run: hello-progress, or one that an example project installed.
struct TestedProgram {
    std::string name;
    std::string path;
};

struct Start {
    std::vector<std::string> arguments;
    Stdin stdin_is = Stdin::UnreadPipe;
    Stdout stdout_is = Stdout::File;
    Disposition signal_is = Disposition::Default;
    Opens opens = Opens::Allowed;
    Variables variables = Variables::Inherited;
};

// Starts the program as its own process, with standard output and standard error captured. It
// gives no outcome when the row could not be set up: it has then failed or skipped the row.
std::optional<Outcome> RunProgram(const TestedProgram& program, const Start& start);

// What the program must print, from the file of that name in tests/outputs.
std::string ExpectedOutput(const TestedProgram& program);

// What the process that runs the tests was left with by its own runner, before it starts the
// program. The program must still get its signals as a shell leaves them, the tests must still
// learn how it ended, and none of their descriptors may take the number of a standard stream.
enum class Runner { AsAShellLeavesIt, IgnoresEverySignal, BlocksEverySignal, ClosesStdin };

// Leaves this process as the row's runner would have, until the row ends.
class RunnerLeaves {
  public:
    explicit RunnerLeaves(Runner runner);
    ~RunnerLeaves();
    RunnerLeaves(const RunnerLeaves&) = delete;
    RunnerLeaves& operator=(const RunnerLeaves&) = delete;

  private:
    sigset_t mask_before_;
    struct sigaction before_[NSIG];
    bool changed_[NSIG] = {};
    int stdin_before_ = -1;
};

} // namespace process

#endif
