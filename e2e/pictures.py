"""Takes the README's pictures from the real program under Wine and says which of them changed.

Run through scripts/pictures.sh, which builds the program first. Each picture is cropped from
a screenshot of the virtual display and written to docs/ only when its pixels differ from the
picture already there, so an unchanged picture leaves git quiet.
"""

import sys
import unittest

from . import harness
from .harness import COMMAND1, TEXT1, screenshot, wait_until, x_viewable, xdotool
from .picture_files import colours, keep, settled


class Pictures(harness.E2ETest):
    def runTest(self):
        changed = []
        p = self.program(settings=b"\r\n15\r\n")
        p.start(wait_for_icon=False, close_splash=False)
        rect = wait_until(p.splash_rect, 30)
        self.assertTrue(rect and wait_until(lambda: x_viewable("Form2"), 5), "no splash")
        left, top, right, bottom, _ = rect
        # X shows the window a moment before its title and rockets are on it.
        splash = settled(screenshot, left, top, right, bottom, lambda picture: colours(picture) > 8)
        self.assertTrue(splash, "the splash was not painted")
        keep(splash, "splash.png", changed)
        xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", 1)
        self.assertTrue(wait_until(harness.tray_icons, 30), "no icon")

        x, y, w, h = p.icon()
        xdotool("mousemove", x + w // 2, y + h // 2 - 2)
        xdotool("mousemove", x + w // 2, y + h // 2)
        self.assertTrue(wait_until(lambda: "Vextorin" in (p.probe_out("tips") or ""), 10),
                        "no tip")
        # The tip shows above the icon, left of it when the icon is at the screen's edge. The
        # icon itself is left out: trayer and Wine sometimes draw it twice, a few pixels apart,
        # when it docks, and the picture would change from run to run.
        tip = settled(screenshot, x + w - 200, y - 24, x + w, y - 1)
        self.assertTrue(tip, "the tray kept changing")
        keep(tip, "tray-tip.png", changed)

        p.reveal()
        p.enter_text(TEXT1, "C:\\Tools\\backup.cmd")
        # The focus on OK: no caret blinking in a field, so the picture is the same every time.
        xdotool("key", "Tab", "Tab")
        self.assertTrue(wait_until(lambda: p.probe_out("focus") == str(COMMAND1), 5),
                        "the focus did not reach OK")
        form = tuple(map(int, p.probe_out("formrect").split()[:4]))
        window = settled(screenshot, *form)
        self.assertTrue(window, "the window kept changing")
        keep(window, "settings-window.png", changed)
        print("%d of 3 pictures changed%s" % (len(changed), ": " + ", ".join(changed)
                                              if changed else ""))


if __name__ == "__main__":
    result = unittest.TextTestRunner(verbosity=0).run(unittest.TestSuite([Pictures()]))
    harness.Display.stop()
    sys.exit(0 if result.wasSuccessful() else 1)
