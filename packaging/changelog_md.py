# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads CHANGELOG.md as Keep a Changelog lays it out: the releases, newest first, each with its
date and its changes grouped by kind ("Added", "Fixed", ...). The Unreleased section is left out:
it describes no version anyone has.

Anything the layout does not explain is an error naming its line, so that a slip in the
changelog stops the build instead of vanishing from the package's history.
"""
import dataclasses
import datetime
import html
import re

RELEASE_HEADING = re.compile(r"^## \[(?P<version>[^\]\s]+)\] - (?P<date>\d{4}-\d{2}-\d{2})$")
UNRELEASED_HEADING = re.compile(r"^## \[Unreleased\]$", re.IGNORECASE)
GROUP_HEADING = re.compile(r"^### (?P<name>\S.*)$")
ITEM = re.compile(r"^- (?P<text>\S.*)$")
CONTINUATION = re.compile(r"^ {2,}(?P<text>[^\s-].*)$")
LINK_DEFINITION = re.compile(r"^\[[^\]]+\]: \S+$")
INLINE_LINK = re.compile(r"\[(?P<text>[^\]]+)\]\([^)]*\)")
INLINE_CODE = re.compile(r"`(?P<code>[^`]+)`")
STRONG = re.compile(r"\*\*(?P<text>[^*]+)\*\*")


class ChangelogError(ValueError):
    pass


@dataclasses.dataclass
class Release:
    version: str
    date: datetime.date
    groups: list  # of (name, [item text, ...]) in the order written


def read_releases(text, source="CHANGELOG.md"):
    """The released versions in `text`, newest first as written."""
    releases = []
    release = None  # the release being read, or None before the first and in Unreleased
    in_unreleased = False
    items = None  # the open group's items
    for number, line in enumerate(text.splitlines(), start=1):
        line = line.rstrip()

        def fail(why):
            raise ChangelogError(f"{source}:{number}: {why}: {line!r}")

        if not line or LINK_DEFINITION.match(line):
            continue
        if line.startswith("## "):
            items = None
            in_unreleased = bool(UNRELEASED_HEADING.match(line))
            release = None
            if in_unreleased:
                continue
            heading = RELEASE_HEADING.match(line)
            if not heading:
                fail("a release heading is '## [VERSION] - YYYY-MM-DD'")
            try:
                date = datetime.date.fromisoformat(heading["date"])
            except ValueError:
                fail("no such date")
            if any(r.version == heading["version"] for r in releases):
                fail("this version has a section already")
            release = Release(heading["version"], date, [])
            releases.append(release)
            continue
        if in_unreleased:
            continue
        if release is None:
            if GROUP_HEADING.match(line) or ITEM.match(line):
                fail("a group or an item before the first release heading")
            continue  # the title and the introduction
        if group := GROUP_HEADING.match(line):
            items = []
            release.groups.append((group["name"], items))
        elif item := ITEM.match(line):
            if items is None:
                fail("an item outside a '### Group'")
            items.append(item["text"])
        elif (more := CONTINUATION.match(line)) and items:
            items[-1] += " " + more["text"]
        else:
            fail("neither a heading, an item nor an item's next line")
    for release in releases:
        if not any(group_items for _, group_items in release.groups):
            raise ChangelogError(f"{source}: release {release.version} lists no change")
    return releases


def _rendered(markdown, prose, code):
    """Renders the code spans with `code` and what lies between them with `prose`: inside a code
    span, Markdown means nothing."""
    parts = []
    position = 0
    for span in INLINE_CODE.finditer(markdown):
        parts.append(prose(markdown[position:span.start()]))
        parts.append(code(span["code"]))
        position = span.end()
    parts.append(prose(markdown[position:]))
    return "".join(parts)


def plain_text(markdown):
    """An item's text without its Markdown: code and links keep their words."""
    def prose(text):
        return STRONG.sub(lambda m: m["text"], INLINE_LINK.sub(lambda m: m["text"], text))

    return _rendered(markdown, prose, lambda code: code)


def appstream_markup(markdown):
    """An item's text as AppStream's description markup, which knows <code> and <em>."""
    def prose(text):
        escaped = html.escape(INLINE_LINK.sub(lambda m: m["text"], text), quote=False)
        return STRONG.sub(lambda m: "<em>" + m["text"] + "</em>", escaped)

    return _rendered(markdown, prose,
                     lambda code: "<code>" + html.escape(code, quote=False) + "</code>")
