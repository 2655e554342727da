# The cross-built programs, run under Wine by the native build's process driver.
# binutils' objdump, whose listing the .exe check reads (LLVM's differs).
find_program(STRICT_UTF8_PROBE_OBJDUMP i686-w64-mingw32-objdump REQUIRED)
set(check_exe ${CMAKE_COMMAND} -DOBJDUMP=${STRICT_UTF8_PROBE_OBJDUMP} -DWINDRES=${CMAKE_RC_COMPILER}
    -DIMPORTS=${CMAKE_CURRENT_SOURCE_DIR}/windows/imports.txt -DVERSION=${PROJECT_VERSION})
foreach(program IN LISTS STRICT_UTF8_PROBE_PROGRAMS)
    add_test(NAME windows.${program}_standalone_console_program COMMAND ${check_exe}
        -DEXE=$<TARGET_FILE:${program}> -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_exe.cmake)
endforeach()

# The check itself, on a program that imports a function Windows XP lacks, and
# on the probe's source linked without the XP marking.
add_executable(imports-vista-function windows/imports_vista_function.cpp)
target_compile_definitions(imports-vista-function PRIVATE _WIN32_WINNT=0x0600)
target_link_options(imports-vista-function PRIVATE -static)
target_link_libraries(imports-vista-function PRIVATE strict_utf8_probe_xp_image)
add_test(NAME windows.exe_check_refuses_a_vista_import COMMAND ${check_exe}
    -DEXE=$<TARGET_FILE:imports-vista-function> -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_exe.cmake)
set_tests_properties(windows.exe_check_refuses_a_vista_import PROPERTIES
    PASS_REGULAR_EXPRESSION "\n +KERNEL32.dll GetTickCount64\n")
add_executable(probe-without-xp-mark ${PROJECT_SOURCE_DIR}/src/${strict-utf8-probe_entry})
target_include_directories(probe-without-xp-mark PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_features(probe-without-xp-mark PRIVATE cxx_std_20)
target_link_options(probe-without-xp-mark PRIVATE -static)
add_test(NAME windows.exe_check_refuses_an_unmarked_build COMMAND ${check_exe}
    -DEXE=$<TARGET_FILE:probe-without-xp-mark> -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_exe.cmake)
set_tests_properties(windows.exe_check_refuses_an_unmarked_build PROPERTIES
    PASS_REGULAR_EXPRESSION "OSystem version [0-9.]+, not Windows XP's 5.1")

add_test(NAME windows.windres_leaves_no_temporary_files COMMAND ${CMAKE_COMMAND}
    -DBUILD=${PROJECT_BINARY_DIR} -DTARGET=strict-utf8-probe-resources
    -DOBJECT=$<TARGET_OBJECTS:strict-utf8-probe-resources>
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/windres-tmpdir
    -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_windres_temporary.cmake)

# The toolchain stamps the .exe from SOURCE_DATE_EPOCH.
add_test(NAME windows.exe_stamped_from_source_date_epoch COMMAND ${CMAKE_COMMAND}
    -DSOURCE=${PROJECT_SOURCE_DIR} -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/stamped -DSTAMP=1700000000
    -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_stamp.cmake)

add_test(NAME windows.resources_keep_quotes_and_letters COMMAND ${CMAKE_COMMAND}
    -DWINDRES=${CMAKE_RC_COMPILER} -DMODULES=${PROJECT_SOURCE_DIR}/cmake
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/resources -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_resources.cmake)

if(NOT STRICT_UTF8_PROBE_NATIVE_BUILD)
    message(STATUS "Windows tests left out: STRICT_UTF8_PROBE_NATIVE_BUILD is not set")
    return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../driver/native_driver.cmake)
native_driver(windows)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "The Windows tests run under Wine, which is not installed")
endif()
find_program(STRICT_UTF8_PROBE_WINEBOOT wineboot REQUIRED)
find_program(STRICT_UTF8_PROBE_WINESERVER wineserver REQUIRED)

# A Wine prefix of this build's own, made once. Without Mono and Gecko Wine asks
# no questions; with its debug channels off it writes nothing of its own. It
# maps file names to Windows' by the POSIX locale: without a UTF-8 one it cannot
# open a path outside ASCII.
set(wine_prefix ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix)
set(wine_environment WINEPREFIX=${wine_prefix} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    LC_ALL=C.UTF-8)
add_custom_command(OUTPUT ${wine_prefix}/made
    COMMAND ${CMAKE_COMMAND} -E env ${wine_environment} ${STRICT_UTF8_PROBE_WINEBOOT} --init
    # The server writes the registry out as it exits.
    COMMAND ${CMAKE_COMMAND} -E env ${wine_environment} ${STRICT_UTF8_PROBE_WINESERVER} --wait
    COMMAND ${CMAKE_COMMAND} -E touch ${wine_prefix}/made
    COMMENT "Making the Wine prefix"
    VERBATIM)
add_custom_target(wine_prefix ALL DEPENDS ${wine_prefix}/made)

