# Passes, unless HELLO_PROGRESS_CANARY is set: then it fails, as CI asks it to, so that each test
# command is seen to fail where a test fails.
cmake_minimum_required(VERSION 3.18)
if(DEFINED ENV{HELLO_PROGRESS_CANARY})
  message(FATAL_ERROR "HELLO_PROGRESS_CANARY is set, so the canary fails, as it must")
endif()
