# strict_utf8_probe_check(<result-variable>)
#
# Asks, as the probe does, whether strict UTF-8 conversion on the target refuses
# text that is not UTF-8, and caches TRUE or FALSE in <result-variable>, in the
# manner of CMake's own checks: the status line names the variable and
# CMAKE_REQUIRED_QUIET silences it; a variable already defined, normal or
# cached, is kept and nothing runs; what the probe said goes to CMake's log.
# A probe that could not ask the platform answers FALSE, and the status line
# gives the reason it wrote.
# It never takes the build machine's answer for the target's: it runs an
# installed probe only where that is the target's, and otherwise builds the
# probe's source for the target (CXX must be enabled) and runs it, under
# CMAKE_CROSSCOMPILING_EMULATOR when cross-compiling. Without an emulator it
# says that it cannot tell and leaves the variable unset.
#
# Included by the project (add_subdirectory, FetchContent) and by its installed
# CMake package alike.

include_guard(GLOBAL)
# Functions keep the policies in force where they are defined: this file's own.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25...4.3)

# The platform layer of a POSIX program, below src/ (the package's
# probe-source/): MultiByteToWideChar and WideCharToMultiByte over iconv(3),
# and failed writes made to return errors as on Windows. On Windows KERNEL32
# is the layer. The build, the install and the check all take it from here.
function(strict_utf8_probe_posix_layer out)
    set(${out} posix/conversions.cpp posix/failed_writes_return_errors.cpp PARENT_SCOPE)
endfunction()

