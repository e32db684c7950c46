#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the game and runs every test headless: once in an optimised
# build with debug information (build/), which is then also packed into a .deb for lintian,
# appstreamcli and the package test; once under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/); then the fuzz targets for a short while.
#
# Usage: scripts/test.sh        (as root on a fresh Debian 12, or anywhere the packages are)
#
# HALVORO_BUILD_DIR and HALVORO_ASAN_BUILD_DIR choose other build trees; HALVORO_FUZZ_SECONDS is
# how long each fuzzing run of scripts/fuzz.sh may take (default 10). Exits non-zero on any
# failure.
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly repo
cd "$repo"
readonly build_dir=${HALVORO_BUILD_DIR:-$repo/build}
readonly asan_dir=${HALVORO_ASAN_BUILD_DIR:-$repo/build-asan}
readonly jobs=2
readonly fuzz_seconds=${HALVORO_FUZZ_SECONDS:-10}

# Every test is headless and silent, whatever the machine has.
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
# Any sanitizer report fails its test: stop at the first error, look for leaks at exit. The
# suppressions name only system libraries (see the file).
#
# intercept_tls_get_addr=0: GCC 12's runtime takes a block of a library's thread-local storage
# that glibc 2.36 allocated with malloc for a glibc 2.19 block whenever it lands 16 bytes into a
# page, which depends only on what was allocated before it (the environment's size, for one). It
# then reads its own allocator's header as that block's address and size, and the leak check's
# tracer crashes (SIGSEGV) scanning that range at the program's end; verbosity=1:log_threads=1
# shows "DTLS 13 at 0x25ec-0x8000036ee" for libjpeg, loaded with Qt's JPEG plugin. Without the
# interception those blocks are found through glibc's own pointers to them, as any allocation is.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$repo/tests/lsan.supp:print_suppressions=0

started=$SECONDS
summaries=()     # ctest's closing lines, printed last
fuzz_summary=()
failed=0

step() { echo "== test.sh: $*"; }

# run_ctest NAME DIR: runs the tree's tests, keeps ctest's closing lines for the summary.
run_ctest() {
    local name=$1 dir=$2 log=$2/ctest.log status=0
    step "running the tests in $name"
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$jobs" 2>&1 | tee "$log" ||
        status=$?
    summaries+=("== $name" "$(grep -E 'tests passed|tests failed|^Total Test time' "$log" || true)")
    if ((status != 0)); then
        failed=1
        summaries+=("ctest failed in $name (status $status)")
    fi
}

step "checking the packages"
"$repo/scripts/install-deps.sh" test

step "checking that every source file names its licence"
"$repo/scripts/check_spdx.sh"

step "building $build_dir (RelWithDebInfo, benchmarks included)"
cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DHALVORO_BUILD_BENCHMARKS=ON -DHALVORO_SANITIZE=OFF
cmake --build "$build_dir" -j"$jobs"
run_ctest build "$build_dir"

# check_package: packs the tests' own tree (quicker than a build of its own; lintian takes its
# stripped programs as a Release build's) and runs the package's checks on the .deb.
check_package() {
    local deb log=$build_dir/package-checks.log status=0
    step "packing $build_dir into a .deb and checking it"
    # The tree is built already: cmake's and cpack's progress is shown only when they fail.
    if ! deb=$("$repo/scripts/package.sh" --existing "$build_dir" 2>"$build_dir/package.log"); then
        cat "$build_dir/package.log"
        summaries+=("== package" "package.sh failed (log: $build_dir/package.log)")
        failed=1
        return
    fi
    # pipefail: a pipeline fails with the checking script.
    "$repo/scripts/lint_package.sh" "$deb" 2>&1 | tee "$log" || status=1
    "$repo/packaging/test_package.sh" "$deb" 2>&1 | tee -a "$log" || status=1
    summaries+=("== package" "$(grep -E '^(lint_package: )?[0-9]+ passed, [0-9]+ failed' "$log" || true)")
    if ((status != 0)); then
        failed=1
        summaries+=("the package's checks failed (log: $log)")
    fi
}
check_package

step "building $asan_dir (Debug, AddressSanitizer and UndefinedBehaviorSanitizer)"
cmake -S "$repo" -B "$asan_dir" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
    -DHALVORO_BUILD_BENCHMARKS=OFF -DHALVORO_SANITIZE=ON
cmake --build "$asan_dir" -j"$jobs"
run_ctest build-asan "$asan_dir"

if [[ -x $repo/scripts/fuzz.sh ]]; then
    step "fuzzing, ${fuzz_seconds} s a run"
    if "$repo/scripts/fuzz.sh" "$fuzz_seconds"; then
        fuzz_summary=("== fuzz" "fuzz.sh passed")
    else
        fuzz_summary=("== fuzz" "fuzz.sh failed (status $?)")
        failed=1
    fi
fi

step "done in $((SECONDS - started)) s"
printf '%s\n' "${fuzz_summary[@]}" "${summaries[@]}"
exit "$failed"
