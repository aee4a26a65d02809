# EXAMPLE, in ROOT/src, copied alone, as a user copies it, without hello-progress beside it or
# anything to find, must stop, and it must stop at a message of its own or at a package that it
# cannot find, which CMake's message names: never at a command that cannot go on, whose message
# says nothing of what to do. So too with a directory at extern/hello-progress that is not
# hello-progress. Where its configure in the static world kept HELLO_PROGRESS, the example takes
# hello-progress from there, and each way a user may name it, and fail to, must end as its
# comments say, and so must the example under the name hello-progress. BINDIR is where a prefix
# holds programs, and WORK is for scratch.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/examples.cmake")

# The names of the programs that a build installed into the directory given, as its install
# manifest lists them.
function(installed_programs out build directory)
  file(STRINGS "${build}/install_manifest.txt" files ENCODING UTF-8)
  set(programs "")
  foreach(file IN LISTS files)
    get_filename_component(parent "${file}" DIRECTORY)
    if(parent STREQUAL directory)
      get_filename_component(program "${file}" NAME)
      list(APPEND programs "${program}")
    endif()
  endforeach()
  set(${out} "${programs}" PARENT_SCOPE)
endfunction()

# The text given, with each name of ARGN replaced by hello-progress where it stands as a whole
# name, and not inside a longer one, such as hello-progress, HELLO_PROGRESS or hello-progress::bar:
# a name holds letters, digits, '_', '+', '-' and ':'. Each character of a name is matched as it
# stands, a '+' too, which a regular expression reads as its own.
function(replace_names out text)
  set(other "[^A-Za-z0-9_+:-]")
  # Between two characters that no name holds, a name at either end of the text is whole too.
  set(text "\n${text}\n")
  foreach(name IN LISTS ARGN)
    string(REGEX REPLACE "([][+*?.^$()|\\\\])" "\\\\\\1" pattern "${name}")
    # A match takes in the character after the name, and the next match is looked for after it,
    # so where a single character parts two names, the second waits for the next pass.
    set(before "")
    while(NOT text STREQUAL before)
      set(before "${text}")
      string(REGEX REPLACE "(${other})${pattern}(${other})" "\\1hello-progress\\2" text "${text}")
    endwhile()
  endforeach()
  string(LENGTH "${text}" length)
  math(EXPR length "${length} - 2")
  string(SUBSTRING "${text}" 1 ${length} text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
copy_as_own("${ROOT}/src/${EXAMPLE}" "${WORK}/example" PATTERN extern EXCLUDE)
set(example "${WORK}/example")

foreach(beside IN ITEMS nothing "a directory that is not hello-progress")
  if(NOT beside STREQUAL "nothing")
    file(MAKE_DIRECTORY "${example}/extern")
    file(CREATE_LINK "${example}" "${example}/extern/hello-progress" SYMBOLIC)
  endif()
  file(REMOVE_RECURSE "${WORK}/alone")
  configure("${WORK}" unset "${example}" "${WORK}/alone")
  string(REGEX MATCHALL "CMake Error at [^\n]* \\(([a-z_]+)\\):" stops "${output}")
  list(TRANSFORM stops REPLACE ".*\\(([a-z_]+)\\):$" "\\1")
  list(REMOVE_ITEM stops message find_package)
  if(result EQUAL 0 OR NOT output MATCHES "CMake Error at " OR stops)
    message("${output}")
    message(FATAL_ERROR "${EXAMPLE}, copied alone with ${beside} at extern/hello-progress, did "
                        "not stop at a message of its own or at a package that it cannot find, "
                        "but at '${stops}', or did not stop; what it printed is above")
  endif()
endforeach()
file(REMOVE_RECURSE "${example}/extern")

# Given no build type, the example builds without optimisation, as README.md says any CMake
# project does: no compile of it has a word that only a build type adds, as its cache lists them.
# It takes hello-progress from where it would, and finds what the static world installed.
copy_as_own("${example}" "${WORK}/untyped")
file(MAKE_DIRECTORY "${WORK}/untyped/extern")
file(CREATE_LINK "${SOURCE}" "${WORK}/untyped/extern/hello-progress" SYMBOLIC)
configure("${WORK}" "${SOURCE}" "${WORK}/untyped" "${WORK}/untyped.build" -DCMAKE_BUILD_TYPE=
          "-DCMAKE_PREFIX_PATH=${ROOT}/static" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
must_succeed("${EXAMPLE}, given no build type,")
file(STRINGS "${WORK}/untyped.build/CMakeCache.txt" flags ENCODING UTF-8
     REGEX "^CMAKE_CXX_FLAGS(_RELEASE|_RELWITHDEBINFO|_MINSIZEREL)?:")
set(typed "")
set(plain "")
foreach(entry IN LISTS flags)
  string(REGEX REPLACE "^[^=]*=" "" words "${entry}")
  separate_arguments(words UNIX_COMMAND "${words}")
  if(entry MATCHES "^CMAKE_CXX_FLAGS:")
    list(APPEND plain ${words})
  else()
    list(APPEND typed ${words})
  endif()
endforeach()
words_beyond(typed "${typed}" "${plain}")
compile_commands(untyped "${WORK}/untyped.build")
foreach(i RANGE 1 ${untyped_count})
  words_beyond(untouched "${untyped_words_${i}}" "${typed}")
  if(NOT untouched STREQUAL untyped_words_${i})
    message(FATAL_ERROR "${EXAMPLE}, given no build type, compiles with a build type's flags: "
                        "${untyped_words_${i}}")
  endif()
endforeach()

file(STRINGS "${ROOT}/static.builds/${EXAMPLE}/CMakeCache.txt" reads ENCODING UTF-8
     REGEX "^HELLO_PROGRESS:")
if(NOT reads)
  return()
endif()
file(RELATIVE_PATH relative "${WORK}" "${SOURCE}")

# No location, the example's own directory, or a relative one in the environment, which a later
# configure from another directory would read otherwise: the configure stops at once, names
# HELLO_PROGRESS, and keeps nothing.
foreach(location IN ITEMS unset "${example}" "${relative}")
  file(REMOVE_RECURSE "${WORK}/stops")
  configure("${WORK}" "${location}" "${example}" "${WORK}/stops")
  set(kept "")
  if(EXISTS "${WORK}/stops/CMakeCache.txt")
    file(STRINGS "${WORK}/stops/CMakeCache.txt" kept ENCODING UTF-8 REGEX "^HELLO_PROGRESS[:=]")
  endif()
  if(result EQUAL 0 OR NOT output MATCHES "HELLO_PROGRESS" OR EXISTS "${WORK}/stops/_deps" OR
     kept)
    message("${output}")
    message(FATAL_ERROR "${EXAMPLE}, with HELLO_PROGRESS ${location} in the environment, did "
                        "not stop at once, name it, and keep nothing; what it printed is above")
  endif()
endforeach()

# A relative -DHELLO_PROGRESS= is taken from where cmake runs, and kept as an absolute path: a
# configure from another directory and a shell without the variable, as cmake --build starts
# after a change, and the build, go as before. The configure is started by hand here, since
# CMake's Makefiles cannot start it at a path that holds a '#'.
configure("${WORK}" unset "${example}" "${WORK}/relative" "-DHELLO_PROGRESS=${relative}")
must_succeed("${EXAMPLE}, given -DHELLO_PROGRESS=${relative},")
file(STRINGS "${WORK}/relative/CMakeCache.txt" kept ENCODING UTF-8
     REGEX "^HELLO_PROGRESS:PATH=")
if(NOT kept STREQUAL "HELLO_PROGRESS:PATH=${SOURCE}")
  message(FATAL_ERROR "${EXAMPLE} did not keep -DHELLO_PROGRESS=${relative} as ${SOURCE}: "
                      "${kept}")
endif()
run("${example}" unset "${CMAKE_COMMAND}" "${WORK}/relative")
must_succeed("${EXAMPLE}, configured again from a shell without HELLO_PROGRESS,")
run("${example}" unset "${CMAKE_COMMAND}" --build "${WORK}/relative")
must_succeed("${EXAMPLE}, built from a shell without HELLO_PROGRESS,")

# Named in the environment, it is kept too: a configure and a build from a shell without it go as
# before. Then hello-progress moved, and named anew in the environment: the next configure takes
# it at once.
file(CREATE_LINK "${SOURCE}" "${WORK}/before" SYMBOLIC)
configure("${WORK}" "${WORK}/before" "${example}" "${WORK}/moved")
must_succeed("${EXAMPLE}, with hello-progress at ${WORK}/before,")
run("${example}" unset "${CMAKE_COMMAND}" "${WORK}/moved")
must_succeed("${EXAMPLE}, named in the environment, and configured again from a shell without it,")
run("${example}" unset "${CMAKE_COMMAND}" --build "${WORK}/moved")
must_succeed("${EXAMPLE}, named in the environment, and built from a shell without it,")
file(RENAME "${WORK}/before" "${WORK}/after")
run("${example}" "${WORK}/after" "${CMAKE_COMMAND}" "${WORK}/moved")
must_succeed("${EXAMPLE}, configured again after hello-progress moved to ${WORK}/after,")
run("${example}" "${WORK}/after" "${CMAKE_COMMAND}" --build "${WORK}/moved")
must_succeed("${EXAMPLE}, built after hello-progress moved to ${WORK}/after,")

# The example under the name hello-progress, the obvious one for a tool built on it, which the
# directory where the renderer is built must leave free for the example's own program. Its names
# are those that CMake knows it by in the static world: its project's, which its cache keeps, and
# those of the programs that it installed, which its install manifest lists. Its CMakeLists.txt
# and the files named after them take hello-progress in their place, and its build must then
# install its programs under that name. Its CMake files and the names of its files take the new
# name in every directory of the example, the deepest first, since a program may be defined in any
# of them.
set(static_build "${ROOT}/static.builds/${EXAMPLE}")
file(STRINGS "${static_build}/CMakeCache.txt" project ENCODING UTF-8
     REGEX "^CMAKE_PROJECT_NAME:[^=]*=")
string(REGEX REPLACE "^[^=]*=" "" names "${project}")
installed_programs(programs "${static_build}" "${ROOT}/static/${BINDIR}")
list(APPEND names ${programs})
list(REMOVE_DUPLICATES names)
copy_as_own("${example}" "${WORK}/named")
glob_literal(pattern "${WORK}/named")
file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE "${WORK}/named" "${pattern}/*")
list(SORT files)
list(REVERSE files)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  get_filename_component(directory "${WORK}/named/${file}" DIRECTORY)
  if(name STREQUAL "CMakeLists.txt" OR name MATCHES "\\.cmake$")
    file(READ "${WORK}/named/${file}" text)
    replace_names(text "${text}" ${names})
    file(WRITE "${WORK}/named/${file}" "${text}")
  endif()
  replace_names(renamed "${name}" ${names})
  if(NOT renamed STREQUAL name)
    file(RENAME "${directory}/${name}" "${directory}/${renamed}")
  endif()
endforeach()
configure("${WORK}" "${SOURCE}" "${WORK}/named" "${WORK}/named/build")
must_succeed("${EXAMPLE}, named hello-progress,")
run("${WORK}" "${SOURCE}" "${CMAKE_COMMAND}" --build "${WORK}/named/build")
must_succeed("The build of ${EXAMPLE}, named hello-progress,")
run("${WORK}" "${SOURCE}" "${CMAKE_COMMAND}" --install "${WORK}/named/build"
    --prefix "${WORK}/installed")
must_succeed("The install of ${EXAMPLE}, named hello-progress,")
installed_programs(named "${WORK}/named/build" "${WORK}/installed/${BINDIR}")
if(NOT programs STREQUAL "" AND NOT named STREQUAL "hello-progress")
  message(FATAL_ERROR "${EXAMPLE}, which installed '${programs}' in the static world, installed "
                      "'${named}' when named hello-progress by its names, '${names}'")
endif()
