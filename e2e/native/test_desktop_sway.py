"""The native program on sway 1.7 with swaybar as its tray, on Qt's Wayland platform and as an
X11 client of XWayland, driven by a virtual mouse and keyboard and checked against sway's own
tree and screen: the desktop cases, and what sway tells of the program's windows."""

import unittest

from .desktop_cases import DesktopCases
from .harness import FORM_TITLE
from .sway_desktop import Sway

APP_ID = "org.vextorin.Vextorin"


class SwayCases(DesktopCases):
    xwayland = False
    bar_settings = ()

    @classmethod
    def desktop(cls):
        return Sway(cls.name, xwayland=cls.xwayland, bar_settings=cls.bar_settings)

    def assert_ours(self, window):
        node = self.d.node(window.title)
        if self.xwayland:
            self.assertEqual(node["shell"], "xwayland")
            self.assertEqual(node["window_properties"]["class"], "Vextorin")
        else:
            self.assertEqual((node["shell"], node["app_id"]), ("xdg_shell", APP_ID))
        self.assertEqual(len([w for w in self.d.windows() if w["name"] == FORM_TITLE]), 1)

    def assert_one_item(self):
        self.assertEqual(len(self.d.items()), 1)


class SwayWaylandTest(SwayCases, unittest.TestCase):
    """sway without XWayland: the program on Qt's Wayland platform, swaybar as it comes."""

    name = "sway-wayland"

    # Qt 6.4 on Wayland cannot show a window that the compositor will not give the keyboard:
    # xdg-shell has no such hint, and Qt has no layer-shell. sway gives it to every new window.
    @unittest.expectedFailure
    def test_the_splash_leaves_the_keyboard_to_the_program_in_use(self):
        SwayCases.test_the_splash_leaves_the_keyboard_to_the_program_in_use(self)


class SwayXWaylandTest(SwayCases, unittest.TestCase):
    """sway with XWayland: the program as an X11 client, a bar 26 px high (a 22 px tray)."""

    name = "sway-xwayland"
    xwayland = True
    bar_settings = ("height 26",)
