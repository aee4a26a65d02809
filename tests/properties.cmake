# What CMake holds for a target: every property that it knows of and that is set on the target,
# as the project set it, generator expressions unevaluated. Included by a project, it defines
#   target_properties(<out> <target>)
# which sets <out> to a list of "PROPERTY=VALUE", sorted, with each ';' of a value made '|'.
# Left out are the properties that say what a target is made of and where, rather than what it
# is given: its name, sources, directories, output directories, and the targets that it is built
# after.
#
# Given PROPERTIES_FILE, as CMAKE_PROJECT_INCLUDE includes it after the project() of a top-level
# project, it also writes to that file, once the whole project has been read, a line for each
# property of each target that the project defines, as "TARGET PROPERTY=VALUE".
include_guard(GLOBAL)

# Every target property that CMake knows of, in each configuration and each language that may
# stand for <CONFIG> and <LANG>. CMake refuses to give LOCATION, and any property whose name ends
# in _LOCATION, which it reads as the location in a configuration of that name, of a target that
# the project builds.
execute_process(COMMAND "${CMAKE_COMMAND}" --help-property-list OUTPUT_VARIABLE _properties)
string(REPLACE "\n" ";" _properties "${_properties}")
set(_configurations DEBUG RELEASE RELWITHDEBINFO MINSIZEREL NONE)
foreach(_configuration IN LISTS CMAKE_CONFIGURATION_TYPES CMAKE_BUILD_TYPE)
  string(TOUPPER "${_configuration}" _configuration)
  list(APPEND _configurations "${_configuration}")
endforeach()
set(known_target_properties "")
foreach(_property IN LISTS _properties)
  set(_names "${_property}")
  if(_property MATCHES "<CONFIG>")
    set(_names "")
    foreach(_configuration IN LISTS _configurations)
      string(REPLACE "<CONFIG>" "${_configuration}" _name "${_property}")
      list(APPEND _names "${_name}")
    endforeach()
  endif()
  if(_property MATCHES "<LANG>")
    set(_expanded "")
    foreach(_language IN ITEMS CXX C)
      string(REPLACE "<LANG>" "${_language}" _name "${_names}")
      list(APPEND _expanded ${_name})
    endforeach()
    set(_names "${_expanded}")
  endif()
  list(FILTER _names EXCLUDE REGEX "[<>]|^$|LOCATION|^NAME$|^SOURCES$|^SOURCE_DIR$|^BINARY_DIR$")
  list(FILTER _names EXCLUDE REGEX "^MANUALLY_ADDED_DEPENDENCIES$|_OUTPUT_DIRECTORY")
  list(APPEND known_target_properties ${_names})
endforeach()
list(REMOVE_DUPLICATES known_target_properties)

function(target_properties out target)
  set(set_properties "")
  foreach(property IN LISTS known_target_properties)
    get_property(is_set TARGET "${target}" PROPERTY "${property}" SET)
    if(is_set)
      get_property(value TARGET "${target}" PROPERTY "${property}")
      string(REPLACE ";" "|" value "${value}")
      list(APPEND set_properties "${property}=${value}")
    endif()
  endforeach()
  list(SORT set_properties)
  set(${out} "${set_properties}" PARENT_SCOPE)
endfunction()

# Every target that a directory and those below it define.
function(_targets_below out directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _targets_below(below "${subdirectory}")
    list(APPEND targets ${below})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# CMake sets CMAKE_CURRENT_LIST_DIR to "" once it has read the top-level CMakeLists.txt, and
# CMake before 3.19 has no other way to run code then.
function(_write_properties variable access value)
  if(NOT access STREQUAL "MODIFIED_ACCESS" OR NOT value STREQUAL "")
    return()
  endif()
  _targets_below(targets "${CMAKE_SOURCE_DIR}")
  set(lines "")
  foreach(target IN LISTS targets)
    target_properties(properties "${target}")
    foreach(property IN LISTS properties)
      string(APPEND lines "${target} ${property}\n")
    endforeach()
  endforeach()
  file(WRITE "${PROPERTIES_FILE}" "${lines}")
endfunction()
if(PROPERTIES_FILE)
  variable_watch(CMAKE_CURRENT_LIST_DIR _write_properties)
endif()
