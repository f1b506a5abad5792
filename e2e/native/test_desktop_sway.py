"""The native program on sway 1.7 with swaybar as its tray, on Qt's Wayland platform and as an
X11 client of XWayland, driven by a virtual mouse and keyboard and checked against sway's own
tree and screen."""

import os
import sys
import time
import unittest

from ..geometry import DRAWINGS, WINDOW, centred
from .harness import COMMAND1, FORM_TITLE, wait_until
from .sway_desktop import Sway
from .user_session import Program


APP_ID = "org.vextorin.Vextorin"
TERMINAL = "Wayland Terminal"
# The terminal floats in a corner, clear of the program's windows in the middle.
TERMINAL_RULE = ('for_window [app_id="^org.freedesktop.weston.wayland-terminal$"] '
                 'floating enable, resize set 360 200, move position 0 0')

class SwayCases:
    """What a sway user does with the program; a subclass says how sway runs."""

    xwayland = False
    bar_settings = ()

    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        cls.desktop = Sway(cls.name, xwayland=cls.xwayland, bar_settings=cls.bar_settings,
                           rules=[TERMINAL_RULE])
        try:
            # A terminal as the program in use: what is typed into it runs.
            cls.terminal_folder = cls.desktop.session.made("terminal")
            cls.desktop.session.spawn("terminal", ["weston-terminal"], cwd=cls.terminal_folder)
            if not wait_until(lambda: cls.desktop.node(TERMINAL), 10):
                raise RuntimeError("weston-terminal did not come up")
        except Exception:
            cls.desktop.stop()
            raise
        print("\n%s came up in %.1f s" % (cls.name, time.monotonic() - started), file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()

    def program(self, settings=b"\r\n15\r\n"):
        p = Program(self, self.desktop.session, settings=settings, icons=self.desktop.items)
        self.programs.append(p)
        return p

    # What sway shows.

    def shown(self, title=FORM_TITLE):
        return self.desktop.node(title)

    def content(self, window):
        """(x, y, w, h) of the window's own pixels on the screen."""
        r, inner = window["rect"], window["window_rect"]
        return r["x"] + inner["x"], r["y"] + inner["y"], inner["width"], inner["height"]

    def assert_ours_with_the_keys(self, window):
        if self.xwayland:
            self.assertEqual(window["shell"], "xwayland")
            self.assertEqual(window["window_properties"]["class"], "Vextorin")
        else:
            self.assertEqual((window["shell"], window["app_id"]), ("xdg_shell", APP_ID))
        self.assertEqual(self.content(window)[2:], WINDOW)
        self.assertTrue(wait_until(lambda: self.desktop.focused() == window["name"], 5),
                        "%r has the keyboard, not %r" % (self.desktop.focused(), window["name"]))

    def assert_centred(self, window):
        """sway floats the fixed-size window and centres it on the area the bar leaves."""
        rect, area = self.content(window), self.desktop.workspace()
        self.assertTrue(centred(rect, area), (rect, area))

    def rocket(self, name):
        """(x, y, w, h) on the screen of the rocket in the bar, once swaybar shows it, and the
        size swaybar asks (see Sway.rocket)."""
        return wait_until(lambda: self.desktop.rocket(name), 10), self.desktop.tray_size()

    def click_in(self, window, offset, released=True):
        x, y, _, _ = self.content(window)
        if window["shell"] == "xwayland":
            self.desktop.click_x11(x + offset[0], y + offset[1], released)
        else:
            self.desktop.click(x + offset[0], y + offset[1])

    def click_box(self, box):
        x, y, w, h = box
        self.desktop.click(x + w // 2, y + h // 2)

    def start(self, p, close_splash=True):
        p.start()
        splash = wait_until(lambda: self.shown("Form2"), 10)
        self.assertTrue(splash, "no splash")
        if close_splash:
            _, _, w, h = self.content(splash)
            self.click_in(splash, (w // 2, h // 2), released=False)
            self.assertTrue(wait_until(lambda: not self.shown("Form2"), 5),
                            "a click did not close the splash")
        return splash

    def focus_terminal(self):
        self.desktop.click(60, 120)
        self.assertTrue(wait_until(lambda: self.desktop.focused() == TERMINAL, 5),
                        "the terminal did not take the keyboard")

    def typed_into_terminal(self, name):
        """Types a command into the terminal; true once it has run."""
        marker = os.path.join(self.terminal_folder, name)
        self.desktop.type("touch %s\n" % name)
        return wait_until(lambda: os.path.exists(marker), 5)

    # The cases.

    def test_the_rocket_in_the_bar_brings_the_window_with_the_keys_and_ok_saves(self):
        p = self.program()
        self.start(p)
        box, size = self.rocket(self.name + "-rocket")
        print("\nswaybar asks %d px, %s" % (size, "drawn" if size in DRAWINGS else "not drawn"),
              file=sys.stderr)
        self.assertTrue(box, "the bar shows no rocket at %d px" % size)
        self.assertEqual(len(self.desktop.items()), 1)

        self.click_box(box)
        window = wait_until(self.shown, 5)
        self.assertTrue(window, "a click on the rocket showed nothing")
        self.assert_ours_with_the_keys(window)
        self.assert_centred(window)
        self.desktop.rest_pointer()
        self.desktop.screenshot(self.name + "-window")
        self.desktop.type("/bin/true typed")
        self.click_in(window, COMMAND1)
        self.assertTrue(wait_until(lambda: not self.shown(), 5), "OK did not put the window away")
        self.assertTrue(wait_until(lambda: p.read() == b"/bin/true typed\r\n15\r\n", 5), p.read())

        # Shown behind the program in use, the window comes to the front with the keys.
        self.click_box(box)
        self.assertTrue(wait_until(self.shown, 5))
        self.focus_terminal()
        self.assertTrue(self.shown(), "the window went when the terminal took the keyboard")
        self.click_box(box)
        self.assertTrue(wait_until(lambda: self.desktop.focused() == FORM_TITLE, 5),
                        "%r kept the keyboard" % self.desktop.focused())
        self.assertEqual(len([w for w in self.desktop.windows() if w["name"] == FORM_TITLE]), 1)
        self.desktop.key("Escape")
        self.assertTrue(wait_until(lambda: not self.shown(), 5), "Escape did not reach the window")
        self.assertEqual(p.read(), b"/bin/true typed\r\n15\r\n")

    def test_the_splash_leaves_the_keyboard_with_the_program_in_use(self):
        self.focus_terminal()
        p = self.program()
        self.start(p, close_splash=False)
        self.assertEqual(self.desktop.focused(), TERMINAL, "the splash took the keyboard")
        self.assertTrue(self.typed_into_terminal("during-splash"), "the typing did not reach the terminal")
        self.assertTrue(self.shown("Form2"), "the splash went before the typing was done")
        self.assertTrue(wait_until(lambda: not self.shown("Form2"), 10))
        self.assertTrue(wait_until(self.desktop.items, 5))
        self.assertEqual(self.desktop.focused(), TERMINAL)

    def test_with_no_bar_the_window_shows_and_a_bar_added_later_takes_the_rocket(self):
        self.assertTrue(self.desktop.set_bar(False), "the bar did not go")
        self.addCleanup(self.desktop.set_bar, True)
        p = self.program()
        self.start(p, close_splash=False)
        window = wait_until(self.shown, 10)
        self.assertTrue(window, "with no tray the window did not show")
        self.assertFalse(self.shown("Form2"))
        self.assert_ours_with_the_keys(window)
        self.assert_centred(window)
        self.desktop.key("Escape")
        self.assertTrue(wait_until(lambda: not self.shown(), 5), "Escape did not hide the window")

        added = time.monotonic()
        self.assertTrue(self.desktop.set_bar(True), "the bar did not come")
        box = self.rocket(self.name + "-late-rocket")[0]
        self.assertTrue(box, "the bar added later got no rocket")
        waited = time.monotonic() - added
        # Reported, not bounded: the bar's own start is most of it.
        print("\nthe bar added later showed the rocket after %.1f s" % waited, file=sys.stderr)
        self.assertEqual(len(self.desktop.items()), 1)
        self.click_box(box)
        window = wait_until(self.shown, 5)
        self.assertTrue(window, "a click on the late rocket showed nothing")
        self.assert_ours_with_the_keys(window)

    def test_a_second_start_shows_the_running_copys_window(self):
        p = self.program()
        self.start(p)
        self.assertTrue(self.rocket(self.name + "-before-second")[0], "no rocket")
        self.assertFalse(self.shown())
        self.assertEqual(p.start_again(), 0)
        window = wait_until(self.shown, 5)
        self.assertTrue(window, "the running copy did not show its window")
        self.assertEqual(window["pid"], p.proc.pid)
        self.assert_ours_with_the_keys(window)
        self.assertEqual(len(self.desktop.items()), 1)


class SwayWaylandTest(SwayCases, unittest.TestCase):
    """sway without XWayland: the program on Qt's Wayland platform, swaybar as it comes."""

    name = "sway-wayland"

    # Qt 6.4 on Wayland cannot show a window that the compositor will not give the keyboard:
    # xdg-shell has no such hint, and Qt has no layer-shell. sway gives it to every new window.
    @unittest.expectedFailure
    def test_the_splash_leaves_the_keyboard_with_the_program_in_use(self):
        SwayCases.test_the_splash_leaves_the_keyboard_with_the_program_in_use(self)


class SwayXWaylandTest(SwayCases, unittest.TestCase):
    """sway with XWayland: the program as an X11 client, a bar 26 px high (a 22 px tray)."""

    name = "sway-xwayland"
    xwayland = True
    bar_settings = ("height 26",)

