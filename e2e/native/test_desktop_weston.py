"""The native program on weston 10, which has no tray: the settings window is the way in, and
weston places it where it likes."""

import unittest

from .desktop_cases import DesktopCases
from .weston_desktop import Weston

APP_ID = "org.vextorin.Vextorin"


class WestonTest(DesktopCases, unittest.TestCase):
    desktop = Weston

    def assert_ours(self, window):
        self.assertEqual(self.d.view(window.title)[0], APP_ID)
