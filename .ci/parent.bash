# This project added to another one: CI's own parent project, parent/, adds two copies of it, one
# inside its own tree, and checks at configure time what this project must leave alone of the
# parent's own settings; see its CMakeLists.txt.
#
# Sourced by .ci/run in the project's directory. Reads fail, copy_project and scratch from .ci/run.
# Defines check_parent_project.

# Configures the parent and builds it, and prints its build tree and its cache but the entries that
# name this project's directories or count the parent's files. The configure is traced into the
# file given. The parent is built as on a toolchain that does not build position-independent code
# by default, so that the renderer must ask for it, as its shared library needs it.
parent_state() { # SOURCE BUILD WITH_HELLO_PROGRESS TRACE
    rm -rf "$2"
    {
        cmake -S "$1" -B "$2" -DWITH_HELLO_PROGRESS="$3" -DHELLO_PROGRESS="$PWD" \
            -DHELLO_PROGRESS_COPY="$1/vendor/hello-progress" -DCMAKE_CXX_FLAGS=-fno-pie \
            -DCMAKE_EXE_LINKER_FLAGS=-no-pie -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
            --trace-expand --trace-format=json-v1 --trace-redirect="$4" && cmake --build "$2"
    } >&2 || fail "the parent project, with WITH_HELLO_PROGRESS=$3, did not configure and build"
    (cd "$2" && find . -path ./_deps -prune -o -type f -print | sort &&
        grep -E '^[^#/]' CMakeCache.txt |
        grep -vE '^(WITH_HELLO_PROGRESS|hello-progress_[A-Z_]+|CMAKE_NUMBER_OF_MAKEFILES):')
}

# Every target and command that a traced configure defined, as "COMMAND NAME", sorted. The projects
# that CMake writes under CMakeFiles/ to try the compiler, which newer CMake traces too, name their
# targets anew each time, and are left out.
parent_defined() { # TRACE
    local commands='add_executable|add_library|add_custom_target|function|macro'
    sed -nE -e '/"file":"[^"]*\/CMakeFiles\//d' \
        -e "s/^\\{\"args\":\\[\"([^\"]*)\".*\"cmd\":\"($commands)\".*/\\2 \\1/p" "$1" | sort
}

# The commands that compile the renderer and the parent's own renderer, built by hand from the same
# source, must be the same, but for the name of the object. They are read as the build runs them,
# from compile_commands.json, not from the file API, which for a directory that sets
# CMAKE_BUILD_TYPE gives the build type of the top directory, where make compiles with the
# directory's own.
parent_compiles_renderer_as_its_own() { # BUILD WHAT
    local line object target
    local -A compiles=()
    while IFS= read -r line; do
        object=${line#* -o } target=${object#*CMakeFiles/} target=${target%%.dir/*}
        compiles[$target]="${line%% -o *} ${line#* -o * -c }"
    done < <(sed -n 's/^ *"command": "\(.*\)",$/\1/p' "$1/compile_commands.json")
    [[ -n ${compiles[by-hand]} && ${compiles[hello-progress-bar]} == "${compiles[by-hand]}" ]] ||
        fail "$2, the renderer is not compiled as the parent's own code would be:"$'\n' \
            "${compiles[hello-progress-bar]}"$'\n'"${compiles[by-hand]}"
}

# The parent is configured twice in the same directory, once without this project, where it builds
# its own renderer by hand. Then:
# - the two trees must differ only in the directories given to this one, which hold only what
#   CMake writes for any directory and its targets, and the two caches must hold the same entries;
# - the targets and commands that the configure defines, all global, must be the two targets that
#   README.md names, and no more;
# - in each build type, and in none, the renderer must be compiled as the parent's own code;
# - ctest must list the parent's own test alone.
check_parent_project() {
    local source=$scratch/parent build=$scratch/parent/build without with ours taken type listed
    cp -R .ci/parent "$source"
    copy_project "$source/vendor/hello-progress"
    without=$(parent_state "$source" "$build" OFF "$scratch/trace-OFF")
    with=$(parent_state "$source" "$build" ON "$scratch/trace-ON")
    [[ $with == "$without" ]] ||
        fail "this project changed the parent's build outside its own directories:"$'\n' \
            "$(diff <(echo "$without") <(echo "$with"))"
    ours=$(cd "$build/_deps" && find . -path '*/CMakeFiles' -prune -o -type f ! -name Makefile \
        ! -name cmake_install.cmake ! -name CTestTestfile.cmake -print)
    [[ -z $ours ]] || fail "this project wrote files into the parent's build:"$'\n'"$ours"
    taken=$(comm -13 <(parent_defined "$scratch/trace-OFF") <(parent_defined "$scratch/trace-ON"))
    [[ $taken == $'add_library hello-progress-bar\nadd_library hello-progress::bar' ]] ||
        fail "this project, added twice, defines other global names than its two targets:"$'\n' \
            "$taken"
    parent_compiles_renderer_as_its_own "$build" "with no build type"
    for type in None Debug Release RelWithDebInfo MinSizeRel; do
        cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE="$type" >&2
        parent_compiles_renderer_as_its_own "$build" "in a $type build"
    done
    listed=$(cd "$build" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
    [[ $listed == parent-test ]] ||
        fail "the parent's ctest lists more tests than its own parent-test:"$'\n'"$listed"
}
