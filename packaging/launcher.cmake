# SPDX-License-Identifier: GPL-3.0-or-later
# The files that name where the programs are installed, written for one prefix. The build calls
# these for `cmake --install` and the package's pre-build script calls them again, because the
# package installs under its own prefix, whatever the build was configured with.

# halvoro_write_launcher(<output> <prefix> <launcher dir> <game dir> <executable name>)
#
# Writes the launcher <output> for an installation under <prefix>, with the launcher in
# <prefix>/<launcher dir> and the program it starts, <executable name>, in <prefix>/<game dir>.
# The launcher's file name is the program's name.
function(halvoro_write_launcher output prefix launcher_dir game_dir executable_name)
    get_filename_component(HALVORO_PROGRAM_NAME ${output} NAME)
    file(RELATIVE_PATH HALVORO_BIN_TO_GAME_DIR /${launcher_dir} /${game_dir})
    set(HALVORO_EXECUTABLE_NAME ${executable_name})
    set(HALVORO_CONFIGURED_EXECUTABLE ${prefix}/${game_dir}/${executable_name})
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/launcher.in ${output} @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
endfunction()

# halvoro_write_desktop_entry(<input> <output> <launcher path> <version>)
#
# Writes the desktop entry <input> to <output>, with @PROJECT_VERSION@ filled in and its Exec
# line replaced: the entry runs <launcher path> --from-menu, so that the program runs in its own
# directory. The launcher is named by its full path: /usr/games is on a login shell's PATH, but
# not on every session manager's.
function(halvoro_write_desktop_entry input output launcher_path version)
    set(PROJECT_VERSION ${version})
    file(READ ${input} entry)
    string(CONFIGURE "${entry}" entry @ONLY)
    string(REGEX MATCHALL "(^|\n)Exec=[^\n]*" exec_lines "${entry}")
    list(LENGTH exec_lines exec_count)
    if(NOT exec_count EQUAL 1)
        message(FATAL_ERROR "${input} must have one Exec line, not ${exec_count}")
    endif()
    string(REGEX REPLACE "(^|\n)Exec=[^\n]*" "\\1Exec=${launcher_path} --from-menu" entry
                         "${entry}")
    file(WRITE ${output} "${entry}")
endfunction()
