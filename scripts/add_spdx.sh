#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Adds the project's licence line at the top of every source file that lacks it: `//
# SPDX-License-Identifier: GPL-3.0-or-later` in C++, `# ...` in CMake, shell and Python, after
# the shebang line when there is one. Files that already carry it are left byte for byte, so a
# second run changes nothing.
#
# Usage: scripts/add_spdx.sh [REPO]
#
# REPO defaults to this script's repository. A file whose first lines already name another
# identifier is not touched but listed, and the script then exits non-zero. Then run
# scripts/check_spdx.sh.
set -euo pipefail
shopt -s inherit_errexit

source "$(dirname "${BASH_SOURCE[0]}")/spdx_common.sh"

repo=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)
readonly repo
cd "$repo"

# add_line FILE PREFIX: writes the line into FILE in place, so that its mode and links stay.
add_line() {
    local file=$1 line scratch
    line=$(spdx_line "$2")
    scratch=$(mktemp)
    if [[ "$(spdx_line_number "$file")" -eq 2 ]]; then
        { head -n 1 -- "$file"; printf '%s\n' "$line"; tail -n +2 -- "$file"; } >"$scratch"
    else
        { printf '%s\n' "$line"; cat -- "$file"; } >"$scratch"
    fi
    cat -- "$scratch" >"$file"
    rm -f -- "$scratch"
}

added=0
others=0
while IFS= read -r -d '' file; do
    prefix=$(spdx_comment_prefix "$file")
    case $(spdx_state "$file" "$prefix") in
        missing)
            add_line "$file" "$prefix"
            added=$((added + 1))
            echo "added: $file"
            ;;
        other)
            others=$((others + 1))
            echo "left alone, it names another licence: $file" >&2
            ;;
    esac
done < <(spdx_source_files "$repo")

echo "add_spdx: added the licence line to $added files" >&2
((others == 0))
