# What the scripts of the tests share. Each includes this first, which reads the parameters that
# add_script_test wrote for it, and the helpers below: every path that they take is used as it
# stands, whatever characters it holds.
if(PARAMETERS)
  include("${PARAMETERS}")
endif()

# file(GLOB) reads a '[', ']', '*' or '?' of a directory's own path as a pattern's. This makes a
# path into the pattern that matches it as it stands.
function(glob_literal out path)
  string(REGEX REPLACE "([][*?])" "[\\1]" pattern "${path}")
  set(${out} "${pattern}" PARENT_SCOPE)
endfunction()

# The commands that compile a build's sources, as CMake writes them in compile_commands.json, for
# a script of the tests to read: compile_commands(<prefix> <build>) sets <prefix>_count, and, for
# each i from 1 to that, <prefix>_directory_<i>, where the command runs, and <prefix>_words_<i>,
# the command, split into words as the shell would split it.
function(compile_commands prefix build)
  if(NOT EXISTS "${build}/compile_commands.json")
    message(FATAL_ERROR "${build} has no compile_commands.json")
  endif()
  file(STRINGS "${build}/compile_commands.json" entries ENCODING UTF-8
       REGEX "^  \"(directory|command)\": ")
  set(count 0)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^  \"[a-z]+\": \"(.*)\",?$" "\\1" value "${entry}")
    string(REPLACE "\\\"" "\"" value "${value}")
    string(REPLACE "\\\\" "\\" value "${value}")
    if(entry MATCHES "^  \"directory\"")
      set(directory "${value}")
      continue()
    endif()
    math(EXPR count "${count} + 1")
    # CMake writes a '$' of a command as make and Ninja read it, '$$'.
    string(REPLACE "$$" "$" value "${value}")
    separate_arguments(words UNIX_COMMAND "${value}")
    set(${prefix}_directory_${count} "${directory}" PARENT_SCOPE)
    set(${prefix}_words_${count} "${words}" PARENT_SCOPE)
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${build}/compile_commands.json holds no command")
  endif()
  set(${prefix}_count ${count} PARENT_SCOPE)
endfunction()

# Sets <out> to the words of the list <ours> that the list <theirs> lacks, each as many times as
# <ours> has it more often.
function(words_beyond out ours theirs)
  foreach(word IN LISTS theirs)
    list(FIND ours "${word}" at)
    if(NOT at EQUAL -1)
      list(REMOVE_AT ours ${at})
    endif()
  endforeach()
  set(${out} "${ours}" PARENT_SCOPE)
endfunction()

# Runs a command, with standard output and error together in output, and result set.
macro(run_command)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
endmacro()

# Fails, showing what the command printed, unless the last command succeeded.
function(must_succeed what)
  if(NOT result EQUAL 0)
    message("${output}")
    message(FATAL_ERROR "${what} failed; what it printed is above")
  endif()
endfunction()

# The names in a directory.
function(list_directory out directory)
  glob_literal(pattern "${directory}")
  file(GLOB names LIST_DIRECTORIES true RELATIVE "${directory}" "${pattern}/*")
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
