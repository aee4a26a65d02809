# What every target of this project is compiled and linked with, by each compiler that BUILDING.md
# names, in each build type as a single-configuration build sees it, in none, and in a
# multi-configuration build, against the same targets of reference/. Those get only what CMake
# gives every target of their kind, and what BUILDING.md says that this project adds. Then what the
# program, built by each compiler, loads.
#
# Sourced by .ci/run in the project's directory. Reads fail and scratch from .ci/run. Defines
# check_flags.

# Prints what CMake's file API says of every target of a build, one line to a word that it is
# compiled or linked with, in each configuration, sorted.
flags_file_api() { # BUILD-DIRECTORY
    local index=("$1"/.cmake/api/v1/reply/index-*.json)
    ((${#index[@]} == 1)) || fail "$1 has ${#index[@]} file API replies, not one"
    cmake -D index="${index[0]}" -P .ci/target-flags.cmake | sort
}

# Configures this project and the reference alike, or configures them again, and compares what the
# file API says of their targets. The compiler and a packager's own flags come from the
# environment, as a packager's build passes them, at the first configure.
flags_like_reference() { # BUILD-DIRECTORY CMAKE-ARGUMENTS...
    local build=$1 reference=$1-reference directory
    shift
    for directory in "$build" "$reference"; do
        mkdir -p "$directory/.cmake/api/v1/query"
        : >"$directory/.cmake/api/v1/query/codemodel-v2"
    done
    { cmake -S . -B "$build" "$@" && cmake -S .ci/reference -B "$reference" \
        -DHELLO_PROGRESS="$PWD" -DHELLO_PROGRESS_BUILD="$PWD/$build" "$@"; } \
        >"$scratch/configure.out" ||
        fail "$build or its reference did not configure:"$'\n'"$(<"$scratch/configure.out")"
    diff <(flags_file_api "$reference") <(flags_file_api "$build") >&2 ||
        fail "$build, configured with '$*', compiles or links its targets with other flags than" \
            "BUILDING.md says"
}

check_flags() {
    local compiler build type needed
    for compiler in g++ clang++; do
        export CXX=$compiler CXXFLAGS='-O1 -g' LDFLAGS='-Wl,-z,relro'
        build=build/flags-$compiler
        rm -rf "$build" "$build-reference" "$build-multi" "$build-multi-reference"
        flags_like_reference "$build"
        for type in None Debug Release RelWithDebInfo MinSizeRel; do
            flags_like_reference "$build" -DCMAKE_BUILD_TYPE="$type"
        done
        cmake --build "$build" --target hello-progress >&2
        needed=$(readelf -d "$build/hello-progress" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
        [[ $needed == libc.so.6 ]] ||
            fail "the program, built by $compiler, loads other than the C library alone:"$'\n' \
                "$needed"
        flags_like_reference "$build-multi" -G 'Ninja Multi-Config' \
            -DCMAKE_CONFIGURATION_TYPES='None;Debug;Release;RelWithDebInfo;MinSizeRel'
        # Without GoogleTest, the configure says that it is missing, and builds the program alone,
        # unless BUILD_TESTING asks for the tests.
        rm -rf "$build-without-gtest" "$build-without-gtest-reference"
        flags_like_reference "$build-without-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
        grep -q '^-- GoogleTest not found: building the program only' "$scratch/configure.out" ||
            fail "the build without GoogleTest did not say that it lacks it"
        ! cmake -S . -B "$build-without-gtest" -DBUILD_TESTING=ON >"$scratch/configure.out" 2>&1 ||
            fail "the build without GoogleTest, and with BUILD_TESTING=ON, did not stop"
    done
    unset CXX CXXFLAGS LDFLAGS
}
