# halvoro_write_launcher(<output> <prefix> <bin dir> <game dir> <executable name>)
#
# Writes the `halvoro` launcher for an installation under <prefix>, with the launcher in
# <prefix>/<bin dir> and the game in <prefix>/<game dir>. The build calls it for `cmake --install`
# and the package's pre-build script calls it again, because the package installs under its own
# prefix, whatever the build was configured with.

function(halvoro_write_launcher output prefix bin_dir game_dir executable_name)
    file(RELATIVE_PATH HALVORO_BIN_TO_GAME_DIR /${bin_dir} /${game_dir})
    set(HALVORO_EXECUTABLE_NAME ${executable_name})
    set(HALVORO_CONFIGURED_EXECUTABLE ${prefix}/${game_dir}/${executable_name})
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/halvoro.in ${output} @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
endfunction()
