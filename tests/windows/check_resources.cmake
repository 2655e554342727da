# cmake -DWINDRES=... -DMODULES=<the project's cmake folder> -DWORK=<folder> -P check_resources.cmake
# Writes and compiles the resources of a program whose names hold a quote, a
# backslash and letters outside ASCII, and fails unless they come out as given.
include(${MODULES}/windows_resources.cmake)
file(REMOVE_RECURSE ${WORK})
strict_utf8_probe_write_rc(${WORK} sample "A \"quoted\" description \\ with a backslash"
    "the product" 9.8.7 "© Ünïcode authors" "Copyright (c) 2026 © Ünïcode authors")
# windres leaves files of its own in TMPDIR: here, the work folder's.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK}
    ${WINDRES} --use-temp-file --input=sample.rc --output=sample.obj
    WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WINDRES} --input=sample.obj --input-format=coff --output-format=rc
    WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE resources COMMAND_ERROR_IS_FATAL ANY)
# windres writes UTF-16 units outside ASCII as octal escapes: © is U+00A9, Ü U+00DC, ï U+00EF.
foreach(expected
        [["CompanyName", L"\251 \334n\357code authors"]]
        [["LegalCopyright", L"Copyright (c) 2026 \251 \334n\357code authors"]]
        [["FileDescription", "A ""quoted"" description \\ with a backslash"]]
        [["FileVersion", "9.8.7"]] "FILEVERSION 9, 8, 7, 0\n")
    string(FIND "${resources}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the resources lack ${expected}:\n${resources}")
    endif()
endforeach()
