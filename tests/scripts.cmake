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
