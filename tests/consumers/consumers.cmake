# Another CMake project taking the probe in: each scenario a small project in
# this folder, configured afresh, built and, where it has a check.cmake,
# checked after the build, by `ctest --build-and-test`. That ctest is the one
# on PATH when the test runs, and its CMake is the consumer's: the
# consumers-newest-cmake leg puts the newest release first.
set(consumers ${CMAKE_CURRENT_LIST_DIR})

# consumer_phrase(OUT TEXT...): a regular expression for TEXT, however CMake
# wraps it, the phrases one after another.
function(consumer_phrase out)
    set(phrases "")
    foreach(text IN LISTS ARGN)
        string(REGEX REPLACE "([][\\^$.|?*+(){}])" "\\\\\\1" text "${text}")
        string(REPLACE " " "[ \n]+" text "${text}")
        list(APPEND phrases "${text}")
    endforeach()
    list(JOIN phrases ".*" phrases)
    set(${out} "${phrases}" PARENT_SCOPE)
endfunction()

# The check's status line, with its answer, for STRICT_UTF8_CONVERSION_REFUSES_NON_UTF8.
set(check_says "Checking whether strict UTF-8 conversion refuses text that is not UTF-8 (STRICT_UTF8_CONVERSION_REFUSES_NON_UTF8)")
# A platform made lenient: glibc configured so that UTF-8 is ISO-8859-1.
set(consumer_lenient GCONV_PATH=${CMAKE_CURRENT_LIST_DIR}/../fixtures/lenient-gconv)
# A platform that cannot be asked: glibc configured so that UTF-8 cannot be opened.
set(consumer_unaskable GCONV_PATH=${CMAKE_CURRENT_LIST_DIR}/../fixtures/broken-gconv)
# The reason the probe gives there, as the check's status line says it.
set(consumer_unasked "the platform could not be asked: error 87 (ERROR_INVALID_PARAMETER)")
# What the last step prints where every step before it succeeded.
set(consumer_done "consumer: every step as expected")

