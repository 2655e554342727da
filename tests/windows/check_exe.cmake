# cmake -DOBJDUMP=... -DWINDRES=... -DIMPORTS=imports.txt -DEXE=... -DVERSION=... -P check_exe.cmake
# Fails unless EXE is a 32-bit (PE32) console program marked for Windows XP,
# which XP and later load and older Windows refuse; linked as MSVC links console
# programs (terminal-server aware) with VERSION's major and minor as its image
# version; that imports only functions on the IMPORTS list, from DLLs every
# Windows has (a program that needs the compiler's runtime DLLs does not start
# on a clean machine); whose version resource names it and VERSION; and whose manifest runs
# it as the invoker and names the Windows versions it is written for.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(NOT headers MATCHES "Magic[\t ]+010b" OR NOT headers MATCHES "Subsystem[\t ]+00000003")
    message(FATAL_ERROR "${EXE} is not a PE32 console program")
endif()

# A loader refuses a program whose subsystem or OS version is above its own:
# exactly 5.1, so that XP starts it and NT 4.0 and Windows 2000, which would
# not honour the flag, refuse it.
foreach(field OSystem Subsystem)
    string(REGEX MATCH "Major${field}Version[\t ]+([0-9]+)" _ "${headers}")
    set(major ${CMAKE_MATCH_1})
    string(REGEX MATCH "Minor${field}Version[\t ]+([0-9]+)" _ "${headers}")
    set(minor ${CMAKE_MATCH_1})
    if(NOT "${major}.${minor}" STREQUAL "5.1")
        message(FATAL_ERROR "${EXE}:\n${field} version ${major}.${minor}, not Windows XP's 5.1")
    endif()
endforeach()

# The imports, as "DLL function", from objdump's tables: a "DLL Name:" line, then
# one line a function, ending with its name.
file(STRINGS ${IMPORTS} allowed REGEX "^[^#]")
string(REPLACE "\n" ";" lines "${headers}")
set(dll "")
set(unexpected "")
foreach(line IN LISTS lines)
    if(line MATCHES "^\tDLL Name: (.+)$")
        set(dll ${CMAKE_MATCH_1})
    elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +([A-Za-z_][A-Za-z0-9_@]*)$")
        if(NOT "${dll} ${CMAKE_MATCH_1}" IN_LIST allowed)
            list(APPEND unexpected "${dll} ${CMAKE_MATCH_1}")
        endif()
    elseif(line STREQUAL "")
        set(dll "")
    endif()
endforeach()
if(unexpected)
    list(JOIN unexpected "\n  " unexpected)
    message(FATAL_ERROR "${EXE} imports what ${IMPORTS} does not list:\n  ${unexpected}\n"
        "Add an import there only once Windows XP SP3 is known to have it.")
endif()
if(NOT headers MATCHES "MultiByteToWideChar")
    message(FATAL_ERROR "${EXE}: no imports found; has objdump's listing changed?")
endif()

string(REGEX MATCH "DllCharacteristics[\t ]+([0-9a-fA-F]+)" _ "${headers}")
math(EXPR terminal_server_aware "0x${CMAKE_MATCH_1} & 0x8000")
if(NOT terminal_server_aware)
    message(FATAL_ERROR "${EXE} is not marked terminal-server aware")
endif()
string(REGEX MATCH "MajorImageVersion[\t ]+([0-9]+)" _ "${headers}")
set(major ${CMAKE_MATCH_1})
string(REGEX MATCH "MinorImageVersion[\t ]+([0-9]+)" _ "${headers}")
set(minor ${CMAKE_MATCH_1})
string(REGEX MATCH "^[0-9]+\\.[0-9]+" expected_image_version "${VERSION}")
if(NOT "${major}.${minor}" STREQUAL expected_image_version)
    message(FATAL_ERROR "${EXE}: image version ${major}.${minor}, not ${expected_image_version}")
endif()

execute_process(COMMAND ${WINDRES} --input ${EXE} --output-format rc
    OUTPUT_VARIABLE resources COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(name ${EXE} NAME)
get_filename_component(program ${EXE} NAME_WE)
string(REPLACE "." ", " numbers "${VERSION}.0")
foreach(expected
        "FILEVERSION ${numbers}\n" "PRODUCTVERSION ${numbers}\n"
        "\"FileVersion\", \"${VERSION}\"" "\"ProductVersion\", \"${VERSION}\""
        "\"ProductName\", \"strict-utf8-probe\"" "\"OriginalFilename\", \"${name}\""
        "\"InternalName\", \"${program}\"" "\"CompanyName\", \"" "\"FileDescription\", \""
        "\"LegalCopyright\", \"Copyright (c) "
        # The manifest, as windres quotes it.
        "1 24 /* RT_MANIFEST */" "level=\"\"asInvoker\"\""
        "<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>")
    string(FIND "${resources}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${EXE}: the resources lack ${expected}\n${resources}")
    endif()
endforeach()
