# find_package(strict-utf8-probe CONFIG [COMPONENTS strict-utf8-probe strict-utf8-conformance])
# gives the imported programs strict-utf8-probe::strict-utf8-probe and
# strict-utf8-probe::strict-utf8-conformance, and strict_utf8_probe_check().
# Relocatable: every path is found from this file's. A prefix may hold the
# programs of more than one system (a native and a Windows install); this takes
# those that can run for the build (strict-utf8-probe-check.cmake says which),
# and refuses the package where none can.
include(${CMAKE_CURRENT_LIST_DIR}/strict-utf8-probe-check.cmake)

if(CMAKE_SCRIPT_MODE_FILE)
    set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
    set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE
        "it gives imported programs, which a script (cmake -P) cannot have")
    return()
endif()

foreach(_strict_utf8_probe_component IN LISTS ${CMAKE_FIND_PACKAGE_NAME}_FIND_COMPONENTS)
    if(_strict_utf8_probe_component IN_LIST STRICT_UTF8_PROBE_PROGRAMS)
        set(${CMAKE_FIND_PACKAGE_NAME}_${_strict_utf8_probe_component}_FOUND TRUE)
    elseif(${CMAKE_FIND_PACKAGE_NAME}_FIND_REQUIRED_${_strict_utf8_probe_component})
        set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
        set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE "it has no component \
'${_strict_utf8_probe_component}'; its components are its programs: ${STRICT_UTF8_PROBE_PROGRAMS}")
        unset(_strict_utf8_probe_component)
        return()
    endif()
endforeach()
unset(_strict_utf8_probe_component)

_strict_utf8_probe_installed(_strict_utf8_probe)
if(NOT _strict_utf8_probe_folder)
    set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
    set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE "${_strict_utf8_probe_reason}")
    unset(_strict_utf8_probe_reason)
    return()
endif()

foreach(_strict_utf8_probe_program IN LISTS STRICT_UTF8_PROBE_PROGRAMS)
    if(NOT TARGET strict-utf8-probe::${_strict_utf8_probe_program})
        add_executable(strict-utf8-probe::${_strict_utf8_probe_program} IMPORTED)
        set_target_properties(strict-utf8-probe::${_strict_utf8_probe_program} PROPERTIES
            IMPORTED_LOCATION
            "${_strict_utf8_probe_folder}/${_strict_utf8_probe_program}${_strict_utf8_probe_suffix}")
        # A program of the build machine runs as it is, so that a test's status
        # is its own; only the target's run under the cross-compiling emulator.
        if(NOT _strict_utf8_probe_for_target)
            set_target_properties(strict-utf8-probe::${_strict_utf8_probe_program} PROPERTIES
                CROSSCOMPILING_EMULATOR "")
        endif()
    endif()
endforeach()
unset(_strict_utf8_probe_program)
unset(_strict_utf8_probe_folder)
unset(_strict_utf8_probe_suffix)
unset(_strict_utf8_probe_for_target)
