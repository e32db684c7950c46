#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks how CHANGELOG.md becomes the package's Debian changelog and its AppStream releases:
exact output for a small changelog, every release and group in order, the Unreleased section
left out, Markdown turned into plain text or AppStream markup, and each slip in the file refused
with its line number. Debian's and AppStream's own tools read the results when they are here."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

PACKAGING_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, PACKAGING_DIR)
import changelog_md  # noqa: E402
import debian_changelog  # noqa: E402
import metainfo  # noqa: E402

MAINTAINER = "Test Maker <maker@example.org>"

# Two releases and an Unreleased section, with continuation lines, inline code, a link, emphasis,
# characters XML escapes, and the link definitions Keep a Changelog puts at the end.
CHANGELOG = textwrap.dedent("""\
    # Changelog

    All notable changes are recorded here; see [the format](https://example.org/).

    ## [Unreleased]

    ### Added

    - Something not yet released.

    ## [1.2.0] - 2027-03-01

    ### Added

    - A `--csv` option for the **whole** record, described at length so that its text runs past
      one line of the Debian changelog and has to be wrapped there.
    - Scores < 10 & > 0, see [the notes](https://example.org/notes).

    ### Fixed

    - A crash.

    ## [1.0.0] - 2026-12-16

    ### Added

    - The game.

    [Unreleased]: https://example.org/compare/v1.2.0...HEAD
    [1.2.0]: https://example.org/compare/v1.0.0...v1.2.0
    """)

EXPECTED_DEBIAN = textwrap.dedent("""\
    halvoro (1.2.0) unstable; urgency=medium

      * Added:
        - A --csv option for the whole record, described at length so that its text
          runs past one line of the Debian changelog and has to be wrapped there.
        - Scores < 10 & > 0, see the notes.
      * Fixed:
        - A crash.

     -- Test Maker <maker@example.org>  Mon, 01 Mar 2027 00:00:00 +0000

    halvoro (1.0.0) unstable; urgency=medium

      * Added:
        - The game.

     -- Test Maker <maker@example.org>  Wed, 16 Dec 2026 00:00:00 +0000
    """)

TEMPLATE = textwrap.dedent("""\
    <?xml version="1.0" encoding="UTF-8"?>
    <component type="desktop-application">
      <id>org.example.Test</id>
      <metadata_license>FSFAP</metadata_license>
      <project_license>GPL-3.0-or-later</project_license>
      <name>Test</name>
      <summary>Practise short and long presses with a mouse</summary>
      <description>
        <p>A test component, with a first paragraph long enough for the validator to like it.</p>
      </description>
      <launchable type="desktop-id">org.example.Test.desktop</launchable>
      <content_rating type="oars-1.1"/>
      <!-- @releases: filled in from CHANGELOG.md -->
    </component>
    """)

EXPECTED_RELEASES = """\
  <releases>
    <release version="1.2.0" date="2027-03-01">
      <description>
        <p>Added:</p>
        <ul>
          <li>A <code>--csv</code> option for the <em>whole</em> record, described at length so \
that its text runs past one line of the Debian changelog and has to be wrapped there.</li>
          <li>Scores &lt; 10 &amp; &gt; 0, see the notes.</li>
        </ul>
        <p>Fixed:</p>
        <ul>
          <li>A crash.</li>
        </ul>
      </description>
    </release>
    <release version="1.0.0" date="2026-12-16">
      <description>
        <p>Added:</p>
        <ul>
          <li>The game.</li>
        </ul>
      </description>
    </release>
  </releases>
"""


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def read(self, name):
        with open(os.path.join(self.dir, name), encoding="utf-8") as f:
            return f.read()


