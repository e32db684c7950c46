# SPDX-License-Identifier: GPL-3.0-or-later
# CPack runs this after staging the installation, before it packs. The files that name the
# programs' paths must name where the package puts them, not where the build was configured to
# install them; and the programs lose the sections that neither Debian nor a player wants.
include(${CMAKE_CURRENT_LIST_DIR}/launcher.cmake)

set(packaged ${CPACK_PACKAGING_INSTALL_PREFIX})
set(staged ${CPACK_TEMPORARY_DIRECTORY}${packaged})

# Every launcher, written anew: each one's file name is its program's.
file(GLOB launchers LIST_DIRECTORIES false ${staged}/${CPACK_HALVORO_LAUNCHER_DIR}/*)
foreach(launcher IN LISTS launchers)
    get_filename_component(program ${launcher} NAME)
    halvoro_write_launcher(${launcher} ${packaged} ${CPACK_HALVORO_LAUNCHER_DIR}
                           ${CPACK_HALVORO_GAME_DIR} ${program}${CPACK_HALVORO_EXECUTABLE_SUFFIX})
endforeach()

# The desktop entries start the launchers by full path.
file(GLOB entries ${staged}/${CPACK_HALVORO_DESKTOP_DIR}/*.desktop)
foreach(entry_file IN LISTS entries)
    file(READ ${entry_file} entry)
    string(REPLACE "\nExec=${CPACK_HALVORO_CONFIGURED_PREFIX}/${CPACK_HALVORO_LAUNCHER_DIR}/"
                   "\nExec=${packaged}/${CPACK_HALVORO_LAUNCHER_DIR}/" entry "${entry}")
    file(WRITE ${entry_file} "${entry}")
endforeach()

# CPACK_STRIP_FILES takes the symbols; .comment (the compiler's name and version) and .note go as
# well, as Debian's own tools have them gone. Every ELF file the package holds is a program.
file(GLOB_RECURSE staged_files LIST_DIRECTORIES false ${staged}/*)
foreach(file IN LISTS staged_files)
    if(IS_SYMLINK ${file})
        continue()
    endif()
    file(READ ${file} magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND ${CPACK_HALVORO_STRIP} --remove-section=.comment --remove-section=.note
                            ${file}
                    RESULT_VARIABLE strip_status)
    if(NOT strip_status EQUAL 0)
        message(FATAL_ERROR "cannot strip ${file}: ${strip_status}")
    endif()
endforeach()
