"""Reads the native program as a screen reader on Linux does, over the AT-SPI bus of the
session bus in DBUS_SESSION_BUS_ADDRESS.

    atspi_read.py read         one line per object: role, name, actions, "focusable", description
    atspi_read.py press NAME   does the "Press" action of the object of that name
"""

import sys

import pyatspi


def objects():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or (app.name or "").lower() != "vextorin":
            continue
        stack = [app]
        while stack:
            acc = stack.pop()
            yield acc
            stack.extend(reversed([c for c in acc if c is not None]))


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def main():
    if sys.argv[1:2] == ["read"]:
        for acc in objects():
            focusable = acc.getState().contains(pyatspi.STATE_FOCUSABLE)
            print("\t".join([acc.getRoleName(), acc.name or "", ",".join(actions(acc)),
                             "focusable" if focusable else "", acc.description or ""]))
        return 0
    if sys.argv[1:2] == ["press"] and len(sys.argv) == 3:
        for acc in objects():
            if acc.name == sys.argv[2] and "Press" in actions(acc):
                action = acc.queryAction()
                return 0 if action.doAction(actions(acc).index("Press")) else 3
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
