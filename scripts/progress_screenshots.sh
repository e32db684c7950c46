#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the progress window's screenshots in docs/ (progress-*.png) from the real program
# under a virtual X server, on a generated record of 90 sessions.
#
# Usage: scripts/progress_screenshots.sh [BUILD_DIR]      (default: build)
#
# Needs halvoro-progress and make_practice_record built in BUILD_DIR, and a screenshot tool named
# by XSHOT that runs a program under Xvfb with real input (it is not part of this repository).
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly repo
build=$(cd "${1:-$repo/build}" && pwd)
readonly build
readonly xshot=${XSHOT:?set XSHOT to the screenshot tool that runs a program under Xvfb}
readonly program=$build/progress/halvoro-progress
readonly docs=$repo/docs
readonly window_size=1320x780 # the window's own default size
readonly screen_size=1366x800
readonly sessions=90 presses=9000 seed=2026

work=$(mktemp -d /tmp/halvoro-progress-shots.XXXXXX)
readonly work
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/halvoro" "$work/config" "$work/en" "$work/zh" "$work/empty"
"$build/tests/progress/make_practice_record" "$work/data/halvoro/practice.sqlite" \
    "$sessions" "$presses" "$seed"
# A therapist's goals for the record's player, drawn on the Over time charts.
python3 - "$work/data/halvoro/practice.sqlite" <<'EOF'
import sqlite3
import sys

db = sqlite3.connect(sys.argv[1])
(player,) = db.execute("SELECT player_id FROM sessions LIMIT 1").fetchone()
for label, share, spread in (("short", 95, 120), ("long", 90, 150)):
    db.execute("INSERT INTO goals (player_id, label, share_right_percent, spread_ms, set_utc)"
               " VALUES (?, ?, ?, ?, '2025-01-01T00:00:00.000Z')", (player, label, share, spread))
db.commit()
EOF
printf '{"lang": "zh"}' >"$work/zh/lang.json"
printf '{"lang": "en"}' >"$work/en/lang.json"

# shot NAME SCALE LOCALE LANGUAGE_DIR DATA_DIR STEPS...: runs the window, takes the steps, and
# keeps the window's part of the last screenshot.
shot() {
    local name=$1 scale=$2 locale=$3 cwd=$4 data=$5
    shift 5
    local size=${window_size%x*} height=${window_size#*x}
    local screen_w=${screen_size%x*} screen_h=${screen_size#*x}
    local raw=$work/raw.png
    env XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$work/config" QT_SCALE_FACTOR="$scale" \
        LC_ALL="$locale" TZ=UTC \
        "$xshot" --title 'Halvoro .*' \
        --screen "$((screen_w * scale))x$((screen_h * scale))" --cwd "$cwd" \
        --sleep 2 "$@" --sleep 1 --shot "$raw" -- "$program" >/dev/null
    convert "$raw" -crop "$((size * scale))x$((height * scale))+0+0" +repage "$docs/$name"
    echo "saved docs/$name"
}

# Chooses the newest five sessions: a click on the first row, then Shift+Down four times.
choose_five=(--press 60 93 --key shift+Down --key shift+Down --key shift+Down --key shift+Down)
# The chart tabs, whose width differs with the language.
over_time_en=(--press 140 297)
by_pointer_en=(--press 226 297)
press_map_en=(--press 342 297)
over_time_zh=(--press 117 286)
press_map_zh=(--press 272 286)
# The filters: the pen alone (Mouse and Touch screen off), hard sessions alone (Easy and Normal
# off). The line that says so moves the list down by one line.
pen_and_hard_en=(--press 639 47 --press 709 47 --press 376 47 --press 436 47)
choose_five_filtered=(--press 60 116 --key shift+Down --key shift+Down --key shift+Down
    --key shift+Down)

shot progress-en.png 1 en_US.UTF-8 "$work/en" "$work/data" "${choose_five[@]}"
shot progress-over-time-en.png 1 en_US.UTF-8 "$work/en" "$work/data" "${over_time_en[@]}"
shot progress-pointers-en.png 1 en_US.UTF-8 "$work/en" "$work/data" "${choose_five[@]}" \
    "${by_pointer_en[@]}"
shot progress-press-map-en.png 1 en_US.UTF-8 "$work/en" "$work/data" "${choose_five[@]}" \
    "${press_map_en[@]}"
shot progress-filters-en.png 1 en_US.UTF-8 "$work/en" "$work/data" "${pen_and_hard_en[@]}" \
    "${choose_five_filtered[@]}"
shot progress-zh.png 1 zh_TW.UTF-8 "$work/zh" "$work/data" "${choose_five[@]}"
shot progress-press-map-zh.png 1 zh_TW.UTF-8 "$work/zh" "$work/data" "${choose_five[@]}" \
    "${press_map_zh[@]}"
shot progress-over-time-zh.png 1 zh_TW.UTF-8 "$work/zh" "$work/data" "${over_time_zh[@]}"
# Two device pixels per pixel: every coordinate doubles.
shot progress-scale2.png 2 en_US.UTF-8 "$work/en" "$work/data" --press 120 186 \
    --key shift+Down --key shift+Down
shot progress-scale2-zh.png 2 zh_TW.UTF-8 "$work/zh" "$work/data" --press 234 572
shot progress-empty.png 1 en_US.UTF-8 "$work/en" "$work/empty"

# A family's record: the same sessions shared by three players in turn.
mkdir -p "$work/family/halvoro"
cp "$work/data/halvoro/practice.sqlite" "$work/family/halvoro/"
python3 - "$work/family/halvoro/practice.sqlite" <<'EOF'
import sqlite3
import sys

db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE players SET name = 'Mei', name_key = 'mei' WHERE name = 'Player'")
for name in ("Grandpa Joe", "小明"):
    db.execute("INSERT INTO players (name, created_utc, name_key) VALUES (?, ?, ?)",
               (name, "2025-01-01T00:00:00.000Z", name.casefold()))
players = [row[0] for row in db.execute("SELECT id FROM players WHERE name <> '' ORDER BY id")]
sessions = [row[0] for row in db.execute("SELECT id FROM sessions ORDER BY id")]
for i, session in enumerate(sessions):
    db.execute("UPDATE sessions SET player_id = ? WHERE id = ?", (players[i % 3], session))
db.commit()
EOF
# The chooser opened; in Chinese, the players dialog asking about Mei's delete.
shot progress-players-en.png 1 en_US.UTF-8 "$work/en" "$work/family" --press 60 20
shot progress-players-zh.png 1 zh_TW.UTF-8 "$work/zh" "$work/family" --press 1184 20 \
    --sleep 1 --press 420 256 --press 892 268
