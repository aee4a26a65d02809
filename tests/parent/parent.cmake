# hello-progress added to another project, PROJECT, as README.md says it may be, with CMake's
# defaults for its targets set first where DEFAULTS is true. WORK is for scratch.
# The parent is configured, built and installed twice in WORK/build, once without hello-progress,
# and once with two copies of it, the second a link to the first at another path. Then, besides
# what the parent checks of itself as it configures:
# - the two builds must leave the same files, but in the directories given to hello-progress,
#   the same cache, but for the entries that CMake makes of hello-progress's project and new ones
#   under HELLO_PROGRESS_, the same tests and the same install;
# - the directories given to hello-progress must hold only what CMake writes for any directory;
# - the configure must define, as global names, hello-progress's two targets and nothing else;
# - the renderer must be compiled with the command that compiles the parent's own code, but for
#   what README.md says that hello-progress fixes and adds, with no build type given and in each of
#   TYPES.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

set(build "${WORK}/build")
# As on a toolchain that does not build position-independent code by default, so that the
# renderer must ask for it, as the shared library needs it. Link-time optimisation, which the
# defaults may turn on, would compile the shared library's code anew, without it.
if(NOT DEFAULTS)
  set(not_pie -DCMAKE_CXX_FLAGS=-fno-pie -DCMAKE_EXE_LINKER_FLAGS=-no-pie)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(CREATE_LINK "${SOURCE}" "${WORK}/copy" SYMBOLIC)

function(run what)
  run_command(${ARGN})
  must_succeed("The parent ${what}")
  set(output "${output}" PARENT_SCOPE)
endfunction()

# The names in a directory and below, but for those that a regular expression matches.
function(files_below out directory leave_out)
  glob_literal(pattern "${directory}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${directory}" "${pattern}/*")
  list(FILTER files EXCLUDE REGEX "${leave_out}")
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Configures, builds and installs the parent, and sets state to what the build leaves, and
# defined to the global names that its configure defined, as "COMMAND NAME".
function(parent with)
  file(REMOVE_RECURSE "${build}" "${WORK}/install")
  run("configure, with WITH_HELLO_PROGRESS=${with}," "${CMAKE_COMMAND}" -G "${GENERATOR}"
      "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" ${TOOLCHAIN} ${not_pie}
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
      "-DSET_DEFAULTS=${DEFAULTS}" "-DWITH_HELLO_PROGRESS=${with}"
      "-DRENDERER_SOURCE=${SOURCE}" "-DRENDERER_COPY=${WORK}/copy" --trace-expand
      --trace-format=json-v1 "--trace-redirect=${WORK}/trace" -S "${PROJECT}"
      -B "${build}")
  run("build" "${CMAKE_COMMAND}" --build "${build}")
  run("install" "${CMAKE_COMMAND}" --install "${build}" --prefix "${WORK}/install")
  run("test listing" "${CMAKE_CTEST_COMMAND}" -N WORKING_DIRECTORY "${build}")
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" tests "${output}")

  files_below(files "${build}" "^_deps/")
  files_below(installed "${WORK}/install" "^$")
  file(STRINGS "${build}/CMakeCache.txt" cache ENCODING UTF-8 REGEX "^[^#/]")
  list(FILTER cache EXCLUDE REGEX "^(WITH_HELLO_PROGRESS|hello-progress_[A-Z_]+|HELLO_PROGRESS_)")
  list(FILTER cache EXCLUDE REGEX "^CMAKE_NUMBER_OF_MAKEFILES:")
  set(state "")
  foreach(part IN ITEMS files cache tests installed)
    list(TRANSFORM ${part} PREPEND "${part}: ")
    list(APPEND state ${${part}})
  endforeach()
  set(state "${state}" PARENT_SCOPE)

  # The projects that CMake writes under CMakeFiles/ to try the compiler, which newer CMake
  # traces too, name their targets anew each time, and are left out.
  set(commands "add_executable|add_library|add_custom_target|function|macro")
  file(STRINGS "${WORK}/trace" definitions ENCODING UTF-8 REGEX "\"cmd\":\"(${commands})\"")
  list(FILTER definitions EXCLUDE REGEX "\"file\":\"[^\"]*/CMakeFiles/")
  list(TRANSFORM definitions REPLACE "^{\"args\":\\[\"([^\"]*)\".*\"cmd\":\"([a-z_]+)\".*"
                                     "\\2 \\1")
  list(SORT definitions)
  set(defined "${definitions}" PARENT_SCOPE)
