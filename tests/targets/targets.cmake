# What each target of hello-progress is compiled and linked with, against what BUILDING.md says
# that hello-progress adds, and what its renderer's target passes on, against what README.md says.
# Three projects are configured alike in WORK, with this build's compiler and target, or with
# COMPILER, which the test skips where the machine lacks it, with the build type TYPE, or the
# configurations CONFIGURATIONS, and with a packager's own flags in the environment, as a
# packager's build passes them:
# - hello-progress itself, with no build type where TYPE is empty;
# - BASELINE, a target of the same name and kind for each of hello-progress's, given nothing, in
#   Release where hello-progress has no build type, since then its build is Release;
# - CONSUMER, which adds hello-progress as README.md says, and whose program, C++14 by its own
#   setting, builds only where the renderer's target brings what README.md says it does; its plain
#   target, at C++17 and given nothing, is what the program would be without the target.
# Then:
# - the consumer's program must build;
# - from CMake 3.19 on, which reads JSON, CMake's file API must say, in every configuration, that
#   each target of hello-progress is compiled and linked with what its baseline is, and with what
#   the table below says that hello-progress adds to it, and nothing else; and so is the
#   consumer's program, against its plain target;
# - where TYPE and CONFIGURATIONS are empty, the program must load the C library alone;
# - where TYPE and CONFIGURATIONS are empty, a build with -DBUILD_TESTING=OFF must build the
#   program alone;
# - with WITHOUT_GOOGLETEST, GoogleTest is taken to be missing: the configure must say so, build
#   the program alone, and stop where -DBUILD_TESTING=ON asks for the tests.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

# What BUILDING.md says that hello-progress adds, in every build type, to the flags that CMake
# gives every target, and what README.md says that the renderer's target brings a target that
# links it, besides C++17: "<target> <step> <word>", where <target> is the renderer, the program,
# the test program, which is the executable that links GoogleTest, any other target, or the
# consumer's program. <source> stands for hello-progress's directory, <a directory of the build>
# for any directory in its build, and <GoogleTest's flags> for the words that linking GoogleTest
# adds.
set(table
  "renderer compile -std=c++17"
  "renderer compile -I<source>/src"
  "renderer compile -fPIC"
  "program compile -std=c++17"
  "program compile -I<source>/src"
  "program link -Wl,--as-needed"
  "test-program compile -std=c++17"
  "test-program compile -I<source>/src"
  "test-program compile -I<a directory of the build>"
  "test-program <GoogleTest's flags>"
  "test-program link -ldl"
  "other compile -std=c++17"
  "consumer compile -I<source>/src")

if(COMPILER)
  find_program(compiler "${COMPILER}")
  if(NOT compiler)
    skip("this machine has no ${COMPILER}")
    return()
  endif()
  set(TOOLCHAIN "-DCMAKE_CXX_COMPILER=${compiler}")
endif()
set(packager CXXFLAGS=-O1\ -g LDFLAGS=-Wl,-z,relro)
set(arguments "")
set(baseline_type "")
if(CONFIGURATIONS)
  list(JOIN CONFIGURATIONS "\;" configurations)
  list(APPEND arguments "-DCMAKE_CONFIGURATION_TYPES=${configurations}")
elseif(TYPE)
  list(APPEND arguments "-DCMAKE_BUILD_TYPE=${TYPE}")
else()
  set(baseline_type -DCMAKE_BUILD_TYPE=Release)
