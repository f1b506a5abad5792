"""Waits up to 60 s for an icon whose X class matches argv[1] to dock in trayer's panel, then
prints the middle of it as "x y"; exits 1 when none came."""

import re
import subprocess
import sys
import time


def icon_centre(pattern):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    inside = False
    for line in tree.splitlines():
        if '"panel"' in line:
            inside = True
        elif inside and re.match(r"^\s{5}0x", line):  # the next top-level window
            return None
        elif inside:
            m = re.search(pattern + r"\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
            if m:
                w, h, x, y = map(int, m.groups())
                return "%d %d" % (x + w // 2, y + h // 2)
    return None


end = time.monotonic() + 60
while time.monotonic() < end:
    at = icon_centre(sys.argv[1])
    if at:
        print(at)
        sys.exit(0)
    time.sleep(0.5)
sys.exit(1)
