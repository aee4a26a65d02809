# The build as others take it: the README's CMake projects, CI's own parent project, which adds
# this one with add_subdirectory, and a packager's build and staged install.
# Sourced by .ci/run, in the project's directory, after what it defines before the line that
# sources this file.

# The same program built by the README's CMake project, which adds this one from outside, and by
# that project with its program named hello-progress, the obvious name for a tool built on this
# one, which the directory where the renderer is built must leave free. Without the location of
# this project, or with a directory that is not this project, such as its own, the configure stops
# at once, names what to set and adds nothing. The README's command then works in the same build
# directory, and the location is kept from there on: a rebuild from a shell without it, in which
# cmake --build configures again, works too. Added so, this project must install nothing of its
# own; what else it must leave alone, the parent project below shows.
readme 'cmake -S . -B build && cmake --build build && build/'
for name in bars hello-progress; do
    consumer=$scratch/cmake-$name
    mkdir "$consumer"
    cp "$outside/bars.cpp" "$consumer/$name.cpp"
    printf '%s' "${cmake_lists//bars/$name}" >"$consumer/CMakeLists.txt"
    for location in '' "$consumer"; do
        if (cd "$consumer" && HELLO_PROGRESS=$location timeout 60 cmake -S . -B build) \
            >"$consumer/configure.out" 2>&1 || ! grep -q HELLO_PROGRESS "$consumer/configure.out" ||
            [[ -e $consumer/build/_deps ]]; then
            fail "the README's CMake project, with HELLO_PROGRESS='$location', did not stop at" \
                "once and name it:"$'\n'"$(<"$consumer/configure.out")"
        fi
    done
    (cd "$consumer" && HELLO_PROGRESS=$project run "${command//bars/$name}") >"$consumer/run.out" &&
        tail -c "$(stat -c %s "$outside/expected")" "$consumer/run.out" | cmp - "$outside/expected" ||
        fail "the README's CMake project, its program named $name, did not print the README's lines"
    touch "$consumer/CMakeLists.txt"
    (unset HELLO_PROGRESS && cmake --build "$consumer/build") >&2 ||
        fail "the README's CMake project did not build again from a shell without HELLO_PROGRESS"
    cmake --install "$consumer/build" --prefix "$consumer/installed"
    installed=$(cd "$consumer/installed" && find . ! -type d)
    [[ $installed == "./bin/$name" ]] ||
        fail "the README's CMake project installed more than $name:"$'\n'"$installed"
done

# The README's library project, beside a header and a source of its own that call the renderer,
# is built and installed by the README's command, as the static library that it is by default and
# as the shared one that BUILD_SHARED_LIBS asks for. Each time, the README's project that finds it
# by its version is built and run twice, finding it where it was installed and in its build tree,
# and it must draw the library's bar; a plugin of that project links the library too.
library=$scratch/my-bars-library
mkdir "$library"
printf '%s' "$library_lists" >"$library/CMakeLists.txt"
printf 'void Show_Half_Done();\n' >"$library/mybars.hpp"
printf '%s\n' '#include "mybars.hpp"' '#include "bar.hpp"' '#include <cstdio>' \
    'void Show_Half_Done() { Print_Progress_Bar(0.5f); std::fflush(stdout); }' >"$library/mybars.cpp"
