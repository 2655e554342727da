# Cross-builds for Debian's armhf with g++-arm-linux-gnueabihf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(STRICT_UTF8_PROBE_GNU_TYPE arm-linux-gnueabihf)
set(STRICT_UTF8_PROBE_QEMU "qemu-arm")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
