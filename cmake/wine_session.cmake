# cmake -D ACTION=create|start|stop -D WINE=... -D WINESERVER=... -D LOG_DIR=... -P wine_session.cmake
# With WINEPREFIX and the other wine settings in the environment:
#   create: fills a new prefix, then waits until its wine processes are gone;
#   start:  starts a persistent wineserver and wine's own service processes;
#   stop:   ends that server and every process of the prefix.
#
# Wine's background processes keep the standard output and error they were
# started with for as long as they live. When that is a pipe from ctest, ctest
# waits for them; so they are always started here with their output in files.
cmake_minimum_required(VERSION 3.25)

file(MAKE_DIRECTORY ${LOG_DIR})

# Runs a command with no input and its output in LOG_DIR/<log>.log; stops with
# an error naming that log if the command fails or outlasts `timeout` seconds.
function(run log timeout)
  execute_process(COMMAND ${ARGN}
                  INPUT_FILE /dev/null
                  OUTPUT_FILE ${LOG_DIR}/${log}.log
                  ERROR_FILE ${LOG_DIR}/${log}.log
                  TIMEOUT ${timeout}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' failed (${result}): see ${LOG_DIR}/${log}.log")
  endif()
endfunction()

# Ends the server of the prefix if one runs, and waits until it is gone.
function(end_server)
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
  run(wineserver-wait 60 ${WINESERVER} -w)
endfunction()

string(TIMESTAMP start "%s")
if(ACTION STREQUAL "create")
  run(wineboot-create 300 ${WINE} wineboot --init)
  run(wineserver-wait 60 ${WINESERVER} -w)
elseif(ACTION STREQUAL "start")
  # A server started by test discovery may still be waiting to exit; a running
  # server cannot be made persistent.
  end_server()
  run(wineserver 60 ${WINESERVER} --persistent)
  # wineboot also fills the prefix if it is missing.
  run(wineboot 300 ${WINE} wineboot)
elseif(ACTION STREQUAL "stop")
  end_server()
else()
  message(FATAL_ERROR "ACTION must be create, start or stop")
endif()
string(TIMESTAMP end "%s")
math(EXPR seconds "${end} - ${start}")
message(STATUS "wine ${ACTION}: ${seconds} s")
