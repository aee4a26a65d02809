# Stands in for the FindGTest module of CMake before 3.20, which defines only the targets
# GTest::GTest and GTest::Main. CI configures with this directory on CMAKE_MODULE_PATH to show
# that the tests build with that module too.
find_path(GTEST_INCLUDE_DIR gtest/gtest.h)
find_library(GTEST_LIBRARY gtest)
find_library(GTEST_MAIN_LIBRARY gtest_main)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GTest
  REQUIRED_VARS GTEST_LIBRARY GTEST_MAIN_LIBRARY GTEST_INCLUDE_DIR)

if(GTest_FOUND)
  find_package(Threads REQUIRED)
  add_library(GTest::GTest UNKNOWN IMPORTED)
  set_target_properties(GTest::GTest PROPERTIES
    IMPORTED_LOCATION "${GTEST_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${GTEST_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES Threads::Threads)
  add_library(GTest::Main UNKNOWN IMPORTED)
  set_target_properties(GTest::Main PROPERTIES
    IMPORTED_LOCATION "${GTEST_MAIN_LIBRARY}"
    INTERFACE_LINK_LIBRARIES GTest::GTest)
  message(STATUS "GoogleTest found as the targets of CMake before 3.20: GTest::GTest, GTest::Main")
endif()
