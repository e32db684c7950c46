#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs Debian's and freedesktop.org's own checks on Halvoro's .deb: lintian (any error or warning
# fails; informational, pedantic and experimental tags are shown, not failed on), appstreamcli on
# its AppStream metadata and desktop-file-validate on its desktop entries (anything said fails).
#
# Usage: scripts/lint_package.sh DEB
#
# Needs lintian, appstream and desktop-file-utils (scripts/install-deps.sh test installs them).
# Takes a few seconds.
set -euo pipefail
shopt -s inherit_errexit nullglob

if [[ $# -ne 1 || ! -f $1 ]]; then
    echo "usage: $0 DEB" >&2
    exit 2
fi
readonly deb=$1
for tool in lintian appstreamcli desktop-file-validate dpkg-deb; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "lint_package: $tool is missing: run scripts/install-deps.sh test" >&2
        exit 2
    fi
done

passed=0
failed=0
# verdict DESCRIPTION STATUS OUTPUT_FILE: a check passes when its tool succeeded and said nothing
# beyond what it is allowed to say.
verdict() {
    if [[ $2 -eq 0 ]]; then
        passed=$((passed + 1))
        echo "ok: $1"
    else
        failed=$((failed + 1))
        echo "FAILED: $1"
    fi
    sed 's/^/    /' "$3"
}

scratch=$(mktemp -d)
readonly scratch
trap 'rm -rf "$scratch"' EXIT

# lintian says once, on standard error, that it would rather not run as root; CI runs as root.
status=0
lintian --fail-on error,warning --display-info --pedantic --display-experimental "$deb" \
    >"$scratch/lintian.txt" 2> >(grep -v '^running with root privileges is not recommended!$' >&2) ||
    status=$?
if grep -qE '^[EW]: ' "$scratch/lintian.txt"; then
    status=1
fi
verdict "lintian finds no error and no warning in ${deb##*/}" "$status" "$scratch/lintian.txt"

dpkg-deb -x "$deb" "$scratch/root"
metainfos=("$scratch"/root/usr/share/metainfo/*.metainfo.xml)
if ((${#metainfos[@]} == 0)); then
    echo "no metainfo file" >"$scratch/none.txt"
    verdict "the package holds AppStream metadata" 1 "$scratch/none.txt"
fi
for file in "${metainfos[@]}"; do
    status=0
    appstreamcli validate --no-net --no-color "$file" >"$scratch/appstream.txt" 2>&1 || status=$?
    # It passes with infos; only errors and warnings make the file wrong.
    if grep -qE '^[EW]: ' "$scratch/appstream.txt"; then
        status=1
    fi
    verdict "appstreamcli validates ${file##*/}" "$status" "$scratch/appstream.txt"
done

for file in "$scratch"/root/usr/share/applications/*.desktop; do
    status=0
    desktop-file-validate "$file" >"$scratch/desktop.txt" 2>&1 || status=$?
    [[ -s $scratch/desktop.txt ]] && status=1
    verdict "desktop-file-validate accepts ${file##*/}" "$status" "$scratch/desktop.txt"
done

echo "lint_package: $passed passed, $failed failed"
((failed == 0))
