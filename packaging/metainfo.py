#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the AppStream metadata with its release history taken from CHANGELOG.md.

Usage: metainfo.py TEMPLATE CHANGELOG.md OUTPUT

TEMPLATE holds the line `<!-- @releases: filled in from CHANGELOG.md -->` once; it becomes a
<releases> element with one <release> per version in CHANGELOG.md, newest first, each change
grouped under a paragraph naming its group, inline code kept as <code>.
"""
import html
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import changelog_md  # noqa: E402

MARKER = "<!-- @releases: filled in from CHANGELOG.md -->"
INDENT = "  "


def releases_element(releases, depth):
    def line(level, text):
        return INDENT * (depth + level) + text

    lines = [line(0, "<releases>")]
    for release in releases:
        version = html.escape(release.version)
        lines.append(line(1, f'<release version="{version}" date="{release.date.isoformat()}">'))
        lines.append(line(2, "<description>"))
        for group, items in release.groups:
            if not items:
                continue
            lines.append(line(3, f"<p>{html.escape(group, quote=False)}:</p>"))
            lines.append(line(3, "<ul>"))
            lines.extend(line(4, f"<li>{changelog_md.appstream_markup(item)}</li>")
                         for item in items)
            lines.append(line(3, "</ul>"))
        lines.append(line(2, "</description>"))
        lines.append(line(1, "</release>"))
    lines.append(line(0, "</releases>"))
    return "\n".join(lines)


def fill_in(template, releases):
    marked = [number for number, text in enumerate(template.splitlines()) if text.strip() == MARKER]
    if len(marked) != 1:
        raise changelog_md.ChangelogError(f"the template must hold {MARKER} once on its own line,"
                                          f" not {len(marked)} times")
    lines = template.splitlines()
    depth = (len(lines[marked[0]]) - len(lines[marked[0]].lstrip())) // len(INDENT)
    lines[marked[0]] = releases_element(releases, depth)
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) != 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    template_path, changelog_path, output = argv[1:]
    try:
        with open(changelog_path, encoding="utf-8") as f:
            releases = changelog_md.read_releases(f.read(), changelog_path)
        if not releases:
            raise changelog_md.ChangelogError(f"{changelog_path}: no release to list")
        with open(template_path, encoding="utf-8") as f:
            text = fill_in(f.read(), releases)
    except (OSError, changelog_md.ChangelogError) as error:
        print(f"metainfo: {error}", file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(output + ".new", output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
