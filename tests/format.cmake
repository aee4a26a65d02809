# The format check that HACKING.md shows: it names every file of the project that a compile
# reads, and they follow .clang-format. As ctest runs it,
#   cmake -DSOURCE=... -DBINARY=... -DWORK=... -DGENERATOR=... -DMAKE_PROGRAM=... -DTOOLCHAIN=...
#         -DBUILDS=... -DCOPIES=... -P format.cmake
# The compiles are those of a build of this project with its tests, configured in WORK as this
# build is, and those of the build trees in BUILDS, which the tests of the examples made from the
# copies in COPIES/<example>. Each compile is run again as far as its preprocessor, which names
# every file that it reads. A file read from a copy stands for the file of examples/ that it was
# copied from. It skips the format itself where the machine has no clang-format.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/shared.cmake")

# The check, and the files that it names, as its shell expands them in the project's directory.
file(STRINGS "${SOURCE}/HACKING.md" checks ENCODING UTF-8 REGEX "^clang-format --dry-run --Werror ")
list(LENGTH checks count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "HACKING.md has ${count} lines that begin with 'clang-format --dry-run "
                      "--Werror ', not the one format check")
endif()
string(REGEX REPLACE "^clang-format " "" words "${checks}")
set(print "case $word in -*) ;; *) echo \"$word\" ;; esac")
execute_process(COMMAND sh -c "for word in ${words}; do ${print}; done"
                WORKING_DIRECTORY "${SOURCE}" OUTPUT_VARIABLE named RESULT_VARIABLE result)
string(REGEX MATCHALL "[^\n]+" named "${named}")
if(NOT result EQUAL 0 OR NOT named)
  message(FATAL_ERROR "HACKING.md's format check names no file: ${checks}")
endif()

# The build of this project, which nothing else builds with its compile commands written down.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
                        ${TOOLCHAIN} -DBUILD_TESTING=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
                        -S "${SOURCE}" -B "${WORK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "The build of hello-progress did not configure; what it printed is above")
endif()

get_filename_component(source "${SOURCE}" REALPATH)
get_filename_component(binary "${BINARY}" REALPATH)
get_filename_component(work "${WORK}" REALPATH)
get_filename_component(copies "${COPIES}" REALPATH)

# Every file that the compiles of a build read, as a path in the project, in reads.
set(reads "")
foreach(build IN LISTS WORK BUILDS)
  compile_commands(compile "${build}")
  foreach(i RANGE 1 ${compile_count})
    set(command "${compile_words_${i}}")
    set(directory "${compile_directory_${i}}")
    list(FIND command -o at)
    list(REMOVE_AT command ${at})
    list(REMOVE_AT command ${at})
    execute_process(COMMAND ${command} -E -H -o /dev/null WORKING_DIRECTORY "${directory}"
                    RESULT_VARIABLE result ERROR_VARIABLE headers)
    if(NOT result EQUAL 0)
      message("${headers}")
      message(FATAL_ERROR "This compile, run as far as its preprocessor, failed, as it says "
                          "above: ${command}")
    endif()
    list(GET command -1 compiled)
    string(REGEX MATCHALL "\n\\.+ [^\n]+" read "\n${headers}")
    list(TRANSFORM read REPLACE "^\n\\.+ " "")
    foreach(file IN LISTS compiled read)
      get_filename_component(file "${file}" REALPATH BASE_DIR "${directory}")
      string(FIND "${file}" "${copies}/" in_copies)
      string(FIND "${file}" "${source}/" in_source)
      string(FIND "${file}" "${binary}/" in_binary)
      string(FIND "${file}" "${work}/" in_work)
      if(in_copies EQUAL 0)
        file(RELATIVE_PATH file "${copies}" "${file}")
        set(file "examples/${file}")
      elseif(in_source EQUAL 0 AND NOT in_binary EQUAL 0 AND NOT in_work EQUAL 0)
        file(RELATIVE_PATH file "${source}" "${file}")
      else()
        continue()
      endif()
      list(APPEND reads "${file}")
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES reads)
list(REMOVE_ITEM reads ${named})
if(reads)
  message(FATAL_ERROR "The compiles read files that HACKING.md's format check does not name: "
                      "${reads}")
endif()

find_program(clang_format clang-format)
if(NOT clang_format)
  message(STATUS "Skipped: this machine has no clang-format")
  return()
endif()
execute_process(COMMAND "${clang_format}" --dry-run --Werror ${named}
                WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "These files do not follow .clang-format; what it printed is above")
endif()
