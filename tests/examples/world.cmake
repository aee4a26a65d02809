# Every example of EXAMPLES, configured with the arguments of ARGUMENTS, built and installed into
# the prefix of the world WORLD, where the others find it: each as soon as its configure succeeds,
# so in the order in which they find one another. Then:
# - the libraries installed are all static, or all shared where ARGUMENTS ask for them so;
# - each static one goes whole into a plugin, a shared object of the project PLUGIN's;
# - which examples each one found is written down, for the tests of the build trees;
# - each program installed is copied into the programs' directory of another prefix, where no
#   library is, for the rows of endings to run it there: it must find the libraries that it was
#   built with where it found them. BINDIR is where a prefix holds programs.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/examples.cmake")

set(prefix "${ROOT}/${WORLD}")
set(builds "${ROOT}/${WORLD}.builds")
file(REMOVE_RECURSE "${prefix}" "${builds}")
set(remaining "${EXAMPLES}")
while(remaining)
  set(built "")
  set(refusals "")
  foreach(example IN LISTS remaining)
    set(build "${builds}/${example}")
    file(REMOVE_RECURSE "${build}")
    configure("${ROOT}" "${SOURCE}" "${ROOT}/src/${example}" "${build}"
              "-DCMAKE_INSTALL_PREFIX=${prefix}" "-DCMAKE_PREFIX_PATH=${prefix}"
              -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${ARGUMENTS})
    if(NOT result EQUAL 0)
      string(APPEND refusals "\n${example}:\n${output}")
      continue()
    endif()
    run("${ROOT}" "${SOURCE}" "${CMAKE_COMMAND}" --build "${build}")
    must_succeed("The build of ${example}")
    run("${ROOT}" "${SOURCE}" "${CMAKE_COMMAND}" --install "${build}")
    must_succeed("The install of ${example}")
    list(APPEND built "${example}")
  endforeach()
  if(NOT built)
    message("${refusals}")
    message(FATAL_ERROR "These examples did not configure, whatever the others installed: "
                        "${remaining}; what each printed is above")
  endif()
  list(REMOVE_ITEM remaining ${built})
endwhile()

# Which example installed each package, and which of them each example found.
set(found "")
foreach(example IN LISTS EXAMPLES)
  file(STRINGS "${builds}/${example}/install_manifest.txt" files ENCODING UTF-8)
  foreach(file IN LISTS files)
    if(file MATCHES "/([^/]+)(Config|-config)\\.cmake$")
      string(APPEND found "set(installer_${CMAKE_MATCH_1} ${example})\n")
    endif()
  endforeach()
  found_packages(packages "${builds}/${example}" "${prefix}")
  string(APPEND found "set(found_by_${example} [==[${packages}]==])\n")
endforeach()
file(WRITE "${ROOT}/${WORLD}.found.cmake" "${found}")

glob_literal(pattern "${prefix}")
file(GLOB_RECURSE static LIST_DIRECTORIES false "${pattern}/*.a")
file(GLOB_RECURSE shared LIST_DIRECTORIES false "${pattern}/*.so" "${pattern}/*.so.*")
if(ARGUMENTS MATCHES "-DBUILD_SHARED_LIBS=ON" AND static)
  message(FATAL_ERROR "Asked for shared libraries, the examples installed these: ${static}")
elseif(NOT ARGUMENTS MATCHES "-DBUILD_SHARED_LIBS=ON" AND shared)
  message(FATAL_ERROR "Static by default, the examples installed these: ${shared}")
endif()
foreach(library IN LISTS static)
  get_filename_component(name "${library}" NAME)
  build_and_install("a plugin that takes ${name} whole" "${PLUGIN}" "${builds}/plugin.${name}"
                    "${builds}/plugin.${name}/installed" "-DARCHIVE=${library}")
endforeach()

set(elsewhere "${ROOT}/${WORLD}.elsewhere")
file(REMOVE_RECURSE "${elsewhere}")
file(COPY "${prefix}/${BINDIR}/" DESTINATION "${elsewhere}/${BINDIR}")
