# What a consumer project here holds its configure to: each expectation fails
# the configure, saying what it found, where the package or the check did not
# do what docs/cmake.md says, and otherwise says what it found.
#   -DEXPECT_ANSWER=TRUE|FALSE|   what the check leaves in its variable ("" for unset)
#   -DEXPECT_PROBE=PATH           the probe's program ("built here" for a subproject's)

# expect_equal(WHAT ACTUAL EXPECTED)
function(expect_equal what actual expected)
    if(NOT "${actual}" STREQUAL "${expected}")
        message(FATAL_ERROR "consumer: ${what} is '${actual}', not '${expected}'")
    endif()
    message(STATUS "consumer: ${what} is '${actual}', as expected")
endfunction()

# expect_answer(VARIABLE): the check's answer in VARIABLE is EXPECT_ANSWER.
function(expect_answer variable)
    expect_equal("the check's answer in ${variable}" "${${variable}}" "${EXPECT_ANSWER}")
endfunction()

# take_in_and_check(): the package found and the check asked, with the lines
# the README shows; the check's answer is EXPECT_ANSWER.
# CMAKE_FIND_ROOT_PATH_BOTH: a package of build tools, found outside a
# cross-compiling toolchain's root too.
macro(take_in_and_check)
    find_package(strict-utf8-probe 1.0 CONFIG REQUIRED CMAKE_FIND_ROOT_PATH_BOTH)
    strict_utf8_probe_check(STRICT_UTF8_CONVERSION_REFUSES_NON_UTF8)
    expect_answer(STRICT_UTF8_CONVERSION_REFUSES_NON_UTF8)
endmacro()

# expect_probe(): the probe's target is EXPECT_PROBE.
function(expect_probe)
    get_target_property(imported strict-utf8-probe::strict-utf8-probe IMPORTED)
    set(probe "built here")
    if(imported)
        get_target_property(probe strict-utf8-probe::strict-utf8-probe LOCATION)
    endif()
    expect_equal("the probe" "${probe}" "${EXPECT_PROBE}")
endfunction()

# After the build (a consumer's check.cmake, in script mode, in its build folder):

# expect_tests(pass|fail): the consumer's tests, run by CTest, pass or fail.
function(expect_tests outcome)
    execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --output-on-failure
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(passed FALSE)
    if(status EQUAL 0)
        set(passed TRUE)
    endif()
    if(outcome STREQUAL "pass" AND NOT passed)
        message(FATAL_ERROR "consumer: its test failed:\n${output}")
    elseif(outcome STREQUAL "fail" AND passed)
        message(FATAL_ERROR "consumer: its test passed, and should have failed:\n${output}")
    endif()
    message(STATUS "consumer: its tests ${outcome}, as expected")
endfunction()

# expect_logged(TEXT): CMake's log holds TEXT.
function(expect_logged text)
    file(GLOB logs CMakeFiles/*.log CMakeFiles/*.yaml)
    set(logged FALSE)
    foreach(log IN LISTS logs)
        file(READ ${log} content)
        string(FIND "${content}" "${text}" at)
        if(NOT at EQUAL -1)
            set(logged TRUE)
        endif()
    endforeach()
    expect_equal("'${text}' in CMake's log" ${logged} TRUE)
endfunction()

# consumer_tests(NAMES COMMANDS): the consumer's tests, by name, and their
# command lines, as CTest lists them.
function(consumer_tests names commands)
    execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N -V OUTPUT_VARIABLE listing
        COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" found_names "${listing}")
    string(REGEX MATCHALL "Test command: [^\n]*" found_commands "${listing}")
    set(${names} "${found_names}" PARENT_SCOPE)
    set(${commands} "${found_commands}" PARENT_SCOPE)
endfunction()

# expect_probe_runs(directly|emulated): the consumer's test runs the probe as
# it is (the build machine's, in a cross build), or the .exe under the emulator.
function(expect_probe_runs how)
    consumer_tests(names commands)
    if(how STREQUAL "directly" AND (NOT commands MATCHES "^Test command: [^ ].*/bin/strict-utf8-probe$"
            OR commands MATCHES "wine"))
        message(FATAL_ERROR "consumer: the build machine's probe does not run as it is: ${commands}")
    elseif(how STREQUAL "emulated" AND NOT commands MATCHES "wine.*strict-utf8-probe.exe")
        message(FATAL_ERROR "consumer: its test does not run the .exe under its emulator: ${commands}")
    endif()
    message(STATUS "consumer: its test runs the probe ${how}, as expected")
endfunction()
