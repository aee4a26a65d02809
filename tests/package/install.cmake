# What an install of this build puts in: the build, installed under WORK, must put in the files of
# EXPECTED, a list of paths under the prefix, and nothing else, each the same as the file of the
# build at the same place in MADE.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BINARY}" --config "${CONFIG}"
                        --prefix "${WORK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "The install failed; what it printed is above")
endif()
glob_literal(pattern "${WORK}")
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${WORK}" "${pattern}/*")
set(expected "${EXPECTED}")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "The install put in '${installed}', not '${expected}'")
endif()
foreach(path made IN ZIP_LISTS EXPECTED MADE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${path}" "${made}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "The install put in ${path}, which is not what the build made: ${made}")
  endif()
endforeach()
