# SPDX-License-Identifier: GPL-3.0-or-later
# The package's changelog, which Debian asks of every package: made from CHANGELOG.md in Debian's
# format, and compressed.
include(${CMAKE_CURRENT_LIST_DIR}/compress.cmake)

set(halvoro_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog/changelog)
set(halvoro_changelog_sources ${CMAKE_CURRENT_SOURCE_DIR}/changelog_md.py
    ${CMAKE_CURRENT_SOURCE_DIR}/debian_changelog.py)
add_custom_command(OUTPUT ${halvoro_changelog}
                   COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/debian_changelog.py
                           ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_PROJECT_NAME}
                           ${PROJECT_VERSION} ${halvoro_maintainer} ${halvoro_changelog}
                   DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${halvoro_changelog_sources}
                   COMMENT "Writing the package's changelog from CHANGELOG.md"
                   VERBATIM)
set(halvoro_changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
halvoro_gzip_file(${halvoro_changelog} ${halvoro_changelog_gz} "Compressing the changelog")
add_custom_target(halvoro_changelog ALL DEPENDS ${halvoro_changelog_gz})
install(FILES ${halvoro_changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
