"""Takes the README's pictures of the native program and says which of them changed.

Run through scripts/pictures.sh, which builds the program first.
"""

import sys
import unittest

from . import harness
from .harness import TEXT1, screenshot, wait_until, window_rect, xdotool
from ..picture_files import colours, keep, settled


class NativePictures(harness.NativeTest):
    def runTest(self):
        changed = []
        p = self.program(settings=b"\r\n15\r\n")
        p.start(wait_for_icon=False, close_splash=False)
        rect = wait_until(lambda: window_rect("Form2"), 10)
        self.assertTrue(rect, "no splash")
        left, top, w, h = rect
        splash = settled(screenshot, left, top, left + w, top + h,
                         lambda picture: colours(picture) > 8)
        self.assertTrue(splash, "the splash was not painted")
        keep(splash, "linux-splash.png", changed)
        xdotool("mousemove", left + w // 2, top + h // 2, "click", 1)
        self.assertTrue(wait_until(harness.tray_icons, 10), "no icon")

        # The tray host's panel: 200 x 32 at the bottom right of the 1024 x 768 screen.
        tray = settled(screenshot, 824, 736, 1024, 768)
        self.assertTrue(tray, "the tray kept changing")
        keep(tray, "linux-tray.png", changed)

        p.reveal()
        p.enter_text(TEXT1, "/usr/local/bin/backup --quiet")
        # The focus on OK: no caret blinking in a field, so the picture is the same every time.
        xdotool("key", "Tab", "Tab")
        left, top, w, h = p.rect()
        window = settled(screenshot, left, top, left + w, top + h)
        self.assertTrue(window, "the window kept changing")
        keep(window, "linux-settings.png", changed)
        print("%d of 3 native pictures changed%s" % (len(changed), ": " + ", ".join(changed)
                                                     if changed else ""))


if __name__ == "__main__":
    result = unittest.TextTestRunner(verbosity=0).run(unittest.TestSuite([NativePictures()]))
    harness.Display.stop()
    sys.exit(0 if result.wasSuccessful() else 1)
