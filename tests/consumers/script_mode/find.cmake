# find_package in script mode, of the package installed at PREFIX.
#   cmake -DPREFIX=DIR -P find.cmake
find_package(strict-utf8-probe CONFIG PATHS "${PREFIX}" NO_DEFAULT_PATH)
message("found: ${strict-utf8-probe_FOUND}")
