# The build as others take it: the README's CMake projects and CI's own parent project, which add
# this one with add_subdirectory, and a packager's build and staged install.
# Sourced by .ci/run, in the project's directory, after what it defines before the line that
# sources this file.

# The same program built by the README's CMake project, which adds this one from outside. Added so,
# this project must install nothing of its own; what else it must leave alone, the parent project
# below shows.
consumer=$scratch/my-cmake-bars
mkdir "$consumer"
cp "$outside/bars.cpp" "$consumer"
printf '%s' "$cmake_lists" >"$consumer/CMakeLists.txt"
readme 'cmake -S . -B build && '
(cd "$consumer" && HELLO_PROGRESS=$project run "$command") | tee "$consumer/run.out"
tail -c "$(stat -c %s "$outside/expected")" "$consumer/run.out" | cmp - "$outside/expected" ||
    fail "the example, built by CMake, did not print the lines that the README shows"
cmake --install "$consumer/build" --prefix "$consumer/installed"
installed=$(cd "$consumer/installed" && find . ! -type d)
[[ $installed == ./bin/bars ]] ||
    fail "the CMake example installed more than bars:"$'\n'"$installed"

# The same project with its program named hello-progress, the obvious name for a tool built on
# this one: the directory where the renderer is built must leave that name free.
renamed=$scratch/my-hello-progress
mkdir "$renamed"
cp "$outside/bars.cpp" "$renamed/hello-progress.cpp"
printf '%s' "${cmake_lists//bars/hello-progress}" >"$renamed/CMakeLists.txt"
(cd "$renamed" && HELLO_PROGRESS=$project run "${command//bars/hello-progress}") \
    >"$renamed/run.out" && tail -c "$(stat -c %s "$outside/expected")" "$renamed/run.out" |
    cmp - "$outside/expected" ||
    fail "the CMake example, its program named hello-progress, did not build and print the" \
        "README's lines"

# The README's library project, beside a header and a source of its own that call the renderer,
# is built and installed. Then the README's project that finds it is built and run twice: finding
# it where it was installed, and in its build tree. Each must draw the library's bar.
library=$scratch/my-bars-library
mkdir "$library"
printf '%s' "$library_lists" >"$library/CMakeLists.txt"
printf 'void Show_Half_Done();\n' >"$library/mybars.hpp"
printf '%s\n' '#include "mybars.hpp"' '#include "bar.hpp"' \
    'void Show_Half_Done() { Print_Progress_Bar(0.5f); }' >"$library/mybars.cpp"
{
    HELLO_PROGRESS=$project cmake -S "$library" -B "$library/build" &&
        cmake --build "$library/build" &&
        cmake --install "$library/build" --prefix "$library/installed"
} || fail "the README's library project did not configure, build and install"
finder=$scratch/my-bars-finder
readme 'cmake -S . -B build -DCMAKE_PREFIX_PATH='
for mybars in "$library/installed" "$library/build"; do
    rm -rf "$finder"
    mkdir "$finder"
    printf '%s' "$finder_lists" >"$finder/CMakeLists.txt"
    printf '#include "mybars.hpp"\nint main() { Show_Half_Done(); }\n' >"$finder/show.cpp"
    (cd "$finder" && MYBARS=$mybars run "$command") >"$finder/run.out" &&
        [[ $(tail -n 1 "$finder/run.out") == '|*************             |' ]] ||
        fail "a project that finds the README's library in $mybars did not build, or did not" \
            "draw the library's bar"
done

# CI's own parent project adds two copies of this one, one inside its tree, and checks at
# configure time what this project promises a parent's CMake; see its CMakeLists.txt. It is built
# twice in the same directory, once without this project, and the two trees must differ only in
# the directories given to this one, which hold only what CMake writes for any directory and its
# targets. The parent's cache must hold the same entries but those that name this project's
# directories and count the parent's.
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
            -DCMAKE_CXX_FLAGS=-fno-pie && cmake --build "$parent"
    } >&2 || fail "the parent project, with WITH_HELLO_PROGRESS=$1, did not configure and build"
    (cd "$parent" && find . -path ./_deps -prune -o -type f -print | sort &&
        grep -E '^[^#/]' CMakeCache.txt |
        grep -vE '^(WITH_HELLO_PROGRESS|hello-progress_[A-Z_]+|CMAKE_NUMBER_OF_MAKEFILES):')
}
without=$(parent_tree OFF)
with=$(parent_tree ON)
[[ $with == "$without" ]] ||
    fail "this project changed the parent's build outside its own directories:"$'\n' \
        "$(diff <(echo "$without") <(echo "$with"))"
ours=$(cd "$parent/_deps" && find . -path '*/CMakeFiles' -prune -o -type f ! -name Makefile \
    ! -name cmake_install.cmake ! -name CTestTestfile.cmake -print)
[[ -z $ours ]] || fail "this project wrote files into the parent's build:"$'\n'"$ours"
listed=$(cd "$parent" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
[[ $listed == parent-test ]] ||
    fail "the parent's ctest lists more tests than its own parent-test:"$'\n'"$listed"

# A packager's build: build type None and their own flags, to which the build adds only what the
# README says. It is built by clang++, which, unlike Debian's g++, keeps a library that nothing
# uses unless the linker is told to drop it. What its targets are compiled and linked with is read
# from CMake's file API, which tells it alike for every generator. Then it is installed as a
# package is, staged: the program and its page, under the packager's prefix.
rm -rf build/packager
mkdir -p build/packager/.cmake/api/v1/query
: >build/packager/.cmake/api/v1/query/codemodel-v2
CXX=clang++ cmake -S . -B build/packager -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS='-O1 -g' -DCMAKE_EXE_LINKER_FLAGS='-Wl,-z,relro'
cmake --build build/packager
needed=$(readelf -d build/packager/hello-progress | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[[ $needed == libc.so.6 ]] ||
    fail "the program, built by clang++, loads more than the C library:"$'\n'"$needed"
# In any order, since one version of CMake orders them unlike another.
built_with() { # TARGET WHAT-IT-GETS...
    local held index=(build/packager/.cmake/api/v1/reply/index-*.json)
    ((${#index[@]} == 1)) || fail "the packager's build has ${#index[@]} file API replies, not one"
    held=$(cmake -D index="${index[0]}" -D target="$1" -P .ci/target-flags.cmake | sort) &&
        [[ $held == "$(printf '%s\n' "${@:2}" | sort)" ]] ||
        fail "the packager's build compiles or links $1 with other flags than theirs and" \
            "ours:"$'\n'"$held"
}
compiled=('compile -O1' 'compile -g' 'compile -std=c++17' "compile -I$PWD/src")
built_with hello-progress "${compiled[@]}" 'link -O1' 'link -g' 'link -Wl,-z,relro' \
    'link -Xlinker' 'link --as-needed'
built_with hello-progress-bar "${compiled[@]}" 'compile -fPIC'
DESTDIR=$scratch/stage cmake --install build/packager --prefix /usr
stage=$scratch/stage/usr
[[ -x $stage/bin/hello-progress && -f $stage/share/man/man1/hello-progress.1 ]] ||
    fail "the staged install lacks the program or its page"
