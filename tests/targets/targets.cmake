# What hello-progress's program and renderer are compiled and linked with, against what
# BUILDING.md says that hello-progress adds, and what the renderer is compiled with in another
# project and brings a program there, against what README.md says. Each project is configured in
# WORK with this build's compiler and target, or COMPILER, with the build type TYPE, or the
# configurations CONFIGURATIONS, or none, and with a packager's flags in the environment:
# - hello-progress itself, whose build is then Release where TYPE is empty;
# - CONSUMER, which adds hello-progress as README.md says: once as it is, with the flags of a
#   toolchain that does not build position-independent code by default, and once with CMake's
#   defaults for its targets set first.
# Then:
# - the consumer's program, C++14 by its own setting, must build in both, as it does only where
#   hello-progress::bar brings C++17, the include path and the renderer;
# - from CMake 3.19 on, which reads JSON, CMake's file API must say that hello-progress is built
#   as the build type given, or as Release, and, in every configuration: that its program and its
#   renderer are given what CMake gives any target of their kind, as the cache holds it; that in
#   the consumer the renderer is given what a plain library of objects without a standard is, and
#   the consumer's program what a plain program at C++17 is; each with the table's words for it
#   below, and nothing else;
# - where TYPE and CONFIGURATIONS are empty, the program must load the C library alone;
# - where TYPE and CONFIGURATIONS are empty, a build with -DBUILD_TESTING=OFF must build the
#   program alone;
# - with WITHOUT_GOOGLETEST, GoogleTest is taken to be missing: the configure must say so, build
#   the program alone, and stop where -DBUILD_TESTING=ON asks for the tests.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

# What BUILDING.md says that hello-progress adds, in every build type, to the flags that CMake
# gives every target, and what README.md says that it fixes and adds in another project:
# "<role> <step> <word>", where <role> is the renderer, hello-progress-bar, in either; the program,
# hello-progress; or the consumer, a program of another project that links hello-progress::bar.
# What the consumer is compared with is at C++17 already, the least that the target asks for.
# <source> stands for hello-progress's directory.
set(table
  "renderer compile -std=c++17"
  "renderer compile -I<source>/src"
  "renderer compile -fPIC"
  "program compile -std=c++17"
  "program compile -I<source>/src"
  "program link -Wl,--as-needed"
  "consumer compile -I<source>/src")

if(COMPILER)
  set(TOOLCHAIN "-DCMAKE_CXX_COMPILER=${COMPILER}")
endif()
# A packager's flags, with a word that holds an '=', which must reach every compile whole. g++
# takes -Werror=format-security only with -Wformat.
set(packager "CXXFLAGS=-O1 -g -Wformat -Werror=format-security" "LDFLAGS=-Wl,-z,relro")
set(arguments "")
set(built_as Release)
if(CONFIGURATIONS)
  list(JOIN CONFIGURATIONS "\;" configurations)
  list(APPEND arguments "-DCMAKE_CONFIGURATION_TYPES=${configurations}")
  set(built_as ${CONFIGURATIONS})
elseif(TYPE)
  list(APPEND arguments "-DCMAKE_BUILD_TYPE=${TYPE}")
  set(built_as ${TYPE})
