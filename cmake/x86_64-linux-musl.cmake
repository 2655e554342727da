# Builds the programs for this machine against musl's C library and iconv
# (Debian's musl-tools), statically: with g++ given the settings file that
# musl-gcc itself hands gcc, which puts musl's headers, start-up files and libc
# in place of glibc's. The programs use
# the C++ library's headers only, none of its run-time library, so they link
# with musl's libc alone. libstdc++'s configuration header asks glibc's
# version through __GLIBC_PREREQ, which musl does not define: read as 0, it
# takes musl for a glibc older than any it tests for.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER g++)
set(STRICT_UTF8_PROBE_C_LIBRARY musl)

set(musl_gcc_settings /usr/lib/x86_64-linux-musl/musl-gcc.specs)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
    OUTPUT_VARIABLE gxx_version OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE gxx_machine OUTPUT_STRIP_TRAILING_WHITESPACE)
# Its -nostdinc drops the C++ headers too: they come back after musl's.
set(CMAKE_CXX_FLAGS_INIT "-specs=${musl_gcc_settings} -isystem /usr/include/c++/${gxx_version} \
-isystem /usr/include/${gxx_machine}/c++/${gxx_version} '-D__GLIBC_PREREQ(major,minor)=0'")
# The compile flags, the settings file among them, reach the link too. No default
# libraries: libstdc++ and libm left out, musl's libc and libgcc named.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -nodefaultlibs")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-lc -lgcc")

# iconv is musl's libc's own.
set(CMAKE_FIND_ROOT_PATH /usr/lib/x86_64-linux-musl /usr/include/x86_64-linux-musl)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
