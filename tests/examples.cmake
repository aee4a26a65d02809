# The tests of the projects under examples/ that are not one build of one project, as ctest runs
# them: cmake -D MODE=... -D... -P examples.cmake. Every mode says what it needs below. A
# configure or build that it runs is given this build's generator and settings, in GENERATOR,
# MAKE_PROGRAM and THIS_BUILD, a list of -D arguments.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/shared.cmake")

# Runs a command with HELLO_PROGRESS as given, or unset where it is "unset", from the directory
# given, and sets result and output, standard output and error together.
function(run directory hello_progress)
  if(hello_progress STREQUAL "unset")
    set(environment --unset=HELLO_PROGRESS)
  else()
    set(environment "HELLO_PROGRESS=${hello_progress}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} ${ARGN}
                  WORKING_DIRECTORY "${directory}" RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  set(result "${result}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Configures a project as this build is configured, with the arguments given.
function(configure directory hello_progress source build)
  run("${directory}" "${hello_progress}" "${CMAKE_COMMAND}" -G "${GENERATOR}"
      "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" ${THIS_BUILD} -S "${source}" -B "${build}" ${ARGN})
  set(result "${result}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

# The names in a directory.
function(list_directory out directory)
  glob_literal(pattern "${directory}")
  file(GLOB names LIST_DIRECTORIES true RELATIVE "${directory}" "${pattern}/*")
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(must_succeed what)
  if(NOT result EQUAL 0)
    message("${output}")
    message(FATAL_ERROR "${what} failed; what it printed is above")
  endif()
endfunction()

# MODE=copy: a fresh copy of every example, in ROOT/src, as a user who copies one would have it,
# with SOURCE, this project, linked in as the copy that a library example keeps in its own tree.
# What earlier runs left in ROOT goes first.
if(MODE STREQUAL "copy")
  file(REMOVE_RECURSE "${ROOT}")
  file(COPY "${SOURCE}/examples/" DESTINATION "${ROOT}/src")
  list_directory(examples "${ROOT}/src")
  foreach(example IN LISTS examples)
    if(IS_DIRECTORY "${ROOT}/src/${example}")
      file(MAKE_DIRECTORY "${ROOT}/src/${example}/extern")
      file(CREATE_LINK "${SOURCE}" "${ROOT}/src/${example}/extern/hello-progress" SYMBOLIC)
    endif()
  endforeach()

# MODE=libraries: the libraries that the examples installed in PREFIX are all shared where
# SHARED is true, and all static where it is false, as BUILD_SHARED_LIBS asked.
elseif(MODE STREQUAL "libraries")
  if(SHARED)
    set(other_kind "static library")
    set(pattern "*.a")
  else()
    set(other_kind "shared library")
    set(pattern "*.so*")
  endif()
  glob_literal(prefix "${PREFIX}")
  file(GLOB_RECURSE others LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${prefix}/${pattern}")
  if(others)
    message(FATAL_ERROR "BUILD_SHARED_LIBS=${SHARED}, yet the examples installed a "
                        "${other_kind}: ${others}")
  endif()

# MODE=versions: EXAMPLE, in ROOT/src, finds PACKAGE, the project of the example DEPENDENCY, and
# the other examples in FOUND, a list of build trees. PACKAGE released at its next minor version
# must still be found, and at its next major version it must be refused. WORK is for scratch.
elseif(MODE STREQUAL "versions")
  file(REMOVE_RECURSE "${WORK}")
  foreach(next IN ITEMS minor major)
    # Run after the package's project() command, this stands for a later release of it.
    if(next STREQUAL "minor")
      set(bump [=[math(EXPR PROJECT_VERSION_MINOR "${PROJECT_VERSION_MINOR} + 1")]=])
    else()
      set(bump [=[math(EXPR PROJECT_VERSION_MAJOR "${PROJECT_VERSION_MAJOR} + 1")
set(PROJECT_VERSION_MINOR 0)]=])
    endif()
    file(WRITE "${WORK}/${next}.cmake" "${bump}\n" [=[
set(PROJECT_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
message(STATUS "Released as ${PROJECT_VERSION}")
]=])
    configure("${WORK}" unset "${ROOT}/src/${DEPENDENCY}" "${WORK}/${next}/${DEPENDENCY}"
              "-DCMAKE_PROJECT_${PACKAGE}_INCLUDE=${WORK}/${next}.cmake")
    must_succeed("${DEPENDENCY}, released at its next ${next} version,")
    string(REGEX REPLACE ".*Released as ([0-9.]+).*" "\\1" released "${output}")
    set(found "${FOUND}")
    list(APPEND found "${WORK}/${next}/${DEPENDENCY}")
    configure("${WORK}" unset "${ROOT}/src/${EXAMPLE}" "${WORK}/${next}/${EXAMPLE}"
              "-DCMAKE_PREFIX_PATH=${found}")
    # CMake wraps its messages.
    string(REGEX REPLACE "[ \n]+" " " message "${output}")
    if(next STREQUAL "minor")
      must_succeed("${EXAMPLE}, finding ${PACKAGE} ${released},")
    elseif(result EQUAL 0 OR NOT message MATCHES "compatible with requested version")
      message("${output}")
      message(FATAL_ERROR "${EXAMPLE} took ${PACKAGE} ${released}, its next major version, or "
                          "failed otherwise; what it printed is above")
    endif()
  endforeach()

# MODE=location: EXAMPLE, in ROOT/src, takes SOURCE, this project, from HELLO_PROGRESS. Each way
# a user may name it, and fail to, must end as its comments say. WORK is for scratch.
elseif(MODE STREQUAL "location")
  file(REMOVE_RECURSE "${WORK}")
  file(COPY "${ROOT}/src/${EXAMPLE}/" DESTINATION "${WORK}/example" PATTERN extern EXCLUDE)
  set(example "${WORK}/example")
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

  # hello-progress moved, and named anew in the environment: the next configure takes it at once.
  file(CREATE_LINK "${SOURCE}" "${WORK}/before" SYMBOLIC)
  configure("${WORK}" "${WORK}/before" "${example}" "${WORK}/moved")
  must_succeed("${EXAMPLE}, with hello-progress at ${WORK}/before,")
  file(RENAME "${WORK}/before" "${WORK}/after")
  run("${example}" "${WORK}/after" "${CMAKE_COMMAND}" "${WORK}/moved")
  must_succeed("${EXAMPLE}, configured again after hello-progress moved to ${WORK}/after,")
  run("${example}" "${WORK}/after" "${CMAKE_COMMAND}" --build "${WORK}/moved")
  must_succeed("${EXAMPLE}, built after hello-progress moved to ${WORK}/after,")

  # The example under the name hello-progress, the obvious one for a tool built on it, which the
  # directory where the renderer is built must leave free for the example's own program.
  file(COPY "${example}/" DESTINATION "${WORK}/named")
  list_directory(files "${WORK}/named")
  foreach(file IN LISTS files)
    string(REPLACE "${EXAMPLE}" hello-progress renamed "${file}")
    if(NOT renamed STREQUAL file)
      file(RENAME "${WORK}/named/${file}" "${WORK}/named/${renamed}")
    endif()
  endforeach()
  file(READ "${WORK}/named/CMakeLists.txt" text)
  string(REPLACE "${EXAMPLE}" hello-progress text "${text}")
  file(WRITE "${WORK}/named/CMakeLists.txt" "${text}")
  configure("${WORK}" "${SOURCE}" "${WORK}/named" "${WORK}/named/build")
  must_succeed("${EXAMPLE}, named hello-progress,")
  run("${WORK}" "${SOURCE}" "${CMAKE_COMMAND}" --build "${WORK}/named/build")
  must_succeed("The build of ${EXAMPLE}, named hello-progress,")

else()
  message(FATAL_ERROR "examples.cmake: no such mode: '${MODE}'")
endif()
