# SPDX-License-Identifier: GPL-3.0-or-later
# Manual pages, which Debian asks of every program on the PATH: section 6, for games.
include(${CMAKE_CURRENT_LIST_DIR}/compress.cmake)

# halvoro_install_man_page(<program> <binary dir>): man/<program>.6.in with the version filled
# in, compressed, in section 6.
function(halvoro_install_man_page program binary_dir)
    include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/layout.cmake)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/man/${program}.6.in
                   ${binary_dir}/man_source/${program}.6 @ONLY)
    set(page ${binary_dir}/man/${program}.6.gz)
    halvoro_gzip_file(${binary_dir}/man_source/${program}.6 ${page}
                      "Compressing the manual page of ${program}")
    add_custom_target(halvoro_man_${program} ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${halvoro_man6_dir})
endfunction()
