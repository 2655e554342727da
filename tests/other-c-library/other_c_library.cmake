# The programs built against another C library for this machine (musl, by
# cmake/toolchains/x86_64-linux-musl.cmake), statically, run by the native build's process
# driver in every surrounding it gives, against the platform and against the
# fakes. Left out: GCONV_PATH, which configures glibc's converters alone.
if(NOT STRICT_UTF8_PROBE_NATIVE_BUILD)
    message(STATUS "Tests of the ${STRICT_UTF8_PROBE_C_LIBRARY} build left out: STRICT_UTF8_PROBE_NATIVE_BUILD is not set")
    return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../driver/native_driver.cmake)
native_driver(${STRICT_UTF8_PROBE_C_LIBRARY})
set(library ${STRICT_UTF8_PROBE_C_LIBRARY})

add_test(NAME ${library}.probe COMMAND ${process_test_driver}
    --probe=$<TARGET_FILE:strict-utf8-probe> --fake=$<TARGET_FILE:probe-with-fake-platform>
    --gtest_filter=Surroundings/*:Answers/*)
# The survey names the C library's iconv, the wchar_t decoding the layer takes there,
# and the UTF-16 in the host's order it encodes from.
# Against the platform, a test a group, and against the fakes, a test a rule:
# they run side by side.
set(faithful_report_file ${CMAKE_CURRENT_BINARY_DIR}/faithful-report.tap)
faithful_report(${library}.faithful_fake_report ${faithful_report_file})
set(survey ${process_test_driver} --conformance=$<TARGET_FILE:strict-utf8-conformance>
    --conformance-fake=$<TARGET_FILE:conformance-with-fake-platform>
    --faithful-output=${faithful_report_file})
set(survey_runs "")
foreach(tests IN LISTS survey_tests)
    string(REGEX REPLACE "[./].*" "" group ${tests})
    add_test(NAME ${library}.conformance.${group} COMMAND ${survey}
        "--platform=# platform: the C library's iconv(3), decoding: WCHAR_T, encoding: UTF-16LE"
        --gtest_filter=${tests}:-${glibc_only_tests})
    list(APPEND survey_runs ${library}.conformance.${group})
endforeach()
foreach(rule IN LISTS fake_rules)
    add_test(NAME ${library}.conformance_against_fakes.${rule} COMMAND ${survey}
        --gtest_filter=Faults/*/${rule})
    list(APPEND survey_runs ${library}.conformance_against_fakes.${rule})
endforeach()
add_test(NAME ${library}.conformance_prove_reads_a_pass
    COMMAND ${STRICT_UTF8_PROBE_PROVE} --exec "" ./$<TARGET_FILE_NAME:strict-utf8-conformance>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:strict-utf8-conformance>)
set_tests_properties(${library}.probe PROPERTIES FIXTURES_REQUIRED native_build)
set_tests_properties(${survey_runs} PROPERTIES FIXTURES_REQUIRED "native_build;faithful_report")

# Linked statically against the other C library: no glibc symbol version, no shared library.
find_program(STRICT_UTF8_PROBE_READELF readelf REQUIRED)
foreach(program IN LISTS STRICT_UTF8_PROBE_PROGRAMS)
    add_test(NAME ${library}.${program}_static_without_glibc COMMAND ${CMAKE_COMMAND}
        -DREADELF=${STRICT_UTF8_PROBE_READELF} -DPROGRAM=$<TARGET_FILE:${program}>
        -P ${CMAKE_CURRENT_LIST_DIR}/check_static.cmake)
endforeach()
