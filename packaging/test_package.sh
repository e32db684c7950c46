#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks Halvoro's .deb as a player's machine would see it: its control fields, every file it
# installs, the desktop entries, the launcher, and that the unpacked game starts, runs and finds
# its picture and music beside its executable. (packaging/test_package_in_root.sh installs it
# into a clean Debian for real.)
#
# Usage: packaging/test_package.sh DEB_OR_DIRECTORY [EXPECTED_VERSION [PROGRESS]]
#
# A directory must hold exactly one halvoro_*.deb. The expected version defaults to the one in
# the top-level CMakeLists.txt. PROGRESS is 1 when the package must hold the progress window, 0
# when it must not; without it, the package's own contents decide. Needs dpkg-deb,
# desktop-file-validate (desktop-file-utils) and timeout; strace, when present, adds a check of
# which asset files the game opens. Each game run lasts run_seconds, so the whole test takes a
# little over twice that.
set -euo pipefail
shopt -s inherit_errexit nullglob

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly source_dir
# Long enough to pass the loading screen (about 1.5 s), the music's start and the difficulty
# menu (2 s later); a game still running then is ended by timeout, which exits with 124.
readonly run_seconds=5
readonly timeout_status=124
readonly music_failure_prefix="播放音樂失敗: "

passed=0
failed=0
pass() {
    passed=$((passed + 1))
    echo "ok: $1"
}
fail() {
    failed=$((failed + 1))
    echo "FAILED: $1"
}
# check DESCRIPTION COMMAND...: one check, passed when the command succeeds.
check() {
    local description=$1
    shift
    if "$@"; then
        pass "$description"
    else
        fail "$description"
    fi
}

