# What an install of this build puts in: the build, installed under WORK, must put in the files of
# EXPECTED, a list of paths under the prefix, and the directories that hold them, and nothing
# else, each file the same as the file of the build at the same place in MADE; its manifest,
# which the uninstall reads, must list those files and no other; and PROGRAM, as installed, must
# print what OUTPUT holds.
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
file(GLOB_RECURSE installed LIST_DIRECTORIES true RELATIVE "${WORK}" "${pattern}/*")
set(expected "")
foreach(path IN LISTS EXPECTED)
  while(NOT path STREQUAL "")
    list(APPEND expected "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES expected)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "The install put in '${installed}', not '${expected}'")
endif()
file(STRINGS "${BINARY}/install_manifest.txt" listed ENCODING UTF-8)
set(expected "${EXPECTED}")
list(TRANSFORM expected PREPEND "${WORK}/")
list(SORT listed)
list(SORT expected)
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "The install's manifest, which the uninstall reads, lists '${listed}', "
                      "where it put in '${expected}'")
endif()
execute_process(COMMAND "${WORK}/${PROGRAM}" RESULT_VARIABLE result OUTPUT_VARIABLE printed
                ERROR_VARIABLE printed)
file(READ "${OUTPUT}" output)
# A fatal message is reflowed, which would join the bar's spaces, so what was printed comes first.
if(NOT result EQUAL 0 OR NOT printed STREQUAL output)
  message("It printed:\n${printed}\nwhere ${OUTPUT} holds:\n${output}")
  message(FATAL_ERROR "The installed ${PROGRAM} ended with '${result}', or printed otherwise than "
                      "${OUTPUT} holds, as shown above")
endif()
foreach(path made IN ZIP_LISTS EXPECTED MADE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${path}" "${made}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "The install put in ${path}, which is not what the build made: ${made}")
  endif()
endforeach()
