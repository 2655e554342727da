# shellcheck shell=bash disable=SC2034 # the lists are for the scripts that source this
# Sourced by the scripts here: the Debian packages each kind of work needs, and
# a way to install those missing. Each entry is PACKAGE=COMMAND, or
# PACKAGE=/PATH for a package that brings no command of its own.

NATIVE_BUILD=(cmake=cmake ninja-build=ninja "g++=g++")
NATIVE_TESTS=(clang=clang++ libgtest-dev=/usr/include/gtest/gtest.h)
WINDOWS_BUILD=(g++-mingw-w64-i686=i686-w64-mingw32-g++)
WINDOWS_TESTS=(wine=wine wine32:i386=/usr/lib/wine/wine)
PACKAGING=(dpkg-dev=dpkg-shlibdeps zip=zip)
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
# what is missing, where it cannot.
install_missing() {
    local missing
    missing=$(missing_packages "$@" | tr '\n' ' ')
    [ -n "$missing" ] || return 0
    printf '== installing %s\n' "$missing"
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
        printf '== missing, and cannot be installed here (needs root and apt): %s\n' "$missing"
        return 1
    fi
    case " $missing " in *:i386*) dpkg --add-architecture i386 ;; esac
    # shellcheck disable=SC2086 # one word a package
    apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
}
