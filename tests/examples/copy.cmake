# A fresh copy of every example, in ROOT/src, as a user who copies one would have it, with SOURCE,
# this project, linked in as the copy that a library example keeps in its own tree. What earlier
# runs left in ROOT goes first.
cmake_minimum_required(VERSION 3.18)
include("${CMAKE_CURRENT_LIST_DIR}/examples.cmake")

file(REMOVE_RECURSE "${ROOT}")
copy_as_own("${SOURCE}/examples" "${ROOT}/src")
foreach(example IN LISTS EXAMPLES)
  file(MAKE_DIRECTORY "${ROOT}/src/${example}/extern")
  file(CREATE_LINK "${SOURCE}" "${ROOT}/src/${example}/extern/hello-progress" SYMBOLIC)
endforeach()
