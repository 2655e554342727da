# Shared by the toolchain files that cross-build for another Debian
# architecture with Debian's cross compilers (g++-GNU_TYPE). Each sets
# CMAKE_SYSTEM_PROCESSOR, CMAKE_LIBRARY_ARCHITECTURE (the multiarch folder),
# STRICT_UTF8_PROBE_GNU_TYPE (the compilers' prefix) and STRICT_UTF8_PROBE_QEMU
# (the user-mode emulator; empty for i386, which the build machine runs itself),
# then includes this.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${STRICT_UTF8_PROBE_GNU_TYPE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${STRICT_UTF8_PROBE_GNU_TYPE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs the cross-built programs here, with the target's installed C library
# (libc6:ARCH), found where the target would have it.
if(STRICT_UTF8_PROBE_QEMU)
    find_program(STRICT_UTF8_PROBE_QEMU_PROGRAM ${STRICT_UTF8_PROBE_QEMU})
    if(STRICT_UTF8_PROBE_QEMU_PROGRAM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${STRICT_UTF8_PROBE_QEMU_PROGRAM})
    endif()
endif()
