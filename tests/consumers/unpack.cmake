# Unpacks ARCHIVE, a .zip or a .deb (whose files are in its data.tar.*), into
# FOLDER, made anew. Needs a UTF-8 locale where the paths hold letters outside
# ASCII: in the C locale CMake 3.25 reads nothing from such an archive, and
# says nothing.
#   cmake -DARCHIVE=FILE -DFOLDER=DIR -P unpack.cmake
file(REMOVE_RECURSE ${FOLDER})
file(ARCHIVE_EXTRACT INPUT ${ARCHIVE} DESTINATION ${FOLDER})
file(GLOB data ${FOLDER}/data.tar.*)
if(data)
    file(ARCHIVE_EXTRACT INPUT ${data} DESTINATION ${FOLDER})
    file(REMOVE ${data} ${FOLDER}/control.tar.xz ${FOLDER}/control.tar.zst ${FOLDER}/debian-binary)
endif()
file(GLOB unpacked ${FOLDER}/*)
if(NOT unpacked)
    message(FATAL_ERROR "nothing was unpacked from ${ARCHIVE}")
endif()
