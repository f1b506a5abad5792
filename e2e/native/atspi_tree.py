"""Prints what an application shows a screen reader, one object a line, tab-separated: depth,
role, name, description, x, y, width, height (on the screen; -1 when it has none), states.
The desktop tests read a panel's buttons with it: its taskbar's entries and where its tray
items are, as the panel itself says. Runs under Debian's own Python, which has pyatspi.

    atspi_tree.py APPLICATION
"""

import sys

import pyatspi

STATES = {pyatspi.STATE_CHECKED: "checked", pyatspi.STATE_SHOWING: "showing",
          pyatspi.STATE_ACTIVE: "active", pyatspi.STATE_FOCUSED: "focused"}


def lines(acc, depth):
    try:
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = (box.x, box.y, box.width, box.height)
    except NotImplementedError:
        box = (-1, -1, -1, -1)
    held = acc.getState()
    states = ",".join(name for state, name in STATES.items() if held.contains(state))
    fields = [str(depth), acc.getRoleName(), acc.name or "", acc.description or "", *map(str, box),
              states]
    yield "\t".join(f.replace("\t", " ").replace("\n", " ") for f in fields)
    for child in acc:
        if child is not None:
            yield from lines(child, depth + 1)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == sys.argv[1]:
            for line in lines(app, 0):
                print(line)
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