endfunction()

# The words of the command that compiles a target's object, as far as the object that it names:
# what follows is the object and the source. Each directory that it names for headers is made
# absolute, as CMake may name one relative to where the command runs.
function(compile_command out target)
  compile_commands(compile "${build}")
  foreach(i RANGE 1 ${compile_count})
    set(words "${compile_words_${i}}")
    list(FIND words -o at)
    math(EXPR object "${at} + 1")
    list(GET words ${object} object)
    if(object MATCHES "CMakeFiles/${target}\\.dir/")
      list(SUBLIST words 0 ${at} words)
      set(command "")
      foreach(word IN LISTS words)
        if(word MATCHES "^-I(.+)")
          get_filename_component(word "${CMAKE_MATCH_1}" ABSOLUTE
                                 BASE_DIR "${compile_directory_${i}}")
          set(word "-I${word}")
        endif()
        list(APPEND command "${word}")
      endforeach()
      set(${out} "${command}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()
# What README.md says that hello-progress fixes of the parent's settings, and adds: C++17 without
# extensions, in place of the standard that the parent sets, where it sets one, as the defaults do;
# position-independent code; and the directory of its header. Which words of the parent's own are
# its standard, the parent's code without one tells.
set(fixed -std=c++17 -fPIC "-I${SOURCE}/src")
function(compiled_as_its_own what)
  compile_command(renderer hello-progress-bar)
  compile_command(own plain)
  compile_command(own_without_standard plain-without-standard)
  words_beyond(replaced "${own}" "${own_without_standard}")
  words_beyond(added "${renderer}" "${own}")
  words_beyond(lost "${own}" "${renderer}")
  list(SORT added)
  set(expected "${fixed}")
  list(SORT expected)
  if(NOT renderer OR NOT added STREQUAL expected OR NOT lost STREQUAL replaced)
    list(JOIN renderer " " renderer)
    list(JOIN own " " own)
    list(JOIN fixed " " fixed)
    set(instead "")
    if(replaced)
      set(instead ", in place of ${replaced}")
    endif()
    message(FATAL_ERROR "${what}, the renderer, first below, is not compiled as the parent's own "
                        "code is, second, with ${fixed}${instead}:\n  ${renderer}\n  ${own}")
  endif()
endfunction()

parent(OFF)
set(without "${state}")
set(defined_without "${defined}")
parent(ON)
set(changed "${state}")
list(REMOVE_ITEM changed ${without})
set(lost "${without}")
list(REMOVE_ITEM lost ${state})
if(changed OR lost)
  message(FATAL_ERROR "hello-progress changed the parent's build outside its own directories. "
                      "With it the build has: ${changed}. Without it: ${lost}")
endif()

set(cmake_own "/CMakeFiles/|(^|/)(Makefile|cmake_install.cmake|CTestTestfile.cmake|build.ninja)$")
files_below(ours "${build}/_deps" "${cmake_own}")
if(ours)
  message(FATAL_ERROR "hello-progress wrote files into the parent's build: ${ours}")
endif()

set(taken "${defined}")
list(REMOVE_ITEM taken ${defined_without})
if(NOT taken STREQUAL "add_library hello-progress-bar;add_library hello-progress::bar")
  message(FATAL_ERROR "hello-progress, added twice, defines other global names than its two "
                      "targets: ${taken}")
endif()

compiled_as_its_own("With no build type")
foreach(type IN LISTS TYPES)
  run("configure in a ${type} build" "${CMAKE_COMMAND}" "-DCMAKE_BUILD_TYPE=${type}" "${build}")
  compiled_as_its_own("In a ${type} build")
endforeach()
