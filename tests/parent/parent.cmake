# hello-progress added to another project, PROJECT, as README.md says it may be. WORK is for
# scratch. The parent is configured, built and installed twice in WORK/build, once without
# hello-progress, and once with two copies of it, the second a link to the first at another path.
# Then, besides what the parent checks of itself as it configures:
# - the two builds must leave the same files, but in the directories given to hello-progress,
#   the same cache, but for the entries that CMake makes of hello-progress's project and new ones
#   under HELLO_PROGRESS_, the same tests and the same install;
# - the directories given to hello-progress must hold only what CMake writes for any directory;
# - the configure must define, as global names, hello-progress's two targets and nothing else.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

set(build "${WORK}/build")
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
      "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" ${TOOLCHAIN} "-DWITH_HELLO_PROGRESS=${with}"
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
