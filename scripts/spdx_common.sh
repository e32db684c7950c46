# SPDX-License-Identifier: GPL-3.0-or-later
# What add_spdx.sh and check_spdx.sh agree on: which files are our sources, how each kind writes
# a comment, and where the licence line stands. Sourced, never run.

readonly spdx_identifier="GPL-3.0-or-later"

# first_line FILE: the file's first line, read by the shell itself: `head | grep -q` would fail
# now and then under pipefail, when grep's early exit cuts head off.
first_line() {
    local line=""
    IFS= read -r line <"$1" || true
    printf '%s' "$line"
}

# spdx_comment_prefix FILE: prints the line-comment marker of FILE's language, or nothing for a
# file that is not one of our sources (pictures, data, suppression lists, desktop entries).
spdx_comment_prefix() {
    local file=$1
    case ${file##*/} in
        *.cpp | *.h) echo "//" ;;
        CMakeLists.txt | *.cmake | *.sh | *.py) echo "#" ;;
        *)
            # Scripts without a telling name (.ci/run, the launcher's template) say what they
            # are on their first line.
            if [[ "$(first_line "$file")" =~ ^\#!.*[/\ ](sh|bash|python3?)([[:space:]]|$) ]]; then
                echo "#"
            fi
            ;;
    esac
}

# spdx_line PREFIX: the licence line as it stands in a file with that comment marker.
spdx_line() { printf '%s SPDX-License-Identifier: %s' "$1" "$spdx_identifier"; }

# spdx_line_number FILE: where the licence line belongs: after the shebang line, if any.
spdx_line_number() {
    if [[ "$(first_line "$1")" == '#!'* ]]; then
        echo 2
    else
        echo 1
    fi
}

# spdx_state FILE PREFIX: "ok" when FILE carries our line in its place, "other" when its first
# lines name a licence some other way (left for a person to judge), "missing" otherwise.
spdx_state() {
    local file=$1 prefix=$2 number
    number=$(spdx_line_number "$file")
    if [[ "$(sed -n "${number}p" -- "$file")" == "$(spdx_line "$prefix")" ]]; then
        echo ok
    elif awk 'NR > 5 { exit } /SPDX-License-Identifier:/ { found = 1; exit } END { exit !found }' \
        "$file"; then
        echo other
    else
        echo missing
    fi
}

# spdx_source_files REPO: NUL-separated paths, relative to REPO, of every file git tracks or
# would track (build trees and other ignored files left out) that is one of our sources.
spdx_source_files() {
    local root=$1 file
    while IFS= read -r -d '' file; do
        [[ -f $root/$file && ! -L $root/$file ]] || continue
        if [[ -n "$(cd "$root" && spdx_comment_prefix "$file")" ]]; then
            printf '%s\0' "$file"
        fi
    done < <(git -C "$root" ls-files -z --cached --others --exclude-standard | sort -zu)
}