class DebianChangelog(Scratch):
    def run_script(self, changelog, version):
        source = self.write("CHANGELOG.md", changelog)
        output = os.path.join(self.dir, "out", "changelog")
        return debian_changelog.main(["debian_changelog.py", source, "halvoro", version,
                                      MAINTAINER, output]), output

    def test_every_release_in_debian_format(self):
        status, output = self.run_script(CHANGELOG, "1.2.0")
        self.assertEqual(status, 0)
        self.assertEqual(self.read("out/changelog"), EXPECTED_DEBIAN)
        self.assertFalse(os.path.exists(output + ".new"))

    def test_no_line_longer_than_debian_allows(self):
        long_item = "word " * 60
        changelog = CHANGELOG.replace("- A crash.", "- " + long_item.strip())
        status, _ = self.run_script(changelog, "1.2.0")
        self.assertEqual(status, 0)
        for line in self.read("out/changelog").splitlines():
            self.assertLessEqual(len(line), debian_changelog.LINE_WIDTH, line)

    @unittest.skipUnless(shutil.which("dpkg-parsechangelog"), "dpkg-dev is not installed")
    def test_dpkg_reads_every_entry(self):
        _, output = self.run_script(CHANGELOG, "1.2.0")
        parsed = subprocess.run(["dpkg-parsechangelog", "-l", output, "--all", "--format",
                                 "rfc822"], capture_output=True, text=True, check=True)
        versions = [line.split()[1] for line in parsed.stdout.splitlines()
                    if line.startswith("Version:")]
        self.assertEqual(versions, ["1.2.0", "1.0.0"])
        self.assertEqual(parsed.stderr, "")  # a wrong weekday or a bad trailer shows here

    def test_signature_weekdays(self):
        import datetime
        for iso, expected in [("2026-12-16", "Wed, 16 Dec 2026"), ("2027-03-01", "Mon, 01 Mar 2027"),
                              ("2028-02-29", "Tue, 29 Feb 2028"), ("2026-01-04", "Sun, 04 Jan 2026")]:
            with self.subTest(iso):
                self.assertEqual(debian_changelog.signature_date(datetime.date.fromisoformat(iso)),
                                 expected + " 00:00:00 +0000")

    def test_refuses_a_version_without_its_section(self):
        status, output = self.run_script(CHANGELOG, "1.3.0")
        self.assertNotEqual(status, 0)
        self.assertFalse(os.path.exists(output))

    def test_refuses_a_changelog_without_releases(self):
        status, _ = self.run_script("# Changelog\n\n## [Unreleased]\n\n### Added\n\n- x\n", "1.0.0")
        self.assertNotEqual(status, 0)


class Slips(unittest.TestCase):
    """Each slip is refused, naming its line."""
    CASES = [
        ("an item outside a group", "## [1.0.0] - 2026-12-16\n- orphan\n", 2),
        ("a heading in another form", "## 1.0.0 (2026-12-16)\n### Added\n- x\n", 1),
        ("a date that does not exist", "## [1.0.0] - 2026-02-30\n### Added\n- x\n", 1),
        ("a version given twice",
         "## [1.0.0] - 2026-12-16\n### Added\n- x\n## [1.0.0] - 2026-12-17\n### Added\n- y\n", 4),
        ("an item before any release", "# Changelog\n- stray\n", 2),
        ("a nested item", "## [1.0.0] - 2026-12-16\n### Added\n- x\n  - nested\n", 4),
        ("a line of prose inside a group", "## [1.0.0] - 2026-12-16\n### Added\nprose\n", 3),
    ]

    def test_slips(self):
        for description, text, line in self.CASES:
            with self.subTest(description):
                with self.assertRaises(changelog_md.ChangelogError) as raised:
                    changelog_md.read_releases(text, "C.md")
                self.assertIn(f"C.md:{line}:", str(raised.exception))

    def test_a_release_without_changes(self):
        with self.assertRaises(changelog_md.ChangelogError):
            changelog_md.read_releases("## [1.0.0] - 2026-12-16\n### Added\n", "C.md")


class Markup(unittest.TestCase):
    CASES = [
        # markdown, plain text, AppStream markup
        ("`a<b>`", "a<b>", "<code>a&lt;b&gt;</code>"),
        ("**x** & [y](http://z)", "x & y", "<em>x</em> &amp; y"),
        ("no markup", "no markup", "no markup"),
        ("`**not bold**`", "**not bold**", "<code>**not bold**</code>"),
    ]

    def test_markup(self):
        for markdown, plain, markup in self.CASES:
            with self.subTest(markdown):
                self.assertEqual(changelog_md.plain_text(markdown), plain)
                self.assertEqual(changelog_md.appstream_markup(markdown), markup)


class Metainfo(Scratch):
    def run_script(self, template):
        template_path = self.write("template.xml", template)
        changelog_path = self.write("CHANGELOG.md", CHANGELOG)
        output = os.path.join(self.dir, "out", "test.metainfo.xml")
        return metainfo.main(["metainfo.py", template_path, changelog_path, output]), output

    def test_releases_replace_the_marker(self):
        status, _ = self.run_script(TEMPLATE)
        self.assertEqual(status, 0)
        expected = TEMPLATE.replace("  <!-- @releases: filled in from CHANGELOG.md -->\n",
                                    EXPECTED_RELEASES)
        self.assertEqual(self.read("out/test.metainfo.xml"), expected)

    @unittest.skipUnless(shutil.which("appstreamcli"), "appstream is not installed")
    def test_appstream_accepts_the_result(self):
        _, output = self.run_script(TEMPLATE)
        subprocess.run(["appstreamcli", "validate", "--no-net", output], check=True,
                       capture_output=True)

    def test_the_marker_must_be_there_once(self):
        marker = "  <!-- @releases: filled in from CHANGELOG.md -->\n"
        for description, template in [("missing", TEMPLATE.replace(marker, "")),
                                      ("twice", TEMPLATE.replace(marker, marker * 2))]:
            with self.subTest(description):
                status, output = self.run_script(template)
                self.assertNotEqual(status, 0)
                self.assertFalse(os.path.exists(output))


if __name__ == "__main__":
    unittest.main()
