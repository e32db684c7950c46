#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the package's changelog, in Debian's format, from CHANGELOG.md.

Usage: debian_changelog.py CHANGELOG.md PACKAGE VERSION MAINTAINER OUTPUT

One entry per release, newest first, each change a "-" line under a "*" line naming its group,
wrapped to Debian's 80 columns. The package is native, so a version has no Debian revision; it
must be the newest release in CHANGELOG.md, which the package's history has to end with. An entry
is signed at midnight UTC of its release date, the only time CHANGELOG.md knows.
"""
import os
import sys
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import changelog_md  # noqa: E402

LINE_WIDTH = 79  # lintian warns from 81 characters; an editor's window shows 80
DISTRIBUTION = "unstable"
URGENCY = "medium"
# English names whatever the locale, as Debian's changelog parser wants them.
WEEKDAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")
MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")


def signature_date(date):
    return (f"{WEEKDAYS[date.weekday()]}, {date.day:02d} {MONTHS[date.month - 1]} {date.year}"
            " 00:00:00 +0000")


def debian_changelog(releases, package, maintainer):
    entries = []
    for release in releases:
        lines = [f"{package} ({release.version}) {DISTRIBUTION}; urgency={URGENCY}", ""]
        for group, items in release.groups:
            if not items:
                continue
            lines.append(f"  * {group}:")
            for item in items:
                lines.extend(textwrap.wrap(changelog_md.plain_text(item), LINE_WIDTH,
                                           initial_indent="    - ", subsequent_indent="      ",
                                           break_long_words=False, break_on_hyphens=False))
        lines += ["", f" -- {maintainer}  {signature_date(release.date)}"]
        entries.append("\n".join(lines) + "\n")
    return "\n".join(entries)


def main(argv):
    if len(argv) != 6:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    source, package, version, maintainer, output = argv[1:]
    try:
        with open(source, encoding="utf-8") as f:
            releases = changelog_md.read_releases(f.read(), source)
        if not releases:
            raise changelog_md.ChangelogError(f"{source}: no release to describe")
        if releases[0].version != version:
            raise changelog_md.ChangelogError(
                f"{source}: its newest release is {releases[0].version}, the package's version is"
                f" {version}: give {version} its section, or set the version in CMakeLists.txt")
    except (OSError, changelog_md.ChangelogError) as error:
        print(f"debian_changelog: {error}", file=sys.stderr)
        return 1
    text = debian_changelog(releases, package, maintainer)
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(output + ".new", output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
