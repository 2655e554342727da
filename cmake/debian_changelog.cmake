# The Debian changelog, made from CHANGELOG.md, so that a release's notes are
# written in one place: each "## VERSION - YYYY-MM-DD" heading an entry, each
# "- " item (and its lines indented by two) an item of it. The newest entry is
# dated by the release's stamp, SOURCE_DATE_EPOCH, the others by their headings.

# A date (YYYY-MM-DD) at midnight UTC as the Debian changelog writes it, with
# its day of the week, by date(1), which knows the calendar.
function(strict_utf8_probe_changelog_date out date)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d ${date}
        "+%a, %d %b %Y %H:%M:%S +0000"
        OUTPUT_VARIABLE formatted OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${out} "${formatted}" PARENT_SCOPE)
endfunction()

# strict_utf8_probe_debian_changelog(CHANGELOG OUTPUT PACKAGE MAINTAINER NEWEST_VERSION)
# Fails unless CHANGELOG's newest entry is NEWEST_VERSION.
function(strict_utf8_probe_debian_changelog changelog output package maintainer newest_version)
    file(STRINGS ${changelog} lines ENCODING UTF-8)
    set(text "")
    set(versions "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^## ([0-9][^ ]*) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
            set(version ${CMAKE_MATCH_1})
            if(versions)
                string(APPEND text "\n -- ${maintainer}  ${entry_date}\n\n")
                strict_utf8_probe_changelog_date(entry_date ${CMAKE_MATCH_2})
            else()
                # The newest: string(TIMESTAMP) reads SOURCE_DATE_EPOCH.
                string(TIMESTAMP entry_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
            endif()
            list(APPEND versions ${version})
            string(APPEND text "${package} (${version}) unstable; urgency=medium\n\n")
        elseif(versions AND line MATCHES "^- (.*)$")
            string(APPEND text "  * ${CMAKE_MATCH_1}\n")
        elseif(versions AND line MATCHES "^  (.*)$")
            string(APPEND text "    ${CMAKE_MATCH_1}\n")
        endif()
    endforeach()
    list(GET versions 0 newest)
    if(NOT newest STREQUAL newest_version)
        message(FATAL_ERROR "${changelog}'s newest entry is ${newest}, but the project is "
            "${newest_version}: write its entry first")
    endif()
    string(APPEND text "\n -- ${maintainer}  ${entry_date}\n")
    file(WRITE ${output} "${text}")
endfunction()
