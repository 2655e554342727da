# cmake -DOBJDUMP=... -DEXE=... -P check_windows_exe.cmake
# Fails unless EXE is a 32-bit (PE32) console program that imports only DLLs
# every Windows has: a program that needs the compiler's runtime DLLs does not
# start on a clean machine.
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(NOT headers MATCHES "Magic[\t ]+010b" OR NOT headers MATCHES "Subsystem[\t ]+00000003")
    message(FATAL_ERROR "${EXE} is not a PE32 console program")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
list(REMOVE_ITEM imports KERNEL32.dll msvcrt.dll)
if(imports)
    message(FATAL_ERROR "${EXE} needs DLLs a clean Windows lacks: ${imports}")
endif()