# consumer_test(NAME SCENARIO [CHECKED] [OPTIONS -DVAR=VALUE...] [CHECK -DVAR=VALUE...]
#               [SAYS TEXT...] [REFUSED TEXT...] [NEVER_SAYS TEXT]
#               [ENVIRONMENT VAR=VALUE...] [FIXTURES NAME...])
# The test consumer.NAME: the project SCENARIO configured with OPTIONS, built,
# and where CHECKED, checked by its check.cmake given CHECK. It passes where
# every step succeeds and the output holds the texts SAYS, in order; or, with
# REFUSED, where the configure is refused saying those texts. NEVER_SAYS fails
# it wherever the output holds that text.
function(consumer_test name scenario)
    cmake_parse_arguments(PARSE_ARGV 2 arg "CHECKED" "NEVER_SAYS"
        "OPTIONS;CHECK;SAYS;REFUSED;ENVIRONMENT;FIXTURES")
    set(last_step ${CMAKE_COMMAND} -E echo "${consumer_done}")
    if(arg_CHECKED)
        # cmake from PATH, as ctest.
        set(last_step cmake ${arg_CHECK} "-DDONE=${consumer_done}"
            -P ${consumers}/${scenario}/check.cmake)
    endif()
    add_test(NAME consumer.${name}
        COMMAND ctest --build-and-test ${consumers}/${scenario}
            ${CMAKE_CURRENT_BINARY_DIR}/consumers/${name}
            --build-generator Ninja --build-options --fresh ${arg_OPTIONS}
            --test-command ${last_step})
    if(arg_REFUSED)
        consumer_phrase(expected ${arg_REFUSED})
    else()
        consumer_phrase(expected ${arg_SAYS} "${consumer_done}")
        # The echo shows its text as it starts: what passes is the text alone on a line.
        string(APPEND expected "\n")
    endif()
    set_tests_properties(consumer.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
    if(arg_NEVER_SAYS)
        consumer_phrase(never "${arg_NEVER_SAYS}")
        set_tests_properties(consumer.${name} PROPERTIES FAIL_REGULAR_EXPRESSION "${never}")
    endif()
    if(arg_ENVIRONMENT)
        set_tests_properties(consumer.${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
    if(arg_FIXTURES)
        set_tests_properties(consumer.${name} PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES}")
    endif()
endfunction()

# consumer_install(NAME PREFIX BUILD... [COMPONENT NAME]): the fixture
# consumer.NAME, each BUILD installed into PREFIX in turn (the component named,
# or all), PREFIX made anew.
function(consumer_install name prefix)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "COMPONENT" "")
    add_test(NAME consumer.${name} COMMAND ${CMAKE_COMMAND} "-DBUILDS=${arg_UNPARSED_ARGUMENTS}"
        -DPREFIX=${prefix} -DCOMPONENT=${arg_COMPONENT} -P ${consumers}/install.cmake)
    set_tests_properties(consumer.${name} PROPERTIES FIXTURES_SETUP consumer.${name})
endfunction()

# consumer_tests_of_package(TAG PREFIX FIXTURE): the package installed at
# PREFIX (by the fixture FIXTURE) as a native build takes it, in the tests
# consumer.TAG_*: found, the check says yes, once, and logs what the probe
# said, and the imported probe runs; with a lenient platform the check says no
# and the test fails; with one that cannot be asked, the same, with the reason
# on the status line and the probe's line of it in the log; from a
# subdirectory; two checks; silenced; an answer given kept; 2.0 and unknown
# components refused, the programs its components; a project of no language.
function(consumer_tests_of_package tag prefix fixture)
    set(find -DCMAKE_PREFIX_PATH=${prefix} -DEXPECT_PROBE=${prefix}/bin/strict-utf8-probe)
    list(JOIN STRICT_UTF8_PROBE_PROGRAMS ", " programs)
    consumer_test(${tag}_find_package find_package CHECKED FIXTURES ${fixture}
        OPTIONS ${find} -DEXPECT_ANSWER=TRUE
        CHECK -DTESTS=pass "-DLOGGED=exited 0, having written:" SAYS "${check_says} - yes")
    consumer_test(${tag}_find_package_lenient find_package CHECKED FIXTURES ${fixture}
        OPTIONS ${find} -DEXPECT_ANSWER=FALSE ENVIRONMENT ${consumer_lenient}
        CHECK -DTESTS=fail "-DLOGGED=exited 255, having written:" SAYS "${check_says} - no"
        NEVER_SAYS "the platform could not be asked")
    consumer_test(${tag}_find_package_unaskable find_package CHECKED FIXTURES ${fixture}
        OPTIONS ${find} -DEXPECT_ANSWER=FALSE ENVIRONMENT ${consumer_unaskable}
        CHECK -DTESTS=fail "-DLOGGED=strict-utf8-probe: ${consumer_unasked}"
        SAYS "${check_says} - no: ${consumer_unasked}")
    consumer_test(${tag}_find_in_subdirectory find_in_subdirectory FIXTURES ${fixture}
        OPTIONS ${find} -DEXPECT_ANSWER=TRUE SAYS "${check_says} - yes")
    consumer_test(${tag}_two_checks two_checks FIXTURES ${fixture} OPTIONS ${find} -DEXPECT_ANSWER=TRUE
        SAYS "(FIRST_CHECK) - yes" "(SECOND_CHECK) - yes")
    consumer_test(${tag}_check_quiet find_package FIXTURES ${fixture}
        OPTIONS ${find} -DEXPECT_ANSWER=TRUE -DCMAKE_REQUIRED_QUIET=ON
        NEVER_SAYS "Checking whether strict UTF-8")
    consumer_test(${tag}_check_answer_given find_package FIXTURES ${fixture}
        ENVIRONMENT ${consumer_lenient}
        OPTIONS ${find} -DEXPECT_ANSWER=TRUE -DSTRICT_UTF8_CONVERSION_REFUSES_NON_UTF8=TRUE
        NEVER_SAYS "Checking whether strict UTF-8")
    consumer_test(${tag}_version_2_refused version_2 FIXTURES ${fixture} OPTIONS ${find}
        REFUSED "compatible with requested version \"2.0\"")
    consumer_test(${tag}_components components FIXTURES ${fixture} OPTIONS ${find})
    consumer_test(${tag}_unknown_components_refused unknown_components FIXTURES ${fixture}
        OPTIONS ${find}
        REFUSED "it has no component 'no-such', 'none-either'; its components are its programs: ${programs}")
    consumer_test(${tag}_no_languages no_languages FIXTURES ${fixture} OPTIONS ${find}
        -DEXPECT_ANSWER=TRUE SAYS "${check_says} - yes")
endfunction()

# consumer_cross_test(NAME PREFIX FIXTURE TOOLCHAIN ENVIRONMENT...): a MinGW
# cross build given the Linux package at PREFIX, on a lenient build machine:
# the check asks the target, by the probe built for it; the test runs the
# build machine's probe as it is, and fails.
function(consumer_cross_test name prefix fixture toolchain)
    consumer_test(${name} find_package CHECKED FIXTURES ${fixture}
        OPTIONS -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_PREFIX_PATH=${prefix}
            -DEXPECT_PROBE=${prefix}/bin/strict-utf8-probe -DEXPECT_ANSWER=TRUE
        ENVIRONMENT ${ARGN} ${consumer_lenient}
        CHECK -DTESTS=fail -DRUNS=directly "-DLOGGED=the probe built for the target exited 0"
        SAYS "${check_says} - yes")
endfunction()

# consumer_unpack(NAME ARCHIVE FOLDER FIXTURE): the fixture consumer.NAME,
# ARCHIVE (a .zip or a .deb, which FIXTURE makes) unpacked alone into FOLDER.
function(consumer_unpack name archive folder fixture)
    add_test(NAME consumer.${name} COMMAND ${CMAKE_COMMAND} -DARCHIVE=${archive} -DFOLDER=${folder}
        -P ${consumers}/unpack.cmake)
    set_tests_properties(consumer.${name} PROPERTIES FIXTURES_SETUP consumer.${name}
        FIXTURES_REQUIRED ${fixture} ENVIRONMENT LC_ALL=C.UTF-8)
endfunction()