set(driver_arguments --line-end=crlf)
foreach(part IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND driver_arguments --emulator=${part})
endforeach()
foreach(variable WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL HOME)
    list(APPEND driver_arguments --pass-env=${variable})
endforeach()

# Surroundings that Wine cannot give a Windows program faithfully, left out, each
# for its reason. Every one left in is run with the fake answering NG as well,
# so that each is seen to tell NG from OK.
set(left_out
    # A file-size limit is POSIX's alone, and fatal to Wine itself.
    stdout_over_file_size_limit
    # A non-blocking pipe is POSIX's alone, and stalls Wine.
    stdout_full_non_blocking_pipe
    # On a terminal Wine plays a console, whose screen updates come with escape
    # sequences of its own.
    stdout_terminal
    # With standard input and output closed Wine puts its server's socket on
    # descriptor 1: the line goes into it and Wine ends the process with status
    # 0, whatever the verdict.
    everything_closed
    # Wine takes its file-name encoding from this locale, which the machine has
    # not got: it falls back to ASCII and cannot open a path outside it.
    japanese_shift_jis_locale)
list(TRANSFORM left_out PREPEND "*/")
list(JOIN left_out ":" left_out)
add_test(NAME windows.probe COMMAND ${process_test_driver} ${driver_arguments}
    --probe=$<TARGET_FILE:strict-utf8-probe> --fake=$<TARGET_FILE:probe-with-fake-platform>
    --gtest_filter=Surroundings/*:-${left_out})
add_test(NAME windows.probe_on_fake_platform COMMAND ${process_test_driver} ${driver_arguments}
    --fake=$<TARGET_FILE:probe-with-fake-platform> --gtest_filter=Answers/*)
# Wine 8.0 fills a buffer that ends inside a surrogate pair with its first half
# and succeeds: the lines that fault reaches may say so (a later Wine fixed it),
# and every other must be ok. Left out: GCONV_PATH configures glibc's
# converters, which Windows' do not read; and of the fake's faults, which the
# native build runs each, those that meet no part of the survey that a 32-bit
# Windows build does otherwise (its arithmetic, addresses, random sample,
# capacities, long texts and the calls' order).
set(faults_under_wine faithful surrogates half_pair_when_short state_from_previous_call
    unaligned_prologue_lenient lenient_when_short pair_across_chunks_swapped
    surrogates_after_64_multibyte
    # The unreadable page (VirtualProtect) and the Bail out! its read ends the survey with;
    # the read-only view of a file mapping, whose write ends it likewise.
    reads_past_length sentinel_over_last_byte
    # The calls on another code page just before.
    converter_cached_by_flags
    # Calls on fresh threads (CreateThread), and outputs at every alignment.
    first_call_of_thread_structure_only flags_from_first_call aligned_store_below_output)
# Against the platform, a test a group, and against the fakes, a test a rule:
# they run side by side.
set(faithful_report_file ${CMAKE_CURRENT_BINARY_DIR}/faithful-report.tap)
faithful_report(windows.faithful_fake_report ${faithful_report_file}
    ${CMAKE_CROSSCOMPILING_EMULATOR})
set(survey ${process_test_driver} ${driver_arguments}
    --conformance=$<TARGET_FILE:strict-utf8-conformance>
    --conformance-fake=$<TARGET_FILE:conformance-with-fake-platform>
    --faithful-output=${faithful_report_file})
set(survey_runs "")
foreach(tests IN LISTS survey_tests)
    string(REGEX REPLACE "[./].*" "" group ${tests})
    add_test(NAME windows.conformance.${group} COMMAND ${survey} --known-faults=half_pair_when_short
        --gtest_filter=${tests}:-${glibc_only_tests})
    list(APPEND survey_runs windows.conformance.${group})
endforeach()
foreach(rule IN LISTS faults_under_wine)
    if(NOT rule IN_LIST fake_rules)
        message(FATAL_ERROR "faults_under_wine: tests/doubles/fake_rules.h has no rule ${rule}")
    endif()
    add_test(NAME windows.conformance_against_fakes.${rule} COMMAND ${survey}
        --gtest_filter=Faults/*/${rule})
    list(APPEND survey_runs windows.conformance_against_fakes.${rule})
endforeach()
# prove hands its command to a shell: a bare name, from the program's folder. A
# faithful platform, which Wine is not quite, must read as a pass.
add_test(NAME windows.conformance_prove_reads_a_pass
    COMMAND ${STRICT_UTF8_PROBE_PROVE} --exec ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE_NAME:conformance-with-fake-platform>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:conformance-with-fake-platform>)

