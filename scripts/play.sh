#!/usr/bin/env bash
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

"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DHALVORO_SANITIZE=OFF >/dev/null
# Only the game and its assets: the tests and benchmarks are test.sh's business.
cmake --build "$build_dir" --target halvoro -j"$(nproc)"

cd "$build_dir"
exec "$build_dir/halvoro" "$@"
