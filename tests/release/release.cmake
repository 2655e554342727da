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
add_test(NAME release.deb_runs COMMAND ${check_release} deb_runs ${release_dist} ${PROJECT_VERSION})
add_test(NAME release.deb_lintian_clean COMMAND ${check_release} lintian_clean ${release_dist})

add_test(NAME release.deb_serves_find_package
    COMMAND ${check_consumer} unpacked_deb ${release_dist} ${release_work}/consumer ${CMAKE_TOOLCHAIN_FILE})
add_test(NAME release.zip_serves_find_package
    COMMAND ${check_consumer} unpacked_zip ${release_dist} ${release_work}/consumer-zip ${CMAKE_TOOLCHAIN_FILE})
list(APPEND release_checks release.deb_serves_find_package release.zip_serves_find_package)
foreach(check refuses_changed_checkout refuses_source_export refuses_stamp_before_previous_release
        refuses_stamps_a_zip_cannot_hold refuses_hidden_changes refuses_checkout_of_another_user
        missing_tool_changes_nothing failed_build_keeps_dist)
    add_test(NAME release.${check}
        COMMAND ${check_release} ${check} ${PROJECT_SOURCE_DIR} ${release_work})
    list(APPEND release_checks release.${check})
endforeach()

set_tests_properties(release.reproducible PROPERTIES FIXTURES_SETUP release TIMEOUT 900)
set_tests_properties(release.checksums release.zip_runs_under_wine release.deb_runs
    release.deb_lintian_clean ${release_checks} PROPERTIES FIXTURES_REQUIRED release)
set_tests_properties(release.zip_runs_under_wine release.deb_serves_find_package
    release.zip_serves_find_package PROPERTIES ENVIRONMENT "${wine_environment}")
# The programs the release must hold, by name.
list(JOIN STRICT_UTF8_PROBE_PROGRAMS " " programs)
set_property(TEST release.zip_runs_under_wine release.deb_runs APPEND PROPERTY ENVIRONMENT
    "STRICT_UTF8_PROBE_PROGRAMS=${programs}")
