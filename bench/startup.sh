#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the game's start: from the process's start to its window shown on a virtual X server,
# against a bare Qt window of the same size (bare_window), which is what any Qt program pays.
#
# Usage: bench/startup.sh [BUILD_DIR [RUNS]]
#
# BUILD_DIR is a build with benchmarks (default: build in the source tree); RUNS is how many
# starts of each program are timed per language (default 7). The game and the bare window start
# in turn, so a change in the machine's load touches both alike. Each language has its own
# working directory with that language saved, so the game starts on its loading screen; the
# first start in Chinese is timed too, since the first use of a Chinese font can be slow.
# Prints every time, the medians and their ratio. Music goes to SDL's dummy driver unless
# SDL_AUDIODRIVER says otherwise.
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly repo
build_dir=$(realpath -m -- "${1:-$repo/build}")
readonly build_dir
readonly runs=${2:-7}
readonly game=$build_dir/halvoro
readonly bare=$build_dir/bench/bare_window
readonly poll_s=0.005
readonly give_up_ms=20000
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

for program in "$game" "$bare"; do
    [[ -x $program ]] || {
        echo "startup.sh: $program is missing; build $build_dir with benchmarks first" >&2
        exit 1
    }
done

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
if ((${#need[@]})); then
    echo "startup.sh: installing ${need[*]}" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

work=$(mktemp -d /tmp/halvoro-startup.XXXXXX)
xvfb="" app=""
cleanup() {
    [[ -n $app ]] && kill "$app" 2>/dev/null || true
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
    [[ -s $work/display ]] && break
    sleep 0.05
done
[[ -s $work/display ]] || {
    echo "startup.sh: Xvfb did not start" >&2
    exit 1
}
export DISPLAY=:$(head -n1 "$work/display")
unset QT_QPA_PLATFORM

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Runs in the command substitution's subshell: ends the program it started, then the subshell.
fail() {
    echo "startup.sh: $*" >&2
    kill "$app" 2>/dev/null || true
    exit 1
}

# time_start DIR TITLE COMMAND...: prints the milliseconds from the start of COMMAND (run in DIR)
# to a visible window titled TITLE, then ends the program.
time_start() {
    local dir=$1 title=$2
    shift 2
    local started shown=""
    started=$(now_ms)
    (cd "$dir" && exec "$@") >>"$work/programs.log" 2>&1 &
    app=$!
    while true; do
        if xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; then
            shown=$(now_ms)
            break
        fi
        if ! kill -0 "$app" 2>/dev/null; then
            cat "$work/programs.log" >&2
            fail "$1 ended before its window appeared; its output is above"
        fi
        (($(now_ms) - started < give_up_ms)) || fail "no window titled '$title' within $give_up_ms ms"
        sleep "$poll_s"
    done
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
    echo $((shown - started))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for lang in en zh; do
    dir=$work/$lang
    mkdir -p "$dir"
    printf '{"lang": "%s"}' "$lang" >"$dir/lang.json"
    game_ms=() bare_ms=()
    for ((i = 1; i <= runs; ++i)); do
        ms=$(time_start "$dir" Halvoro "$game")
        game_ms+=("$ms")
        ms=$(time_start "$dir" "Halvoro baseline" "$bare")
        bare_ms+=("$ms")
    done
    game_median=$(median "${game_ms[@]}")
    bare_median=$(median "${bare_ms[@]}")
    echo "lang $lang: game    ${game_ms[*]} ms (first start first)"
    echo "lang $lang: bare    ${bare_ms[*]} ms"
    awk -v lang="$lang" -v g="$game_median" -v b="$bare_median" 'BEGIN {
        printf "lang %s: median game %d ms, bare window %d ms, ratio %.2f\n", lang, g, b, g / b
    }'
done
