# Builds the probe with TOOLCHAIN in WORK under SOURCE_DATE_EPOCH=STAMP, as
# the release does (configured and built), and fails unless its PE header is
# stamped STAMP.
#   cmake -DSOURCE=DIR -DTOOLCHAIN=FILE -DWORK=DIR -DSTAMP=SECONDS -P check_stamp.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${STAMP}
    ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G Ninja -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -DCMAKE_BUILD_TYPE=MinSizeRel -DSTRICT_UTF8_PROBE_TESTS=OFF -DSTRICT_UTF8_PROBE_INSTALL=OFF
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the build under SOURCE_DATE_EPOCH=${STAMP} does not configure:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${STAMP}
    ${CMAKE_COMMAND} --build ${WORK} --target strict-utf8-probe
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the build under SOURCE_DATE_EPOCH=${STAMP} fails:\n${output}")
endif()

# A little-endian number of SIZE bytes at OFFSET of the .exe.
function(read_number offset size out)
    file(READ ${WORK}/strict-utf8-probe.exe bytes HEX OFFSET ${offset} LIMIT ${size})
    set(value 0)
    foreach(at RANGE 0 ${size})
        if(at EQUAL size)
            break()
        endif()
        math(EXPR from "(${size} - 1 - ${at}) * 2")
        string(SUBSTRING ${bytes} ${from} 2 byte)
        math(EXPR value "${value} * 256 + 0x${byte}")
    endforeach()
    set(${out} ${value} PARENT_SCOPE)
endfunction()
read_number(60 4 pe_header) # e_lfanew
math(EXPR stamp_at "${pe_header} + 8") # past "PE\0\0", Machine and NumberOfSections
read_number(${stamp_at} 4 stamp)
if(NOT stamp EQUAL STAMP)
    message(FATAL_ERROR "the .exe is stamped ${stamp}, not SOURCE_DATE_EPOCH ${STAMP}")
endif()
message(STATUS "the .exe is stamped ${stamp}, SOURCE_DATE_EPOCH")
