# What README.md says of HELLO_PROGRESS, held for each example of EXAMPLES whose build in the
# static world keeps it in its cache: set for the first configure of a build directory, in the
# environment or with -DHELLO_PROGRESS=, it is kept, so that a configure again and a build from a
# shell without it go as before; a new build directory without it stops, at a message that names
# it. README.md says that bars reads it, so some example must. Each is copied as a user copies
# it, alone, into ROOT/location.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/examples.cmake")

# Configures source in the new directory build, with HELLO_PROGRESS in the environment as given
# and the arguments of ARGN, then configures it again and builds it from a shell without it.
function(keeps what hello_progress source build)
  configure("${ROOT}" "${hello_progress}" "${source}" "${build}" ${ARGN})
  must_succeed("${what}")
  run("${ROOT}" unset "${CMAKE_COMMAND}" "${build}")
  must_succeed("${what} and then configured again from a shell without it,")
  run("${ROOT}" unset "${CMAKE_COMMAND}" --build "${build}")
  must_succeed("${what} and then built from a shell without it,")
endfunction()

set(readers "")
foreach(example IN LISTS EXAMPLES)
  file(STRINGS "${ROOT}/static.builds/${example}/CMakeCache.txt" entry ENCODING UTF-8
       REGEX "^HELLO_PROGRESS:")
  if(entry)
    list(APPEND readers ${example})
  endif()
endforeach()
if(NOT readers)
  message(FATAL_ERROR "No example's cache keeps HELLO_PROGRESS, but README.md says that bars "
                      "takes hello-progress from it")
endif()

foreach(example IN LISTS readers)
  set(work "${ROOT}/location/${example}")
  file(REMOVE_RECURSE "${work}")
  copy_as_own("${ROOT}/src/${example}" "${work}/source" PATTERN extern EXCLUDE)
  keeps("${example}, given HELLO_PROGRESS in the environment," "${SOURCE}" "${work}/source"
        "${work}/environment")
  keeps("${example}, given -DHELLO_PROGRESS=," unset "${work}/source" "${work}/option"
        "-DHELLO_PROGRESS=${SOURCE}")
  configure("${ROOT}" unset "${work}/source" "${work}/without")
  if(result EQUAL 0 OR NOT output MATCHES "HELLO_PROGRESS")
    message("${output}")
    message(FATAL_ERROR "${example}, in a new build directory without HELLO_PROGRESS, did not "
                        "stop at a message that names it; what it printed is above")
  endif()
endforeach()
