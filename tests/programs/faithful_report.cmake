# faithful_report(TEST FILE [EMULATOR...]): the test TEST, which sets up the
# fixture faithful_report: it writes to FILE what the survey built against the
# fake reports under the faithful rule, run by EMULATOR where one is given. The
# process tests that compare a report with it read FILE (--faithful-output),
# rather than each running the survey again.
function(faithful_report test file)
    add_test(NAME ${test} COMMAND ${CMAKE_COMMAND}
        -DPROGRAM=$<TARGET_FILE:conformance-with-fake-platform> "-DEMULATOR=${ARGN}"
        -DOUTPUT=${file} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/write_faithful_report.cmake)
    set_tests_properties(${test} PROPERTIES FIXTURES_SETUP faithful_report)
endfunction()
