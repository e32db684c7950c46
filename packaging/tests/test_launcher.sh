#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the launcher and the desktop entry as packaging/launcher.cmake writes them: started
# plainly, the program runs where it was started with the arguments as given; with --from-menu,
# in ${XDG_CONFIG_HOME:-~/.config}/halvoro, made on first start for the user alone; and when that
# directory cannot be had, where it was started, saying so.
#
# Usage: packaging/tests/test_launcher.sh
set -euo pipefail
shopt -s inherit_errexit

packaging_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly packaging_dir
source "$packaging_dir/tests/checks.sh"

scratch=$(mktemp -d)
readonly scratch
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT

# A tree as installed under $scratch/prefix, written by the build's own functions, with a
# stand-in for the game that reports how it was started and exits with $STUB_STATUS.
prefix=$scratch/prefix
cat >"$scratch/write.cmake" <<CMAKE
include($packaging_dir/launcher.cmake)
halvoro_write_launcher($prefix/games/halvoro $prefix games lib/games/halvoro halvoro)
halvoro_write_desktop_entry($packaging_dir/io.github.halvoro.Halvoro.desktop.in
                            $scratch/entry.desktop $prefix/games/halvoro 9.8.7)
file(WRITE $scratch/two_execs.desktop "[Desktop Entry]\nExec=a\nExec=b\n")
CMAKE
cmake -P "$scratch/write.cmake"
mkdir -p "$prefix/lib/games/halvoro"
cat >"$prefix/lib/games/halvoro/halvoro" <<'EOF_STUB'
#!/bin/sh
printf '%s\n' "program: $0" "$@" "in: $PWD"
exit "${STUB_STATUS:-0}"
EOF_STUB
chmod +x "$prefix/lib/games/halvoro/halvoro"
readonly launcher=$prefix/games/halvoro
readonly game=$prefix/lib/games/halvoro/halvoro

work=$scratch/work
home=$scratch/home
mkdir -p "$work" "$home"

# start EXPECTED_DIR ARGUMENTS...: runs the launcher from $work with a clean environment plus
# the assignments in START_ENV; leaves its output in $scratch/out and $scratch/err.
start() {
    local status=0
    (cd "$work" && env -i PATH="$PATH" "${START_ENV[@]}" "$launcher" "$@") \
        >"$scratch/out" 2>"$scratch/err" || status=$?
    echo "$status" >"$scratch/status"
}
# expect_start DESCRIPTION DIRECTORY ARGUMENTS...: the game was started by its full path in
# DIRECTORY with exactly ARGUMENTS.
expect_start() {
    local description=$1 dir=$2
    shift 2
    printf '%s\n' "program: $game" "$@" "in: $dir" >"$scratch/expected"
    check_same "$description" "$scratch/expected" "$scratch/out"
}
mode_of() { stat -c %a "$1"; }

START_ENV=(HOME="$home")
start "two words" "" -x
expect_start "plainly started, the game runs in place with the arguments as given" \
    "$work" "two words" "" -x
check "plainly started, the launcher makes no directory" test ! -e "$home/.config"

start --from-menu "two words" -x
expect_start "from the menu without XDG_CONFIG_HOME, the game runs in ~/.config/halvoro" \
    "$home/.config/halvoro" "two words" -x
check "the directories it makes are the user's alone" \
    test "$(mode_of "$home/.config")/$(mode_of "$home/.config/halvoro")" = 700/700
check "nothing is said on standard error" test ! -s "$scratch/err"
rm -rf "$home/.config"

# Each row: a description, XDG_CONFIG_HOME, and the directory the game must run in.
config="$scratch/my config"
while IFS='|' read -r description value expected; do
    START_ENV=(HOME="$home" XDG_CONFIG_HOME="$value")
    start --from-menu
    expect_start "$description" "$expected"
done <<ROWS
an absolute XDG_CONFIG_HOME, with a space, is followed|$config|$config/halvoro
an empty XDG_CONFIG_HOME means ~/.config||$home/.config/halvoro
a relative XDG_CONFIG_HOME is ignored, as the base directory rules say|relative/dir|$home/.config/halvoro
ROWS
check "a relative XDG_CONFIG_HOME makes nothing under the working directory" \
    test ! -e "$work/relative"

mkdir -p "$scratch/shared/halvoro"
chmod 755 "$scratch/shared/halvoro"
START_ENV=(HOME="$home" XDG_CONFIG_HOME="$scratch/shared")
start --from-menu
expect_start "a directory there already is used as it is" "$scratch/shared/halvoro"
check "and keeps its mode" test "$(mode_of "$scratch/shared/halvoro")" = 755

START_ENV=(HOME="$home")
start -x --from-menu
expect_start "--from-menu is the launcher's only as the first argument" "$work" -x --from-menu

START_ENV=(HOME="$home" STUB_STATUS=3)
start --from-menu
check "the game's exit status is the launcher's" test "$(cat "$scratch/status")" = 3

# Where the directory cannot be had, the game still starts, in place, and says so.
printf 'a file' >"$scratch/file"
readonly_dir=$scratch/readonly
mkdir -m 555 "$readonly_dir"
failing_rows=("XDG_CONFIG_HOME=$scratch/file|a file where the directory's parent should be")
failing_rows+=("HOME=|neither HOME nor XDG_CONFIG_HOME")
if ((EUID != 0)); then # root writes into a read-only directory all the same
    failing_rows+=("XDG_CONFIG_HOME=$readonly_dir|a read-only configuration directory")
fi
for row in "${failing_rows[@]}"; do
    START_ENV=("${row%%|*}")
    start --from-menu -x
    expect_start "${row#*|}: the game starts in place" "$work" -x
    check "${row#*|}: standard error says where the setting stays" \
        grep -q "^halvoro: no directory of its own .*the language setting stays in $work\$" \
        "$scratch/err"
done

# --- the desktop entry ---
entry=$scratch/entry.desktop
check "the entry runs the launcher by its full path, from the menu" \
    grep -qx "Exec=$launcher --from-menu" "$entry"
check "the entry has exactly one Exec line" test "$(grep -c '^Exec=' "$entry")" = 1
check "the entry carries the version" grep -qx "X-Halvoro-Version=9.8.7" "$entry"
check "the entry keeps its other keys" grep -qx "Icon=halvoro" "$entry"
if command -v desktop-file-validate >/dev/null 2>&1; then
    check "desktop-file-validate has nothing to say" test -z "$(desktop-file-validate "$entry" 2>&1)"
fi
cat >"$scratch/two.cmake" <<CMAKE
include($packaging_dir/launcher.cmake)
halvoro_write_desktop_entry($scratch/two_execs.desktop $scratch/out.desktop /x 1)
CMAKE
check "an entry with two Exec lines is refused" not cmake -P "$scratch/two.cmake" 2>/dev/null

finish
