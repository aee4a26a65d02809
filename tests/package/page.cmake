# The manual page that the build made, PAGE, as MAN renders it. OUTPUT is what the program
# prints, and WIDTHS the widths, in columns, to render the page at. The page must:
# - render without a warning, the way distributions check it;
# - quote the program's first line, show its whole output in its example, and name VERSION;
# - render what it quotes whole, as the program prints it, at every width;
# - have two spaces in a line only where a sentence ends, as troff puts them there, or before a
#   capital, as after the tag of a paragraph.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

# Renders the page at a width, without line breaks where it is 0, into text. At a narrow width
# troff warns that it cannot fill lines, which is no fault of the page's.
function(render width)
  if(width EQUAL 0)
    set(width 10000)
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 MANWIDTH=${width} "${MAN}" -l
                          "${PAGE}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message("${errors}")
    message(FATAL_ERROR "man could not render ${PAGE} at ${width} columns, as it says above")
  endif()
  set(text "${page}" PARENT_SCOPE)
endfunction()

# What man says of the page where it is asked to warn, without its output.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
                        "${MAN}" --warnings -E UTF-8 -l -Tutf8 -Z "${PAGE}"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message("${warnings}")
  message(FATAL_ERROR "${PAGE} does not render cleanly, as man says above (exit status ${result})")
endif()

render(0)
set(page "${text}")
file(STRINGS "${OUTPUT}" lines ENCODING UTF-8)
list(GET lines 0 greeting)
string(FIND "${page}" "“${greeting}”" at)
if(at EQUAL -1)
  message("${page}")
  message(FATAL_ERROR "The page, above, does not quote the greeting, “${greeting}”")
endif()
if(NOT page MATCHES "\nhello-progress ${VERSION} ")
  message("${page}")
  message(FATAL_ERROR "The page's footer, above, does not name version ${VERSION}")
endif()
string(REGEX MATCH "\n( *)\\$ hello-progress\n" example "${page}")
set(indent "${CMAKE_MATCH_1}")
set(shown "$ hello-progress" ${lines})
list(TRANSFORM shown PREPEND "${indent}")
list(JOIN shown "\n" shown)
string(FIND "${page}" "\n${shown}\n\n" at)
if(at EQUAL -1)
  message("${page}")
  message(FATAL_ERROR "The page's example, above, does not show what the program prints")
endif()

# Each line of text between the header and the footer, but for the example's, which shows the
# bar's own spaces.
string(REGEX REPLACE "\nEXAMPLES\n.*" "" text "${page}")
string(REGEX MATCHALL "[^\n]+" text_lines "${text}")
list(REMOVE_AT text_lines 0)
foreach(line IN LISTS text_lines)
  string(REGEX REPLACE "^ +" "" line "${line}")
  if(line MATCHES "[^.!?)\"”]  +[^ A-Z]")
    message(FATAL_ERROR "The page has two spaces where no sentence ends: '${line}'")
  endif()
endforeach()

string(REGEX MATCHALL "“[^”]*”" quotes "${page}")
if(NOT quotes OR NOT WIDTHS)
  message(FATAL_ERROR "No quote to check ('${quotes}'), or no width to check it at ('${WIDTHS}')")
endif()
foreach(width IN LISTS WIDTHS)
  render(${width})
  foreach(quote IN LISTS quotes)
    string(FIND "${text}" "${quote}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "At ${width} columns, the page breaks ${quote}")
    endif()
  endforeach()
endforeach()
