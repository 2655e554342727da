# After the build, in its folder: the consumer's one test passes, or fails
# where the platform is not strict (-DTESTS=fail), and is its only one; CMake's
# log holds the text LOGGED, where given; the probe was compiled without GNU
# extensions; the consumer's install holds only its own file. Cross-compiling
# for Windows (-DWINDOWS=ON), the probe is an .exe, and the test runs it under
# the emulator.
include(${CMAKE_CURRENT_LIST_DIR}/../expect.cmake)
if(NOT TESTS)
    set(TESTS pass)
endif()
expect_tests(${TESTS})
if(LOGGED)
    expect_logged("${LOGGED}")
endif()
consumer_tests(names commands)
expect_equal("the consumer's tests" "${names}" "Test #1: strict_utf8_conversion")
if(WINDOWS)
    if(NOT EXISTS _deps/strict-utf8-probe-build/strict-utf8-probe.exe)
        message(FATAL_ERROR "consumer: no strict-utf8-probe.exe was built")
    endif()
    expect_probe_runs(emulated)
endif()
file(READ compile_commands.json compile_commands)
if(compile_commands MATCHES "-std=gnu\\+\\+")
    message(FATAL_ERROR "consumer: the probe is compiled with GNU extensions")
endif()
file(REMOVE_RECURSE prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install . --prefix prefix OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE installed RELATIVE ${CMAKE_CURRENT_BINARY_DIR}/prefix ${CMAKE_CURRENT_BINARY_DIR}/prefix/*)
expect_equal("what the consumer's install holds" "${installed}" "share/consumer/CMakeLists.txt")
message(STATUS "${DONE}")
