# The Windows exe's resources, compiled by windres: the game's icon (drawn by the natively built icon
# generator from the board's own routines), the version shown in the file's properties and in Apps &
# features, and the manifest.
set(windows_folder ${PROJECT_SOURCE_DIR}/packaging/windows)
set(windows_icon ${CMAKE_CURRENT_BINARY_DIR}/delvaro.ico)
add_custom_command(
    OUTPUT ${windows_icon}
    COMMAND delvaro_make_icon --ico ${windows_icon} 16 24 32 48 64 256
    DEPENDS delvaro_make_icon
    COMMENT "Drawing the Windows icon from the game's board"
    VERBATIM)
# windres reads its paths in the C way: forward slashes need no escaping.
set(DELVARO_ICON_FILE ${windows_icon})
set(DELVARO_MANIFEST_FILE ${windows_folder}/delvaro.manifest)
set(DELVARO_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
configure_file(${windows_folder}/delvaro.rc.in ${CMAKE_CURRENT_BINARY_DIR}/delvaro.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/delvaro.rc PROPERTIES
    OBJECT_DEPENDS "${windows_icon};${DELVARO_MANIFEST_FILE}")
set(DELVARO_WINDOWS_RESOURCES ${CMAKE_CURRENT_BINARY_DIR}/delvaro.rc)
