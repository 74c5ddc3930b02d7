# visor_suite_tests(<target> FILTER <filter> PROPERTIES <property> <value>...)
#
# Adds one test per GoogleTest suite of <target> (named as the suite), which
# runs that suite's tests that <filter> selects, in one process. Under an
# emulator each process costs its start (about 0.15 s under wine, and more on
# a busy machine): one per suite rather than one per test divides that cost
# by six, and runs the same tests with the same checks. The suites are listed
# when ctest starts, from the built program, as gtest_discover_tests does.
#
# <filter> is a GoogleTest filter: "*", or "-<patterns>" for all but those.

function(visor_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILTER" "PROPERTIES")
  set(folder ${CMAKE_CURRENT_BINARY_DIR})
  set(tests_file ${folder}/${target}_suites.cmake)
  set(include_file ${folder}/${target}_suites_include.cmake)
  # Lists are passed to the script as one argument each, "|"-separated.
  string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  string(REPLACE ";" "|" properties "${arg_PROPERTIES}")
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(NOT EXISTS \"${tests_file}\" OR NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\"
                          \"-DPROGRAM=$<TARGET_FILE:${target}>\"
                          \"-DEMULATOR=${emulator}\"
                          \"-DFILTER=${arg_FILTER}\"
                          \"-DPROPERTIES=${properties}\"
                          \"-DTESTS_FILE=${tests_file}\"
                          -P \"${PROJECT_SOURCE_DIR}/cmake/gtest_suites_list.cmake\"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    # Said as a failing test, so that the run cannot pass without them.
    add_test(${target}_not_listed \"${CMAKE_COMMAND}\" -E false)
    set_tests_properties(${target}_not_listed PROPERTIES LABELS unit)
  endif()
endif()
include(\"${tests_file}\" OPTIONAL)
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
