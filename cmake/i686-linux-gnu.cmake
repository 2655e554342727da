# Cross-builds for Debian's i386 with g++-i686-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(STRICT_UTF8_PROBE_GNU_TYPE i686-linux-gnu)
set(STRICT_UTF8_PROBE_QEMU "")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
