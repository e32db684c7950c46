# SPDX-License-Identifier: GPL-3.0-or-later
# Compression as Debian's tools do it for manual pages and changelogs: gzip at its best, without a
# name or a time, so that the same sources make the same bytes.
find_program(HALVORO_GZIP gzip REQUIRED)

# halvoro_gzip_file(<source> <output.gz> <comment>): a build step that compresses <source>.
function(halvoro_gzip_file source output comment)
    get_filename_component(plain ${output} NAME_WLE)
    get_filename_component(dir ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${plain}
                       COMMAND ${HALVORO_GZIP} -9nf ${dir}/${plain}
                       DEPENDS ${source}
                       COMMENT ${comment}
                       VERBATIM)
endfunction()
