# Run by ctest after the tests, as CTestCustom.cmake asks: cmake -DSKIPS=... -P skips.cmake.
# Prints why each test that skipped did, from what it wrote into the directory SKIPS: a script of
# the tests with skip(), and the test program for each row.
cmake_minimum_required(VERSION 3.18)

file(GLOB files "${SKIPS}/*.txt")
set(reasons "")
foreach(file IN LISTS files)
  file(READ "${file}" text)
  string(APPEND reasons "${text}")
endforeach()
if(reasons)
  string(REGEX REPLACE "\n$" "" reasons "${reasons}")
  string(REPLACE "\n" "\n  " reasons "${reasons}")
  message("Why the tests that did not run skipped:\n  ${reasons}")
endif()
