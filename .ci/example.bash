# The program that README.md compiles from examples/bars/bars.cpp: its build, its output, its live
# writes and its every ending.
#
# Sourced by .ci/run in the project's directory. Reads fail, run and scratch from .ci/run, shown
# from markdown.bash, and build/default/close-fails, which the default workflow built. Defines
# check_compiler_example.

check_compiler_example() {
    local out=$scratch/compiler-example bars=build/bars output
    mkdir "$out"
    # Neither the compiler nor the program says anything: what the block writes to standard error
    # once its shell has started, which may itself warn of the locale, must be nothing.
    shown 'mkdir -p build && g++ ' output
    output=$REPLY_OUTPUT
    run "exec 2>$(printf %q "$out/stderr"); $REPLY" >"$out/stdout"
    [[ ! -s $out/stderr ]] ||
        fail "the compiler example's build or run printed to standard error:"$'\n' \
            "$(<"$out/stderr")"
    printf '%s' "$output" >"$out/expected"
    cmp "$out/expected" "$out/stdout" ||
        fail "the compiler example did not print the lines that README.md shows after it"

    # Its progress is live: no line that it has drawn waits in the buffer while the work goes on,
    # into a file too, where the stream would otherwise keep every line until the end. Its steps of
    # work are waits, and in their place a preloaded library tells how many bytes wait in the
    # buffer of standard output. There is a step for each line, and none may find a byte waiting.
    g++ -shared -fPIC .ci/work-steps.cpp -o "$out/work-steps.so"
    LD_PRELOAD=$out/work-steps.so "$bars" >"$out/stdout" 2>"$out/waiting"
    cmp -s "$out/expected" "$out/stdout" && sed 's/.*/0/' "$out/expected" |
        cmp -s - "$out/waiting" ||
        fail "the compiler example's lines do not each leave before its next step of work; bytes" \
            "waiting at each step:"$'\n'"$(<"$out/waiting")"

    # Each way that its output can fail takes another branch of its ending, and each must end it
    # with status 1 and the reason, or by the signal. A full device fails at the first flush,
    # which at the end only the stream's error flag and the kept errno still know; a closed
    # descriptor fails there and at the close; a file system that reports a failed write at close
    # fails only the close. A pipe whose reader has gone is a FIFO opened for writing while a
    # reader holds it, and then left without one.
    local reader reader_gone
    mkfifo "$out/fifo"
    exec {reader}<>"$out/fifo" {reader_gone}>"$out/fifo" {reader}<&-
    compiler_example_ends() { # STANDARD-OUTPUT STATUS MESSAGE
        local status=0
        case $1 in
        'on /dev/full') "$bars" >/dev/full ;;
        closed) "$bars" >&- ;;
        'failing at close') build/default/close-fails "$bars" >"$out/stdout" ;;
        'to a gone reader') env --default-signal=PIPE "$bars" >&"$reader_gone" ;;
        'to a gone reader, SIGPIPE ignored') env --ignore-signal=PIPE "$bars" >&"$reader_gone" ;;
        esac 2>"$out/stderr" || status=$?
        printf '%s' "${3:+$3$'\n'}" | cmp -s - "$out/stderr" && [[ $status == "$2" ]] ||
            fail "the compiler example, standard output $1, exited $status with:"$'\n' \
                "$(<"$out/stderr")"
    }
    compiler_example_ends 'on /dev/full' 1 'bars: write error: No space left on device'
    compiler_example_ends closed 1 'bars: write error: Bad file descriptor'
    compiler_example_ends 'failing at close' 1 'bars: write error: Input/output error'
    compiler_example_ends 'to a gone reader' $((128 + 13)) ''
    compiler_example_ends 'to a gone reader, SIGPIPE ignored' 1 'bars: write error: Broken pipe'
    exec {reader_gone}>&-
}
