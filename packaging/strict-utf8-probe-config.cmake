# find_package(strict-utf8-probe CONFIG [COMPONENTS PROGRAM...]) gives each of
# the project's programs as the imported target strict-utf8-probe::PROGRAM (its
# components are its programs), and strict_utf8_probe_check().
# Relocatable: every path is found from this file's. A prefix may hold the
# programs of more than one system (a native and a Windows install); this takes
# those that can run for the build (strict-utf8-probe-check.cmake says which),
# and refuses the package where none can.
# The oldest CMake it serves: its check takes try_run()'s SOURCES form (3.25).
if(CMAKE_VERSION VERSION_LESS 3.25)
    set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
    set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE
        "it needs CMake 3.25 or later, and this is CMake ${CMAKE_VERSION}")
    return()
endif()
# Its own policies, whatever the consumer's cmake_minimum_required() says.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25...4.3)
include(${CMAKE_CURRENT_LIST_DIR}/strict-utf8-probe-check.cmake)
_strict_utf8_probe_take_in(${CMAKE_FIND_PACKAGE_NAME})
cmake_policy(POP)
