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

# test_commands(OUT): the command lines of the consumer's tests, as CTest shows them.
function(test_commands out)
    execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N -V OUTPUT_VARIABLE listing
        COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "Test command: [^\n]*" commands "${listing}")
    set(${out} "${commands}" PARENT_SCOPE)
endfunction()