endif()
if(WITHOUT_GOOGLETEST)
  list(APPEND arguments -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
endif()

# Configures a project in WORK/<name>, asking for the file API's codemodel and cache.
function(configure name source)
  set(build "${WORK}/${name}")
  file(REMOVE_RECURSE "${build}")
  file(WRITE "${build}/.cmake/api/v1/query/codemodel-v2" "")
  file(WRITE "${build}/.cmake/api/v1/query/cache-v2" "")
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
# The consumer as it is, as on a toolchain that does not build position-independent code by
# default, so that the renderer must ask for it; and with CMake's defaults set first, with the
# packager's flags.
foreach(defaults IN ITEMS OFF ON)
  set(flags "")
  if(NOT defaults)
    set(flags -DCMAKE_CXX_FLAGS=-fno-pie -DCMAKE_EXE_LINKER_FLAGS=-no-pie)
  endif()
  configure(consumer-${defaults} "${CONSUMER}" -DSET_DEFAULTS=${defaults}
            "-DHELLO_PROGRESS=${SOURCE}" ${flags})
  run_command("${CMAKE_COMMAND}" --build "${WORK}/consumer-${defaults}" --target consumer)
  set(what "The build of a program that links hello-progress::bar, as README.md says, at C++14,")
  must_succeed("${what} with SET_DEFAULTS=${defaults},")
endforeach()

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

# The words given, with each "link -Wl,A,B" as "link -Wl,A" and "link -Wl,B", in <out>: a compiler
# passes both on to the linker alike, and CMake gives g++ the one form where it gives clang++
# "-Xlinker A -Xlinker B", read here as the other.
function(linker_words out)
  set(words "")
  foreach(word IN LISTS ARGN)
    if(word MATCHES "^link -Wl,(.*)$")
      string(REPLACE "," ";" options "${CMAKE_MATCH_1}")
      list(TRANSFORM options PREPEND "link -Wl,")
      list(APPEND words ${options})
    else()
      list(APPEND words "${word}")
    endif()
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# What CMake's file API says of a build. It sets <prefix>_configurations to the indices of its
# configurations, and <prefix>_configuration_<i> to the name of each: a list could not hold the
# one name of a build without a build type, "". It sets <prefix>_targets, and for each target that
# compiles or links anything, <prefix>_type_<target>, its kind, and, in each configuration,
# <prefix>_<target>_<i>, "compile WORD" and "link WORD" for each word that CMake puts on its
# compile lines or its link line, -I<directory> and -D<name> among them, as the shell would split
# them. And it sets <prefix>_cache_<name> for each entry of the cache.
function(file_api prefix build)
  glob_literal(pattern "${build}")
  file(GLOB index "${pattern}/.cmake/api/v1/reply/index-*.json")
  get_filename_component(reply "${index}" DIRECTORY)
  file(READ "${index}" text)
  string(JSON cache_file GET "${text}" reply cache-v2 jsonFile)
  file(READ "${reply}/${cache_file}" cache)
  indices(es "${cache}" entries)
  foreach(e IN LISTS es)
    string(JSON name GET "${cache}" entries ${e} name)
    string(JSON value GET "${cache}" entries ${e} value)
    set(${prefix}_cache_${name} "${value}" PARENT_SCOPE)
  endforeach()
  string(JSON model_file GET "${text}" reply codemodel-v2 jsonFile)
  file(READ "${reply}/${model_file}" model)
  set(targets "")
  indices(cs "${model}" configurations)
  foreach(c IN LISTS cs)
    string(JSON configuration GET "${model}" configurations ${c} name)
    set(${prefix}_configuration_${c} "${configuration}" PARENT_SCOPE)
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
      linker_words(words ${words})
      # A target that neither compiles nor links, such as a custom one, has no flags to show.
      if(words)
        string(JSON type GET "${json}" type)
        set(${prefix}_type_${target} "${type}" PARENT_SCOPE)
        set(${prefix}_${target}_${c} "${words}" PARENT_SCOPE)
        list(APPEND targets "${target}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES targets)
  if(NOT targets)
    message(FATAL_ERROR "CMake's file API says nothing of the targets in ${build}")
  endif()
  set(${prefix}_configurations "${cs}" PARENT_SCOPE)
  set(${prefix}_targets "${targets}" PARENT_SCOPE)
endfunction()

# What CMake gives any target of a kind in a configuration, in <out>, as the cache of a project
# configured alike holds it, the consumer's with CMake's defaults, which hello-progress, as its
# subdirectory, cannot set: every compile takes CMAKE_CXX_FLAGS, there the packager's own, and the
# configuration's, and the link of an executable takes them too, then CMAKE_EXE_LINKER_FLAGS and
# the configuration's. A library of objects, or a static one, is not linked. hello-progress's own
# cache would not do: a flag that it forced there would seem to be CMake's.
function(any_target out kind configuration)
  string(TOUPPER "${configuration}" upper)
  set(flags "${consumer_ON_cache_CMAKE_CXX_FLAGS} ${consumer_ON_cache_CMAKE_CXX_FLAGS_${upper}}")
  separate_arguments(compile UNIX_COMMAND "${flags}")
  list(TRANSFORM compile PREPEND "compile ")
  set(link "")
  if(kind STREQUAL "EXECUTABLE")
    string(APPEND flags " ${consumer_ON_cache_CMAKE_EXE_LINKER_FLAGS}"
                        " ${consumer_ON_cache_CMAKE_EXE_LINKER_FLAGS_${upper}}")
    separate_arguments(link UNIX_COMMAND "${flags}")
    list(TRANSFORM link PREPEND "link ")
    linker_words(link ${link})
  endif()
  set(${out} ${compile} ${link} PARENT_SCOPE)
endfunction()

# The table's words for a role, as the file API gives them, in <out>.
function(table_words out role)
  set(words "")
  foreach(row IN LISTS table)
    if(row MATCHES "^${role} (.*)$")
      string(REPLACE "<source>" "${SOURCE}" word "${CMAKE_MATCH_1}")
      list(APPEND words "${word}")
    endif()
  endforeach()
  linker_words(words ${words})
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# Adds to problems a line for each word that a target is given beyond what it is held to, the
# words of what it is compared with and the table's words for its role, and one for each of those
# that it is not given. <where> names the configuration and the build, <what> the target and its
# role, <like> what has the words that it is compared with.
function(compare where what role words reference like)
  table_words(rows ${role})
  set(expected ${reference} ${rows})
  words_beyond(given "${words}" "${expected}")
  words_beyond(lacked "${expected}" "${words}")
  foreach(word IN LISTS given)
    list(APPEND problems "${where}, ${what}, is given ${word}, which the table does not say")
  endforeach()
  foreach(word IN LISTS lacked)
    if(word IN_LIST rows)
      list(APPEND problems "${where}, ${what}, is not given ${word}, which the table says")
    else()
      list(APPEND problems "${where}, ${what}, is not given ${word}, which ${like}")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# "In <configuration>", or "With no build type" where there is none, in <out>.
function(in_configuration out configuration)
  if(configuration STREQUAL "")
    set(${out} "With no build type" PARENT_SCOPE)
  else()
    set(${out} "In ${configuration}" PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_VERSION VERSION_LESS 3.19)
  message(STATUS "CMake ${CMAKE_VERSION} reads no JSON: the file API's flags were not compared")
else()
  file_api(project "${WORK}/project")
  file_api(consumer_ON "${WORK}/consumer-ON")
  set(names "")
  foreach(i IN LISTS project_configurations)
    list(APPEND names "${project_configuration_${i}}")
  endforeach()
  if(NOT names STREQUAL built_as)
    message(FATAL_ERROR "hello-progress is built as '${names}', where BUILDING.md says "
                        "'${built_as}'")
  endif()
  set(problems "")
  set(like "CMake gives any target of its kind")
  foreach(i IN LISTS project_configurations)
    set(configuration "${project_configuration_${i}}")
    in_configuration(where "${configuration}")
    set(target hello-progress-bar)
    any_target(baseline "${project_type_${target}}" "${configuration}")
    compare("${where}" "${target}, the renderer" renderer "${project_${target}_${i}}"
            "${baseline}" "${like}")
    set(target hello-progress)
    any_target(baseline "${project_type_${target}}" "${configuration}")
    compare("${where}" "${target}, the program" program "${project_${target}_${i}}"
            "${baseline}" "${like}")
  endforeach()
  foreach(defaults IN ITEMS OFF ON)
    set(c consumer_${defaults})
    if(defaults STREQUAL "OFF")
      file_api(${c} "${WORK}/consumer-${defaults}")
    endif()
    foreach(i IN LISTS ${c}_configurations)
      in_configuration(where "${${c}_configuration_${i}}")
      string(APPEND where ", in the consumer with SET_DEFAULTS=${defaults}")
      compare("${where}" "hello-progress-bar, the renderer" renderer
              "${${c}_hello-progress-bar_${i}}" "${${c}_plain-without-standard_${i}}"
              "plain-without-standard is given")
      compare("${where}" "consumer, a program that links hello-progress::bar" consumer
              "${${c}_consumer_${i}}" "${${c}_plain_${i}}" "plain, at C++17, is given")
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " problems)
    message(FATAL_ERROR "The targets are not given what BUILDING.md and README.md say:\n"
                        "  ${problems}")
  endif()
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
