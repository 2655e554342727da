# The Debian changelog, made from CHANGELOG.md, so that a release's notes are
# written in one place: each "## VERSION - YYYY-MM-DD" heading an entry, each
# "- " item (and its lines indented by two) an item of it. The newest entry is
# dated by the release's stamp, SOURCE_DATE_EPOCH, the others by their headings.

# Days from 1970-01-01 to a date of the Gregorian calendar (the civil-from-days
# algorithm, run backwards).
function(strict_utf8_probe_days_since_epoch out year month day)
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR shifted_month "(${month} + 9) % 12")
    math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era
        "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    set(${out} ${days} PARENT_SCOPE)
endfunction()

# strict_utf8_probe_debian_changelog(CHANGELOG OUTPUT PACKAGE MAINTAINER NEWEST_VERSION)
# Fails unless CHANGELOG's newest entry is NEWEST_VERSION.
function(strict_utf8_probe_debian_changelog changelog output package maintainer newest_version)
    file(STRINGS ${changelog} lines ENCODING UTF-8)
    set(text "")
    set(versions "")
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
    endif()
    foreach(line IN LISTS lines)
        if(line MATCHES "^## ([0-9][^ ]*) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
            set(version ${CMAKE_MATCH_1})
            if(versions)
                string(APPEND text "\n -- ${maintainer}  ${entry_date}\n\n")
                # string(TIMESTAMP) formats SOURCE_DATE_EPOCH: the only way
                # CMake gives a date its day of the week.
                strict_utf8_probe_days_since_epoch(days
                    ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
                math(EXPR epoch "${days} * 86400")
                set(ENV{SOURCE_DATE_EPOCH} ${epoch})
            endif()
            list(APPEND versions ${version})
            string(TIMESTAMP entry_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
            string(APPEND text "${package} (${version}) unstable; urgency=medium\n\n")
        elseif(versions AND line MATCHES "^- (.*)$")
            string(APPEND text "  * ${CMAKE_MATCH_1}\n")
        elseif(versions AND line MATCHES "^  (.*)$")
            string(APPEND text "    ${CMAKE_MATCH_1}\n")
        endif()
    endforeach()
    if(DEFINED saved_epoch)
        set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
    else()
        unset(ENV{SOURCE_DATE_EPOCH})
    endif()
    list(GET versions 0 newest)
    if(NOT newest STREQUAL newest_version)
        message(FATAL_ERROR "${changelog}'s newest entry is ${newest}, but the project is "
            "${newest_version}: write its entry first")
    endif()
    string(APPEND text "\n -- ${maintainer}  ${entry_date}\n")
    file(WRITE ${output} "${text}")
endfunction()
