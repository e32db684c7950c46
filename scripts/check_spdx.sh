#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists every source file that does not carry the project's licence line at its top, and exits
# non-zero when there is one.
#
# Usage: scripts/check_spdx.sh [REPO]
#
# REPO defaults to this script's repository. The line is `// SPDX-License-Identifier:
# GPL-3.0-or-later` in C++, `# ...` in CMake, shell and Python, on the first line or right
# after a shebang. A file whose first lines name another identifier is listed with "(other
# licence)". scripts/add_spdx.sh adds the missing lines.
set -euo pipefail
shopt -s inherit_errexit

source "$(dirname "${BASH_SOURCE[0]}")/spdx_common.sh"

repo=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)
readonly repo
checked=0
lacking=0
while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    case $(cd "$repo" && spdx_state "$file" "$(spdx_comment_prefix "$file")") in
        ok) ;;
        other)
            lacking=$((lacking + 1))
            echo "$file (other licence)"
            ;;
        *)
            lacking=$((lacking + 1))
            echo "$file"
            ;;
    esac
done < <(spdx_source_files "$repo")

if ((checked == 0)); then
    echo "check_spdx: found no source files in $repo" >&2
    exit 2
fi
echo "check_spdx: $lacking of $checked source files lack the licence line" >&2
((lacking == 0))
