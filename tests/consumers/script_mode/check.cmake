# The check in script mode, from the package installed at PREFIX.
#   cmake -DPREFIX=DIR -P check.cmake
include(${PREFIX}/share/cmake/strict-utf8-probe/strict-utf8-probe-check.cmake)
strict_utf8_probe_check(X)
