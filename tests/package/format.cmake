# Every C++ file that git tracks in SOURCE, by the EXTENSIONS of C++ files, follows
# .clang-format, as CLANG_FORMAT reads it.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

set(patterns "")
foreach(extension IN LISTS EXTENSIONS)
  list(APPEND patterns "*.${extension}")
endforeach()
execute_process(COMMAND "${GIT}" -c core.quotePath=false ls-files -- ${patterns}
                WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE result OUTPUT_VARIABLE listed
                ERROR_VARIABLE output)
must_succeed("git ls-files, which lists the files to check,")
string(REGEX MATCHALL "[^\n]+" files "${listed}")
if(NOT files)
  message(FATAL_ERROR "git lists no C++ file in ${SOURCE}, so there is nothing to check")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files} WORKING_DIRECTORY "${SOURCE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "clang-format, above, names what does not follow .clang-format; "
                      "clang-format -i with those files applies the format.")
endif()
