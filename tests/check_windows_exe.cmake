# cmake -DOBJDUMP=... -DWINDRES=... -DEXE=... -DVERSION=... -P check_windows_exe.cmake
# Fails unless EXE is a 32-bit (PE32) console program that Windows XP and later
# load, that imports only DLLs every Windows has (a program that needs the
# compiler's runtime DLLs does not start on a clean machine), and whose version
# resource names it and VERSION.
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(NOT headers MATCHES "Magic[\t ]+010b" OR NOT headers MATCHES "Subsystem[\t ]+00000003")
    message(FATAL_ERROR "${EXE} is not a PE32 console program")
endif()

# A loader refuses a program whose subsystem or OS version is above its own.
foreach(field OSystem Subsystem)
    string(REGEX MATCH "Major${field}Version[\t ]+([0-9]+)" _ "${headers}")
    set(major ${CMAKE_MATCH_1})
    string(REGEX MATCH "Minor${field}Version[\t ]+([0-9]+)" _ "${headers}")
    set(minor ${CMAKE_MATCH_1})
    if(major STREQUAL "" OR minor STREQUAL "" OR "${major}.${minor}" VERSION_GREATER 5.1)
        message(FATAL_ERROR "${EXE}: ${field} version '${major}.${minor}' is above Windows XP's 5.1")
    endif()
endforeach()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
list(REMOVE_ITEM imports KERNEL32.dll msvcrt.dll)
if(imports)
    message(FATAL_ERROR "${EXE} needs DLLs a clean Windows lacks: ${imports}")
endif()

execute_process(COMMAND ${WINDRES} --input ${EXE} --output-format rc
    OUTPUT_VARIABLE resources COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(name ${EXE} NAME)
get_filename_component(product ${EXE} NAME_WE)
string(REPLACE "." ", " numbers "${VERSION}.0")
foreach(expected
        "FILEVERSION ${numbers}\n" "PRODUCTVERSION ${numbers}\n"
        "\"FileVersion\", \"${VERSION}\"" "\"ProductVersion\", \"${VERSION}\""
        "\"ProductName\", \"${product}\"" "\"OriginalFilename\", \"${name}\""
        "\"FileDescription\", \"" "\"LegalCopyright\", \"Copyright (c) ")
    string(FIND "${resources}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${EXE}: the version resource lacks ${expected}\n${resources}")
    endif()
endforeach()
