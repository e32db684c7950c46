#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the language setting file's reader with libFuzzer (ASan and UBSan on), then times it,
# uninstrumented, on a few hard shapes of JSON at 1, 4 and 16 MiB to show its growth.
#
#   scripts/fuzz.sh [seconds per run]     default 30; the build goes to build-fuzz/
#
# Exits non-zero when the fuzzer finds a crash, a sanitizer report or a broken invariant; the
# input that did it is left in build-fuzz/fuzz-artifacts/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVORO_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-30}

cxx=$(command -v clang++ || command -v clang++-14 || true)
if [[ -z $cxx ]]; then
    echo "fuzz.sh: clang++ not found (Debian: apt-get install clang libclang-rt-14-dev)" >&2
    exit 1
fi

CXX=$cxx cmake -S "$root" -B "$build" -G Ninja -DHALVORO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=OFF -DHALVORO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fuzz_lang_file time_lang_file
fuzzer=$build/fuzz/fuzz_lang_file
timer=$build/fuzz/time_lang_file

work=$build/fuzz-work
artifacts=$build/fuzz-artifacts
rm -rf "$work" "$artifacts"
mkdir -p "$work/seeds" "$work/big-seeds" "$work/corpus" "$work/big-corpus" "$work/timing" \
    "$artifacts"

# repeat TEXT COUNT: TEXT written COUNT times, without separators. (yes ends on a broken pipe.)
repeat() { (set +o pipefail && yes -- "$1" | head -n "$2" | tr -d '\n'); }

seed() { printf '%s' "$2" >"$work/seeds/$1"; }
seed written_en '{"lang": "en"}'
seed written_zh '{"lang": "zh"}'
seed spaced $' \t{ "lang" :\r\n"zh" }\n'
seed repeated '{"lang":"en","x":[1,{"y":null}],"lang":"zh"}'
seed escaped '{"l\u0061ng":"\u007ah\ud800\n"}'
seed kinds '{"lang":[true,false,null,-0.5e-3,1E400,{}, [], ""]}'
seed numbers '{"lang":-0.000e+12}'
seed bom $'\xef\xbb\xbf{"lang":"en"}'
seed non_ascii $'{"lang":"\xe4\xb8\xad\xf0\x9f\x98\x80"}'
seed nested "{\"lang\":$(repeat '[' 300)$(repeat ']' 300)}"
printf '{"lang":%s%s}' "$(repeat '[' 524000)" "$(repeat ']' 524000)" >"$work/big-seeds/nested_1mb"
printf '%s' "$(repeat '[' 1048576)" >"$work/big-seeds/unclosed_1mb"

# fuzz NAME OPTIONS...: one libFuzzer run; shows its summary and stops the script on a finding.
fuzz() {
    local name=$1 status=0
    shift
    "$fuzzer" -timeout=10 -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$@" >"$work/$name.log" 2>&1 || status=$?
    grep -E '^(Done [0-9]+ runs|stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|SUMMARY)' \
        "$work/$name.log" || true
    if ((status != 0)); then
        echo "fuzz.sh: the $name run failed (status $status): see $work/$name.log, inputs in $artifacts" >&2
        exit 1
    fi
}
echo "== small inputs (up to 4 KiB), ${seconds}s"
fuzz small -max_len=4096 "$work/corpus" "$work/seeds"
echo "== large inputs (up to 1.1 MB, from 1 MB nested seeds), ${seconds}s"
fuzz large -max_len=1100000 -len_control=0 "$work/big-corpus" "$work/big-seeds"

# Timing: parse_saved_lang alone, best of three runs, built like the game (no sanitizers).
shape() { # shape NAME SIZE: about SIZE bytes of one hard shape of setting file
    local half=$(($2 / 2))
    case $1 in
    nested) printf '{"lang":' && repeat '[' $half && repeat ']' $half && printf '}' ;;
    unclosed) repeat '[' "$2" ;;
    members) printf '{' && repeat '"lang":[0],' $(($2 / 11)) && printf '"lang":"zh"}' ;;
    escaped_names) printf '{' && repeat '"l\u0061ng":"zh",' $(($2 / 17)) && printf '"x":0}' ;;
    big_object) printf '{"lang":{' && seq -f '"k%.0f":0' 1 $(($2 / 12)) | paste -sd, | tr -d '\n' &&
        printf '}}' ;;
    long_string) printf '{"lang":"' && repeat 'ab\u00e9' $(($2 / 8)) && printf '"}' ;;
    long_number) printf '{"lang":0.' && repeat 0 "$2" && printf '1}' ;;
    esac
}
sizes=(1048576 4194304 16777216)
echo "== time of one parse_saved_lang (ms)"
printf '%-14s %10s %10s %10s\n' shape 1MiB 4MiB 16MiB
for name in nested unclosed members escaped_names big_object long_string long_number; do
    files=()
    for size in "${sizes[@]}"; do
        shape "$name" "$size" >"$work/timing/$name-$size"
        files+=("$work/timing/$name-$size")
    done
    "$timer" --time "${files[@]}" | awk -v name="$name" \
        '{ ms[NR] = $4 } END { printf "%-14s %10s %10s %10s\n", name, ms[1], ms[2], ms[3] }'
    rm -f "${files[@]}"
done
