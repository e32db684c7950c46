# SPDX-License-Identifier: GPL-3.0-or-later
# The .deb, for Debian 12 and its derivatives: its control fields and what CPack's staging script
# (package_staging.cmake) needs to know of the layout.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvoro)
set(CPACK_PACKAGE_VENDOR "Halvoro developers")
set(CPACK_PACKAGE_CONTACT ${halvoro_maintainer})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "game for practising short and long presses")
# CPack puts the summary before this as the package's synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Halvoro scatters circles over the screen, each marked for a short press or a\n\
long one. Press inside a circle with the mouse, a pen or a finger and let go:\n\
a right judgment turns it green, a wrong one red, and rings spread from every\n\
press. Each level brings more circles, closer together, with a longer hold.\n\
Three difficulties; English and Traditional Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/package_staging.cmake)
set(CPACK_HALVORO_CONFIGURED_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_HALVORO_LAUNCHER_DIR ${halvoro_launcher_dir})
set(CPACK_HALVORO_GAME_DIR ${halvoro_game_dir})
set(CPACK_HALVORO_DESKTOP_DIR ${halvoro_desktop_dir})
set(CPACK_HALVORO_EXECUTABLE_SUFFIX "${CMAKE_EXECUTABLE_SUFFIX}")
set(CPACK_HALVORO_STRIP ${CMAKE_STRIP})
# Loaded at run time rather than linked, so no library scan finds them: the platform plugins
# (xcb, offscreen), the fonts the texts are drawn in ("Arial" maps to Liberation Sans, and the
# Chinese texts need a CJK font), and Qt's SQLite driver, through which the game keeps its
# practice record and the progress window reads it.
set(halvoro_runtime_depends qt6-qpa-plugins fonts-liberation2 "fonts-wqy-microhei | fonts-noto-cjk"
    libqt6sql6-sqlite)
find_program(HALVORO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HALVORO_DPKG_SHLIBDEPS)
    # Finds the linked libraries' packages with the versions this build needs.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    list(PREPEND halvoro_runtime_depends libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6
         libqt6sql6 libsdl2-2.0-0 libsdl2-mixer-2.0-0)
endif()
list(JOIN halvoro_runtime_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Qt's PostgreSQL driver, loaded at run time too, only for a clinic's shared record on a server;
# it brings libpq, which the record loads then too.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libqt6sql6-psql)
include(CPack)