# Of the installs whose programs lie beside this file's package, the one whose
# programs can run for this build: the target's, or else the build machine's.
# Sets <out>_folder (empty where none can), <out>_suffix, <out>_for_target,
# <out>_programs (the programs' names, which every install of one version
# shares), and <out>_reason, which says why none can.
function(_strict_utf8_probe_installed out)
    file(GLOB installs "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/strict-utf8-probe-programs-*.cmake")
    set(folder "")
    set(for_target FALSE)
    set(suffix "")
    set(seen "")
    set(programs "")
    foreach(install IN LISTS installs)
        include(${install})
        set(programs ${strict_utf8_probe_programs})
        set(system ${strict_utf8_probe_system})
        # 32-bit x86 Windows programs run on any Windows; others on their own processor.
        if(system STREQUAL "Windows")
            string(COMPARE EQUAL "${CMAKE_SYSTEM_NAME}" "Windows" runs_on_target)
            string(COMPARE EQUAL "${CMAKE_HOST_SYSTEM_NAME}" "Windows" runs_on_host)
        else()
            set(runs_on_target FALSE)
            set(runs_on_host FALSE)
            if(system STREQUAL CMAKE_SYSTEM_NAME AND
                    strict_utf8_probe_processor STREQUAL CMAKE_SYSTEM_PROCESSOR)
                set(runs_on_target TRUE)
            endif()
            if(system STREQUAL CMAKE_HOST_SYSTEM_NAME AND
                    strict_utf8_probe_processor STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
                set(runs_on_host TRUE)
            endif()
        endif()
        list(APPEND seen "${system} (${strict_utf8_probe_processor})")
        if(runs_on_target OR (runs_on_host AND NOT folder))
            set(folder ${strict_utf8_probe_folder})
            set(suffix "${strict_utf8_probe_suffix}")
            set(for_target ${runs_on_target})
        endif()
    endforeach()
    set(build "this build runs on ${CMAKE_HOST_SYSTEM_NAME} (${CMAKE_HOST_SYSTEM_PROCESSOR})")
    if(CMAKE_CROSSCOMPILING)
        string(APPEND build " for ${CMAKE_SYSTEM_NAME} (${CMAKE_SYSTEM_PROCESSOR})")
    endif()
    if(seen)
        list(JOIN seen " and " seen)
        set(reason "its programs are for ${seen}; ${build}")
    else()
        set(reason "no programs of it are installed beside ${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
    endif()
    set(${out}_folder "${folder}" PARENT_SCOPE)
    set(${out}_programs "${programs}" PARENT_SCOPE)
    set(${out}_suffix "${suffix}" PARENT_SCOPE)
    set(${out}_for_target ${for_target} PARENT_SCOPE)
    set(${out}_reason "${reason}" PARENT_SCOPE)
endfunction()

# The probe's sources, which the build and the install lay out alike.
function(_strict_utf8_probe_sources out)
    set(source ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/probe-source)
    if(NOT EXISTS ${source})
        set(source ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src)
    endif()
    set(${out} ${source} PARENT_SCOPE)
endfunction()

function(_strict_utf8_probe_log text)
    if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.26)
        message(CONFIGURE_LOG "${text}")
    else()
        file(APPEND "${CMAKE_BINARY_DIR}${CMAKE_FILES_DIRECTORY}/CMakeOutput.log" "${text}\n")
    endif()
endfunction()

# Logs a run of the probe, RAN saying which: its status and what it wrote, on
# standard error too where it wrote anything there.
function(_strict_utf8_probe_log_run ran status output errors)
    set(text "${ran} exited ${status}, having written:\n${output}")
    if(NOT errors STREQUAL "")
        if(NOT text MATCHES "\n$")
            string(APPEND text "\n")
        endif()
        string(APPEND text "and on standard error:\n${errors}")
    endif()
    _strict_utf8_probe_log("${text}")
endfunction()

function(strict_utf8_probe_check result)
    if(CMAKE_SCRIPT_MODE_FILE)
        message(FATAL_ERROR "strict_utf8_probe_check() checks a build's target: it cannot run "
            "in script mode (cmake -P)")
    endif()
    if(DEFINED ${result})
        return()
    endif()
    _strict_utf8_probe_installed(installed)
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    if(NOT installed_for_target AND NOT CXX IN_LIST languages)
        message(SEND_ERROR "strict_utf8_probe_check: CXX needs to be enabled before use: it "
            "builds the probe for the target")
        return()
    endif()

    set(check "whether strict UTF-8 conversion refuses text that is not UTF-8 (${result})")
    if(NOT CMAKE_REQUIRED_QUIET)
        message(CHECK_START "Checking ${check}")
    endif()
    set(answer "")
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(answer "cannot tell: cross-compiling, and no CMAKE_CROSSCOMPILING_EMULATOR runs \
the target's programs")
    elseif(installed_for_target)
        set(probe ${installed_folder}/strict-utf8-probe${installed_suffix})
        set(command ${probe})
        if(CMAKE_CROSSCOMPILING)
            set(command ${CMAKE_CROSSCOMPILING_EMULATOR} ${probe})
        endif()
        execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output
            ERROR_VARIABLE errors)
        list(JOIN command " " command)
        _strict_utf8_probe_log_run("Checking ${check}: ${command}" "${status}" "${output}"
            "${errors}")
    else()
        _strict_utf8_probe_sources(source)
        set(sources probe.cpp)
        set(link_options "")
        set(libraries "")
        if(WIN32)
            if(MINGW)
                # Standalone, so that the emulator needs none of the compiler's DLLs.
                set(link_options -static)
            endif()
        else()
            find_package(Iconv REQUIRED)
            strict_utf8_probe_posix_layer(layer)
            list(APPEND sources ${layer})
            set(libraries Iconv::Iconv)
        endif()
        list(TRANSFORM sources PREPEND ${source}/)
        try_run(status built SOURCES ${sources} NO_CACHE
            CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${source}"
            CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
            LINK_OPTIONS ${link_options} LINK_LIBRARIES ${libraries}
            COMPILE_OUTPUT_VARIABLE compiled RUN_OUTPUT_STDOUT_VARIABLE output
            RUN_OUTPUT_STDERR_VARIABLE errors)
        if(built)
            _strict_utf8_probe_log_run("Checking ${check}: the probe built for the target"
                "${status}" "${output}" "${errors}")
        else()
            set(answer "cannot tell: the probe does not build for the target")
            _strict_utf8_probe_log("Checking ${check}: the probe did not build:\n${compiled}")
        endif()
    endif()

    string(STRIP "${output}" verdict)
    set(description "Whether strict UTF-8 conversion refuses text that is not UTF-8 (strict_utf8_probe_check)")
    if(answer)
        set(answer "${answer}; give the answer with -D${result}=TRUE or -D${result}=FALSE")
    elseif(verdict STREQUAL "OK" AND status EQUAL 0)
        set(${result} TRUE CACHE INTERNAL "${description}")
        set(answer yes)
    elseif(verdict STREQUAL "NG" AND NOT status EQUAL 0)
        set(${result} FALSE CACHE INTERNAL "${description}")
        set(answer no)
        # An NG that never reached the conversion says why on a line of its own;
        # anything else on standard error (an emulator's chatter) is the log's alone.
        set(line "strict-utf8-probe: (the platform could not be asked: ")
        string(APPEND line "error [0-9]+( \\([A-Z0-9_]+\\))?)")
        if(errors MATCHES "(^|\n)${line}\r?(\n|$)")
            string(APPEND answer ": ${CMAKE_MATCH_2}")
        endif()
    else()
        set(answer "cannot tell: the probe said '${verdict}' with status ${status}; give \
the answer with -D${result}=TRUE or -D${result}=FALSE")
    endif()
    if(NOT CMAKE_REQUIRED_QUIET)
        if(DEFINED CACHE{${result}})
            message(CHECK_PASS "${answer}")
        else()
            message(CHECK_FAIL "${answer}")
        endif()
    endif()
