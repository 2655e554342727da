# Installs each of BUILDS into PREFIX in turn, PREFIX made anew: the
# COMPONENT named, or all.
#   cmake -DBUILDS=DIR;... -DPREFIX=DIR [-DCOMPONENT=NAME] -P install.cmake
file(REMOVE_RECURSE ${PREFIX})
set(component "")
if(COMPONENT)
    set(component --component ${COMPONENT})
endif()
foreach(build IN LISTS BUILDS)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${PREFIX} ${component}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
