# The CMake projects under examples/, built as README.md builds them, and then as a user's next
# steps would: a rebuild from another shell, a location that is missing, wrong, relative or moved,
# the program under another name, and the library shared and found in its build tree.
#
# Sourced by .ci/run in the project's directory. Reads fail, run, copy_project and scratch from
# .ci/run, and home, the reader's home directory there, which README.md's blocks take as ~; shown
# from markdown.bash. Defines check_cmake_examples.

# Configures, builds and runs a project, which must end its output with the lines given.
example_prints() { # WHAT SOURCE-DIRECTORY BUILD-DIRECTORY PROGRAM EXPECTED-LINES CMAKE-ARGUMENTS...
    local what=$1 source=$2 build=$3 program=$4 lines=$5
    shift 5
    { cmake -S "$source" -B "$build" "$@" && cmake --build "$build"; } >&2 &&
        [[ $("$build/$program" | tail -n "$(wc -l <<<"$lines")") == "$lines" ]] ||
        fail "$what did not build, or did not print the lines that README.md shows"
}

check_cmake_examples() {
    local project=$PWD bars=$home/bars bar_lines location build installed relative
    relative=$(realpath --relative-to="$scratch" "$project")
    shown 'mkdir -p build && g++ ' output
    bar_lines=${REPLY_OUTPUT%$'\n'}

    # bars, where hello-progress lies outside the project: README.md's block, then a rebuild after a
    # change, from a shell without HELLO_PROGRESS, where cmake --build configures again. It installs
    # its program alone.
    shown 'export HELLO_PROGRESS='
    (unset HELLO_PROGRESS && HOME=$home run "$REPLY") >"$scratch/bars.out" &&
        [[ $(tail -n 5 "$scratch/bars.out") == "$bar_lines" ]] ||
        fail "README.md's block for examples/bars did not print the compiler example's lines"
    touch "$bars/CMakeLists.txt"
    (unset HELLO_PROGRESS && cmake --build "$bars/build") >&2 ||
        fail "examples/bars did not build again from a shell without HELLO_PROGRESS"
    cmake --install "$bars/build" --prefix "$scratch/bars-installed" >&2
    installed=$(cd "$scratch/bars-installed" && find . ! -type d)
    [[ $installed == ./bin/bars ]] ||
        fail "examples/bars installed more than bars:"$'\n'"$installed"

    # Without a location, with one that is not hello-progress, such as the project's own, or with a
    # relative one in the environment, which a later configure in the build directory would read
    # otherwise, the configure stops at once, names HELLO_PROGRESS, adds nothing and keeps nothing.
    for location in '' "$bars" "$relative"; do
        build=$bars/build-stops
        rm -rf "$build"
        if (cd "$scratch" && HELLO_PROGRESS=$location cmake -S "$bars" -B "$build") \
            >"$scratch/configure.out" 2>&1 || ! grep -q HELLO_PROGRESS "$scratch/configure.out" ||
            [[ -e $build/_deps ]] || grep HELLO_PROGRESS "$build/CMakeCache.txt"; then
            fail "examples/bars, with HELLO_PROGRESS='$location' in the environment, did not stop" \
                "at once, name it and keep nothing:"$'\n'"$(<"$scratch/configure.out")"
        fi
    done
    # A relative -DHELLO_PROGRESS= is taken from where cmake runs, once and for all.
    (cd "$scratch" && unset HELLO_PROGRESS &&
        example_prints "examples/bars, given a relative -DHELLO_PROGRESS=," "$bars" \
            "$bars/build-relative" bars "$bar_lines" -DHELLO_PROGRESS="$relative")
    location=$(sed -n 's/^HELLO_PROGRESS:PATH=//p' "$bars/build-relative/CMakeCache.txt")
    [[ $location == "$project" ]] ||
        fail "examples/bars did not keep a relative -DHELLO_PROGRESS= as the absolute path"
    # hello-progress moved, and named anew in the environment: the next build takes it at once.
    copy_project "$scratch/moved/before"
    HELLO_PROGRESS=$scratch/moved/before example_prints "examples/bars" "$bars" \
        "$bars/build-moved" bars "$bar_lines"
    mv "$scratch/moved/before" "$scratch/moved/after"
    touch "$bars/CMakeLists.txt"
    HELLO_PROGRESS=$scratch/moved/after cmake --build "$bars/build-moved" >&2 ||
        fail "examples/bars did not build, at once, hello-progress that had moved"
    # Its program named hello-progress, the obvious name for a tool built on this one, which the
    # directory where the renderer is built must leave free.
    mkdir "$scratch/named"
    sed 's/bars/hello-progress/g' "$bars/CMakeLists.txt" >"$scratch/named/CMakeLists.txt"
    cp "$bars/bars.cpp" "$scratch/named/hello-progress.cpp"
    HELLO_PROGRESS=$project example_prints "examples/bars, its program named hello-progress," \
        "$scratch/named" "$scratch/named/build" hello-progress "$bar_lines"

    # mybars and show: README.md's block builds the static library, installs it, and builds show
    # with it, whose header includes the renderer's. Then the library is built shared, and show
    # finds each kind where it is installed and in its build tree. show builds a plugin that links
    # the library too.
    local mybars=$home/mybars show=$home/show show_lines files
    shown 'cp -R examples/mybars ' output
    show_lines=${REPLY_OUTPUT%$'\n'}
    (unset HELLO_PROGRESS && HOME=$home run "$REPLY") >"$scratch/show.out" &&
        [[ $(tail -n 2 "$scratch/show.out") == "$show_lines" ]] ||
        fail "README.md's block for examples/mybars and examples/show did not print its lines"
    cmake -S "$mybars" -B "$mybars/build-shared" -DBUILD_SHARED_LIBS=ON >&2 &&
        cmake --build "$mybars/build-shared" >&2 &&
        cmake --install "$mybars/build-shared" --prefix "$scratch/mybars-shared" >&2 ||
        fail "examples/mybars did not build and install as a shared library"
    files=$(find "$home/.local" "$scratch/mybars-shared" -name 'libmybars*' -printf '%f\n' | sort)
    [[ $(xargs <<<"$files") == 'libmybars.a libmybars.so libmybars.so.1 libmybars.so.1.0' ]] ||
        fail "the static and the shared mybars installed these:"$'\n'"$files"
    example_prints "show, with the static mybars's build tree," "$show" "$show/build-tree" show \
        "$show_lines" -DCMAKE_PREFIX_PATH="$mybars/build"
    for location in "$scratch/mybars-shared" "$mybars/build-shared"; do
        example_prints "show, with the shared mybars in $location," "$show" "$show/build-shared" \
            show "$show_lines" -DCMAKE_PREFIX_PATH="$location"
        rm -rf "$show/build-shared"
    done
}