endfunction()

# For the package's config file: takes the package in for find_package(PACKAGE),
# setting PACKAGE_FOUND and its message, the components' _FOUND, and the
# imported programs; leaves in the caller's scope nothing it does not document.
function(_strict_utf8_probe_take_in package)
    _strict_utf8_probe_installed(installed)
    set(programs ${installed_programs})
    set(found TRUE)
    set(message "")
    if(CMAKE_SCRIPT_MODE_FILE)
        set(found FALSE)
        set(message "it gives imported programs, which a script (cmake -P) cannot have")
    elseif(NOT CMAKE_SYSTEM_NAME)
        set(found FALSE)
        set(message "find_package() came before project(): it takes the programs that can \
run for the build, which only project() says")
    endif()
    set(unknown "")
    foreach(component IN LISTS ${package}_FIND_COMPONENTS)
        if(component IN_LIST programs)
            set(${package}_${component}_FOUND TRUE PARENT_SCOPE)
        else()
            set(${package}_${component}_FOUND FALSE PARENT_SCOPE)
            if(${package}_FIND_REQUIRED_${component})
                list(APPEND unknown ${component})
            endif()
        endif()
    endforeach()
    if(found AND unknown)
        list(JOIN unknown "', '" unknown)
        list(JOIN programs ", " listed)
        set(found FALSE)
        set(message "it has no component '${unknown}'; its components are its programs: ${listed}")
    endif()
    if(found)
        if(NOT installed_folder)
            set(found FALSE)
            set(message "${installed_reason}")
        endif()
    endif()
    # An install of the package without its programs (the Development component alone).
    foreach(program IN LISTS programs)
        set(location "${installed_folder}/${program}${installed_suffix}")
        if(found AND NOT EXISTS "${location}")
            set(found FALSE)
            set(message "its program ${program} is not installed: there is no ${location}")
        endif()
    endforeach()
    if(NOT found)
        set(${package}_FOUND FALSE PARENT_SCOPE)
        set(${package}_NOT_FOUND_MESSAGE "${message}" PARENT_SCOPE)
        return()
    endif()
    foreach(program IN LISTS programs)
        if(NOT TARGET strict-utf8-probe::${program})
            add_executable(strict-utf8-probe::${program} IMPORTED)
            set_target_properties(strict-utf8-probe::${program} PROPERTIES
                IMPORTED_LOCATION "${installed_folder}/${program}${installed_suffix}")
            # A program of the build machine runs as it is, so that a test's status
            # is its own; only the target's run under the cross-compiling emulator.
            if(NOT installed_for_target)
                set_target_properties(strict-utf8-probe::${program} PROPERTIES
                    CROSSCOMPILING_EMULATOR "")
            endif()
        endif()
    endforeach()
endfunction()

cmake_policy(POP)
