# Runs the Windows test programs under wine on the build machine, with a wine
# prefix of their own in the build folder.
#
# Every wine process needs a wineserver. Started on demand, one stays for a few
# seconds after its last process and keeps the standard error of the process
# that started it open, so each test would cost about 4 s. Instead the fixture
# "wine" starts one persistent server before the tests and ends it after them
# (wine_session.cmake); every Windows test requires that fixture.

find_program(VISOR_WINE NAMES wine64 wine)
find_program(VISOR_WINESERVER NAMES wineserver)
if(NOT VISOR_WINE OR NOT VISOR_WINESERVER)
  message(FATAL_ERROR "The Windows tests run under wine, which is not installed: "
                      "install the Debian packages wine and wine64 (tools/install_deps.sh --tests does), "
                      "or configure with -DVISOR_BUILD_TESTS=OFF.")
endif()

set(VISOR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
# WINEDEBUG: no debug messages. WINEDLLOVERRIDES: no offer to install Mono or
# Gecko, no menu entries or file associations written to the user's home.
# LC_ALL: wine takes the programs' display language from the locale, which is
# English here whatever the machine's (a test wanting French sets its own).
set(VISOR_WINE_ENV
    WINEPREFIX=${VISOR_WINE_PREFIX}
    LC_ALL=C.UTF-8
    WINEARCH=win64
    WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d)
set(wine_env ${CMAKE_COMMAND} -E env ${VISOR_WINE_ENV})

# Targets created after this run under wine: the tests, and the listing of the
# tests that gtest_discover_tests does before they run.
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_env} ${VISOR_WINE})

set(wine_session
    ${wine_env} ${CMAKE_COMMAND}
    -D WINE=${VISOR_WINE}
    -D WINESERVER=${VISOR_WINESERVER}
    -D LOG_DIR=${CMAKE_BINARY_DIR}/wine-logs)

# The first start of wine fills the prefix (tens of seconds). Test discovery
# runs before any fixture, so the prefix is made here, once.
if(NOT EXISTS ${VISOR_WINE_PREFIX}/system.reg)
  message(STATUS "Creating the wine prefix ${VISOR_WINE_PREFIX}")
  execute_process(COMMAND ${wine_session} -D ACTION=create -P ${CMAKE_CURRENT_LIST_DIR}/wine_session.cmake
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not create the wine prefix ${VISOR_WINE_PREFIX}")
  endif()
endif()

add_test(NAME wine_start
         COMMAND ${wine_session} -D ACTION=start -P ${CMAKE_CURRENT_LIST_DIR}/wine_session.cmake)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 400)
add_test(NAME wine_stop
         COMMAND ${wine_session} -D ACTION=stop -P ${CMAKE_CURRENT_LIST_DIR}/wine_session.cmake)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)

# Properties for every test that runs a Windows program.
set(VISOR_EMULATED_TEST_PROPERTIES FIXTURES_REQUIRED wine)
