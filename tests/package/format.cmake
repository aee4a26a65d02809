# The format check that a block of the Markdown files says it is, with checks-format: it names
# every file of the project that a compile reads, and they follow .clang-format. The block is
# taken as cmark-gfm reads it, and run as the shell runs it, in the project's directory, with a
# clang-format first on PATH that only writes down the files that it is given. The compiles are
# those of a build of this project with its tests, configured in WORK as this build is, and every
# build under PROJECTS, where the tests of the examples built the copies in PROJECTS/src, and
# under BUILDS, where other tests built projects of the source tree. Each
# compile is run again as far as its preprocessor, which names every file that it reads. A file
# read from a copy stands for the file of examples/ that it was copied from. It skips where the
# machine lacks cmark-gfm, clang-format, or a git work tree that git reads, and names at once all
# that it lacks.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

set(lacks "")
find_program(cmark_gfm cmark-gfm)
if(NOT cmark_gfm)
  list(APPEND lacks "cmark-gfm, which reads the check from the Markdown files")
endif()
find_program(clang_format clang-format)
if(NOT clang_format)
  list(APPEND lacks "clang-format")
endif()
find_program(git git)
if(NOT git)
  list(APPEND lacks "git, with which the check lists the files")
else()
  execute_process(COMMAND "${git}" -C "${SOURCE}" rev-parse RESULT_VARIABLE checkout
                  OUTPUT_QUIET ERROR_VARIABLE refusal)
  if(NOT checkout EQUAL 0)
    string(STRIP "${refusal}" refusal)
    list(APPEND lacks "a git work tree that git reads, where the check lists files (${refusal})")
  endif()
endif()
if(lacks)
  list(JOIN lacks "; " lacks)
  skip("this machine lacks ${lacks}")
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/clang-format" "#!/bin/sh\nprintf '%s\\n' \"$@\" >>\"$CLANG_FORMAT_NAMED\"\n")
file(COPY "${WORK}/clang-format" DESTINATION "${WORK}/shim"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(TOUCH "${WORK}/named")
set(run_checks [=[
set -eu
fail() { echo "$*" >&2; exit 1; }
source tests/markdown.bash
md_read_all
for i in "${!md_texts[@]}"; do
    [[ ${md_words[i]} == *' checks-format '* ]] || continue
    printf '%s\n' "${md_places[i]}"
    "${md_kinds[i]}" -c "${md_texts[i]}" >/dev/null 2>&1 || true
done
]=])
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PATH=${WORK}/shim:$ENV{PATH}"
                        "CLANG_FORMAT_NAMED=${WORK}/named" bash -c "${run_checks}"
                WORKING_DIRECTORY "${SOURCE}" OUTPUT_VARIABLE checks ERROR_VARIABLE errors
                RESULT_VARIABLE result)
string(STRIP "${checks}" checks)
if(NOT result EQUAL 0 OR NOT checks)
  message(FATAL_ERROR "No block of the Markdown files says checks-format ${errors}")
endif()
file(STRINGS "${WORK}/named" named ENCODING UTF-8)
list(FILTER named EXCLUDE REGEX "^-")
if(NOT named)
  message(FATAL_ERROR "The format check of ${checks} names no file, though git reads the work "
                      "tree")
endif()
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
set(builds "")
foreach(directory IN LISTS PROJECTS BUILDS)
  glob_literal(pattern "${directory}")
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${pattern}/compile_commands.json")
  list(APPEND builds ${found})
endforeach()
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
# A file that git does not track yet, such as a new one, is one that the check cannot name.
set(untracked "")
foreach(file IN LISTS reads)
  execute_process(COMMAND "${git}" -C "${SOURCE}" ls-files --error-unmatch -- "${file}"
                  RESULT_VARIABLE tracked OUTPUT_QUIET ERROR_QUIET)
  if(NOT tracked EQUAL 0)
    list(APPEND untracked "${file}")
  endif()
endforeach()
if(untracked)
  list(REMOVE_ITEM reads ${untracked})
endif()
set(problems "")
if(untracked)
  list(JOIN untracked ", " untracked)
  string(APPEND problems "\nThe compiles read files that git does not track, so that the check "
                         "of ${checks} cannot name them: ${untracked}. Add them with git add.")
endif()
if(reads)
  list(JOIN reads ", " reads)
  string(APPEND problems "\nThe compiles read files that the check of ${checks} does not name: "
                         "${reads}.")
endif()
if(problems)
  string(STRIP "${problems}" problems)
  message(FATAL_ERROR "${problems}")
endif()

execute_process(COMMAND "${clang_format}" --dry-run --Werror ${named}
                WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "These files do not follow .clang-format; what it printed is above")
endif()
