# SPDX-License-Identifier: GPL-3.0-or-later
# halvoro_install_metainfo(<binary dir> <with progress>): the AppStream metadata, with the release
# history from CHANGELOG.md and, when <with progress> is true, the progress window as a second
# launchable program of the same component.
function(halvoro_install_metainfo binary_dir with_progress)
    include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/layout.cmake)
    set(HALVORO_METAINFO_PROGRESS_LAUNCHABLE "")
    set(HALVORO_METAINFO_PROGRESS_BINARY "")
    if(with_progress)
        set(HALVORO_METAINFO_PROGRESS_LAUNCHABLE
            "\n  <launchable type=\"desktop-id\">halvoro-progress.desktop</launchable>")
        set(HALVORO_METAINFO_PROGRESS_BINARY "\n    <binary>halvoro-progress</binary>")
    endif()
    set(template ${binary_dir}/metainfo/${halvoro_app_id}.metainfo.xml.in)
    set(output ${binary_dir}/metainfo/${halvoro_app_id}.metainfo.xml)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${halvoro_app_id}.metainfo.xml.in ${template}
                   @ONLY)
    set(script_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    add_custom_command(OUTPUT ${output}
                       COMMAND ${Python3_EXECUTABLE} ${script_dir}/metainfo.py ${template}
                               ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${output}
                       DEPENDS ${template} ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                               ${script_dir}/metainfo.py ${script_dir}/changelog_md.py
                       COMMENT "Writing the AppStream metadata with the releases in CHANGELOG.md"
                       VERBATIM)
    add_custom_target(halvoro_metainfo ALL DEPENDS ${output})
    install(FILES ${output} DESTINATION ${halvoro_metainfo_dir})
endfunction()
