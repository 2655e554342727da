# After the build, in its folder: the consumer's test passes, or fails where
# the platform is lenient (-DTESTS=pass|fail); the check's answer is cached, so
# that configuring again does not ask again; and CMake's log holds the text
# LOGGED, of what the probe said. With -DRUNS=directly the test runs the probe
# as it is (the build machine's, in a cross build); with -DRUNS=emulated,
# under the emulator.
include(${CMAKE_CURRENT_LIST_DIR}/../expect.cmake)
expect_tests(${TESTS})
if(RUNS)
    expect_probe_runs(${RUNS})
endif()

execute_process(COMMAND ${CMAKE_COMMAND} . OUTPUT_VARIABLE output ERROR_VARIABLE output
    COMMAND_ERROR_IS_FATAL ANY)
if(output MATCHES "Checking whether strict UTF-8")
    message(FATAL_ERROR "consumer: the check ran again in the same build folder:\n${output}")
endif()
expect_logged("${LOGGED}")
message(STATUS "${DONE}")
