# The build as others take it: the README's CMake projects and CI's own parent project, which add
# this one with add_subdirectory, and a packager's build and staged install.
# Sourced by .ci/run, in the project's directory, after what it defines before the line that
# sources this file.

# The same program built by the README's CMake project, which adds this one from outside. Added so,
# this project must leave the parent its own build type, build none of its own programs, and
# install nothing of its own.
consumer=$scratch/my-cmake-bars
mkdir "$consumer"
cp "$outside/bars.cpp" "$consumer"
printf '%s' "$cmake_lists" >"$consumer/CMakeLists.txt"
readme 'cmake -S . -B build && '
(cd "$consumer" && HELLO_PROGRESS=$project run "$command") | tee "$consumer/run.out"
tail -c "$(stat -c %s "$outside/expected")" "$consumer/run.out" | cmp - "$outside/expected" ||
    fail "the example, built by CMake, did not print the lines that the README shows"
grep -qx 'CMAKE_BUILD_TYPE:STRING=' "$consumer/build/CMakeCache.txt" ||
    fail "the CMake example, which set no build type, got one"
HELLO_PROGRESS=$project cmake -S "$consumer" -B "$consumer/debug" -DCMAKE_BUILD_TYPE=Debug
grep -qx 'CMAKE_BUILD_TYPE:STRING=Debug' "$consumer/debug/CMakeCache.txt" ||
    fail "the CMake example's build type is not the Debug it set"
built=$(cd "$consumer/build" && find . -path ./CMakeFiles -prune -o -type f -perm -u+x -print)
[[ $built == ./bars ]] || fail "the CMake example built programs besides bars:"$'\n'"$built"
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

# The README's library project, beside a source that calls the renderer: its archive holds the
# renderer, and its installed export names no target and no path of this project.
library=$scratch/my-bars-library
mkdir "$library"
printf '%s' "$library_lists" >"$library/CMakeLists.txt"
printf '#include "bar.hpp"\nvoid Show() { Print_Progress_Bar(0.5f); }\n' >"$library/mybars.cpp"
{
    HELLO_PROGRESS=$project cmake -S "$library" -B "$library/build" &&
        cmake --build "$library/build" &&
        cmake --install "$library/build" --prefix "$library/installed"
} || fail "the README's library project did not configure, build and install"
archive=$(find "$library/installed" -name libmybars.a)
nm -C --defined-only "$archive" | grep -q ' T Print_Progress_Bar(float)$' ||
    fail "the README's library project did not put the renderer into $archive"
if grep -rnF -e hello-progress -e "$project" "$library/installed"/*/cmake; then
    fail "the README's library project exports what names this project, above"
fi

# A parent project of CI's own takes the renderer in as projects commonly do; see its
# CMakeLists.txt. It builds as a toolchain that does not make position-independent code by
# default would, and only such code can go into a shared library there.
cp -R .ci/parent "$scratch/parent"
parent=$scratch/parent/build
{
    cmake -S "$scratch/parent" -B "$parent" -DHELLO_PROGRESS="$project" \
        -DCMAKE_CXX_FLAGS=-fno-pie -DCMAKE_EXE_LINKER_FLAGS=-no-pie \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON && cmake --build "$parent"
} || fail "the parent project, which adds this one twice, did not build with -fno-pie"
# Linking the target gives exactly what the README says, the include path and C++17 and the
# renderer's object, and nothing else.
same_but_for_name() { # WHICH-LINE THROUGH-TARGET BY-HAND
    local through=${2//through-target/by-hand}
    through=${through//through_target/by_hand}
    [[ $through == "$3" ]] ||
        fail "a library that links hello-progress::bar gets more than the include path, C++17" \
            "and the renderer's object. Its $1 line, named as the other's:"$'\n'"$through"$'\n' \
            "and the other's:"$'\n'"$3"
}
compile_commands=$parent/compile_commands.json
same_but_for_name compile "$(grep -F CMakeFiles/through-target.dir/ "$compile_commands")" \
    "$(grep -F CMakeFiles/by-hand.dir/ "$compile_commands")"
same_but_for_name link "$(<"$parent/CMakeFiles/through-target.dir/link.txt")" \
    "$(<"$parent/CMakeFiles/by-hand.dir/link.txt")"
ours=$(cd "$parent/_deps" && find . -path '*/CMakeFiles' -prune -o -type f ! -name Makefile \
    ! -name cmake_install.cmake ! -name CTestTestfile.cmake -print)
[[ -z $ours ]] || fail "this project wrote files into the parent's build:"$'\n'"$ours"
listed=$(cd "$parent" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
[[ $listed == parent-test ]] ||
    fail "the parent's ctest lists more tests than its own parent-test:"$'\n'"$listed"

# A packager's build: build type None and their own flags, to which the build adds only what the
# README says. It is built by clang++, which, unlike Debian's g++, keeps a library that nothing
# uses unless the linker is told to drop it. Then it is installed as a package is, staged: the
# program and its page, under the packager's prefix.
rm -rf build/packager
CXX=clang++ cmake -S . -B build/packager -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS='-O1 -g' -DCMAKE_EXE_LINKER_FLAGS='-Wl,-z,relro'
cmake --build build/packager
needed=$(readelf -d build/packager/hello-progress | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[[ $needed == libc.so.6 ]] ||
    fail "the program, built by clang++, loads more than the C library:"$'\n'"$needed"
# Flags one to a line and sorted, since one version of CMake orders them unlike another.
sorted() { printf '%s\n' "$@" | sort; }
compiled_with() { # TARGET FLAG...
    local make=build/packager/CMakeFiles/$1.dir/flags.make flags
    read -ra flags <<<"$(sed -n 's/^CXX_FLAGS = //p' "$make")"
    grep -qx 'CXX_DEFINES = ' "$make" && [[ $(sorted "${flags[@]}") == "$(sorted "${@:2}")" ]] ||
        fail "the packager's build compiles $1 with other flags than theirs and" \
            "ours:"$'\n'"$(grep '^CXX_' "$make")"
}
compiled_with hello-progress -O1 -g -std=c++17
compiled_with hello-progress-bar -O1 -g -fPIC -std=c++17
# The link line's words after the compiler, but for CMake's own: the objects, the program, and,
# from newer versions of CMake, the file where the linker lists what it read.
read -ra link <<<"$(tr -d '"' <build/packager/CMakeFiles/hello-progress.dir/link.txt)"
flags=()
for ((i = 1; i < ${#link[@]}; ++i)); do
    word=${link[i]}
    if [[ $word == -Xlinker && ${link[i + 1]:-} == --dependency-file=* ]]; then
        ((++i))
    elif [[ $word != CMakeFiles/* && $word != -o && $word != hello-progress ]]; then
        flags+=("$word")
    fi
done
[[ $(sorted "${flags[@]}") == "$(sorted -O1 -g -Wl,-z,relro -Xlinker --as-needed)" ]] ||
    fail "the packager's build links the program with other flags than theirs and" \
        "ours:"$'\n'"${link[*]}"
DESTDIR=$scratch/stage cmake --install build/packager --prefix /usr
stage=$scratch/stage/usr
[[ -x $stage/bin/hello-progress && -f $stage/share/man/man1/hello-progress.1 ]] ||
    fail "the staged install lacks the program or its page"