readme 'cmake -S . -B build && cmake --build build && cmake --install '
library_command=$command
readme 'cmake -S . -B build -DCMAKE_PREFIX_PATH='
finder=$scratch/my-bars-finder
library_kind() { # KIND CMAKE-OPTION THE-LIBRARY'S-FILES
    rm -rf "$library/build" "$library/installed"
    (cd "$library" && HELLO_PROGRESS=$project MYBARS=$library/installed \
        run "${library_command/-B build/-B build$2}") >&2 ||
        fail "the README's library project did not configure, build and install as $1"
    [[ $(find "$library/installed" -name 'libmybars*' -printf '%f\n' | sort | xargs) == "$3" ]] ||
        fail "the README's library project did not install the $1 library"
    for mybars in "$library/installed" "$library/build"; do
        rm -rf "$finder"
        mkdir "$finder"
        printf '%s\n' "$finder_lists" 'add_library(plugin MODULE show.cpp)' \
            'target_link_libraries(plugin PRIVATE mybars::mybars)' >"$finder/CMakeLists.txt"
        printf '#include "mybars.hpp"\nint main() { Show_Half_Done(); }\n' >"$finder/show.cpp"
        (cd "$finder" && MYBARS=$mybars run "$command") >"$finder/run.out" &&
            [[ $(tail -n 1 "$finder/run.out") == '|*************             |' ]] ||
            fail "a project and its plugin that find the README's $1 library in $mybars did not" \
                "build, or did not draw the library's bar"
    done
}
library_kind static '' libmybars.a
library_kind shared ' -DBUILD_SHARED_LIBS=ON' 'libmybars.so libmybars.so.1 libmybars.so.1.0'

# CI's own parent project adds two copies of this one, one inside its tree, and checks at
# configure time what this project promises of the parent's own settings; see its CMakeLists.txt.
# It is built twice in the same directory, once without this project, where it builds its own
# renderer by hand from the same source, as the README says this one is built. Then:
# - the two trees must differ only in the directories given to this one, which hold only what
#   CMake writes for any directory and its targets, and the parent's cache must hold the same
#   entries but those that name this project's directories and count the parent's;
# - the targets and commands that the configure defines, all global, must be the two targets that
#   the README names, and no more;
# - the renderer must be compiled by the very command that compiles the parent's own, but for the
#   name of the object, with the parent's settings;
# - ctest must list the parent's own test alone.
parent_source=$scratch/parent
cp -R .ci/parent "$parent_source"
copy_project "$parent_source/vendor/hello-progress"
parent=$parent_source/build
parent_tree() { # WITH_HELLO_PROGRESS
    rm -rf "$parent"
    {
        cmake -S "$parent_source" -B "$parent" -DWITH_HELLO_PROGRESS="$1" \
            -DHELLO_PROGRESS="$project" \
            -DHELLO_PROGRESS_COPY="$parent_source/vendor/hello-progress" \
            -DCMAKE_CXX_FLAGS=-fno-pie -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
            --trace-expand --trace-format=json-v1 \
            --trace-redirect="$scratch/trace-$1" && cmake --build "$parent"
    } >&2 || fail "the parent project, with WITH_HELLO_PROGRESS=$1, did not configure and build"
    (cd "$parent" && find . -path ./_deps -prune -o -type f -print | sort &&
        grep -E '^[^#/]' CMakeCache.txt |
        grep -vE '^(WITH_HELLO_PROGRESS|hello-progress_[A-Z_]+|CMAKE_NUMBER_OF_MAKEFILES):')
}
# Every target and command that a configure defined, as "COMMAND NAME", sorted. The projects that
# CMake writes under CMakeFiles/ to try the compiler, which newer CMake traces too, name their
# targets anew each time, and are left out.
defined() { # TRACE
    local commands='add_executable|add_library|add_custom_target|function|macro'
    sed -nE -e '/"file":"[^"]*\/CMakeFiles\//d' \
        -e "s/^\\{\"args\":\\[\"([^\"]*)\".*\"cmd\":\"($commands)\".*/\\2 \\1/p" "$1" | sort
}
without=$(parent_tree OFF)
with=$(parent_tree ON)
[[ $with == "$without" ]] ||
    fail "this project changed the parent's build outside its own directories:"$'\n' \
        "$(diff <(echo "$without") <(echo "$with"))"
ours=$(cd "$parent/_deps" && find . -path '*/CMakeFiles' -prune -o -type f ! -name Makefile \
    ! -name cmake_install.cmake ! -name CTestTestfile.cmake -print)
[[ -z $ours ]] || fail "this project wrote files into the parent's build:"$'\n'"$ours"
taken=$(comm -13 <(defined "$scratch/trace-OFF") <(defined "$scratch/trace-ON"))
[[ $taken == $'add_library hello-progress-bar\nadd_library hello-progress::bar' ]] ||
    fail "this project, added twice, defines other global names than its two targets:"$'\n'"$taken"
