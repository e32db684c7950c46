#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages that Halvoro needs: to build and play it, or to test it too.
#
# Usage: scripts/install-deps.sh play|test     (as root, or with sudo at hand)
#
#   play   what building the game and playing it need, and nothing else (scripts/play.sh)
#   test   that, and every tool that the tests, the fuzzing, the benchmarks and the screenshots
#          use (scripts/test.sh)
#
# When everything is already there it asks dpkg and returns at once, without touching apt, so
# play.sh and test.sh can call it on every run.
set -euo pipefail

usage() {
    echo "usage: $0 play|test" >&2
    exit 2
}
(($# == 1)) || usage

# One package a line, with what it is for. Recommends are not installed: each package that the
# project uses is listed here by name, so a minimal machine gets exactly these and their needs.
play_packages=(
    g++                # the compiler
    cmake              # the build
    ninja-build        # what cmake generates for
    pkg-config         # finds SDL2 and SDL2_mixer
    qt6-base-dev       # Qt 6.4 Core, Gui, Widgets, Sql and Print Support (the window, canvas,
                       # timers, JSON, the progress report's PDF and printing)
    qt6-qpa-plugins    # the xcb platform: the window on an X display
    libqt6opengl6-dev  # Qt6OpenGL's CMake files, which Qt6Charts' need and qt6-charts-dev omits
    libsqlite3-dev     # SQLite's own interface: the progress window's fast CSV export
    libsdl2-dev        # the audio output
    libsdl2-mixer-dev  # the looping music (MP3 through libmpg123)
    libpng-dev         # the loading screen's picture, read row by row
    libfontconfig-dev  # main.cpp readies fontconfig while Qt starts
    fonts-liberation2  # Liberation Sans, which fontconfig hands out for "Arial"
    fonts-wqy-microhei # the Traditional Chinese texts
    libqt6sql6-sqlite  # the QSQLITE driver: the practice record (record/)
    libpq-dev          # libpq reads a record server's line in both its forms (record/server_line)
    libqt6sql6-psql    # the QPSQL driver: a clinic's shared record on a server (record/outbox)
    qt6-charts-dev     # the progress charts
)
test_packages=(
    make               # what scripts/test.sh's builds generate for
    qt6-base-private-dev # qpa/qwindowsysteminterface.h: the tests' key and touch input
    libbenchmark-dev   # bench/
    clang              # the libFuzzer targets need clang++ -fsanitize=fuzzer
    libclang-rt-14-dev # clang's fuzzer and sanitizer runtimes
    llvm               # llvm-symbolizer, so sanitizer reports name functions and lines
    clang-format       # the project's formatting (.clang-format)
    xvfb               # a virtual X server for the real-window runs and bench/startup.sh
    xdotool            # real pointer and key input, and waiting for a window to appear
    libxtst-dev        # bench/feel_probe: pointer motion through XTest for the feel benchmarks
    imagemagick        # screenshots (import)
    python3            # the real-window tests
    dpkg-dev           # dpkg-shlibdeps: the package's library dependencies
    desktop-file-utils # desktop-file-validate: the package test
    strace             # the package test: which files the installed game opens
    lintian            # test.sh: Debian's checks of the .deb
    appstream          # test.sh: appstreamcli validates the AppStream metadata
    debootstrap        # packaging/test_package_in_root.sh: a clean Debian 12 to install into
    poppler-utils      # pdftotext, pdfinfo and pdftoppm: the progress report's PDF read back
    postgresql         # PostgreSQL 15's initdb and pg_ctl: the record server tests start their own
    sqlite3            # the record's restore test runs docs/server.md's sqlite3 line as it stands
)

case $1 in
play) packages=("${play_packages[@]}") ;;
test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
*) usage ;;
esac

# One dpkg-query for all: a package counts only once it is fully unpacked and configured, and
# one that dpkg has never heard of is not listed at all.
declare -A status=()
while read -r name state; do
    status[$name]=$state
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
    [[ ${status[$package]:-} == installed ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    echo "install-deps: every package is installed"
    exit 0
fi

as_root=()
if ((EUID != 0)); then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "install-deps: missing ${missing[*]}; run this script as root to install them" >&2
        exit 1
    fi
    as_root=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
# apt's and dpkg's progress goes to a log, shown only when something goes wrong.
log=$(mktemp /tmp/install-deps.XXXXXX.log)
if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive sh -c '
        apt-get -o DPkg::Lock::Timeout=300 update -qq &&
        apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "$@"' \
        install-deps "${missing[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: apt-get failed (log: $log)" >&2
    exit 1
fi
echo "install-deps: installed ${missing[*]}"
echo "install-deps: with what they need, $(grep -c '^Setting up ' "$log") packages were set up:"
sed -n 's/^Setting up \([^ ]*\) .*/  \1/p' "$log"
rm -f "$log"
