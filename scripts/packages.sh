# shellcheck shell=bash disable=SC2034 # the lists are for the scripts that source this
# Sourced by the scripts here: the Debian packages each kind of work needs, and
# a way to install those missing. Each entry is PACKAGE=COMMAND, PACKAGE=/PATH
# for a package that brings no command of its own, or PACKAGE alone for one
# that dpkg must have installed (a library of another architecture, say).

NATIVE_BUILD=(cmake=cmake ninja-build=ninja "g++=g++")
# prove reads the survey's TAP as a CI reporter would.
NATIVE_TESTS=(clang=clang++ libgtest-dev=/usr/include/gtest/gtest.h perl=prove)
# npm, which fetches the newest CMake release for the consumer tests (tests/consumers/newest-cmake).
NEWEST_CMAKE=(npm=npm)
# The checks of the project's own files: its formatting, and its shell scripts.
CHECKS=(clang-format=clang-format shellcheck=shellcheck)
# musl's C library and headers, and musl-gcc, which the musl leg builds with.
MUSL_BUILD=(musl-tools=musl-gcc)
# A big-endian machine's compiler and emulator, s390x's, for the leg of
# portable decoding; scripts/run-tests fetches its C library (fetch_s390x_libc).
BIG_ENDIAN=(g++-s390x-linux-gnu=s390x-linux-gnu-g++ qemu-user=qemu-s390x)
# The win32-threads variant, named whatever the system's alternative points to.
WINDOWS_BUILD=(g++-mingw-w64-i686-win32=i686-w64-mingw32-g++-win32
    binutils-mingw-w64-i686=i686-w64-mingw32-windres)
# The Windows tests' second compiler: Clang, linking with LLD.
WINDOWS_CLANG=(clang=clang++ lld=ld.lld)
# The C compiler for a C project's use of the package, cross-compiling.
WINDOWS_TESTS=("${WINDOWS_CLANG[@]}" wine=wine wine32:i386=/usr/lib/wine/wine gcc-mingw-w64-i686-win32=i686-w64-mingw32-gcc-win32)
# debian_architectures: the Debian architectures the release packages, one a
# line as packaging/debian/architectures.txt has them:
# DEBIAN GNU_TYPE MULTIARCH PROCESSOR RUNNER DEPENDS.
debian_architectures() {
    grep -v -e '^#' -e '^ *$' "$(dirname "${BASH_SOURCE[0]}")/../packaging/debian/architectures.txt"
}

PACKAGING=(dpkg-dev=dpkg-shlibdeps dpkg-dev=dpkg-gencontrol dpkg-dev=dpkg-parsechangelog
    dpkg-dev=dpkg-architecture dpkg=dpkg-deb gzip=gzip zip=zip dos2unix=unix2dos
    coreutils=sha256sum git=git)
# Each architecture's binutils, whose strip the release uses. The others'
# compilers too (not g++-multilib, which conflicts with each of them), and
# each one's own libraries that its Depends names, which dpkg-shlibdeps reads
# and the emulator runs the programs with. Their runners are qemu-user's.
PACKAGE_TESTS=(lintian=lintian unzip=unzip faketime=faketime)
native=yes
while read -r debian gnu_type _ _ runner depends; do
    PACKAGING+=("binutils-${gnu_type//_/-}=$gnu_type-strip")
    [ "$native" = no ] || { native=no && continue; }
    PACKAGING+=("g++-${gnu_type//_/-}=$gnu_type-g++")
    for library in ${depends//,/ }; do PACKAGING+=("$library:$debian"); done
    [ "$runner" = - ] || PACKAGE_TESTS+=("qemu-user=$runner")
done < <(debian_architectures)
unset native debian gnu_type runner depends library
# What bench/run measures with, beside the native build's tools.
BENCHMARK=(valgrind=valgrind libc-bin=iconv)

# s390x's C library, unpacked into FOLDER/root (as qemu-s390x -L takes it),
# not installed: Debian installs another architecture's libc6 only at the
# version of the machine's own, which the mirror may not have for s390x yet.
# apt-get download checks the package against the archive's signed index.
fetch_s390x_libc() {
    local folder=$1
    [ -f "$folder/root/lib/ld64.so.1" ] && return 0
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
        printf '== the C library of s390x cannot be fetched here (needs root and apt)\n' >&2
        return 1
    fi
    dpkg --print-foreign-architectures | grep -qx s390x || dpkg --add-architecture s390x
    apt-get update -qq || return 1
    rm -rf "$folder" && mkdir -p "$folder" && chmod 0755 "$folder"
    (cd "$folder" && apt-get download -qq libc6:s390x 2>/dev/null) &&
        dpkg-deb -x "$folder"/libc6_*_s390x.deb "$folder/root"
}

# The packages of the entries given whose command or file is missing.
missing_packages() {
    local entry package found
    for entry in "$@"; do
        package=${entry%%=*} found=${entry#*=}
        if [ "$found" = "$entry" ]; then
            [ "$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
                printf '%s\n' "$package"
            continue
        fi
        case $found in
        /*) [ -e "$found" ] ;;
        *) command -v "$found" >/dev/null ;;
        esac || printf '%s\n' "$package"
    done
}

# Installs what missing_packages finds, when run as root with apt. Fails, naming
# what is missing, where it cannot, or where a command is still not found after.
install_missing() {
    local missing
    missing=$(missing_packages "$@" | sort -u | tr '\n' ' ')
    [ -n "$missing" ] || return 0
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
        printf '== missing, and cannot be installed here (needs root and apt): %s\n' "$missing" >&2
        return 1
    fi
    printf '== installing %s\n' "$missing"
    # A package of another architecture (NAME:ARCH) needs that architecture added.
    local architecture
    for architecture in $(printf '%s\n' $missing | sed -n 's/^[^:]*://p' | sort -u); do
        dpkg --add-architecture "$architecture"
    done
    # shellcheck disable=SC2086 # one word a package
    apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
    missing=$(missing_packages "$@" | sort -u | tr '\n' ' ')
    if [ -n "$missing" ]; then
        printf '== installed, but their commands are still not found on PATH: %s\n' "$missing" >&2
        return 1
    fi
}
