# Fails unless PROGRAM is linked statically: it needs no shared library and
# carries no glibc symbol version.
#   cmake -DREADELF=PATH -DPROGRAM=PATH -P check_static.cmake
execute_process(COMMAND ${READELF} --dynamic --version-info --wide ${PROGRAM}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
if(listing MATCHES "GLIBC_[0-9]")
    message(FATAL_ERROR "${PROGRAM} carries glibc symbol versions:\n${listing}")
endif()
if(listing MATCHES "\\(NEEDED\\)")
    message(FATAL_ERROR "${PROGRAM} needs shared libraries:\n${listing}")
endif()
message(STATUS "${PROGRAM}: static, no glibc symbol version")
