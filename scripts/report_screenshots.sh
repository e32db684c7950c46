#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the report's pictures in docs/ (report-*.png): halvoro-progress --report on a generated
# record of 200 sessions, in English and in Chinese, each page drawn by pdftoppm.
#
# Usage: scripts/report_screenshots.sh [BUILD_DIR]      (default: build)
#
# Needs halvoro-progress and make_practice_record built in BUILD_DIR, and poppler-utils.
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly repo
build=$(cd "${1:-$repo/build}" && pwd)
readonly build
readonly docs=$repo/docs
readonly sessions=200 presses=40000 seed=11
readonly resolution_dpi=80

work=$(mktemp -d /tmp/halvoro-report-shots.XXXXXX)
readonly work
trap 'rm -rf "$work"' EXIT
"$build/tests/progress/make_practice_record" "$work/practice.sqlite" "$sessions" "$presses" "$seed"
# The record's player with a therapist's goals, which the report states and draws.
player=$(python3 - "$work/practice.sqlite" <<'EOF'
import sqlite3
import sys

db = sqlite3.connect(sys.argv[1])
(player,) = db.execute("SELECT player_id FROM sessions LIMIT 1").fetchone()
for label, share, spread in (("short", 90, 250), ("long", 97, 150)):
    db.execute("INSERT INTO goals (player_id, label, share_right_percent, spread_ms, set_utc)"
               " VALUES (?, ?, ?, ?, '2025-01-01T00:00:00.000Z')", (player, label, share, spread))
db.commit()
(name,) = db.execute("SELECT name FROM players WHERE id = ?", (player,)).fetchone()
print(name)
EOF
)
readonly player
mkdir -p "$work/en" "$work/zh"
printf '{"lang": "zh"}' >"$work/zh/lang.json"
printf '{"lang": "en"}' >"$work/en/lang.json"

for language in en zh; do
    (cd "$work/$language" &&
        XDG_RUNTIME_DIR=$work LC_ALL=C.UTF-8 TZ=UTC "$build/progress/halvoro-progress" \
            --report "$work/report-$language.pdf" --record "$work/practice.sqlite" \
            --player "$player")
    pdftoppm -r "$resolution_dpi" -png -f 1 -l 2 "$work/report-$language.pdf" "$work/report-$language"
    cp "$work/report-$language-1.png" "$docs/report-$language.png"
done
cp "$work/report-en-2.png" "$docs/report-pointers-en.png"
echo "report_screenshots: docs/report-en.png, docs/report-zh.png, docs/report-pointers-en.png"
