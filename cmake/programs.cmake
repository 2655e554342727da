# The programs, one a line: the name, the entry source below src/, and what it
# does in a line (a Windows program's FileDescription). Each has its manual
# page in packaging/NAME.1.in. The build, the install, the package, the release
# and the tests all take the programs from here.
set(STRICT_UTF8_PROBE_PROGRAMS "")
macro(strict_utf8_probe_program name entry summary)
    list(APPEND STRICT_UTF8_PROBE_PROGRAMS ${name})
    set(${name}_entry ${entry})
    set(${name}_summary "${summary}")
endmacro()

#                        name                     entry            summary
strict_utf8_probe_program(strict-utf8-probe       probe.cpp       "${PROJECT_DESCRIPTION}")
strict_utf8_probe_program(strict-utf8-conformance conformance.cpp
    "Surveys strict UTF-8 conversion against Unicode, case by case")
