# Cross-builds for another Debian architecture with Debian's cross compilers
# (g++-GNU_TYPE): -DSTRICT_UTF8_PROBE_DEBIAN_ARCH=ARCH names its row in
# packaging/debian/architectures.txt, which says the rest.
if(NOT STRICT_UTF8_PROBE_DEBIAN_ARCH)
    message(FATAL_ERROR "debian-cross.cmake: give the Debian architecture with "
        "-DSTRICT_UTF8_PROBE_DEBIAN_ARCH=ARCH (packaging/debian/architectures.txt lists them)")
endif()
# try_compile() and try_run() projects read this file again, and need the architecture too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STRICT_UTF8_PROBE_DEBIAN_ARCH)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../../packaging/debian/architectures.txt rows
    REGEX "^${STRICT_UTF8_PROBE_DEBIAN_ARCH} ")
if(NOT rows)
    message(FATAL_ERROR "debian-cross.cmake: packaging/debian/architectures.txt has no "
        "architecture ${STRICT_UTF8_PROBE_DEBIAN_ARCH}")
endif()
string(REGEX REPLACE " +" ";" row "${rows}")
list(GET row 1 gnu_type)
list(GET row 2 CMAKE_LIBRARY_ARCHITECTURE)
list(GET row 3 CMAKE_SYSTEM_PROCESSOR)
list(GET row 4 runner)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${gnu_type}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${gnu_type})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs the cross-built programs here, with the target's installed C library
# (libc6:ARCH), found where the target would have it.
if(NOT runner STREQUAL "-")
    find_program(STRICT_UTF8_PROBE_RUNNER_PROGRAM ${runner})
    if(STRICT_UTF8_PROBE_RUNNER_PROGRAM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${STRICT_UTF8_PROBE_RUNNER_PROGRAM})
    endif()
endif()
