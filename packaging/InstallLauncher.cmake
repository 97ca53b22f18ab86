# Install step: writes the menu launcher straight into this install's bin folder, with the game's absolute
# path under this install's prefix (CPack installs with /usr whatever the build was configured with).
# Set beforehand by the install code in CMakeLists.txt: DELVARO_LAUNCHER_TEMPLATE, DELVARO_INSTALL_BINDIR.
if(IS_ABSOLUTE "${DELVARO_INSTALL_BINDIR}")
    set(delvaro_bindir "${DELVARO_INSTALL_BINDIR}")
else()
    set(delvaro_bindir "${CMAKE_INSTALL_PREFIX}/${DELVARO_INSTALL_BINDIR}")
endif()
# The path goes between single quotes in the script; a quote inside it is closed, escaped and reopened.
string(REPLACE "'" "'\\''" DELVARO_EXECUTABLE "${delvaro_bindir}/delvaro")

set(delvaro_launcher "$ENV{DESTDIR}${delvaro_bindir}/delvaro-launcher")
message(STATUS "Installing: ${delvaro_launcher}")
configure_file("${DELVARO_LAUNCHER_TEMPLATE}" "${delvaro_launcher}" @ONLY)
file(CHMOD "${delvaro_launcher}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                             WORLD_READ WORLD_EXECUTE)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${delvaro_launcher}")
