# find_package(strict-utf8-probe CONFIG) gives the imported programs
# strict-utf8-probe::strict-utf8-probe and strict-utf8-probe::strict-utf8-conformance,
# and strict_utf8_probe_check(). Relocatable: every path is found from this file's.
include(${CMAKE_CURRENT_LIST_DIR}/strict-utf8-probe-targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/strict-utf8-probe-check.cmake)
