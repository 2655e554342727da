# shellcheck shell=bash disable=SC2034 # the lists are for the scripts that source this
# Sourced by the scripts here: the Debian packages each kind of work needs, and
# a way to install those missing. Each entry is PACKAGE=COMMAND, or
# PACKAGE=/PATH for a package that brings no command of its own.

NATIVE_BUILD=(cmake=cmake ninja-build=ninja "g++=g++")
# prove reads the survey's TAP as a CI reporter would.
NATIVE_TESTS=(clang=clang++ libgtest-dev=/usr/include/gtest/gtest.h perl=prove)
# The win32-threads variant, named whatever the system's alternative points to.
WINDOWS_BUILD=(g++-mingw-w64-i686-win32=i686-w64-mingw32-g++-win32
    binutils-mingw-w64-i686=i686-w64-mingw32-windres)
# The C compiler for a C project's use of the package, cross-compiling.
WINDOWS_TESTS=(wine=wine wine32:i386=/usr/lib/wine/wine gcc-mingw-w64-i686-win32=i686-w64-mingw32-gcc-win32)
PACKAGING=(dpkg-dev=dpkg-shlibdeps dpkg-dev=dpkg-gencontrol dpkg-dev=dpkg-parsechangelog
    dpkg=dpkg-deb binutils=strip gzip=gzip zip=zip dos2unix=unix2dos coreutils=sha256sum git=git)
PACKAGE_TESTS=(lintian=lintian unzip=unzip faketime=faketime)

# The packages of the entries given whose command or file is missing.
missing_packages() {
    local entry package found
    for entry in "$@"; do
        package=${entry%%=*} found=${entry#*=}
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
    printf '== installing %s\n' "$missing"
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
        printf '== missing, and cannot be installed here (needs root and apt): %s\n' "$missing" >&2
        return 1
    fi
    case " $missing " in *:i386*) dpkg --add-architecture i386 ;; esac
    # shellcheck disable=SC2086 # one word a package
    apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
    missing=$(missing_packages "$@" | sort -u | tr '\n' ' ')
    if [ -n "$missing" ]; then
        printf '== installed, but their commands are still not found on PATH: %s\n' "$missing" >&2
        return 1
    fi
}