if [[ $# -lt 1 || $# -gt 3 ]]; then
    echo "usage: $0 DEB_OR_DIRECTORY [EXPECTED_VERSION [PROGRESS]]" >&2
    exit 2
fi
for tool in dpkg-deb desktop-file-validate timeout; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "test_package: $tool is missing (desktop-file-validate: apt-get install desktop-file-utils)" >&2
        exit 2
    fi
done

deb=$1
if [[ -d $deb ]]; then
    debs=("$deb"/halvoro_*.deb)
    if [[ ${#debs[@]} -ne 1 ]]; then
        echo "test_package: expected one halvoro_*.deb in $deb, found ${#debs[@]}" >&2
        exit 2
    fi
    deb=${debs[0]}
fi
expected_version=${2:-$(sed -n 's/^project(halvoro VERSION \([^ ]*\).*/\1/p' \
    "$source_dir/CMakeLists.txt")}
with_progress=${3:-}
if [[ -z $with_progress ]]; then
    with_progress=0
    # The whole listing first: grep -q would stop reading at its match, and dpkg-deb, cut off,
    # fail the pipe.
    listing=$(dpkg-deb -c "$deb")
    grep -q ' \./usr/games/halvoro-progress$' <<<"$listing" && with_progress=1
fi
# The device test is built with the progress window, and packed when it is built.
with_device_test=0
grep -q ' \./usr/games/halvoro-device-test$' <<<"$(dpkg-deb -c "$deb")" && with_device_test=1
readonly deb expected_version with_progress with_device_test
echo "checking $deb (expected version $expected_version, progress window $with_progress)"

scratch="$(mktemp -d)"
readonly scratch
trap 'rm -rf "$scratch"' EXIT

# --- control fields ---
if dpkg-deb -I "$deb" >"$scratch/info.txt"; then
    pass "dpkg-deb -I reads the package"
else
    fail "dpkg-deb -I cannot read the package"
fi
field() { dpkg-deb -f "$deb" "$1"; }
check "Package is halvoro" test "$(field Package)" = halvoro
check "Version is $expected_version" test "$(field Version)" = "$expected_version"
check "Architecture is this machine's" \
    test "$(field Architecture)" = "$(dpkg --print-architecture)"
check "Section is games" test "$(field Section)" = games
check "Maintainer is set" test -n "$(field Maintainer)"
description=$(field Description)
check "Description has a synopsis" test -n "$(head -n 1 <<<"$description")"
check "Description goes on past its synopsis without repeating it" \
    test -n "$(sed -n 2p <<<"$description")" -a \
    "$(sed -n '2s/^ *//p' <<<"$description")" != "$(head -n 1 <<<"$description")"

# Every name in Depends, alternatives included, without version constraints.
depends=$(field Depends)
mapfile -t depends_names < <(sed 's/(.*)//; s/[[:space:]]//g; /^$/d' <<<"${depends//[,|]/$'\n'}")
has_dependency() {
    local name
    for name in "${depends_names[@]}"; do
        [[ $name == "$1" ]] && return 0
    done
    return 1
}
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins \
    libsdl2-2.0-0 libsdl2-mixer-2.0-0 fonts-liberation2 fonts-wqy-microhei libqt6sql6-sqlite; do
    check "Depends names $needed" has_dependency "$needed"
done

# --- the file list, with owners and modes ---
# One line per entry: mode owner path [-> target], e.g. "-rwxr-xr-x root/root ./usr/games/halvoro".
dpkg-deb -c "$deb" | awk '{line = $1 " " $2 " " $6; if ($7 == "->") line = line " -> " $8; print line}' |
    sort -k3 >"$scratch/contents.txt"
launcher_dir=usr/games
game_dir=usr/lib/games/halvoro
data_dir=usr/share/games/halvoro
icons_dir=usr/share/icons/hicolor
desktop_file_name=io.github.halvoro.Halvoro.desktop
expected_files=(
    "-rwxr-xr-x root/root ./$launcher_dir/halvoro"
    "-rwxr-xr-x root/root ./$game_dir/halvoro"
    "lrwxrwxrwx root/root ./$game_dir/GAMEjpg.png -> ../../../share/games/halvoro/GAMEjpg.png"
    "lrwxrwxrwx root/root ./$game_dir/bgm.mp3 -> ../../../share/games/halvoro/bgm.mp3"
    "-rw-r--r-- root/root ./$data_dir/GAMEjpg.png"
    "-rw-r--r-- root/root ./$data_dir/bgm.mp3"
    "-rw-r--r-- root/root ./usr/share/applications/$desktop_file_name"
    "-rw-r--r-- root/root ./usr/share/metainfo/io.github.halvoro.Halvoro.metainfo.xml"
    "-rw-r--r-- root/root ./usr/share/man/man6/halvoro.6.gz"
    "-rw-r--r-- root/root ./usr/share/doc/halvoro/changelog.gz"
    "-rw-r--r-- root/root ./usr/share/doc/halvoro/copyright"
    # The SQL that makes a clinic's shared record on a server, for its administrator.
    "-rw-r--r-- root/root ./usr/share/halvoro/halvoro-server.sql"
)
icon_names=(halvoro)
if ((with_progress)); then
    expected_files+=(
        "-rwxr-xr-x root/root ./$launcher_dir/halvoro-progress"
        "-rwxr-xr-x root/root ./$game_dir/halvoro-progress"
        "-rw-r--r-- root/root ./usr/share/applications/halvoro-progress.desktop"
        "-rw-r--r-- root/root ./usr/share/man/man6/halvoro-progress.6.gz"
    )
    icon_names+=(halvoro-progress)
fi
if ((with_device_test)); then
    expected_files+=(
        "-rwxr-xr-x root/root ./$launcher_dir/halvoro-device-test"
        "-rwxr-xr-x root/root ./$game_dir/halvoro-device-test"
        "-rw-r--r-- root/root ./usr/share/applications/halvoro-device-test.desktop"
        "-rw-r--r-- root/root ./usr/share/man/man6/halvoro-device-test.6.gz"
    )
    icon_names+=(halvoro-device-test)
fi
for name in "${icon_names[@]}"; do
    for size in 48 64 128 256; do
        expected_files+=("-rw-r--r-- root/root ./$icons_dir/${size}x${size}/apps/$name.png")
    done
    expected_files+=("-rw-r--r-- root/root ./$icons_dir/scalable/apps/$name.svg")
done
printf '%s\n' "${expected_files[@]}" | sort -k3 >"$scratch/expected_files.txt"
grep -v '^d' "$scratch/contents.txt" >"$scratch/files.txt" || true
if diff -u "$scratch/expected_files.txt" "$scratch/files.txt"; then
    pass "the package holds exactly the expected files, owned by root, with the right modes"
else
    fail "the package's files differ from the expected list (diff above)"
fi
check "every directory is root's and 0755" \
    test -z "$(grep '^d' "$scratch/contents.txt" | grep -v '^drwxr-xr-x root/root ')"

# --- the unpacked files ---
root="$scratch/root"
dpkg -x "$deb" "$root"
check "the game is an executable ELF file" \
    test "$(head -c 4 "$root/$game_dir/halvoro" | od -An -c | tr -d ' ')" = '177ELF'
# libpq, with Kerberos, LDAP and TLS behind it, is loaded only when a clinic's server is named.
links_no_libpq() { ! LC_ALL=C readelf -d "$1" | grep -q 'NEEDED.*libpq'; }
check "the game does not link libpq" links_no_libpq "$root/$game_dir/halvoro"
for asset in GAMEjpg.png bgm.mp3; do
    check "$asset lies beside the executable, as made" \
        cmp -s "$source_dir/assets/$asset" "$root/$game_dir/$asset"
done
check "the copyright file is the one written" \
    cmp -s "$source_dir/packaging/copyright" "$root/usr/share/doc/halvoro/copyright"
check "the changelog is compressed at gzip's best, without a name or a time" \
    test "$(od -An -tx1 -j3 -N6 "$root/usr/share/doc/halvoro/changelog.gz" | tr -d ' ')" = \
    000000000002
check "the changelog's newest entry is this version's" \
    test "$(zcat "$root/usr/share/doc/halvoro/changelog.gz" | head -n 1)" = \
    "halvoro ($expected_version) unstable; urgency=medium"
# A PNG's width and height are the big-endian words at bytes 16 and 20 of its header chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*2^24+$2*2^16+$3*2^8+$4 "x" $5*2^24+$6*2^16+$7*2^8+$8}'; }
for name in "${icon_names[@]}"; do
    check "the scalable $name icon is the one drawn" \
        cmp -s "$source_dir/packaging/icons/$name.svg" "$root/$icons_dir/scalable/apps/$name.svg"
    for size in 48 64 128 256; do
        icon="$root/$icons_dir/${size}x${size}/apps/$name.png"
        check "the ${size}x${size} $name icon is rendered from the drawing" \
            cmp -s "$source_dir/packaging/icons/$name-$size.png" "$icon"
        check "the ${size}x${size} $name icon is ${size}x${size} pixels" \
            test "$(png_size "$icon")" = "${size}x${size}"
    done
done

for desktop_file in "$root"/usr/share/applications/*.desktop; do
    if validation=$(desktop-file-validate "$desktop_file" 2>&1) && [[ -z $validation ]]; then
        pass "desktop-file-validate accepts ${desktop_file##*/} without a remark"
    else
        fail "desktop-file-validate: $validation"
    fi
done
desktop_file="$root/usr/share/applications/$desktop_file_name"
desktop_key() { sed -n "s/^$1=//p" "$desktop_file"; }
check "the entry starts the launcher from the menu, by its full path" \
    test "$(desktop_key Exec)" = "/$launcher_dir/halvoro --from-menu"
if ((with_progress)); then
    check "the progress window's entry starts its launcher from the menu, by its full path" \
        grep -qx "Exec=/$launcher_dir/halvoro-progress --from-menu" \
        "$root/usr/share/applications/halvoro-progress.desktop"
fi
if ((with_device_test)); then
    check "the device test's entry starts its launcher from the menu, by its full path" \
        grep -qx "Exec=/$launcher_dir/halvoro-device-test --from-menu" \
        "$root/usr/share/applications/halvoro-device-test.desktop"
fi
check "the entry's icon is the theme's halvoro" test "$(desktop_key Icon)" = halvoro
check "the entry is a game" grep -qx 'Categories=Game;.*' "$desktop_file"
check "the entry has a Traditional Chinese comment" test -n "$(desktop_key 'Comment\[zh_TW\]')"
check "the entry carries the game's version" \
    test "$(desktop_key X-Halvoro-Version)" = "$expected_version"

# --- the launcher ---
# A stand-in for the game that reports how it was started, in a moved copy of the tree: the
# launcher must find the game beside itself, by its full path, with the arguments as given and
# the working directory unchanged.
moved="$scratch/moved tree"
cp -a "$root" "$moved"
cat >"$moved/$game_dir/halvoro" <<'EOF'
#!/bin/sh
printf '%s\n' "$0" "$@" "$PWD"
EOF
moved_game="$(cd "$moved/$game_dir" && pwd -P)/halvoro"
work="$scratch/work"
mkdir -p "$work" "$scratch/links"
expected_start=$(printf '%s\n' "$moved_game" "two words" "" "-x" "$work")
check "the launcher starts the game beside it, by full path, with the arguments, in place" \
    test "$(cd "$work" && "$moved/$launcher_dir/halvoro" "two words" "" -x)" = "$expected_start"
check "the launcher also does so when found on PATH" \
    test "$(cd "$work" && PATH="$moved/$launcher_dir:$PATH" halvoro "two words" "" -x)" = \
    "$expected_start"
ln -s "$moved/$launcher_dir/halvoro" "$scratch/links/halvoro"
check "the launcher also does so through a symbolic link" \
    test "$(cd "$work" && "$scratch/links/halvoro" "two words" "" -x)" = "$expected_start"
# Only a launcher copied away from the tree falls back to the path it was written with.
check "the launcher falls back to the package's own path" \
    grep -qx "program='/$game_dir/halvoro'" "$root/$launcher_dir/halvoro"
if ((with_progress)); then
    check "the progress window's launcher falls back to the package's own path" \
        grep -qx "program='/$game_dir/halvoro-progress'" "$root/$launcher_dir/halvoro-progress"
fi
if ((with_device_test)); then
    check "the device test's launcher falls back to the package's own path" \
        grep -qx "program='/$game_dir/halvoro-device-test'" "$root/$launcher_dir/halvoro-device-test"
fi

# --- the game itself ---
# The working directory holds the language setting, so the game goes straight to the loading
# screen, and decoys: a game that looked for its assets here rather than beside itself would
# fail to play this bgm.mp3 and say so.
printf '{"lang": "en"}' >"$work/lang.json"
printf 'not a picture' >"$work/GAMEjpg.png"
printf 'not music' >"$work/bgm.mp3"

# A desktop session's private runtime directory, which Qt asks for and warns without.
runtime_dir="$scratch/runtime"
mkdir -m 0700 "$runtime_dir"
# The offscreen platform's notice, at every start, that it ignores the window's size limits;
# a desktop's platform (xcb) takes them and says nothing.
readonly offscreen_notice="This plugin does not support propagateSizeHints()"

# run_game OUT_PREFIX [WRAPPER...]: runs the unpacked launcher from the working directory,
# offscreen and with silent audio, for run_seconds; leaves OUT_PREFIX.{out,err,status}, the
# offscreen notice left out of .err.
run_game() {
    local out=$1
    shift
    local status=0
    (cd "$work" && QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$runtime_dir" \
        "$@" timeout "$run_seconds" "$root/$launcher_dir/halvoro" >"$out.out" 2>"$out.all_err") ||
        status=$?
    echo "$status" >"$out.status"
    grep -vxF "$offscreen_notice" "$out.all_err" >"$out.err" || true
}

# no_errors OUT_PREFIX DESCRIPTION: a check that the run wrote nothing else to standard error.
no_errors() {
    if [[ -s $1.err ]]; then
        fail "$2: $(head -c 500 "$1.err")"
    else
        pass "$2"
    fi
}

if command -v strace >/dev/null 2>&1; then
    run_game "$scratch/plain" strace -f -qq -e trace=openat -o "$scratch/openat.txt"
else
    echo "strace is missing: the check of the opened files is skipped"
    run_game "$scratch/plain"
fi
check "the game runs until stopped (status $timeout_status)" \
    test "$(cat "$scratch/plain.status")" = "$timeout_status"
check "the game writes nothing to standard output" test ! -s "$scratch/plain.out"
no_errors "$scratch/plain" "the game writes nothing to standard error"
if [[ -f $scratch/openat.txt ]]; then
    real_game_dir="$(cd "$root/$game_dir" && pwd -P)"
    for asset in GAMEjpg.png bgm.mp3; do
        check "the game opens $asset beside its executable" \
            grep -qF "\"$real_game_dir/$asset\"" "$scratch/openat.txt"
    done
    check "the game reads lang.json in the working directory" \
        grep -qE 'openat\(AT_FDCWD, "(\./)?lang\.json"' "$scratch/openat.txt"
fi
check "the game leaves the language setting as it was" \
    test "$(cat "$work/lang.json")" = '{"lang": "en"}'

# Music that is not music, beside the executable: the one failure line proves the game looked
# there.
printf 'not music' >"$root/$game_dir/bgm.mp3"
run_game "$scratch/bad_music"
check "with a broken bgm.mp3 the game still runs until stopped" \
    test "$(cat "$scratch/bad_music.status")" = "$timeout_status"
mapfile -t lines <"$scratch/bad_music.out"
if [[ ${#lines[@]} -eq 1 && ${lines[0]} == "$music_failure_prefix"?* ]]; then
    pass "with a broken bgm.mp3 beside it the game prints one failure line: ${lines[0]}"
else
    fail "with a broken bgm.mp3 beside it, standard output was: $(cat "$scratch/bad_music.out")"
fi
# Standard error is not checked here: the MP3 decoder itself reports the broken file there.

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
