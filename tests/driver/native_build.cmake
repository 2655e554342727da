# Brings the native build whose process driver runs the Windows programs up to
# date: configures it first where it is not there and is the native-tests
# preset's folder, and otherwise says what to do.
#   cmake -DSOURCE=DIR -DBUILD=DIR -P native_build.cmake
if(NOT EXISTS "${BUILD}/CMakeCache.txt")
    file(REAL_PATH "${SOURCE}/build/native-tests" preset_build)
    file(REAL_PATH "${BUILD}" given_build)
    if(NOT given_build STREQUAL preset_build)
        message(FATAL_ERROR "${BUILD} is no configured build: configure and build a native "
            "build with tests there, or point STRICT_UTF8_PROBE_NATIVE_BUILD at one")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --preset native-tests
        WORKING_DIRECTORY "${SOURCE}" COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD}" COMMAND_ERROR_IS_FATAL ANY)
