# Prints what CMake holds for a target of a build whose configure asked for the codemodel through
# CMake's file API: every word that it adds to the target's compile lines and to its link line,
# one to a line, as "compile WORD", "compile -I<dir>", "compile -D<name>" and "link WORD". The
# file API describes every generator alike, and does so whether or not the build writes a
# compile_commands.json. What it cannot read is an error, never an empty list.
#
# Usage: cmake -D index=REPLY-INDEX -D target=NAME -P target-flags.cmake
# where REPLY-INDEX is the file index-*.json in the build's .cmake/api/v1/reply/.
cmake_minimum_required(VERSION 3.19)

function(read_json out file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is not there: was the codemodel asked for before configuring?")
  endif()
  file(READ "${file}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Adds each word of a fragment, as the shell would split it, to the lines printed at the end.
set(lines "")
macro(add kind words)
  separate_arguments(split UNIX_COMMAND "${words}")
  foreach(word IN LISTS split)
    string(APPEND lines "${kind} ${word}\n")
  endforeach()
endmacro()

# The reply's index comes from the caller, since file(GLOB) cannot match a path that holds a
# character that a pattern reads as its own, such as '['.
get_filename_component(reply "${index}" DIRECTORY)
read_json(text "${index}")
string(JSON model_file GET "${text}" reply codemodel-v2 jsonFile)
read_json(model "${reply}/${model_file}")

# A build of one configuration, as a packager's is, has that one alone.
string(JSON configs LENGTH "${model}" configurations)
if(NOT configs EQUAL 1)
  message(FATAL_ERROR "the codemodel in ${reply} has ${configs} configurations, not one")
endif()
string(JSON targets LENGTH "${model}" configurations 0 targets)
math(EXPR last "${targets} - 1")
set(found "")
foreach(t RANGE ${last})
  string(JSON name GET "${model}" configurations 0 targets ${t} name)
  if(name STREQUAL target)
    string(JSON found GET "${model}" configurations 0 targets ${t} jsonFile)
  endif()
endforeach()
if(found STREQUAL "")
  message(FATAL_ERROR "the codemodel in ${reply} has no target ${target}")
endif()
read_json(json "${reply}/${found}")

string(JSON groups ERROR_VARIABLE none LENGTH "${json}" compileGroups)
if(none OR groups EQUAL 0)
  message(FATAL_ERROR "${target} compiles nothing")
endif()
math(EXPR last "${groups} - 1")
foreach(g RANGE ${last})
  foreach(kind IN ITEMS compileCommandFragments includes defines)
    string(JSON entries ERROR_VARIABLE none LENGTH "${json}" compileGroups ${g} ${kind})
    if(none OR entries EQUAL 0)
      continue()
    endif()
    math(EXPR last_entry "${entries} - 1")
    foreach(e RANGE ${last_entry})
      if(kind STREQUAL compileCommandFragments)
        string(JSON fragment GET "${json}" compileGroups ${g} ${kind} ${e} fragment)
        add(compile "${fragment}")
      elseif(kind STREQUAL includes)
        string(JSON path GET "${json}" compileGroups ${g} ${kind} ${e} path)
        string(APPEND lines "compile -I${path}\n")
      else()
        string(JSON define GET "${json}" compileGroups ${g} ${kind} ${e} define)
        string(APPEND lines "compile -D${define}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# A library that is not linked, an object or static one, has no link line.
string(JSON fragments ERROR_VARIABLE none LENGTH "${json}" link commandFragments)
if(NOT none AND fragments GREATER 0)
  math(EXPR last "${fragments} - 1")
  foreach(f RANGE ${last})
    string(JSON fragment GET "${json}" link commandFragments ${f} fragment)
    add(link "${fragment}")
  endforeach()
endif()
# message() would write to standard error.
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "${lines}")
