#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the game's two assets in this directory: GAMEjpg.png and bgm.mp3.
#
# Usage: assets/make_assets.sh [PATH_TO_halvoro_make_background]
#
# Without an argument the picture's generator is built in a temporary directory, from this
# directory alone, so only Qt is needed and not the rest of the game's build. The music is
# synthesised by make_music.py and encoded with lame, which is installed when missing.
set -euo pipefail
shopt -s inherit_errexit

assets_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly assets_dir
# Enough for a calm loop; 12.8 s of stereo at this rate is about 200 KB.
readonly mp3_bitrate_kbps=128
# lame's slower, better-sounding algorithm choices; the file is made once, not in the build.
readonly lame_quality=2

work_dir="$(mktemp -d)"
readonly work_dir
trap 'rm -rf "$work_dir"' EXIT

ensure_lame() {
    if command -v lame >/dev/null 2>&1; then
        return
    fi
    echo "lame is missing; installing it to encode the music" >&2
    local apt_get=(apt-get)
    if [[ "$(id -u)" -ne 0 ]]; then
        apt_get=(sudo apt-get)
    fi
    if ! "${apt_get[@]}" install -y lame; then
        "${apt_get[@]}" update
        "${apt_get[@]}" install -y lame
    fi
}

build_background_maker() {
    local project="$work_dir/project"
    mkdir -p "$project"
    cat >"$project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(halvoro_assets LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)
add_subdirectory("$assets_dir" assets)
EOF
    cmake -S "$project" -B "$work_dir/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$work_dir/build" --target halvoro_make_background >/dev/null
    echo "$work_dir/build/assets/halvoro_make_background"
}

make_background() {
    local maker
    if [[ $# -ge 1 ]]; then
        maker="$1"
    else
        echo "building the picture's generator" >&2
        maker="$(build_background_maker)"
    fi
    echo "drawing GAMEjpg.png" >&2
    "$maker" "$work_dir/GAMEjpg.png"
    mv "$work_dir/GAMEjpg.png" "$assets_dir/GAMEjpg.png"
}

make_music() {
    ensure_lame
    echo "synthesising bgm.mp3" >&2
    python3 "$assets_dir/make_music.py" "$work_dir/bgm.wav"
    lame --quiet -q "$lame_quality" --cbr -b "$mp3_bitrate_kbps" "$work_dir/bgm.wav" \
        "$work_dir/bgm.mp3"
    mv "$work_dir/bgm.mp3" "$assets_dir/bgm.mp3"
}

make_background "$@"
make_music
ls -l "$assets_dir/GAMEjpg.png" "$assets_dir/bgm.mp3"
