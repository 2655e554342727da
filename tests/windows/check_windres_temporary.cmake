# Compiles a program's resources again with TMPDIR an empty folder, WORK, and
# fails unless the folder is still empty.
#   cmake -DBUILD=DIR -DTARGET=NAME -DOBJECT=FILE -DWORK=DIR -P check_windres_temporary.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(REMOVE ${OBJECT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK}
    ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${OBJECT})
    message(FATAL_ERROR "the resources did not compile again:\n${output}")
endif()
file(GLOB left ${WORK}/*)
if(left)
    message(FATAL_ERROR "windres left files in TMPDIR: ${left}")
endif()
message(STATUS "windres compiled ${TARGET} and left TMPDIR empty")
