# The cross-built programs, run under Wine by the native build's process driver.
add_test(NAME windows.standalone_console_program COMMAND ${CMAKE_COMMAND}
    -DOBJDUMP=${CMAKE_OBJDUMP} -DWINDRES=${CMAKE_RC_COMPILER} -DVERSION=${PROJECT_VERSION}
    -DEXE=$<TARGET_FILE:strict-utf8-probe> -P ${CMAKE_CURRENT_SOURCE_DIR}/check_windows_exe.cmake)

set(PROBE_PROCESS_TEST_DRIVER "" CACHE FILEPATH
    "process_test of a native build of this project, which runs the Windows programs")
if(NOT PROBE_PROCESS_TEST_DRIVER)
    message(STATUS "Windows tests left out: PROBE_PROCESS_TEST_DRIVER is not set")
    return()
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "The Windows tests run under Wine, which is not installed")
endif()
find_program(WINEBOOT_PROGRAM wineboot REQUIRED)
find_program(WINESERVER_PROGRAM wineserver REQUIRED)

# A Wine prefix of this build's own, made once. Without Mono and Gecko Wine asks
# no questions; with its debug channels off it writes nothing of its own.
set(wine_prefix ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix)
set(wine_environment WINEPREFIX=${wine_prefix} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
add_custom_command(OUTPUT ${wine_prefix}/made
    COMMAND ${CMAKE_COMMAND} -E env ${wine_environment} ${WINEBOOT_PROGRAM} --init
    # The server writes the registry out as it exits.
    COMMAND ${CMAKE_COMMAND} -E env ${wine_environment} ${WINESERVER_PROGRAM} --wait
    COMMAND ${CMAKE_COMMAND} -E touch ${wine_prefix}/made
    COMMENT "Making the Wine prefix"
    VERBATIM)
add_custom_target(wine_prefix ALL DEPENDS ${wine_prefix}/made)

set(driver_arguments --line-end=crlf)
foreach(part IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND driver_arguments --emulator=${part})
endforeach()
foreach(variable WINEPREFIX WINEDEBUG WINEDLLOVERRIDES HOME)
    list(APPEND driver_arguments --pass-env=${variable})
endforeach()

# Left out: a file-size limit and a non-blocking pipe are POSIX's alone, and under
# Wine the first is fatal to Wine and the second stalls it; on a terminal Wine
# plays a console, whose screen updates come with escape sequences of its own.
add_test(NAME windows.probe COMMAND ${PROBE_PROCESS_TEST_DRIVER} ${driver_arguments}
    --probe=$<TARGET_FILE:strict-utf8-probe>
    --gtest_filter=Surroundings/*:-*/stdout_over_file_size_limit:*/stdout_full_non_blocking_pipe:*/stdout_terminal)
add_test(NAME windows.probe_on_fake_platform COMMAND ${PROBE_PROCESS_TEST_DRIVER} ${driver_arguments}
    --fake=$<TARGET_FILE:probe-with-fake-platform> --gtest_filter=Answers/*)
set_tests_properties(windows.probe windows.probe_on_fake_platform PROPERTIES
    ENVIRONMENT "${wine_environment}")

include(release_tests.cmake)
