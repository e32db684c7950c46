#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The long checks of Halvoro, with their figures written into docs/endurance.md:
#   virtual  300 levels on each difficulty in virtual time (tests/test_endurance.cpp)
#   asan     the same, and the offscreen fault tests, under AddressSanitizer and UBSan
#   tsan     the loading tests and the real-worker fault test under ThreadSanitizer
#   long     a long session of the real game in a real X window (Xvfb), played by the robot
#            (tools/robot_player) with a thousand pointer motions a second, sampled as it goes
#   faults   the offscreen fault tests (tests/test_faults.cpp, tests/test_faults_closing.cpp) and
#            the fault matrix of the real game under Xvfb (tests/faults/fault_matrix.py)
#
# Usage: scripts/endurance.sh [--minutes M] [--skip STEP]... [--only STEP]...
#   --minutes M  length of the real-window session (default 30)
# Run as root on the development machine (the fault matrix mounts a small tmpfs and a read-only
# bind mount; it skips those cases, with the reason, where that is not permitted). Build trees:
# build-robot (RelWithDebInfo), build-robot-asan, build-robot-tsan. Each step's results replace
# its section between the markers in docs/endurance.md; a step left out keeps its last results.
# The raw logs, and the long session's samples, stay in build-robot/endurance-logs/.
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly repo
readonly build=$repo/build-robot
readonly asan_build=$repo/build-robot-asan
readonly tsan_build=$repo/build-robot-tsan
readonly report=$repo/docs/endurance.md
readonly jobs=2
readonly levels_per_run=300
readonly difficulties=3

minutes=30
steps=(virtual asan tsan long faults)
declare -A skip=()
only=()
while (($#)); do
    case $1 in
    --minutes) minutes=$2; shift 2 ;;
    --skip) skip[$2]=1; shift 2 ;;
    --only) only+=("$2"); shift 2 ;;
    *) echo "usage: $0 [--minutes M] [--skip STEP]... [--only STEP]..." >&2; exit 2 ;;
    esac
