# The resources of a Windows program: its version resource and its manifest.
set(STRICT_UTF8_PROBE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)

# A value for a string of an .rc file, which reads \ and "" as escapes.
function(strict_utf8_probe_rc_string out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\"\"" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Writes FOLDER/PROGRAM.rc and FOLDER/PROGRAM.manifest. Works in script mode too.
#   strict_utf8_probe_write_rc(FOLDER PROGRAM DESCRIPTION PRODUCT VERSION HOLDER COPYRIGHT)
function(strict_utf8_probe_write_rc folder program description product version holder copyright)
    set(RC_PROGRAM ${program})
    set(RC_MANIFEST ${program}.manifest)
    set(RC_VERSION ${version})
    set(RC_VERSION_DOTTED ${version}.0)
    string(REPLACE "." ", " RC_VERSION_NUMBERS "${RC_VERSION_DOTTED}")
    strict_utf8_probe_rc_string(RC_DESCRIPTION "${description}")
    strict_utf8_probe_rc_string(RC_PRODUCT "${product}")
    strict_utf8_probe_rc_string(RC_COMPANY "${holder}")
    strict_utf8_probe_rc_string(RC_COPYRIGHT "${copyright}")
    configure_file(${STRICT_UTF8_PROBE_PACKAGING_DIR}/program.rc.in ${folder}/${program}.rc @ONLY)
    configure_file(${STRICT_UTF8_PROBE_PACKAGING_DIR}/program.manifest.in
        ${folder}/${program}.manifest @ONLY)
endfunction()

# windres --use-temp-file leaves two empty files of its own (ccXXXXXX) in
# TMPDIR for every resource it compiles. In this folder it is given a TMPDIR of
# the build's, named relative to the build's top, where Ninja and Make run
# rules, so that no character of the checkout's path meets the rule's shell.
if(NOT CMAKE_SCRIPT_MODE_FILE)
    file(RELATIVE_PATH windres_temporary ${CMAKE_BINARY_DIR}
        ${CMAKE_CURRENT_BINARY_DIR}/windres-temporary)
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/windres-temporary)
    set(CMAKE_RC_COMPILE_OBJECT
        "${CMAKE_COMMAND} -E env TMPDIR=${windres_temporary} ${CMAKE_RC_COMPILE_OBJECT}")
endif()

# Compiles TARGET's resources into it.
function(strict_utf8_probe_add_windows_resources target description holder copyright)
    strict_utf8_probe_write_rc(${CMAKE_CURRENT_BINARY_DIR} ${target} "${description}"
        ${PROJECT_NAME} ${PROJECT_VERSION} "${holder}" "${copyright}")
    # windres hands its preprocessor's command line to a shell, which a checkout's
    # path (' & ( ) and the like) breaks; with a temporary file it splits that line
    # itself, and only include folders are quoted wrongly. Hence a library of the
    # resources alone, which has none. (CMake 3.25 passes the RC compiler source
    # options, not target options.)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    add_library(${target}-resources OBJECT ${rc})
    set_source_files_properties(${rc} PROPERTIES COMPILE_OPTIONS --use-temp-file
        OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    target_link_libraries(${target} PRIVATE ${target}-resources)
endfunction()