# The commands as the build runs them, each keyed by its target, the name of its object left out.
# Not the file API's account: for a directory that sets CMAKE_BUILD_TYPE, it gives the build type
# of the top directory, where make compiles with the directory's own.
declare -A compiles=()
while IFS= read -r command; do
    object=${command#* -o } target=${object#*CMakeFiles/} target=${target%%.dir/*}
    compiles[$target]="${command%% -o *} ${command#* -o * -c }"
done < <(sed -n 's/^ *"command": "\(.*\)",$/\1/p' "$parent/compile_commands.json")
[[ -n ${compiles[by-hand]} && ${compiles[hello-progress-bar]} == "${compiles[by-hand]}" ]] ||
    fail "the renderer is not compiled as the parent's own code would be:"$'\n' \
        "${compiles[hello-progress-bar]}"$'\n'"${compiles[by-hand]}"
listed=$(cd "$parent" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
[[ $listed == parent-test ]] ||
    fail "the parent's ctest lists more tests than its own parent-test:"$'\n'"$listed"

# Prints what CMake's file API says of every target of a build, one line to a word that it is
# compiled or linked with, in each configuration, sorted.
file_api() { # BUILD-DIRECTORY
    local index=("$1"/.cmake/api/v1/reply/index-*.json)
    ((${#index[@]} == 1)) || fail "$1 has ${#index[@]} file API replies, not one"
    cmake -D index="${index[0]}" -P .ci/target-flags.cmake | sort
}
ask_file_api() { # BUILD-DIRECTORY
    rm -rf "$1"
    mkdir -p "$1/.cmake/api/v1/query"
    : >"$1/.cmake/api/v1/query/codemodel-v2"
}

# What every target of this project is compiled and linked with, in every configuration: that of
# the same target in the reference project, which gets only what CMake gives every target of its
# kind and what the README says this project adds. Both are configured alike with a packager's
# flags, by clang++, with a build of tests that no BUILD_TESTING asked for.
flags_like_reference() { # BUILD-DIRECTORY CMAKE-ARGUMENTS...
    local build=$1 reference=$1-reference
    ask_file_api "$build"
    ask_file_api "$reference"
    set -- -DCMAKE_CXX_FLAGS='-O1 -g' -DCMAKE_EXE_LINKER_FLAGS='-Wl,-z,relro' "${@:2}"
    { CXX=clang++ cmake -S . -B "$build" "$@" && CXX=clang++ cmake -S .ci/reference \
        -B "$reference" -DHELLO_PROGRESS="$PWD" -DHELLO_PROGRESS_BUILD="$PWD/$build" "$@"; } |
        tee "$scratch/configure.out" || fail "$build or its reference did not configure"
    diff <(file_api "$reference") <(file_api "$build") >&2 ||
        fail "$build compiles or links its targets with other flags than the README says"
}
flags_like_reference build/configurations -G 'Ninja Multi-Config' \
    -DCMAKE_CONFIGURATION_TYPES='None;Debug;Release;RelWithDebInfo;MinSizeRel'

# A packager's build: build type None and their own flags, without GoogleTest, which the configure
# says it lacks. It is built by clang++, which, unlike Debian's g++, keeps a library that nothing
# uses unless the linker is told to drop it. Then it is installed as a package is, staged: the
# program and its page, under the packager's prefix.
flags_like_reference build/packager -DCMAKE_BUILD_TYPE=None -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
grep -q '^-- GoogleTest not found: building the program only' "$scratch/configure.out" ||
    fail "the packager's build without GoogleTest did not say that it lacks it"
cmake --build build/packager
needed=$(readelf -d build/packager/hello-progress | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[[ $needed == libc.so.6 ]] ||
    fail "the program, built by clang++, loads more than the C library:"$'\n'"$needed"
DESTDIR=$scratch/stage cmake --install build/packager --prefix /usr
stage=$scratch/stage/usr
[[ -x $stage/bin/hello-progress && -f $stage/share/man/man1/hello-progress.1 ]] ||
    fail "the staged install lacks the program or its page"
