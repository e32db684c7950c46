# SPDX-License-Identifier: GPL-3.0-or-later
# The packaging tests' shared counting of checks. Sourced, never run.

passed=0
failed=0

# check DESCRIPTION COMMAND...: one check, passed when the command succeeds.
check() {
    local description=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok: $description"
    else
        failed=$((failed + 1))
        echo "FAILED: $description"
    fi
}

# check_same DESCRIPTION EXPECTED_FILE ACTUAL_FILE: passed when the files are equal; shows the
# difference otherwise.
check_same() {
    check "$1" diff -u -- "$2" "$3"
}

# not COMMAND...: succeeds when the command fails.
not() { ! "$@"; }

# finish: the closing line, and the status to leave with.
finish() {
    echo "$passed passed, $failed failed"
    ((failed == 0))
}
