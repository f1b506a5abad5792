"""Makes the Debian changelog and the AppStream release notes from CHANGELOG.md, the one place
where what changed is written.

    changelog.py debian CHANGELOG.md VERSION OUT
    changelog.py appstream CHANGELOG.md VERSION TEMPLATE OUT   (fills @RELEASES@ in TEMPLATE)
    changelog.py epoch CHANGELOG.md                             (prints the newest release's date)

VERSION must be the newest release in the file: a version bumped without its notes, or notes
for another version, stop the build.
"""

import calendar
import datetime
import re
import sys
import textwrap
from xml.sax.saxutils import escape

MAINTAINER = "Vextorin project <vextorin@packages.invalid>"
HEADING = re.compile(r"^## (\S+) - (\d{4}-\d{2}-\d{2})\s*$")


def releases(path):
    """[(version, date, [change, ...]), ...], newest first, as the file lists them."""
    found = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            heading = HEADING.match(line)
            if heading:
                date = datetime.date.fromisoformat(heading.group(2))
                found.append((heading.group(1), date, []))
            elif line.startswith("- ") and found:
                found[-1][2].append(plain(line[2:]))
            elif line.startswith("## ") or (line.strip() and found and not line.startswith("- ")):
                sys.exit("%s:%d: not a release heading or a change: %r" % (path, number, line))
    if not found:
        sys.exit("%s: no release" % path)
    for version, _, changes in found:
        if not changes:
            sys.exit("%s: release %s lists no change" % (path, version))
    return found


def plain(text):
    """Markdown's code marks and links as the words alone."""
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", text)
    return text.replace("`", "").strip()


def newest(path, version):
    found = releases(path)
    if found[0][0] != version:
        sys.exit("%s: the newest release is %s, the project's version %s" %
                 (path, found[0][0], version))
    return found


def noon(date):
    """A release's time: noon UTC of its day, so that every time zone calls it that day."""
    return datetime.datetime(date.year, date.month, date.day, 12, tzinfo=datetime.timezone.utc)


def debian(found):
    out = []
    for version, date, changes in found:
        out.append("vextorin (%s) unstable; urgency=medium\n\n" % version)
        for change in changes:
            out.append(textwrap.fill(change, 80, initial_indent="  * ",
                                     subsequent_indent="    ") + "\n")
        stamp = noon(date).strftime("%a, %d %b %Y %H:%M:%S +0000")
        out.append("\n -- %s  %s\n" % (MAINTAINER, stamp))
        out.append("\n")
    return "".join(out).rstrip("\n") + "\n"


def appstream(found):
    out = []
    for version, date, changes in found:
        out.append('    <release version="%s" date="%s">\n' % (escape(version), date.isoformat()))
        out.append("      <description>\n        <ul>\n")
        for change in changes:
            out.append("          <li>%s</li>\n" % escape(change))
        out.append("        </ul>\n      </description>\n    </release>\n")
    return "".join(out).rstrip("\n")


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(args):
    if len(args) == 4 and args[0] == "debian":
        write(args[3], debian(newest(args[1], args[2])))
    elif len(args) == 5 and args[0] == "appstream":
        with open(args[3], encoding="utf-8") as f:
            template = f.read()
        if "@RELEASES@" not in template:
            sys.exit("%s: no @RELEASES@ to fill" % args[3])
        write(args[4], template.replace("@RELEASES@", appstream(newest(args[1], args[2]))))
    elif len(args) == 2 and args[0] == "epoch":
        print(calendar.timegm(noon(releases(args[1])[0][1]).timetuple()))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
