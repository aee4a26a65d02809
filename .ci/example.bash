# The README's example program: its build, its output, its live writes and its every ending.
# Sourced by .ci/run, in the project's directory, after what it defines before the line that
# sources this file.

# The example program, built by the README's command from a directory outside the project,
# prints the lines that the README shows after it, exits 0, and neither it nor the compiler says
# anything: what the command writes to standard error once its shell has started, which may
# itself warn of the locale, must be nothing.
# Each way that its output can fail takes another branch of its ending, and each must end it with
# the status and the whole message that the README says. A full device fails at the first flush,
# which at the end only the stream's error flag and the kept errno still know; a closed descriptor
# fails there and at the close; a file system that reports a failed write at close fails only the
# close.
outside=$scratch/my-bars
mkdir "$outside"
printf '%s' "$example" >"$outside/bars.cpp"
project=$PWD
readme 'g++ '
(cd "$outside" && HELLO_PROGRESS=$project run "exec 2>compiler; $command") >"$outside/out"
[[ ! -s $outside/compiler ]] ||
    fail "the example's build or run printed to standard error:"$'\n'"$(<"$outside/compiler")"
printf '%s' "$example_output" >"$outside/expected"
cmp "$outside/expected" "$outside/out" ||
    fail "the example did not print the lines that the README shows after it"
# Its progress is live: no line that it has drawn waits in the buffer while the work goes on, into
# a file too, where the stream would otherwise keep every line until the end. A copy of the
# example, where its comment stands for a step of the work, tells at each step how many bytes
# wait in the buffer of standard output, whatever the order of its step, its draw and its flush.
# Every step, one to a line, must find none.
step='        // A step of the work would go here.'
[[ $example == *"$step"$'\n'* ]] || fail "the example has no line that stands for the work: $step"
printf '%s' "${example/"$step"/'        std::fprintf(stderr, "%zu\n", __fpending(stdout));'}" \
    >"$outside/steps.cpp"
g++ -std=c++17 -include stdio_ext.h -I src "$outside/steps.cpp" src/bar.cpp -o "$outside/steps"
"$outside/steps" >"$outside/out" 2>"$outside/waiting"
cmp -s "$outside/expected" "$outside/out" && sed 's/.*/0/' "$outside/expected" |
    cmp -s - "$outside/waiting" ||
    fail "the example's lines do not each leave before its next step of work; bytes waiting at" \
        "each step:"$'\n'"$(<"$outside/waiting")"
# A pipe whose reader has gone: a FIFO opened for writing while a reader holds it, and then left
# without one.
mkfifo "$outside/fifo"
exec {reader}<>"$outside/fifo" {reader_gone}>"$outside/fifo" {reader}<&-
example_ends() { # STANDARD-OUTPUT STATUS MESSAGE
    local bars=$outside/bars status=0
    case $1 in
    'on /dev/full') "$bars" >/dev/full ;;
    closed) "$bars" >&- ;;
    'failing at close') build/default/close-fails "$bars" >"$outside/out" ;;
    'to a gone reader') env --default-signal=PIPE "$bars" >&"$reader_gone" ;;
    'to a gone reader, SIGPIPE ignored') env --ignore-signal=PIPE "$bars" >&"$reader_gone" ;;
    esac 2>"$outside/err" || status=$?
    printf '%s' "${3:+$3$'\n'}" | cmp -s - "$outside/err" && [[ $status == "$2" ]] ||
        fail "the example, standard output $1, exited $status with:"$'\n'"$(<"$outside/err")"
}
example_ends 'on /dev/full' 1 'bars: write error: No space left on device'
example_ends closed 1 'bars: write error: Bad file descriptor'
example_ends 'failing at close' 1 'bars: write error: Input/output error'
example_ends 'to a gone reader' $((128 + 13)) ''
example_ends 'to a gone reader, SIGPIPE ignored' 1 'bars: write error: Broken pipe'
exec {reader_gone}>&-
