# The tests of the projects under examples/, as ctest runs them: a script of the tests, in one of
# the modes below, which says what it needs. ROOT is where they work: ROOT/src holds the copies of
# the examples, and each world of them, static or shared, has a prefix ROOT/<world>, where its
# examples are installed and find one another, its builds under ROOT/<world>.builds, and what its
# examples found there, in ROOT/<world>.found.cmake.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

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

# Configures, builds and installs a project into a prefix, and fails where any step does. It is
# installed by cmake --install, since Ninja's build has no install target at a path with a '#'.
function(build_and_install what source build prefix)
  file(REMOVE_RECURSE "${build}")
  configure("${ROOT}" "${SOURCE}" "${source}" "${build}" "-DCMAKE_INSTALL_PREFIX=${prefix}"
            -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${ARGN})
  must_succeed("The configure of ${what}")
  run("${ROOT}" "${SOURCE}" "${CMAKE_COMMAND}" --build "${build}")
  must_succeed("The build of ${what}")
  run("${ROOT}" "${SOURCE}" "${CMAKE_COMMAND}" --install "${build}")
  must_succeed("The install of ${what}")
endfunction()

# The packages that a build found in one of the directories given, as CMake's cache keeps where
# it found each: <package>_DIR.
function(found_packages out build)
  file(STRINGS "${build}/CMakeCache.txt" entries ENCODING UTF-8 REGEX "^[^#/][^:]*_DIR:PATH=")
  set(packages "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^([^:]*)_DIR:PATH=(.*)$" "\\1;\\2" entry "${entry}")
    list(GET entry 0 package)
    list(GET entry 1 directory)
    foreach(place IN LISTS ARGN)
      string(FIND "${directory}/" "${place}/" at)
      if(at EQUAL 0)
        list(APPEND packages "${package}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${packages}" PARENT_SCOPE)
endfunction()

# MODE=copy: a fresh copy of every example, in ROOT/src, as a user who copies one would have it,
# with SOURCE, this project, linked in as the copy that a library example keeps in its own tree.
# What earlier runs left in ROOT goes first.
if(MODE STREQUAL "copy")
  file(REMOVE_RECURSE "${ROOT}")
  file(COPY "${SOURCE}/examples/" DESTINATION "${ROOT}/src")
  foreach(example IN LISTS EXAMPLES)
    file(MAKE_DIRECTORY "${ROOT}/src/${example}/extern")
    file(CREATE_LINK "${SOURCE}" "${ROOT}/src/${example}/extern/hello-progress" SYMBOLIC)
  endforeach()

# MODE=world: every example of EXAMPLES, configured with the arguments of ARGUMENTS, built and
# installed into the world's prefix, where the others find it: each as soon as its configure
# succeeds, so in the order in which they find one another. Then:
# - the libraries installed are all static, or all shared where ARGUMENTS ask for them so;
# - each static one goes whole into a plugin, a shared object of the project PLUGIN's;
# - which examples each one found is written down, for the tests of the build trees.
elseif(MODE STREQUAL "world")
  set(prefix "${ROOT}/${WORLD}")
  set(builds "${ROOT}/${WORLD}.builds")
  file(REMOVE_RECURSE "${prefix}" "${builds}")
  set(remaining "${EXAMPLES}")
  while(remaining)
    set(built "")
    set(refusals "")
    foreach(example IN LISTS remaining)
      set(build "${builds}/${example}")
      file(REMOVE_RECURSE "${build}")
      configure("${ROOT}" "${SOURCE}" "${ROOT}/src/${example}" "${build}"
                "-DCMAKE_INSTALL_PREFIX=${prefix}" "-DCMAKE_PREFIX_PATH=${prefix}"
                -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${ARGUMENTS})
      if(NOT result EQUAL 0)
        string(APPEND refusals "\n${example}:\n${output}")
        continue()
      endif()
      run("${ROOT}" "${SOURCE}" "${CMAKE_COMMAND}" --build "${build}")
      must_succeed("The build of ${example}")
      run("${ROOT}" "${SOURCE}" "${CMAKE_COMMAND}" --install "${build}")
      must_succeed("The install of ${example}")
      list(APPEND built "${example}")
    endforeach()
    if(NOT built)
      message("${refusals}")
      message(FATAL_ERROR "These examples did not configure, whatever the others installed: "
                          "${remaining}; what each printed is above")
    endif()
    list(REMOVE_ITEM remaining ${built})
  endwhile()

  # Which example installed each package, and which of them each example found.
  set(found "")
  foreach(example IN LISTS EXAMPLES)
    file(STRINGS "${builds}/${example}/install_manifest.txt" files ENCODING UTF-8)
    foreach(file IN LISTS files)
      if(file MATCHES "/([^/]+)(Config|-config)\\.cmake$")
        string(APPEND found "set(installer_${CMAKE_MATCH_1} ${example})\n")
      endif()
    endforeach()
    found_packages(packages "${builds}/${example}" "${prefix}")
    string(APPEND found "set(found_by_${example} [==[${packages}]==])\n")
  endforeach()
  file(WRITE "${ROOT}/${WORLD}.found.cmake" "${found}")

  glob_literal(pattern "${prefix}")
  file(GLOB_RECURSE static LIST_DIRECTORIES false "${pattern}/*.a")
  file(GLOB_RECURSE shared LIST_DIRECTORIES false "${pattern}/*.so" "${pattern}/*.so.*")
  if(ARGUMENTS MATCHES "-DBUILD_SHARED_LIBS=ON" AND static)
    message(FATAL_ERROR "Asked for shared libraries, the examples installed these: ${static}")
  elseif(NOT ARGUMENTS MATCHES "-DBUILD_SHARED_LIBS=ON" AND shared)
    message(FATAL_ERROR "Static by default, the examples installed these: ${shared}")
  endif()
  foreach(library IN LISTS static)
    get_filename_component(name "${library}" NAME)
    build_and_install("a plugin that takes ${name} whole" "${PLUGIN}" "${builds}/plugin.${name}"
                      "${builds}/plugin.${name}/installed" "-DARCHIVE=${library}")
  endforeach()

