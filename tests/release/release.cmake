# The release (scripts/release), built twice from this checkout and checked as a
# user would check a download. Included after windows.cmake, for its Wine.
set(release_work ${CMAKE_CURRENT_BINARY_DIR}/release)
set(release_dist ${release_work}/one/dist)
set(check_release ${CMAKE_CURRENT_LIST_DIR}/check_release)

add_test(NAME release.reproducible
    COMMAND ${check_release} reproducible ${PROJECT_SOURCE_DIR} ${release_work})
add_test(NAME release.checksums COMMAND sha256sum --check --strict SHA256SUMS
    WORKING_DIRECTORY ${release_dist})
add_test(NAME release.zip_runs_under_wine COMMAND ${check_release} zip_runs ${release_dist})
# Each Debian architecture's package (packaging/debian/architectures.txt) in a test of its own.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/architectures.txt architectures REGEX "^[a-z0-9]")
list(TRANSFORM architectures REPLACE " .*" "")
set(deb_checks "")
foreach(arch IN LISTS architectures)
    add_test(NAME release.deb_runs_${arch}
        COMMAND ${check_release} deb_runs ${release_dist} ${PROJECT_VERSION} ${arch})
    list(APPEND deb_checks release.deb_runs_${arch})
endforeach()
add_test(NAME release.deb_lintian_clean COMMAND ${check_release} lintian_clean ${release_dist})

# The .deb of the build machine's architecture, and the zip, each unpacked
# alone, serve find_package: natively, and in a MinGW cross build.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(unpacked ${release_work}/consumers)
consumer_unpack(unpacked_deb ${release_dist}/${PROJECT_NAME}_${PROJECT_VERSION}_${deb_arch}.deb
    ${unpacked}/deb release)
consumer_tests_of_package(deb ${unpacked}/deb/usr consumer.unpacked_deb)
consumer_cross_test(deb_cross ${unpacked}/deb/usr consumer.unpacked_deb ${CMAKE_TOOLCHAIN_FILE}
    ${wine_environment})
consumer_unpack(unpacked_zip ${release_dist}/${PROJECT_NAME}-${PROJECT_VERSION}-win32.zip
    ${unpacked}/zip release)
consumer_test(zip_cross find_package CHECKED FIXTURES consumer.unpacked_zip
    ENVIRONMENT ${wine_environment}
    OPTIONS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_PREFIX_PATH=${unpacked}/zip
        -DEXPECT_ANSWER=TRUE -DEXPECT_PROBE=${unpacked}/zip/strict-utf8-probe.exe
    CHECK -DTESTS=pass -DRUNS=emulated "-DLOGGED=exited 0, having written:"
    SAYS "${check_says} - yes")
foreach(check refuses_changed_checkout refuses_source_export refuses_stamp_before_previous_release
        refuses_stamps_a_zip_cannot_hold refuses_hidden_changes refuses_checkout_of_another_user
        missing_tool_changes_nothing failed_build_keeps_dist)
    add_test(NAME release.${check}
        COMMAND ${check_release} ${check} ${PROJECT_SOURCE_DIR} ${release_work})
    list(APPEND release_checks release.${check})
endforeach()

set_tests_properties(release.reproducible PROPERTIES FIXTURES_SETUP release TIMEOUT 900)
set_tests_properties(release.checksums release.zip_runs_under_wine ${deb_checks}
    release.deb_lintian_clean ${release_checks} PROPERTIES FIXTURES_REQUIRED release)
set_tests_properties(release.zip_runs_under_wine PROPERTIES ENVIRONMENT "${wine_environment}")
# The programs the release must hold, by name.
list(JOIN STRICT_UTF8_PROBE_PROGRAMS " " programs)
set_property(TEST release.zip_runs_under_wine ${deb_checks} APPEND PROPERTY ENVIRONMENT
    "STRICT_UTF8_PROBE_PROGRAMS=${programs}")
