# What each target of hello-progress is given, against the targets of REFERENCE, which BUILDING.md
# and README.md describe, each configured in WORK. Both are configured alike: with this build's
# compiler and target, or with COMPILER, which the test skips where the machine lacks it, and with
# ARGUMENTS. A packager's own flags come from the environment, as a packager's build passes them.
# Then:
# - every property that CMake holds for each target of either project must be the same;
# - from CMake 3.19 on, which reads JSON, so must every word that CMake's file API says that each
#   target is compiled and linked with, in every configuration;
# - without ARGUMENTS, the program must load the C library alone;
# - with WITHOUT_GOOGLETEST, GoogleTest is taken to be missing: the configure must say so, and
#   stop where -DBUILD_TESTING=ON asks for the tests.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

if(COMPILER)
  find_program(compiler "${COMPILER}")
  if(NOT compiler)
    skip("this machine has no ${COMPILER}")
    return()
  endif()
  set(TOOLCHAIN "-DCMAKE_CXX_COMPILER=${compiler}")
endif()
set(packager CXXFLAGS=-O1\ -g LDFLAGS=-Wl,-z,relro)
if(WITHOUT_GOOGLETEST)
  list(APPEND ARGUMENTS -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
endif()

# Configures a project in WORK/<name>, asking for the file API's codemodel, and writes what CMake
# holds for its targets in WORK/<name>.properties.
function(configure name source)
  set(build "${WORK}/${name}")
  file(REMOVE_RECURSE "${build}")
  file(WRITE "${build}/.cmake/api/v1/query/codemodel-v2" "")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${packager} "${CMAKE_COMMAND}" -G "${GENERATOR}"
            "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" ${TOOLCHAIN} ${ARGUMENTS} ${ARGN}
            "-DCMAKE_PROJECT_INCLUDE=${PROPERTIES}"
            "-DPROPERTIES_FILE=${WORK}/${name}.properties" -S "${source}" -B "${build}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message("${output}")
    message(FATAL_ERROR "${name} did not configure with '${ARGUMENTS}'; what it printed is above")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Lines that one list holds and the other does not, as a message's text.
function(difference out title ours theirs)
  list(REMOVE_ITEM ours ${theirs})
  set(text "")
  if(ours)
    list(JOIN ours "\n    " ours)
    set(text "\n  ${title}:\n    ${ours}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Fails, naming what differs, where the two lists are not the same.
function(compare what project reference)
  difference(given "what hello-progress gives, and they do not say" "${project}" "${reference}")
  difference(missing "what they say, and hello-progress does not give" "${reference}"
             "${project}")
  if(given OR missing)
    message(FATAL_ERROR "Configured with '${ARGUMENTS}', hello-progress's targets are ${what} "
                        "otherwise than BUILDING.md and README.md say.${given}${missing}")
  endif()
endfunction()

configure(project "${SOURCE}")
set(project_output "${output}")
configure(reference "${REFERENCE}" "-DHELLO_PROGRESS=${SOURCE}"
          "-DHELLO_PROGRESS_BUILD=${WORK}/project" "-DTARGETS=${WORK}/project.properties")
file(STRINGS "${WORK}/project.properties" project ENCODING UTF-8)
file(STRINGS "${WORK}/reference.properties" reference ENCODING UTF-8)
compare("given properties" "${project}" "${reference}")

# The indices of an array of a JSON text: none where it is empty or not there.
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

# What the file API says of every target of a build that compiles or links anything, in every
# configuration: "TARGET CONFIGURATION type KIND", and a line "TARGET CONFIGURATION compile WORD"
# or "... link WORD" for each word that it adds to the target's compile lines or its link line,
# -I<dir> and -D<name> among them, as the shell would split them.
function(file_api out build)
  glob_literal(pattern "${build}")
  file(GLOB index "${pattern}/.cmake/api/v1/reply/index-*.json")
  get_filename_component(reply "${index}" DIRECTORY)
  file(READ "${index}" text)
  string(JSON model_file GET "${text}" reply codemodel-v2 jsonFile)
  file(READ "${reply}/${model_file}" model)
  set(lines "")
  indices(configurations "${model}" configurations)
  foreach(c IN LISTS configurations)
    string(JSON configuration GET "${model}" configurations ${c} name)
    indices(targets "${model}" configurations ${c} targets)
    foreach(t IN LISTS targets)
      string(JSON target GET "${model}" configurations ${c} targets ${t} name)
      string(JSON target_file GET "${model}" configurations ${c} targets ${t} jsonFile)
      file(READ "${reply}/${target_file}" json)
      string(JSON type GET "${json}" type)
      set(words "")
      indices(groups "${json}" compileGroups)
      foreach(g IN LISTS groups)
        indices(fragments "${json}" compileGroups ${g} compileCommandFragments)
        foreach(f IN LISTS fragments)
          string(JSON fragment GET "${json}" compileGroups ${g} compileCommandFragments ${f}
                 fragment)
          separate_arguments(split UNIX_COMMAND "${fragment}")
          list(TRANSFORM split PREPEND "compile ")
          list(APPEND words ${split})
        endforeach()
        indices(includes "${json}" compileGroups ${g} includes)
        foreach(i IN LISTS includes)
          string(JSON path GET "${json}" compileGroups ${g} includes ${i} path)
          list(APPEND words "compile -I${path}")
        endforeach()
        indices(defines "${json}" compileGroups ${g} defines)
        foreach(d IN LISTS defines)
          string(JSON define GET "${json}" compileGroups ${g} defines ${d} define)
          list(APPEND words "compile -D${define}")
        endforeach()
      endforeach()
      # A library that is not linked, an object or static one, has no link line.
      indices(fragments "${json}" link commandFragments)
      foreach(f IN LISTS fragments)
        string(JSON fragment GET "${json}" link commandFragments ${f} fragment)
        separate_arguments(split UNIX_COMMAND "${fragment}")
        list(TRANSFORM split PREPEND "link ")
        list(APPEND words ${split})
      endforeach()
      # A target that neither compiles nor links, such as a custom one, has no flags to show.
      if(words)
        list(APPEND words "type ${type}")
        list(TRANSFORM words PREPEND "${target} ${configuration} ")
        list(APPEND lines ${words})
      endif()
    endforeach()
  endforeach()
  if(NOT lines)
    message(FATAL_ERROR "CMake's file API says nothing of the targets in ${build}")
  endif()
  list(SORT lines)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

if(CMAKE_VERSION VERSION_LESS 3.19)
  message(STATUS "CMake ${CMAKE_VERSION} reads no JSON: the file API's flags were not compared")
else()
  file_api(project "${WORK}/project")
  file_api(reference "${WORK}/reference")
  compare("compiled and linked" "${project}" "${reference}")
endif()

if(NOT ARGUMENTS)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/project" --target hello-progress
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  find_program(READELF readelf REQUIRED)
  execute_process(COMMAND "${READELF}" -d "${WORK}/project/hello-progress"
                  OUTPUT_VARIABLE dynamic RESULT_VARIABLE read)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]*\\]" needed "${dynamic}")
  list(TRANSFORM needed REPLACE ".*\\[(.*)\\]" "\\1")
  if(NOT result EQUAL 0 OR NOT read EQUAL 0 OR NOT needed STREQUAL "libc.so.6")
    message("${output}")
    message(FATAL_ERROR "The program, built as '${TOOLCHAIN}', loads '${needed}', not the C "
                        "library alone, or did not build; what it printed is above")
  endif()
endif()

if(WITHOUT_GOOGLETEST)
  if(NOT project_output MATCHES "\n-- GoogleTest not found: building the program only")
    message(FATAL_ERROR "The configure without GoogleTest did not say that it lacks it:\n"
                        "${project_output}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DBUILD_TESTING=ON "${WORK}/project"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    message(FATAL_ERROR "The configure without GoogleTest, and with -DBUILD_TESTING=ON, did not "
                        "stop")
  endif()
endif()
