# The format check that HACKING.md shows: each command of it that runs clang-format names every
# file of the project that a compile reads, and they follow .clang-format. The command is taken
# from HACKING.md as cmark-gfm reads it and the shell runs it: run in the project's directory with
# a clang-format first on PATH that only writes down the files that it is given. The compiles are
# those of a build of this project with its tests, configured in WORK as this build is, and every
# build under PROJECTS, where the tests of the examples built the copies in PROJECTS/src. Each
# compile is run again as far as its preprocessor, which names every file that it reads. A file
# read from a copy stands for the file of examples/ that it was copied from. It skips where the
# machine has no cmark-gfm, and the format itself where it has no clang-format.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

find_program(cmark_gfm cmark-gfm)
if(NOT cmark_gfm)
  skip("this machine has no cmark-gfm, which reads HACKING.md's format check")
  return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/clang-format" "#!/bin/sh\nprintf '%s\\n' \"$@\" >>\"$CLANG_FORMAT_NAMED\"\n")
file(COPY "${WORK}/clang-format" DESTINATION "${WORK}/shim"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(list_commands [=[
set -eu
fail() { echo "$*" >&2; exit 1; }
source tests/markdown.bash
md_texts=() md_kinds=() md_places=() md_needs=()
md_read HACKING.md
for i in "${!md_texts[@]}"; do
    [[ ${md_kinds[i]} == sh ]] || continue
    md_split "${md_texts[i]}"
    for command in "${md_commands[@]}"; do
        [[ $command != clang-format\ * ]] || printf '%s\n' "$command"
    done
done
]=])
execute_process(COMMAND bash -c "${list_commands}" WORKING_DIRECTORY "${SOURCE}"
                OUTPUT_VARIABLE commands ERROR_VARIABLE errors RESULT_VARIABLE result)
string(REPLACE ";" "\\;" commands "${commands}")
string(REPLACE "\n" ";" commands "${commands}")
list(FILTER commands EXCLUDE REGEX "^$")
if(NOT result EQUAL 0 OR NOT commands)
  message(FATAL_ERROR "HACKING.md shows no command that runs clang-format ${errors}")
endif()
set(named "")
foreach(command IN LISTS commands)
  file(REMOVE "${WORK}/named")
  file(TOUCH "${WORK}/named")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PATH=${WORK}/shim:$ENV{PATH}"
                          "CLANG_FORMAT_NAMED=${WORK}/named" sh -c "${command}"
                  WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE result ERROR_VARIABLE errors)
  file(STRINGS "${WORK}/named" words ENCODING UTF-8)
  list(FILTER words EXCLUDE REGEX "^-")
  if(NOT words)
    execute_process(COMMAND git -C "${SOURCE}" rev-parse RESULT_VARIABLE checkout
                    OUTPUT_QUIET ERROR_QUIET)
    if(NOT checkout EQUAL 0)
      skip("the source is not a git work tree, where HACKING.md's format check names files")
      return()
    endif()
    message(FATAL_ERROR "HACKING.md's format check names no file: ${command}\n${errors}")
  endif()
  list(APPEND named ${words})
endforeach()
list(REMOVE_DUPLICATES named)

# The build of this project, which nothing else builds with its compile commands written down.
execute_process(COMMAND "${CMAKE_COMMAND}" -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
                        ${TOOLCHAIN} -DBUILD_TESTING=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
                        -S "${SOURCE}" -B "${WORK}/build"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "The build of hello-progress did not configure; what it printed is above")
endif()

get_filename_component(source "${SOURCE}" REALPATH)
get_filename_component(binary "${BINARY}" REALPATH)
get_filename_component(work "${WORK}" REALPATH)
get_filename_component(copies "${PROJECTS}/src" REALPATH)

# Every file that the compiles of a build read, as a path in the project, in reads.
set(reads "")
glob_literal(pattern "${PROJECTS}")
file(GLOB_RECURSE builds LIST_DIRECTORIES false "${pattern}/compile_commands.json")
list(TRANSFORM builds REPLACE "/compile_commands.json$" "")
foreach(build IN LISTS builds ITEMS "${WORK}/build")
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
  skip("this machine has no clang-format")
  return()
endif()
execute_process(COMMAND "${clang_format}" --dry-run --Werror ${named}
                WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "These files do not follow .clang-format; what it printed is above")
endif()
