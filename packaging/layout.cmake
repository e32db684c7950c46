# SPDX-License-Identifier: GPL-3.0-or-later
# Where each part of the installation goes, relative to the prefix (/usr in the package), and who
# the package names as its maintainer. Included by every packaging step that installs something,
# including the one the top level runs last.

set(halvoro_launcher_dir games)
set(halvoro_game_dir lib/games/halvoro)
set(halvoro_data_dir ${CMAKE_INSTALL_DATADIR}/games/halvoro)
set(halvoro_desktop_dir ${CMAKE_INSTALL_DATADIR}/applications)
set(halvoro_icon_theme_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
set(halvoro_man6_dir ${CMAKE_INSTALL_MANDIR}/man6)
set(halvoro_metainfo_dir ${CMAKE_INSTALL_DATADIR}/metainfo)
# The AppStream id, and the name of the game's desktop entry, which AppStream wants to match it.
set(halvoro_app_id io.github.halvoro.Halvoro)
set(halvoro_desktop_entry ${halvoro_desktop_dir}/${halvoro_app_id}.desktop)
# The sizes that desktops ask the hicolor theme for most; make_icons.sh renders the same.
set(halvoro_icon_sizes_px 48 64 128 256)
set(halvoro_maintainer "Halvoro developers <halvoro@users.noreply.example>")
