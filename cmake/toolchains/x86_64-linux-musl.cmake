# Builds the programs for this machine against musl's C library and iconv
# (Debian's musl-tools), statically, compiled and linked by musl-gcc: gcc with
# musl's headers, start-up files and libc in place of glibc's, which compiles
# C++ as well. The programs use the C++ library's headers only, none of its
# run-time library, so they link with musl's libc alone: gcc's driver, unlike
# g++'s, links no libstdc++. musl-gcc drops every standard header folder, so
# libstdc++'s come back after musl's; and libstdc++'s configuration header
# asks glibc's version through __GLIBC_PREREQ, which musl does not define:
# read as 0, it takes musl for a glibc older than any it tests for.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER musl-gcc)
set(STRICT_UTF8_PROBE_C_LIBRARY musl)

execute_process(COMMAND gcc -dumpversion
    OUTPUT_VARIABLE gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND gcc -dumpmachine
    OUTPUT_VARIABLE gcc_machine OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CMAKE_CXX_FLAGS_INIT "-isystem /usr/include/c++/${gcc_version} \
-isystem /usr/include/${gcc_machine}/c++/${gcc_version} '-D__GLIBC_PREREQ(major,minor)=0'")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# iconv is musl's libc's own.
set(CMAKE_FIND_ROOT_PATH /usr/lib/x86_64-linux-musl /usr/include/x86_64-linux-musl)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
