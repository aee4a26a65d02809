# Every example of EXAMPLES built and installed into the prefix of the world WORLD, where the
# others find it: each as soon as its configure succeeds, so in the order in which they find one
# another. The libraries that they install are static in the static world, as CMake builds them by
# default, and shared in the shared world, which asks for them with -DBUILD_SHARED_LIBS=ON. Then
# each program installed is copied into the programs' directory of another prefix, where no
# library is, for the rows of endings to run it there: it must find the libraries that it was
# built with where it found them. BINDIR is where a prefix holds programs.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/examples.cmake")

set(arguments "")
if(WORLD STREQUAL "shared")
  set(arguments -DBUILD_SHARED_LIBS=ON)
endif()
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
              "-DCMAKE_INSTALL_PREFIX=${prefix}" "-DCMAKE_PREFIX_PATH=${prefix}" ${arguments})
    if(NOT result EQUAL 0)
      string(APPEND refusals "\n${example}:\n${output}")
      continue()
    endif()
    run("${ROOT}" "${SOURCE}" "${CMAKE_COMMAND}" --build "${build}")
    must_succeed("The build of ${example}")
    # cmake --install, since Ninja's build has no install target at a path with a '#'.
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

glob_literal(pattern "${prefix}")
file(GLOB_RECURSE static LIST_DIRECTORIES false "${pattern}/*.a")
file(GLOB_RECURSE shared LIST_DIRECTORIES false "${pattern}/*.so" "${pattern}/*.so.*")
if(WORLD STREQUAL "shared" AND static)
  message(FATAL_ERROR "Asked for shared libraries, the examples installed these: ${static}")
elseif(WORLD STREQUAL "static" AND shared)
  message(FATAL_ERROR "Static by default, the examples installed these: ${shared}")
endif()

set(elsewhere "${ROOT}/${WORLD}.elsewhere")
file(REMOVE_RECURSE "${elsewhere}")
file(COPY "${prefix}/${BINDIR}/" DESTINATION "${elsewhere}/${BINDIR}")
