# native_driver(PREFIX): process_test_driver, the native build's process driver
# that runs the cross-built programs; survey_tests, its tests of the survey but
# the fakes' (Faults/*), a filter a group, and glibc_only_tests, those that
# configure glibc; fake_rules, the fake's rules as tests/doubles/fake_rules.h
# names them, a test of the fakes' each (Faults/*/RULE); and the test PREFIX.native_build, the
# fixture native_build, which brings that build up to date first (configured
# too, where it is the native-tests preset's and not there yet), so that the
# cross build's tests need no step of their own before them.
function(native_driver prefix)
    set(process_test_driver ${STRICT_UTF8_PROBE_NATIVE_BUILD}/tests/process_test PARENT_SCOPE)
    set(rule_list ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../doubles/fake_rules.h)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rule_list})
    file(READ ${rule_list} rules)
    string(REGEX REPLACE "^.*#define FAKE_RULES\\(RULE\\)" "" rules "${rules}")
    string(REGEX MATCHALL "RULE\\([^,)]*," rules "${rules}")
    list(TRANSFORM rules REPLACE "^RULE\\((.*),$" "\\1")
    foreach(rule IN LISTS rules)
        if(NOT rule MATCHES "^[a-z0-9_]+$")
            message(FATAL_ERROR "${rule_list}: no rule's name: ${rule}")
        endif()
    endforeach()
    set(fake_rules ${rules} PARENT_SCOPE)
    set(survey_tests Conformance.* ConformanceFamilies.* Diagnostics/* Arguments/* LostOutput/*
        PARENT_SCOPE)
    # GCONV_PATH configures glibc's converters, which no other platform reads.
    set(glibc_only_tests
        "Conformance.LenientConverterConfiguration*:Conformance.ConverterThatCannotBeOpened*"
        PARENT_SCOPE)
    add_test(NAME ${prefix}.native_build COMMAND ${CMAKE_COMMAND}
        -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${STRICT_UTF8_PROBE_NATIVE_BUILD}
        -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/native_build.cmake)
    set_tests_properties(${prefix}.native_build PROPERTIES FIXTURES_SETUP native_build)
endfunction()
