#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the game (Release) and starts it.
#
# Usage: scripts/play.sh [ARG]...    (as root on a fresh Debian 12, or anywhere the packages are)
#
# The arguments go to the game as they are. The game runs in the build directory, so the saved
# language (lang.json) stays there and out of the source tree; the build copies the picture and
# the music beside the executable, where the game looks for them. HALVORO_BUILD_DIR chooses
# another build tree.
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly repo
readonly build_dir=${HALVORO_BUILD_DIR:-$repo/build}

# Only what building and playing need: the tests, benchmarks and their tools are test.sh's.
"$repo/scripts/install-deps.sh" play
# Ninja for a new tree; one that test.sh or an older play.sh made keeps its generator.
generator=()
[[ -f $build_dir/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$repo" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DHALVORO_SANITIZE=OFF -DBUILD_TESTING=OFF -DHALVORO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" --target halvoro -j"$(nproc)"

cd "$build_dir"
exec "$build_dir/halvoro" "$@"
