"""Waits up to 60 s for an icon whose X class matches argv[1] (as in xwininfo: "name" "class")
to dock in trayer's panel, then prints the middle of it as "x y"; exits 1 when none came."""

import os
import sys

from e2e import xsession

icons = xsession.wait_until(lambda: xsession.docked_icons(dict(os.environ), sys.argv[1]), 60, 0.5)
if not icons:
    sys.exit(1)
x, y, w, h = icons[-1]
print("%d %d" % (x + w // 2, y + h // 2))