done
((${#only[@]})) && steps=("${only[@]}")

scratch=$(mktemp -d /tmp/halvoro-endurance-XXXXXX)
readonly scratch
# Each step's raw output stays here after the run, beside its build.
readonly logs=$build/endurance-logs
mkdir -p "$logs"
xvfb_pid=
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

step() { echo "== endurance.sh: $*" >&2; }
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8

# replace_section NAME FILE: puts FILE's text between the NAME markers of the report.
replace_section() {
    python3 - "$report" "$1" "$2" <<'EOF'
import sys
report, name, fragment = sys.argv[1:]
text = open(report, encoding="utf-8").read()
begin, end = f"<!-- {name}: begin -->", f"<!-- {name}: end -->"
head, rest = text.split(begin, 1)
_, tail = rest.split(end, 1)
body = open(fragment, encoding="utf-8").read().rstrip("\n")
open(report, "w", encoding="utf-8").write(f"{head}{begin}\n{body}\n{end}{tail}")
EOF
}

configure_and_build() { # DIR TARGETS... (extra cmake arguments in $cmake_extra)
    local dir=$1
    shift
    cmake -S "$repo" -B "$dir" -DHALVORO_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=ON \
        "${cmake_extra[@]}" >"$scratch/cmake.log"
    cmake --build "$dir" -j"$jobs" --target "$@" >"$scratch/build.log" ||
        { tail -40 "$scratch/build.log" >&2; return 1; }
}

run_virtual() {
    step "300 levels on each difficulty in virtual time"
    cmake_extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    configure_and_build "$build" test_endurance
    local start=$EPOCHREALTIME status=0
    "$build/tests/test_endurance" >"$scratch/virtual.log" 2>&1 || status=$?
    local seconds
    seconds=$(python3 -c "print(f'{$EPOCHREALTIME - $start:.1f}')")
    {
        echo "Run on $(date -u +%Y-%m-%d) in \`build-robot\` (RelWithDebInfo): $(grep -E '^Totals' "$scratch/virtual.log")."
        echo
        echo "- $((levels_per_run * difficulties)) levels in ${seconds} s of wall time: $(python3 -c "print(f'{$levels_per_run * $difficulties / $seconds:.1f}')") levels a second, offscreen, each press, hold and release a real window event."
        grep -E 'levels, .* presses' "$scratch/virtual.log" | sed -E 's/^QINFO *: *[^ ]+ //; s/^/- /'
    } >"$scratch/virtual.md"
    replace_section virtual "$scratch/virtual.md"
    return "$status"
}

run_asan() {
    step "the virtual-time run and the offscreen faults under ASan+UBSan"
    cmake_extra=(-DCMAKE_BUILD_TYPE=Debug -DHALVORO_SANITIZE=ON)
    configure_and_build "$asan_build" test_endurance test_faults test_faults_closing
    local status=0 start=$EPOCHREALTIME
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        LSAN_OPTIONS=suppressions=$repo/tests/lsan.supp:print_suppressions=0 \
        ctest --test-dir "$asan_build" -R '^test_(endurance|faults|faults_closing)$' --output-on-failure \
        --timeout 1800 >"$scratch/asan.log" 2>&1 || status=$?
    local seconds
    seconds=$(python3 -c "print(f'{$EPOCHREALTIME - $start:.0f}')")
    {
        echo "\`build-robot-asan\` (Debug, \`-DHALVORO_SANITIZE=ON\`), $(date -u +%Y-%m-%d), ${seconds} s:"
        echo
        grep -E 'Test +#' "$scratch/asan.log" | sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /- /; s/ \.+ */: /'
        echo "- sanitizer reports: $(grep -c -E '^(==[0-9]+==ERROR|.*runtime error:)' "$scratch/asan.log" || true)"
    } >"$scratch/asan.md"
    replace_section asan "$scratch/asan.md"
    return "$status"
}

run_tsan() {
    step "loading and the real worker under ThreadSanitizer"
    cmake_extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=-fsanitize=thread"
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread")
    # Run whole: the loading sequence, and the music with the real audio library where its
    # tests exist; from the fault tests, the real worker and the music matrix.
    local whole=(test_loading_screen test_loading_timing test_loading_cleared)
    [[ -f $repo/tests/test_music.cpp ]] && whole+=(test_music)
    configure_and_build "$tsan_build" "${whole[@]}" test_faults test_faults_closing
    local status=0
    # Qt's and SDL's own threads are not built with TSan; what they do among themselves is
    # suppressed in tests/tsan.supp, each entry with its reason.
    export TSAN_OPTIONS="suppressions=$repo/tests/tsan.supp halt_on_error=0 second_deadlock_stack=1 report_signal_unsafe=0"
    {
        for test in "${whole[@]}"; do
            "$tsan_build/tests/$test" || status=$?
        done
        "$tsan_build/tests/test_faults_closing" \
            closing_while_the_real_worker_plays_and_sleeps_leaves_it_nothing_to_touch || status=$?
        "$tsan_build/tests/test_faults" \
            music_faults_leave_the_game_playing_with_at_most_one_line || status=$?
    } >"$scratch/tsan.log" 2>&1
    unset TSAN_OPTIONS
    local races
    races=$(grep -c 'WARNING: ThreadSanitizer' "$scratch/tsan.log" || true)
    {
        echo "\`build-robot-tsan\` (\`-fsanitize=thread\`), $(date -u +%Y-%m-%d): ${whole[*]} whole, and from the fault tests the real worker closed while it sleeps and the music matrix with the real audio library (each case a child process, itself under TSan)."
        echo
        grep -E '^Totals' "$scratch/tsan.log" | sed 's/^/- /'
        echo "- ThreadSanitizer warnings not suppressed: $races"
        if ((races)); then
            echo
            echo '```'
            grep -A12 'WARNING: ThreadSanitizer' "$scratch/tsan.log" | head -80
            echo '```'
        fi
    } >"$scratch/tsan.md"
    replace_section tsan "$scratch/tsan.md"
    ((races == 0)) || status=1
    return "$status"
}

start_xvfb() {
    [[ -n $xvfb_pid ]] && return
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/display" \
        2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s $scratch/display ]] && break
        sleep 0.1
    done
    export DISPLAY=":$(tr -d '\n' <"$scratch/display")"
}

run_long() {
    step "a ${minutes}-minute session in a real X window"
    cmake_extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    configure_and_build "$build" robot_player halvoro
    start_xvfb
    local work=$logs/long status=0
    rm -rf "$work"
    mkdir -p "$work"
    printf '%s' '{"lang": "en"}' >"$work/lang.json"
    (cd "$work" && QT_QPA_PLATFORM=xcb "$build/robot_player" --seconds "$((minutes * 60))" \
        --samples "$work/samples.tsv" --sample-seconds 10) >"$work/figures.txt" \
        2>"$work/stderr.txt" || status=$?
    python3 - "$work/figures.txt" "$work/samples.tsv" "$minutes" "$status" >"$scratch/long.md" <<'EOF'
import sys
figures_path, samples_path, minutes, status = sys.argv[1:]
f = dict(line.strip().split("=", 1) for line in open(figures_path) if "=" in line)
rows = [line.rstrip("\n").split("\t") for line in open(samples_path)]
head, rows = rows[0], rows[1:]
col = {name: i for i, name in enumerate(head)}
def most(name):
    return max(int(r[col[name]]) for r in rows)
def least(name):
    return min(int(r[col[name]]) for r in rows)
print(f"{minutes} minutes asked, {f['seconds']} s played on Normal, robot_player exit status {status}, platform xcb under Xvfb, real timers, worker thread and SDL (dummy driver).")
print()
print("| figure | value |\n|---|---|")
print(f"| levels completed | {f['levels']} (reached level {f['level']}) |")
print(f"| pointer motions | {f['motions']} ({f['motions_per_second']} a second) |")
print(f"| presses | {f['presses']} |")
print(f"| resident memory after level 1 | {int(f['rss_first_level_kb']) / 1024:.1f} MB ({f['rss_first_level_kb']} kB) |")
print(f"| resident memory at the end | {int(f['rss_end_kb']) / 1024:.1f} MB ({f['rss_end_kb']} kB) |")
print(f"| most resident memory sampled | {f['rss_most_kb']} kB |")
if "heap_end_kb" in f:
    print(f"| heap in use after level 1, at the end | {f['heap_first_level_kb']} kB, {f['heap_end_kb']} kB |")
print(f"| most canvas items | {f['most_items']} (bound: 12 circles + 12 labels + rings in flight + 2 x 20 dots) |")
print(f"| samples above that bound | {f['bound_breaches']} |")
print(f"| most pending deferred calls | {f['most_pending_calls']} |")
print(f"| open file descriptors | {f['least_fds']} to {f['most_fds']} |")
print(f"| threads | at most {f['most_threads']} |")
print(f"| level numbers not rising by one | {f['level_jumps']} |")
print(f"| levels whose successor never came | {f['stuck_levels']} |")
print(f"| holds judged otherwise than meant | {f['misjudged']} |")
print()
step = max(1, len(rows) // 12)
picked = rows[::step] + ([rows[-1]] if (len(rows) - 1) % step else [])
print("Samples (every " + str(10 * step) + " s):")
print()
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
for r in picked:
    print("| " + " | ".join(r) + " |")
EOF
    if [[ -s $work/stderr.txt ]]; then
        {
            echo
            echo "Standard error of the session:"
            echo
            echo '```'
            head -20 "$work/stderr.txt"
            echo '```'
        } >>"$scratch/long.md"
    fi
    replace_section long "$scratch/long.md"
    return "$status"
}

run_faults() {
    step "the fault tests offscreen and the fault matrix of the real game"
    cmake_extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    configure_and_build "$build" test_faults test_faults_closing halvoro
    local status=0 test
    for test in test_faults test_faults_closing; do
        "$build/tests/$test" >>"$scratch/faults_offscreen.log" 2>&1 || status=$?
    done
    QT_QPA_PLATFORM= python3 "$repo/tests/faults/fault_matrix.py" "$build/halvoro" \
        --report "$scratch/matrix.md" >"$scratch/matrix.log" 2>&1 || status=$?
    {
        echo "Run on $(date -u +%Y-%m-%d), \`build-robot\`."
        echo
        echo "Offscreen (tests/test_faults.cpp and tests/test_faults_closing.cpp, in CI): $(grep -E '^Totals' "$scratch/faults_offscreen.log" | paste -sd ';' | sed 's/;/; /')"
        echo
        grep -E '^(PASS|FAIL!|SKIP) ' "$scratch/faults_offscreen.log" |
            grep -v -E 'initTestCase|cleanupTestCase' |
            sed -E 's/^(PASS|FAIL!|SKIP) *: *(halvoro::)?TestFaults(Closing)?::(.*)$/- \1: \4/; s/^- PASS:/- pass:/; s/^- FAIL!:/- FAIL:/; s/^- SKIP:/- skipped:/'
        echo
        echo "Real game under Xvfb (tests/faults/fault_matrix.py): $(tail -1 "$scratch/matrix.log")"
        echo
        cat "$scratch/matrix.md"
    } >"$scratch/faults.md"
    replace_section faults "$scratch/faults.md"
    return "$status"
}

main() {
    local failed=() name
    for name in "${steps[@]}"; do
        [[ -n ${skip[$name]:-} ]] && continue
        "run_$name" || failed+=("$name")
        # Each step's logs, for a look at what the report sums up.
        cp "$scratch"/*.log "$logs"/ 2>/dev/null || true
    done
    if ((${#failed[@]})); then
        echo "endurance.sh: failed: ${failed[*]}" >&2
        return 1
    fi
    echo "endurance.sh: all steps passed; see docs/endurance.md" >&2
}

# On one line, so that bash has read the whole file before it runs any of it: the script may be
# edited while a long session runs.
main; exit