# Another CMake project, cross-compiling for Windows, taking the probe in:
# from the checkout; given the native install, with and without an emulator,
# and as a C project; for arm64 under qemu; and one prefix with both installs.
set(work ${CMAKE_CURRENT_BINARY_DIR}/consumers)
set(cross -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
consumer_test(fetch_content_for_windows fetch_content CHECKED ENVIRONMENT ${wine_environment}
    OPTIONS ${cross} -DSTRICT_UTF8_PROBE_SOURCE=${PROJECT_SOURCE_DIR}
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DEXPECT_ANSWER=TRUE
    CHECK -DWINDOWS=ON SAYS "${check_says} - yes")
consumer_install(native_prefix ${work}/native ${STRICT_UTF8_PROBE_NATIVE_BUILD})
set_tests_properties(consumer.native_prefix PROPERTIES FIXTURES_REQUIRED native_build)
consumer_cross_test(check_when_cross_compiling ${work}/native consumer.native_prefix
    ${CMAKE_TOOLCHAIN_FILE} ${wine_environment})
consumer_test(check_when_cross_compiling_without_emulator without_emulator
    FIXTURES consumer.native_prefix OPTIONS ${cross} -DCMAKE_PREFIX_PATH=${work}/native -DEXPECT_ANSWER=
    SAYS "${check_says} - cannot tell: cross-compiling, and no CMAKE_CROSSCOMPILING_EMULATOR runs the target's programs; give the answer with -DSTRICT_UTF8_CONVERSION_REFUSES_NON_UTF8=TRUE or -DSTRICT_UTF8_CONVERSION_REFUSES_NON_UTF8=FALSE")
consumer_test(check_of_a_c_project_needs_cxx c_only FIXTURES consumer.native_prefix
    OPTIONS ${cross} -DCMAKE_PREFIX_PATH=${work}/native -DCMAKE_C_COMPILER=i686-w64-mingw32-gcc-win32
    REFUSED "strict_utf8_probe_check: CXX needs to be enabled before use"
    NEVER_SAYS "Checking whether strict UTF-8")
# For another Debian architecture: arm64, under qemu-aarch64, which hands the
# environment to the target's C library.
set(arm64 -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/debian-cross.cmake
    -DSTRICT_UTF8_PROBE_DEBIAN_ARCH=arm64 -DCMAKE_PREFIX_PATH=${work}/native
    -DEXPECT_PROBE=${work}/native/bin/strict-utf8-probe)
consumer_test(check_when_cross_compiling_for_arm64 find_package FIXTURES consumer.native_prefix
    OPTIONS ${arm64} -DEXPECT_ANSWER=TRUE SAYS "${check_says} - yes")
consumer_test(check_when_cross_compiling_for_arm64_lenient find_package
    FIXTURES consumer.native_prefix ENVIRONMENT ${consumer_lenient}
    OPTIONS ${arm64} -DEXPECT_ANSWER=FALSE SAYS "${check_says} - no")
# A native build refuses the Windows install alone; given both, each build
# takes the programs that run for it.
consumer_install(windows_prefix ${work}/windows ${PROJECT_BINARY_DIR})
consumer_test(windows_package_refused_natively find_package FIXTURES consumer.windows_prefix
    OPTIONS -DCMAKE_PREFIX_PATH=${work}/windows
    REFUSED "its programs are for Windows (x86); this build runs on Linux (x86_64)")
consumer_install(both_prefix ${work}/both ${PROJECT_BINARY_DIR} ${STRICT_UTF8_PROBE_NATIVE_BUILD})
set_tests_properties(consumer.both_prefix PROPERTIES FIXTURES_REQUIRED native_build)
consumer_test(prefix_with_both_installs_native find_package CHECKED FIXTURES consumer.both_prefix
    OPTIONS -DCMAKE_PREFIX_PATH=${work}/both -DCMAKE_BUILD_TYPE=MinSizeRel -DEXPECT_ANSWER=TRUE
        -DEXPECT_PROBE=${work}/both/bin/strict-utf8-probe
    CHECK -DTESTS=pass "-DLOGGED=exited 0, having written:" SAYS "${check_says} - yes")
consumer_test(prefix_with_both_installs_cross find_package CHECKED FIXTURES consumer.both_prefix
    ENVIRONMENT ${wine_environment}
    OPTIONS ${cross} -DCMAKE_PREFIX_PATH=${work}/both -DEXPECT_ANSWER=TRUE
        -DEXPECT_PROBE=${work}/both/bin/strict-utf8-probe.exe
    CHECK -DTESTS=pass -DRUNS=emulated "-DLOGGED=exited 0, having written:"
    SAYS "${check_says} - yes")

set_tests_properties(windows.probe windows.probe_on_fake_platform ${survey_runs}
    windows.faithful_fake_report windows.conformance_prove_reads_a_pass
    PROPERTIES ENVIRONMENT "${wine_environment}")
set_tests_properties(windows.probe windows.probe_on_fake_platform
    PROPERTIES FIXTURES_REQUIRED native_build)
set_tests_properties(${survey_runs} PROPERTIES FIXTURES_REQUIRED "native_build;faithful_report")
set_property(TEST windows.conformance_prove_reads_a_pass APPEND PROPERTY ENVIRONMENT
    FAKE_RULE=faithful)

