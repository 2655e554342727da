# strict_utf8_probe_check(<result-variable>)
#
# Asks, as the probe does, whether strict UTF-8 conversion on the target refuses
# text that is not UTF-8, and caches TRUE or FALSE in <result-variable>, once per
# build folder, saying so in the manner of CMake's own checks. It never takes
# the build machine's answer for the target's: when cross-compiling it builds
# the probe for the target and runs it under CMAKE_CROSSCOMPILING_EMULATOR, and
# without an emulator says that it cannot tell and leaves the variable unset.
include_guard(GLOBAL)

function(strict_utf8_probe_check result)
    if(DEFINED CACHE{${result}})
        return()
    endif()
    message(CHECK_START "Checking whether strict UTF-8 conversion refuses text that is not UTF-8")
    if(CMAKE_CROSSCOMPILING)
        if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
            message(CHECK_FAIL "cannot tell: cross-compiling, and no CMAKE_CROSSCOMPILING_EMULATOR runs the target's programs")
            return()
        endif()
        set(source ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/probe-source)
        set(sources ${source}/main.cpp)
        set(link_options "")
        set(libraries "")
        if(WIN32)
            if(MINGW)
                # Standalone, so that the emulator needs none of the compiler's DLLs.
                set(link_options -static)
            endif()
        else()
            find_package(Iconv REQUIRED)
            list(APPEND sources ${source}/posix/multibyte_to_wide_char.cpp)
            set(libraries Iconv::Iconv)
        endif()
        try_run(status built SOURCES ${sources} NO_CACHE
            CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${source}"
            CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
            LINK_OPTIONS ${link_options} LINK_LIBRARIES ${libraries}
            COMPILE_OUTPUT_VARIABLE compiled RUN_OUTPUT_STDOUT_VARIABLE output)
        if(NOT built)
            message(CHECK_FAIL "cannot tell: the probe does not build for the target")
            message(VERBOSE "${compiled}")
            return()
        endif()
    else()
        get_target_property(probe strict-utf8-probe::strict-utf8-probe LOCATION)
        execute_process(COMMAND ${probe} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_QUIET)
    endif()

    string(STRIP "${output}" verdict)
    set(description "Whether strict UTF-8 conversion refuses text that is not UTF-8 (strict_utf8_probe_check)")
    if(verdict STREQUAL "OK" AND status EQUAL 0)
        set(${result} TRUE CACHE BOOL "${description}")
        message(CHECK_PASS "yes")
    elseif(verdict STREQUAL "NG" AND NOT status EQUAL 0)
        set(${result} FALSE CACHE BOOL "${description}")
        message(CHECK_PASS "no")
    else()
        message(CHECK_FAIL "cannot tell: the probe said '${verdict}' with status ${status}")
    endif()
endfunction()
