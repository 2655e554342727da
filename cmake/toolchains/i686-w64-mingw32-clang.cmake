# Cross-builds 32-bit x86 Windows console programs with Debian's Clang and LLD,
# against Debian's MinGW-w64 headers, runtime and GCC's libstdc++ (packages
# clang, lld, g++-mingw-w64-i686-win32 and binutils-mingw-w64-i686): the GCC
# toolchain's system, roots and Wine, with Clang for its compiler. binutils'
# windres still makes the resources: llvm-windres cannot find winresrc.h.
include(${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-mingw32)

# Clang cannot read GCC's version folder (12-win32): it is given libstdc++'s
# headers and libgcc's folder, found from the win32-threads GCC.
execute_process(COMMAND i686-w64-mingw32-g++-win32 -print-libgcc-file-name
    OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(gcc_folder ${libgcc} DIRECTORY)
# Without -fno-addrsig the survey pulls in the exception runtime.
set(CMAKE_CXX_FLAGS_INIT "-stdlib++-isystem ${gcc_folder}/include/c++ \
-stdlib++-isystem ${gcc_folder}/include/c++/i686-w64-mingw32 -fno-addrsig")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc_folder}")
# LLD stamps the PE header with the time unless given one; SOURCE_DATE_EPOCH gives it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    # The MinGW driver of LLD hands -Xlink= options to its COFF linker.
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-Xlink=-timestamp:$ENV{SOURCE_DATE_EPOCH}")
endif()
