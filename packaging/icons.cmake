# SPDX-License-Identifier: GPL-3.0-or-later
# halvoro_install_icons(<name>): installs icons/<name>.svg and the PNGs that make_icons.sh renders
# from it into the hicolor theme, as the icon <name>.
function(halvoro_install_icons name)
    include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/layout.cmake)
    set(icons_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/icons)
    foreach(size_px IN LISTS halvoro_icon_sizes_px)
        set(png ${icons_dir}/${name}-${size_px}.png)
        if(NOT EXISTS ${png})
            message(FATAL_ERROR "${png} is missing: run packaging/make_icons.sh and commit it")
        endif()
        install(FILES ${png} DESTINATION ${halvoro_icon_theme_dir}/${size_px}x${size_px}/apps
                RENAME ${name}.png)
    endforeach()
    install(FILES ${icons_dir}/${name}.svg DESTINATION ${halvoro_icon_theme_dir}/scalable/apps)
endfunction()
