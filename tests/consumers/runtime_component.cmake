# Fails unless the Runtime component of BUILD's install is the programs alone.
#   cmake -DBUILD=DIR -DWORK=DIR -DPROGRAMS=NAME;... -P runtime_component.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK} --component Runtime
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE installed RELATIVE ${WORK} ${WORK}/*)
list(SORT installed)
list(TRANSFORM PROGRAMS PREPEND bin/)
list(SORT PROGRAMS)
expect_equal("the Runtime component" "${installed}" "${PROGRAMS}")
