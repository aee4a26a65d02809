# The renderer as README.md and BUILDING.md describe it, for the tests that compare hello-progress
# with it: add_documented_renderer(<target> <hello-progress's directory>) makes it, as a target of
# the project that includes this. It is compiled as C++17 and position-independent, and passes on
# the directory of its header and at least C++17.
function(add_documented_renderer target hello_progress)
  add_library(${target} OBJECT "${hello_progress}/src/bar.cpp")
  target_include_directories(${target} PUBLIC "${hello_progress}/src")
  target_compile_features(${target} PUBLIC cxx_std_17)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON
                                             CXX_EXTENSIONS OFF POSITION_INDEPENDENT_CODE ON)
endfunction()
