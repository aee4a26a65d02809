# Prints what CMake holds for every target of a build that compiles or links anything, whose
# configure asked for the codemodel through CMake's file API, in every configuration of that build:
# the target's kind, and every word that it adds to the target's compile lines and to its link
# line, one to a line, as
# "TARGET CONFIGURATION type KIND", "TARGET CONFIGURATION compile WORD" (-I<dir> and -D<name> among
# them) and "TARGET CONFIGURATION link WORD". The file API describes every generator alike, and
# does so whether or not the build writes a compile_commands.json. What it cannot read is an error,
# never an empty list.
#
# Usage: cmake -D index=REPLY-INDEX -P target-flags.cmake
# where REPLY-INDEX is the file index-*.json in the build's .cmake/api/v1/reply/.
cmake_minimum_required(VERSION 3.19)

# The indices of an array of the JSON text: none where it is empty or not there.
function(indices out json)
  string(JSON length ERROR_VARIABLE none LENGTH "${json}" ${ARGN})
  set(all "")
  if(NOT none AND length GREATER 0)
    math(EXPR last "${length} - 1")
    foreach(i RANGE ${last})
      list(APPEND all ${i})
    endforeach()
  endif()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# Adds each word of a fragment, as the shell would split it, to the lines printed at the end.
set(lines "")
macro(add kind words)
  separate_arguments(split UNIX_COMMAND "${words}")
  foreach(word IN LISTS split)
    string(APPEND lines "${target} ${configuration} ${kind} ${word}\n")
  endforeach()
endmacro()

# The reply's index comes from the caller, since file(GLOB) cannot match a path that holds a
# character that a pattern reads as its own, such as '['.
get_filename_component(reply "${index}" DIRECTORY)
file(READ "${index}" text)
string(JSON model_file GET "${text}" reply codemodel-v2 jsonFile)
file(READ "${reply}/${model_file}" model)

indices(configurations "${model}" configurations)
if(configurations STREQUAL "")
  message(FATAL_ERROR "the codemodel in ${reply} has no configuration")
endif()
foreach(c IN LISTS configurations)
  string(JSON configuration GET "${model}" configurations ${c} name)
  indices(targets "${model}" configurations ${c} targets)
  foreach(t IN LISTS targets)
    string(JSON target GET "${model}" configurations ${c} targets ${t} name)
    string(JSON target_file GET "${model}" configurations ${c} targets ${t} jsonFile)
    file(READ "${reply}/${target_file}" json)
    string(JSON type GET "${json}" type)
    set(lines_before "${lines}")
    indices(groups "${json}" compileGroups)
    foreach(g IN LISTS groups)
      foreach(part IN ITEMS compileCommandFragments includes defines)
        indices(entries "${json}" compileGroups ${g} ${part})
        foreach(e IN LISTS entries)
          if(part STREQUAL compileCommandFragments)
            string(JSON fragment GET "${json}" compileGroups ${g} ${part} ${e} fragment)
            add(compile "${fragment}")
          elseif(part STREQUAL includes)
            string(JSON path GET "${json}" compileGroups ${g} ${part} ${e} path)
            string(APPEND lines "${target} ${configuration} compile -I${path}\n")
          else()
            string(JSON define GET "${json}" compileGroups ${g} ${part} ${e} define)
            string(APPEND lines "${target} ${configuration} compile -D${define}\n")
          endif()
        endforeach()
      endforeach()
    endforeach()
    # A library that is not linked, an object or static one, has no link line.
    indices(fragments "${json}" link commandFragments)
    foreach(f IN LISTS fragments)
      string(JSON fragment GET "${json}" link commandFragments ${f} fragment)
      add(link "${fragment}")
    endforeach()
    # A target that neither compiles nor links, such as a custom one, has no flags to show.
    if(NOT lines STREQUAL lines_before)
      string(APPEND lines "${target} ${configuration} type ${type}\n")
    endif()
  endforeach()
endforeach()
# message() would write to standard error.
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "${lines}")