endif()
if(WITHOUT_GOOGLETEST)
  list(APPEND arguments -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
endif()

# Configures a project in WORK/<name>, asking for the file API's codemodel.
function(configure name source)
  set(build "${WORK}/${name}")
  file(REMOVE_RECURSE "${build}")
  file(WRITE "${build}/.cmake/api/v1/query/codemodel-v2" "")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${packager} "${CMAKE_COMMAND}" -G "${GENERATOR}"
            "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" ${TOOLCHAIN} ${arguments} ${ARGN}
            -S "${source}" -B "${build}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message("${output}")
    message(FATAL_ERROR "${name} did not configure with '${arguments};${ARGN}'; what it printed "
                        "is above")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

configure(project "${SOURCE}")
set(project_output "${output}")
configure(consumer "${CONSUMER}" ${baseline_type} "-DHELLO_PROGRESS=${SOURCE}"
          -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
run_command("${CMAKE_COMMAND}" --build "${WORK}/consumer" --target consumer)
must_succeed("The build of a program that links hello-progress::bar, as README.md says, at C++14,")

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

# What CMake's file API says of each target of a build that compiles or links anything, in every
# configuration: it sets <prefix>_configurations, <prefix>_targets, and for each target,
# <prefix>_type_<target>, its kind, and <prefix>_<target>_<configuration>, a sorted list of
# "compile WORD" and "link WORD" for each word that CMake adds to its compile lines or its link
# line, -I<directory> and -D<name> among them, as the shell would split them.
function(file_api prefix build)
  glob_literal(pattern "${build}")
  file(GLOB index "${pattern}/.cmake/api/v1/reply/index-*.json")
  get_filename_component(reply "${index}" DIRECTORY)
  file(READ "${index}" text)
  string(JSON model_file GET "${text}" reply codemodel-v2 jsonFile)
  file(READ "${reply}/${model_file}" model)
  set(configurations "")
  set(targets "")
  indices(cs "${model}" configurations)
  foreach(c IN LISTS cs)
    string(JSON configuration GET "${model}" configurations ${c} name)
    list(APPEND configurations "${configuration}")
    indices(ts "${model}" configurations ${c} targets)
    foreach(t IN LISTS ts)
      string(JSON target GET "${model}" configurations ${c} targets ${t} name)
      string(JSON target_file GET "${model}" configurations ${c} targets ${t} jsonFile)
      file(READ "${reply}/${target_file}" json)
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
      # A library that is not linked, an object or static one, has no link line. A compiler
      # passes "-Xlinker X" on to the linker as it passes -Wl,X, and CMake gives clang++ the one
      # where it gives g++ the other for the same option; so the one is read as the other.
      indices(fragments "${json}" link commandFragments)
      set(link "")
      foreach(f IN LISTS fragments)
        string(JSON fragment GET "${json}" link commandFragments ${f} fragment)
        separate_arguments(split UNIX_COMMAND "${fragment}")
        list(APPEND link ${split})
      endforeach()
      set(wrapped FALSE)
      foreach(word IN LISTS link)
        if(wrapped)
          list(APPEND words "link -Wl,${word}")
          set(wrapped FALSE)
        elseif(word STREQUAL "-Xlinker")
          set(wrapped TRUE)
        else()
          list(APPEND words "link ${word}")
        endif()
      endforeach()
      # A target that neither compiles nor links, such as a custom one, has no flags to show.
      if(words)
        list(SORT words)
        string(JSON type GET "${json}" type)
        set(${prefix}_type_${target} "${type}" PARENT_SCOPE)
        set(${prefix}_${target}_${configuration} "${words}" PARENT_SCOPE)
        list(APPEND targets "${target}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES targets)
  if(NOT targets)
    message(FATAL_ERROR "CMake's file API says nothing of the targets in ${build}")
  endif()
  set(${prefix}_configurations "${configurations}" PARENT_SCOPE)
  set(${prefix}_targets "${targets}" PARENT_SCOPE)
endfunction()

# The table's words for a target, as the file API gives them, in <out>.
function(table_words out target)
  set(words "")
  foreach(row IN LISTS table)
    if(row MATCHES "^${target} (.*)$")
      set(word "${CMAKE_MATCH_1}")
      if(word STREQUAL "<GoogleTest's flags>")
        list(APPEND words ${googletest_flags})
      else()
        string(REPLACE "<source>" "${SOURCE}" word "${word}")
        list(APPEND words "${word}")
      endif()
    endif()
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# Fails, naming what differs, unless a target's words are the words that it is held to: those of
# the target that it is compared with, and those that the table says it adds.
function(compare what words reference added)
  set(expected "${reference}" ${added})
  words_beyond(given "${words}" "${expected}")
  words_beyond(missing "${expected}" "${words}")
  set(text "")
  if(given)
    list(JOIN given "\n    " given)
    string(APPEND text "\n  It is given, and they do not say:\n    ${given}")
  endif()
  if(missing)
    list(JOIN missing "\n    " missing)
    string(APPEND text "\n  They say, and it is not given:\n    ${missing}")
  endif()
  if(text)
    message(FATAL_ERROR "${what} otherwise than BUILDING.md and README.md say.${text}")
  endif()
endfunction()

if(CMAKE_VERSION VERSION_LESS 3.19)
  message(STATUS "CMake ${CMAKE_VERSION} reads no JSON: the file API's flags were not compared")
else()
  file_api(project "${WORK}/project")
  set(kinds "")
  foreach(target IN LISTS project_targets)
    list(APPEND kinds "${target}:${project_type_${target}}")
  endforeach()
  list(JOIN kinds "\;" kinds)
  configure(baseline "${BASELINE}" ${baseline_type} "-DTARGETS=${kinds}")
  file_api(baseline "${WORK}/baseline")
  file_api(consumer "${WORK}/consumer")
  if(NOT project_configurations STREQUAL baseline_configurations)
    message(FATAL_ERROR "hello-progress is built as '${project_configurations}', where BUILDING.md "
                        "says '${baseline_configurations}'")
  endif()

  list(GET baseline_configurations 0 first)
  words_beyond(googletest_flags "${baseline_links-googletest_${first}}"
               "${baseline_links-nothing_${first}}")
  set(googletest_links "${googletest_flags}")
  list(FILTER googletest_links INCLUDE REGEX "^link ")
  foreach(configuration IN LISTS project_configurations)
    foreach(target IN LISTS project_targets)
      set(words "${project_${target}_${configuration}}")
      # The test program is the executable that links GoogleTest.
      words_beyond(unlinked "${googletest_links}" "${words}")
      if(target STREQUAL "hello-progress-bar")
        set(role renderer)
      elseif(target STREQUAL "hello-progress")
        set(role program)
      elseif(project_type_${target} STREQUAL "EXECUTABLE" AND googletest_links AND NOT unlinked)
        set(role test-program)
      else()
        set(role other)
      endif()
      set(read "")
      foreach(word IN LISTS words)
        string(FIND "${word}" "compile -I${WORK}/project/" at)
        if(at EQUAL 0)
          set(word "compile -I<a directory of the build>")
        endif()
        list(APPEND read "${word}")
      endforeach()
      table_words(added ${role})
      compare("In ${configuration}, ${target}, the ${role}, is compiled or linked" "${read}"
              "${baseline_${target}_${configuration}}" "${added}")
    endforeach()
  endforeach()
  table_words(added consumer)
  foreach(configuration IN LISTS consumer_configurations)
    compare("In ${configuration}, a program that links hello-progress::bar is compiled or linked"
            "${consumer_consumer_${configuration}}" "${consumer_plain_${configuration}}"
            "${added}")
  endforeach()
endif()

if(NOT TYPE AND NOT CONFIGURATIONS)
  run_command("${CMAKE_COMMAND}" --build "${WORK}/project" --target hello-progress)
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

# A build without the tests, as -DBUILD_TESTING=OFF asks and as a machine without GoogleTest
# makes, builds the program alone: it defines no test, and, from CMake 3.19 on, where the file API
# says so, it compiles and links the program and the renderer that it is built from, and nothing
# else.
function(must_build_the_program_alone what build)
  execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" -N WORKING_DIRECTORY "${build}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE listing)
  if(NOT result EQUAL 0 OR NOT listing MATCHES "\nTotal Tests: 0\n")
    message(FATAL_ERROR "The build ${what} defines tests, where it must build the program "
                        "alone:\n${listing}")
  endif()
  if(NOT CMAKE_VERSION VERSION_LESS 3.19)
    file_api(alone "${build}")
    set(built "${alone_targets}")
    list(SORT built)
    if(NOT built STREQUAL "hello-progress;hello-progress-bar")
      message(FATAL_ERROR "The build ${what} builds '${built}', where it must build the program "
                          "alone, hello-progress, and its renderer, hello-progress-bar")
    endif()
  endif()
endfunction()

if(NOT TYPE AND NOT CONFIGURATIONS AND NOT WITHOUT_GOOGLETEST)
  configure(alone "${SOURCE}" -DBUILD_TESTING=OFF)
  must_build_the_program_alone("with -DBUILD_TESTING=OFF" "${WORK}/alone")
endif()

if(WITHOUT_GOOGLETEST)
  must_build_the_program_alone("without GoogleTest" "${WORK}/project")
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
