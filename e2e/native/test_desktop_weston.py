"""The native program on weston 10, which has no tray: the settings window is the way in."""

import sys
import time
import unittest

from ..geometry import WINDOW
from .harness import FORM_TITLE, wait_until
from .user_session import Program
from .weston_desktop import Weston

APP_ID = "org.vextorin.Vextorin"


class WestonTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        cls.desktop = Weston()
        print("\nweston came up in %.1f s" % (time.monotonic() - started), file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()

    def test_with_no_tray_the_window_shows_by_itself_and_a_second_start_brings_it_back(self):
        d = self.desktop
        p = Program(self, d.session, settings=b"\r\n15\r\n")
        self.programs.append(p)
        p.start()
        self.assertTrue(wait_until(lambda: d.view("Form2"), 10), "no splash")
        window = wait_until(lambda: d.view(FORM_TITLE), 10)
        self.assertTrue(window, "with no tray the window did not show")
        self.assertIsNone(d.view("Form2"))
        app_id, x, y, w, h = window
        self.assertEqual((app_id, w, h), (APP_ID,) + WINDOW)
        # weston places a new window where it likes: the program cannot centre it.
        print("\nweston placed the window at %d, %d" % (x, y), file=sys.stderr)
        d.screenshot("weston-window")

        d.key("Escape")
        self.assertTrue(wait_until(lambda: not d.view(FORM_TITLE), 5),
                        "Escape did not put the window away")
        self.assertEqual(p.start_again(), 0)
        self.assertTrue(wait_until(lambda: d.view(FORM_TITLE), 5),
                        "a second start did not bring the window back")
        self.assertTrue(p.running())
        # It has the keyboard again: what is typed goes into the command, Enter is OK.
        d.type("/bin/true typed")
        d.key("Return")
        self.assertTrue(wait_until(lambda: not d.view(FORM_TITLE), 5), "Enter did not reach OK")
        self.assertTrue(wait_until(lambda: p.read() == b"/bin/true typed\r\n15\r\n", 5), p.read())
