#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Halvoro's Debian package and prints its path.
#
# Usage: scripts/package.sh [BUILD_DIR [EXTRA_CMAKE_ARGS...]]
#        scripts/package.sh --existing BUILD_DIR
#
# BUILD_DIR defaults to build-pkg in the source tree. The build is a Release build for /usr with
# Debian's build flags (dpkg-buildflags, every hardening feature on), without tests or benchmarks
# unless EXTRA_CMAKE_ARGS turn them back on (for instance -DBUILD_TESTING=ON
# -DHALVORO_PACKAGE_TEST=ON, to run the package's own test with ctest).
# With --existing, BUILD_DIR is a tree configured already, for instance the tests' own: it is
# brought up to date and packed as it is, with its own build type and flags, which is quicker.
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of compile jobs (default: the number of cores).
# Install the result with: sudo apt install ./BUILD_DIR/halvoro_<version>_<arch>.deb
set -euo pipefail
shopt -s inherit_errexit nullglob

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly source_dir
existing=false
if [[ ${1:-} == --existing ]]; then
    existing=true
    shift
    if [[ $# -ne 1 || ! -f $1/CPackConfig.cmake ]]; then
        echo "package.sh: --existing needs one configured build tree (with CPackConfig.cmake)" >&2
        exit 2
    fi
fi
build_dir="$(realpath -m -- "${1:-$source_dir/build-pkg}")"
readonly build_dir existing
shift || true
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
readonly jobs

if ! $existing; then
    # The flags Debian builds its own packages with: optimised, fortified, with stack protection
    # and read-only relocations bound at start, as lintian expects of a package's programs.
    flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    cmake -S "$source_dir" -B "$build_dir" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX=/usr \
        -DBUILD_TESTING=OFF \
        -DHALVORO_BUILD_BENCHMARKS=OFF \
        "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)" \
        "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" \
        "$@" >&2
fi
cmake --build "$build_dir" --parallel "$jobs" >&2

# An older package of another version would otherwise be taken for this one.
rm -f "$build_dir"/halvoro_*.deb
(cd "$build_dir" && cpack -G DEB) >&2
debs=("$build_dir"/halvoro_*.deb)
if [[ ${#debs[@]} -ne 1 ]]; then
    echo "package.sh: cpack made ${#debs[@]} packages named halvoro_*.deb in $build_dir" >&2
    exit 1
fi
echo "${debs[0]}"
