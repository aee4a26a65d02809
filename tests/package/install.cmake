# What an install of this build puts in: the build, installed under WORK, must put in the files of
# EXPECTED, a list of paths under the prefix, and nothing else.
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
list(SORT installed)
list(SORT EXPECTED)
if(NOT installed STREQUAL EXPECTED)
  message(FATAL_ERROR "The install put in '${installed}', not '${EXPECTED}'")
endif()
