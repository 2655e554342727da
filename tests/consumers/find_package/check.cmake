# After the build, in its folder: the consumer's test passes, or fails where
# the platform is lenient (-DTESTS=pass|fail); the check's answer is cached, so
# that configuring again does not ask again; and CMake's log holds the text
# LOGGED, of what the probe said. With -DRUNS=directly the test runs the probe
# as it is (the build machine's, in a cross build); with -DRUNS=emulated,
# under the emulator.
include(${CMAKE_CURRENT_LIST_DIR}/../expect.cmake)
expect_tests(${TESTS})
test_commands(commands)
if(RUNS STREQUAL "directly" AND (NOT commands MATCHES "^Test command: [^ ].*/bin/strict-utf8-probe$"
        OR commands MATCHES "wine"))
    message(FATAL_ERROR "consumer: the build machine's probe does not run as it is: ${commands}")
elseif(RUNS STREQUAL "emulated" AND NOT commands MATCHES "wine.*strict-utf8-probe.exe")
    message(FATAL_ERROR "consumer: its test does not run the .exe under its emulator: ${commands}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} . OUTPUT_VARIABLE output ERROR_VARIABLE output
    COMMAND_ERROR_IS_FATAL ANY)
if(output MATCHES "Checking whether strict UTF-8")
    message(FATAL_ERROR "consumer: the check ran again in the same build folder:\n${output}")
endif()
file(GLOB logs CMakeFiles/*.log CMakeFiles/*.yaml)
set(logged FALSE)
foreach(log IN LISTS logs)
    file(READ ${log} text)
    string(FIND "${text}" "${LOGGED}" at)
    if(NOT at EQUAL -1)
        set(logged TRUE)
    endif()
endforeach()
expect_equal("'${LOGGED}' in CMake's log" ${logged} TRUE)
message(STATUS "${DONE}")
