#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks scripts/add_spdx.sh and scripts/check_spdx.sh on a small repository made for the
# purpose: each kind of source gets the line in its place, everything else stays byte for byte,
# and check_spdx.sh's verdict follows.
#
# Usage: packaging/tests/test_spdx.sh
set -euo pipefail
shopt -s inherit_errexit

scripts_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
readonly scripts_dir
readonly cpp_line="// SPDX-License-Identifier: GPL-3.0-or-later"
readonly hash_line="# SPDX-License-Identifier: GPL-3.0-or-later"

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

scratch=$(mktemp -d)
readonly scratch
trap 'rm -rf "$scratch"' EXIT
repo=$scratch/repo
mkdir -p "$repo/src" "$repo/build" "$repo/.ci" "$repo/with space"
git -C "$repo" init -q

# Sources, one of each kind, and the cases around them.
printf '#include <vector>\n' >"$repo/src/game.cpp"
printf '#pragma once\n' >"$repo/src/game.h"
printf 'project(x)\n' >"$repo/CMakeLists.txt"
printf 'set(x 1)\n' >"$repo/src/rules.cmake"
printf '#!/usr/bin/env bash\necho run\n' >"$repo/.ci/run"
printf '#!/bin/sh\necho launcher\n' >"$repo/src/launcher.in"
printf '#!/usr/bin/env python3\nprint(1)\n' >"$repo/src/tool.py"
printf 'echo plain\n' >"$repo/src/plain.sh"
printf 'int f();' >"$repo/src/no_newline.h"
: >"$repo/src/empty.cpp"
printf 'int g();\n' >"$repo/with space/odd name.cpp"
printf '%s\nint done();\n' "$cpp_line" >"$repo/src/done.cpp"
printf '#!/bin/sh\n%s\necho done\n' "$hash_line" >"$repo/src/done.sh"
printf '// SPDX-License-Identifier: MIT\nint borrowed();\n' >"$repo/src/borrowed.cpp"
# Not sources, or not ours to touch.
printf '[Desktop Entry]\n' >"$repo/src/game.desktop.in"
printf 'leak:libfoo\n' >"$repo/src/lsan.supp"
printf '# Title\n' >"$repo/README.md"
printf '\x89PNG\r\n' >"$repo/src/icon.png"
printf 'int built();\n' >"$repo/build/generated.cpp"
printf '/build/\n' >"$repo/.gitignore"
chmod +x "$repo/.ci/run" "$repo/src/plain.sh"
ln -s game.cpp "$repo/src/link.cpp"
# Tracked and untracked files alike: a new file nobody has added yet is a source too.
git -C "$repo" add src/game.cpp CMakeLists.txt .ci/run
cp -a "$repo" "$scratch/before"

status=0
"$scripts_dir/check_spdx.sh" "$repo" >"$scratch/lacking.txt" 2>/dev/null || status=$?
check "check_spdx.sh fails while sources lack the line" test "$status" -ne 0
sort "$scratch/lacking.txt" >"$scratch/lacking_sorted.txt"
printf '%s\n' .ci/run CMakeLists.txt src/borrowed.cpp" (other licence)" src/empty.cpp \
    src/game.cpp src/game.h src/launcher.in src/no_newline.h src/plain.sh src/rules.cmake \
    src/tool.py "with space/odd name.cpp" | sort >"$scratch/expected_lacking.txt"
check_same "check_spdx.sh lists exactly the sources that lack the line" \
    "$scratch/expected_lacking.txt" "$scratch/lacking_sorted.txt"

status=0
"$scripts_dir/add_spdx.sh" "$repo" >/dev/null 2>&1 || status=$?
check "add_spdx.sh exits non-zero when a file names another licence" test "$status" -ne 0

# expect_file NAME CONTENT: the file now holds exactly CONTENT.
expect_file() {
    printf '%s' "$2" >"$scratch/expected"
    check_same "$1 becomes as expected" "$scratch/expected" "$repo/$1"
}
expect_file src/game.cpp "$cpp_line"$'\n#include <vector>\n'
expect_file src/game.h "$cpp_line"$'\n#pragma once\n'
expect_file CMakeLists.txt "$hash_line"$'\nproject(x)\n'
expect_file src/rules.cmake "$hash_line"$'\nset(x 1)\n'
expect_file .ci/run $'#!/usr/bin/env bash\n'"$hash_line"$'\necho run\n'
expect_file src/launcher.in $'#!/bin/sh\n'"$hash_line"$'\necho launcher\n'
expect_file src/tool.py $'#!/usr/bin/env python3\n'"$hash_line"$'\nprint(1)\n'
expect_file src/plain.sh "$hash_line"$'\necho plain\n'
expect_file src/no_newline.h "$cpp_line"$'\nint f();'
expect_file src/empty.cpp "$cpp_line"$'\n'
expect_file "with space/odd name.cpp" "$cpp_line"$'\nint g();\n'
for untouched in src/done.cpp src/done.sh src/borrowed.cpp src/game.desktop.in src/lsan.supp \
    README.md src/icon.png build/generated.cpp .gitignore; do
    check_same "$untouched stays byte for byte" "$scratch/before/$untouched" "$repo/$untouched"
done
check "a symbolic link stays a link to its file" test "$(readlink "$repo/src/link.cpp")" = game.cpp
check "an executable script stays executable" test -x "$repo/.ci/run" -a -x "$repo/src/plain.sh"

cp -a "$repo" "$scratch/after_first"
"$scripts_dir/add_spdx.sh" "$repo" >/dev/null 2>&1 || true
check "a second run changes nothing" diff -r "$scratch/after_first" "$repo"

status=0
"$scripts_dir/check_spdx.sh" "$repo" >"$scratch/lacking.txt" 2>/dev/null || status=$?
check "check_spdx.sh then lists only the file under another licence" \
    test "$status" -ne 0 -a "$(cat "$scratch/lacking.txt")" = "src/borrowed.cpp (other licence)"
rm "$repo/src/borrowed.cpp"
check "check_spdx.sh passes once every source carries the line" \
    "$scripts_dir/check_spdx.sh" "$repo"
git init -q "$scratch/empty"
check "check_spdx.sh fails on a repository without sources" \
    not "$scripts_dir/check_spdx.sh" "$scratch/empty"

finish
