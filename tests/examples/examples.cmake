# What the scripts of the examples' tests share, a script to each kind of test: each includes
# this first, and with it tests/scripts.cmake. ROOT is where they work: ROOT/src holds the copies of
# the examples, and each world of them, static or shared, has a prefix ROOT/<world>, where its
# examples are installed and find one another, and its builds under ROOT/<world>.builds.
include("${CMAKE_CURRENT_LIST_DIR}/../scripts.cmake")

# Runs a command with HELLO_PROGRESS as given, or unset where it is "unset", from the directory
# given, and sets result and output, standard output and error together.
function(run directory hello_progress)
  if(hello_progress STREQUAL "unset")
    set(environment --unset=HELLO_PROGRESS)
  else()
    set(environment "HELLO_PROGRESS=${hello_progress}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} ${ARGN}
                  WORKING_DIRECTORY "${directory}" RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  set(result "${result}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Configures a project as this build is configured, with the arguments given.
function(configure directory hello_progress source build)
  run("${directory}" "${hello_progress}" "${CMAKE_COMMAND}" -G "${GENERATOR}"
      "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" ${THIS_BUILD} -S "${source}" -B "${build}" ${ARGN})
  set(result "${result}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Copies the contents of a directory into another as a user's own copy: writable by its owner,
# whatever the modes of what it copies, which file(COPY) would keep otherwise, such as those of a
# store that nobody may write. Nothing of an example runs from its tree, so no file of it needs to
# be executable. What ARGN holds, such as a PATTERN, goes to file(COPY) after that.
function(copy_as_own from to)
  file(COPY "${from}/" DESTINATION "${to}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                             WORLD_READ WORLD_EXECUTE
       ${ARGN})
endfunction()
