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
# The survey names the C library's iconv, and the wchar_t decoding the layer takes there.
# Against the platform, and against the fakes: two tests, which run side by side.
add_test(NAME ${library}.conformance COMMAND ${process_test_driver}
    --conformance=$<TARGET_FILE:strict-utf8-conformance>
    --conformance-fake=$<TARGET_FILE:conformance-with-fake-platform>
    "--platform=# platform: the C library's iconv(3), decoding: WCHAR_T"
    --gtest_filter=${survey_tests}:-${glibc_only_tests})
add_test(NAME ${library}.conformance_against_fakes COMMAND ${process_test_driver}
    --conformance=$<TARGET_FILE:strict-utf8-conformance>
    --conformance-fake=$<TARGET_FILE:conformance-with-fake-platform>
    --gtest_filter=Faults/*)
add_test(NAME ${library}.conformance_prove_reads_a_pass
    COMMAND ${STRICT_UTF8_PROBE_PROVE} --exec "" ./$<TARGET_FILE_NAME:strict-utf8-conformance>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:strict-utf8-conformance>)
set_tests_properties(${library}.probe ${library}.conformance ${library}.conformance_against_fakes
    PROPERTIES FIXTURES_REQUIRED native_build)

# Linked statically against the other C library: no glibc symbol version, no shared library.
find_program(STRICT_UTF8_PROBE_READELF readelf REQUIRED)
foreach(program IN LISTS STRICT_UTF8_PROBE_PROGRAMS)
    add_test(NAME ${library}.${program}_static_without_glibc COMMAND ${CMAKE_COMMAND}
        -DREADELF=${STRICT_UTF8_PROBE_READELF} -DPROGRAM=$<TARGET_FILE:${program}>
        -P ${CMAKE_CURRENT_LIST_DIR}/check_static.cmake)
endforeach()
