# The survey on a big-endian machine: built for s390x and run under
# qemu-s390x with s390x's own C library (ROOT, unpacked from libc6:s390x by
# scripts/run-tests), whose iconv the layer asks from UTF-16BE. Every line
# must be ok, and the platform comment must name both byte orders' forms.
#
# The CPU model is a z900: on newer models glibc converts UTF-16 to UTF-8 with
# an instruction the z900 lacks (CU21), whose emulation by qemu takes a lone
# low surrogate as a character, and the survey finds that (docs/building.md).
#   cmake -DSOURCE=... -DBUILD=... -DROOT=... -DQEMU=... -P survey_on_s390x.cmake
foreach(variable SOURCE BUILD ROOT QEMU)
    if(NOT ${variable})
        message(FATAL_ERROR "survey_on_s390x.cmake: give -D${variable}=")
    endif()
endforeach()
if(NOT EXISTS ${ROOT}/lib/ld64.so.1)
    message(FATAL_ERROR "no C library for s390x at ${ROOT}: scripts/run-tests unpacks it there")
endif()

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G Ninja
        -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/toolchains/s390x-linux-gnu.cmake
        -DCMAKE_BUILD_TYPE=Release -DSTRICT_UTF8_PROBE_TESTS=OFF -DSTRICT_UTF8_PROBE_INSTALL=OFF
    OUTPUT_QUIET RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the s390x build could not be configured")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target strict-utf8-conformance
    OUTPUT_QUIET RESULT_VARIABLE built)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "the survey could not be built for s390x")
endif()

execute_process(COMMAND ${QEMU} -cpu z900 -L ${ROOT} ${BUILD}/strict-utf8-conformance
    OUTPUT_VARIABLE report ERROR_VARIABLE said RESULT_VARIABLE status)
string(REGEX MATCHALL "\nnot ok [^\n]*" not_ok "${report}")
if(NOT status EQUAL 0 OR not_ok OR NOT report MATCHES "\n# every line ok\n$")
    message(FATAL_ERROR "on s390x the survey exits ${status}:${not_ok}\n${said}")
endif()
if(NOT report MATCHES "\n# platform: glibc [0-9.]+, decoding: WCHAR_T, encoding: UTF-16BE\n")
    string(REGEX MATCH "# platform: [^\n]*" platform "${report}")
    message(FATAL_ERROR "on s390x the survey says '${platform}'")
endif()
