# The Markdown files as a reader sees them, as cmark-gfm reads them and GitHub shows them: each
# block's info string holds only words that HACKING.md explains, no HTML shows what CI neither runs
# nor compares, every link leads somewhere, and each block of output shows the whole of what a
# program prints, as a file of OUTPUTS holds it: one that comes before any block of commands, what
# the project's program prints, OUTPUT. It skips where the machine has no cmark-gfm.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

find_program(cmark_gfm cmark-gfm)
if(NOT cmark_gfm)
  skip("this machine lacks cmark-gfm, which reads the Markdown files")
  return()
endif()
set(check [=[
set -eu
fail() { echo "$*" >&2; exit 1; }
source tests/markdown.bash
md_read_all
md_check_all
for file in "${md_files[@]}"; do
    commands=''
    for i in "${!md_texts[@]}"; do
        [[ ${md_places[i]%%:*} == "$file" ]] || continue
        [[ ${md_kinds[i]} == output ]] || { commands=yes && continue; }
        if [[ -z $commands ]]; then
            [[ $(<"$2") == "${md_texts[i]%$'\n'}" ]] ||
                fail "${md_places[i]}, before any command, does not show what the program" \
                    "prints, as $2 holds it"
            continue
        fi
        for expected in "$1"/*.txt; do
            [[ $(<"$expected") == "${md_texts[i]%$'\n'}" ]] && continue 2
        done
        fail "${md_places[i]} does not show the whole of what a program prints, as a file of" \
            "$1 holds it"
    done
done
]=])
execute_process(COMMAND bash -c "${check}" markdown "${OUTPUTS}" "${OUTPUT}"
                WORKING_DIRECTORY "${SOURCE}"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${errors}")
endif()
