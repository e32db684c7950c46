#!/usr/bin/env bash
# Remakes the PNG application icons in packaging/icons/ from icons/halvoro.svg.
#
# Usage: packaging/make_icons.sh
#
# The PNGs are committed, so building the game or its package never needs this script; run it
# after changing the SVG. rsvg-convert (Debian package librsvg2-bin) is installed when missing.
set -euo pipefail
shopt -s inherit_errexit

icons_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/icons" && pwd)"
readonly icons_dir
# The sizes that desktops ask the hicolor theme for most: menus, launchers, app grids.
readonly icon_sizes_px=(48 64 128 256)

ensure_rsvg_convert() {
    if command -v rsvg-convert >/dev/null 2>&1; then
        return
    fi
    echo "rsvg-convert is missing; installing librsvg2-bin to render the icons" >&2
    local apt_get=(apt-get)
    if [[ "$(id -u)" -ne 0 ]]; then
        apt_get=(sudo apt-get)
    fi
    if ! "${apt_get[@]}" install -y librsvg2-bin; then
        "${apt_get[@]}" update
        "${apt_get[@]}" install -y librsvg2-bin
    fi
}

ensure_rsvg_convert
for size in "${icon_sizes_px[@]}"; do
    echo "rendering ${size}x${size}" >&2
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$icons_dir/halvoro-$size.png" "$icons_dir/halvoro.svg"
done
ls -l "$icons_dir"
