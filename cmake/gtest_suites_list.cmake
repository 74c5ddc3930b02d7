# cmake -DPROGRAM=... -DEMULATOR=a|b -DFILTER=... -DPROPERTIES=p|v|... -DTESTS_FILE=...
#       -P gtest_suites_list.cmake
# Lists the GoogleTest suites of PROGRAM that FILTER selects (run through
# EMULATOR) and writes TESTS_FILE: one test per suite, for ctest to include.
# Writes nothing and fails if the program cannot list its tests.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" emulator "${EMULATOR}")
set(command "")
foreach(word IN LISTS emulator)
  string(APPEND command "[==[${word}]==] ")
endforeach()
string(REPLACE "|" " " properties "${PROPERTIES}")
execute_process(COMMAND ${emulator} "${PROGRAM}" --gtest_list_tests "--gtest_filter=${FILTER}"
                INPUT_FILE /dev/null
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                TIMEOUT 120
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}): ${errors}")
endif()

# The part of the filter that leaves tests out, kept for every suite.
set(leave_out "")
if(FILTER MATCHES "^-")
  set(leave_out "${FILTER}")
endif()

# A suite's line is its name and a dot, unindented ("Keys/WindowsKeys." with
# "  # TypeParam = ..." after it for typed suites); its tests are indented.
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
           "add_test([==[${suite}]==] ${command}[==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*${leave_out}]==])\n"
           "set_tests_properties([==[${suite}]==] PROPERTIES ${properties})\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} listed no suite: ${listing}")
endif()
file(WRITE "${TESTS_FILE}" "${content}")
