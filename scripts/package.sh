#!/usr/bin/env bash
# Builds Halvoro's Debian package and prints its path.
#
# Usage: scripts/package.sh [BUILD_DIR [EXTRA_CMAKE_ARGS...]]
#
# BUILD_DIR defaults to build-pkg in the source tree. The build is a Release build for /usr,
# without tests or benchmarks unless EXTRA_CMAKE_ARGS turn them back on (for instance
# -DBUILD_TESTING=ON -DHALVORO_PACKAGE_TEST=ON, to run the package's own test with ctest).
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of compile jobs (default: the number of cores).
# Install the result with: sudo apt install ./BUILD_DIR/halvoro_<version>_<arch>.deb
set -euo pipefail
shopt -s inherit_errexit nullglob

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly source_dir
build_dir="$(realpath -m -- "${1:-$source_dir/build-pkg}")"
readonly build_dir
shift || true

cmake -S "$source_dir" -B "$build_dir" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF \
    -DHALVORO_BUILD_BENCHMARKS=OFF \
    "$@" >&2
cmake --build "$build_dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >&2

# An older package of another version would otherwise be taken for this one.
rm -f "$build_dir"/halvoro_*.deb
(cd "$build_dir" && cpack -G DEB) >&2
debs=("$build_dir"/halvoro_*.deb)
if [[ ${#debs[@]} -ne 1 ]]; then
    echo "package.sh: cpack made ${#debs[@]} packages named halvoro_*.deb in $build_dir" >&2
    exit 1
fi
echo "${debs[0]}"
