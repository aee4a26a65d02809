# EXAMPLE, built once more with what it found in the static world taken from the examples' build
# trees there, and installed into ROOT/build-tree. Then each example that it finds must still be
# found at its next minor version, and refused at its next major one, in ROOT/versions/EXAMPLE.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/examples.cmake")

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
