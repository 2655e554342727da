# Writes what the survey built against the fake reports under the faithful rule,
# for the process tests that compare with it. A failed run leaves no report, so
# that no test reads an old one.
#   cmake -DPROGRAM=PATH [-DEMULATOR=COMMAND] -DOUTPUT=FILE -P write_faithful_report.cmake
file(REMOVE "${OUTPUT}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env FAKE_RULE=faithful ${EMULATOR} ${PROGRAM}
    OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "${PROGRAM}, with FAKE_RULE=faithful, exited with ${status}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