# MODE=build-tree: EXAMPLE, built once more with what it found in the static world taken from
# the examples' build trees there, and installed into ROOT/build-tree. Then each example that it
# finds must still be found at its next minor version, and refused at its next major one.
elseif(MODE STREQUAL "build-tree")
  include("${ROOT}/static.found.cmake")
  set(trees "")
  foreach(package IN LISTS found_by_${EXAMPLE})
    list(APPEND trees "${ROOT}/static.builds/${installer_${package}}")
  endforeach()
  build_and_install("${EXAMPLE}, finding ${found_by_${EXAMPLE}} in build trees,"
                    "${ROOT}/src/${EXAMPLE}" "${ROOT}/build-tree.builds/${EXAMPLE}"
                    "${ROOT}/build-tree" "-DCMAKE_PREFIX_PATH=${trees}")
  found_packages(taken "${ROOT}/build-tree.builds/${EXAMPLE}" ${trees})
  if(NOT taken STREQUAL found_by_${EXAMPLE})
    message(FATAL_ERROR "${EXAMPLE} found '${taken}' in the build trees of '${trees}', where it "
                        "found '${found_by_${EXAMPLE}}' installed")
  endif()

  set(work "${ROOT}/versions/${EXAMPLE}")
  file(REMOVE_RECURSE "${work}")
  foreach(package IN LISTS found_by_${EXAMPLE})
    set(dependency "${installer_${package}}")
    set(others "${trees}")
    list(REMOVE_ITEM others "${ROOT}/static.builds/${dependency}")
    foreach(next IN ITEMS minor major)
      # Run after the package's project() command, this stands for a later release of it.
      if(next STREQUAL "minor")
        set(bump [=[math(EXPR PROJECT_VERSION_MINOR "${PROJECT_VERSION_MINOR} + 1")]=])
      else()
        set(bump [=[math(EXPR PROJECT_VERSION_MAJOR "${PROJECT_VERSION_MAJOR} + 1")
set(PROJECT_VERSION_MINOR 0)]=])
      endif()
      file(WRITE "${work}/${next}.cmake" "${bump}\n" [=[
set(PROJECT_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
message(STATUS "Released as ${PROJECT_VERSION}")
]=])
      set(released_build "${work}/${next}/${dependency}")
      configure("${work}" unset "${ROOT}/src/${dependency}" "${released_build}"
                "-DCMAKE_PROJECT_${package}_INCLUDE=${work}/${next}.cmake")
      must_succeed("${dependency}, released at its next ${next} version,")
      string(REGEX REPLACE ".*Released as ([0-9.]+).*" "\\1" released "${output}")
      set(found "${others}")
      list(APPEND found "${released_build}")
      configure("${work}" unset "${ROOT}/src/${EXAMPLE}" "${work}/${next}/${EXAMPLE}"
                "-DCMAKE_PREFIX_PATH=${found}")
      # CMake wraps its messages.
      string(REGEX REPLACE "[ \n]+" " " message "${output}")
      if(next STREQUAL "minor")
        must_succeed("${EXAMPLE}, finding ${package} ${released},")
      elseif(result EQUAL 0 OR NOT message MATCHES "compatible with requested version")
        message("${output}")
        message(FATAL_ERROR "${EXAMPLE} took ${package} ${released}, its next major version, "
                            "or failed otherwise; what it printed is above")
      endif()
    endforeach()
  endforeach()

# MODE=location: EXAMPLE, in ROOT/src, copied alone, as a user copies it, without hello-progress
# beside it or anything to find, must stop, and it must stop at a message of its own or at a
# package that it cannot find, which CMake's message names: never at a command that cannot go on,
# whose message says nothing of what to do. So too with a directory at extern/hello-progress that
# is not hello-progress. Where its configure in the static world kept HELLO_PROGRESS, the example
# takes hello-progress from there, and each way a user may name it, and fail to, must end as its
# comments say. WORK is for scratch.
elseif(MODE STREQUAL "location")
  file(REMOVE_RECURSE "${WORK}")
  file(COPY "${ROOT}/src/${EXAMPLE}/" DESTINATION "${WORK}/example" PATTERN extern EXCLUDE)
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
