# Cross-builds for Debian's arm64 with g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(STRICT_UTF8_PROBE_GNU_TYPE aarch64-linux-gnu)
set(STRICT_UTF8_PROBE_QEMU "qemu-aarch64")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
