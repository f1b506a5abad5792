"""The keyboard after each of the settings window's boxes on GNOME Shell 43 (X11), with a GTK
program open beside: back in the settings window, on the control it had (or was moving to).
Plain GNOME has no tray: the window shows by itself, and a second start brings it back."""

import os
import subprocess
import time
import unittest

from .desktop_cases import SPLASH
from .gnome import GnomeShell
from .harness import FORM_TITLE, IMAGE1, LABEL7, TEXT2, wait_until
from .x11_desktop import HERE, SYSTEM_PYTHON


class GnomeKeyboardAfterBoxTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shell = GnomeShell("x11")
        cls.shell.set_tray(False)
        # The program the user was typing into, open beside Vextorin.
        cls.probe = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "typing_probe.py")],
                                     env=cls.shell.env(), stdout=subprocess.DEVNULL)
        if not wait_until(lambda: cls.shell.window("Typing probe"), 20):
            cls.tearDownClass()
            raise RuntimeError("the typing probe did not show")

    @classmethod
    def tearDownClass(cls):
        cls.probe.terminate()
        cls.probe.wait(10)
        cls.shell.stop()

    def window(self, title=FORM_TITLE):
        return self.shell.window(title)

    def keyboard_with(self, title, pid):
        return self.shell.keyboard_window() == [title, pid]

    def assert_keyboard_in_window(self, when):
        self.assertTrue(wait_until(lambda: self.keyboard_with(FORM_TITLE, self.p.pid), 5),
                        "%s the keyboard is with %s" % (when, self.shell.keyboard_window()))

    def click(self, offset):
        self.shell.click_in(self.window(), offset)

    def answer(self, title, key):
        self.assertTrue(wait_until(lambda: self.window(title), 10), "no %s box" % title)
        self.assertTrue(wait_until(lambda: self.keyboard_with(title, self.p.pid), 5),
                        "the %s box has not the keyboard" % title)
        self.shell.key(key)
        self.assertTrue(wait_until(lambda: not self.window(title), 5), "%s stayed" % title)
        self.assert_keyboard_in_window("after the %s box" % title)

    def shown_with_the_keyboard(self):
        self.assertTrue(wait_until(self.window, 10), "the window did not show")
        if self.keyboard_with(FORM_TITLE, self.p.pid):
            return
        # A click into it gives it the keyboard, as a user clicks a window to type into it.
        self.shell.click_in(self.window(), (200, 5))
        self.assert_keyboard_in_window("clicked,")

    def saved(self):
        return self.p.read()

    def test_each_box_gives_the_keyboard_back(self):
        self.p = self.shell.start_program(settings=b"true\r\n15\r\n")
        self.addCleanup(self.p.stop)
        splash = wait_until(lambda: self.window(SPLASH), 15)
        self.assertTrue(splash, "the splash did not appear")
        self.shell.click_in(splash, (splash.width // 2, splash.height // 2), goes=True)
        command = self.saved().split(b"\r\n")[0]
        # The interval box, from Tab off a bad interval: OK has the keys after it.
        self.shown_with_the_keyboard()
        self.click(TEXT2)
        self.shell.key("ctrl+a", "BackSpace", "0", "Tab")
        self.answer("Invalid Interval", "Return")
        self.shell.key("space")
        self.assertTrue(wait_until(lambda: not self.window(), 5), "Space did not press OK")
        self.assertEqual(self.saved(), command + b"\r\n15\r\n")

        # About, from the command field: typing lands there after it, and Enter saves.
        self.assertEqual(self.p.start_again(), 0)
        self.shown_with_the_keyboard()
        self.shell.key("shift+Tab", "shift+Tab", "End")
        self.click(LABEL7)
        self.answer("Vextorin v1.1", "Return")
        self.shell.key("x", "Return")
        self.assertTrue(wait_until(lambda: not self.window(), 5), "Enter did not reach the command")
        self.assertEqual(self.saved(), command + b"x\r\n15\r\n")

        # The quit box answered No, from the interval field: a 0 typed after it lands there.
        self.assertEqual(self.p.start_again(), 0)
        self.shown_with_the_keyboard()
        for key, digit in (("Return", "3"), ("Escape", "4")):
            with self.subTest(key=key):
                self.click(TEXT2)
                self.shell.key("ctrl+a", "BackSpace", digit)
                self.click(IMAGE1)
                self.answer("Quit Vextorin ?", key)
                self.assertTrue(self.p.running())
                self.shell.key("0", "Return")
                time.sleep(0.3)
                self.assertTrue(self.window(), "Enter in the interval field acted")
                self.shell.key("Tab", "space")
                self.assertTrue(wait_until(lambda: not self.window(), 5), "OK was not pressed")
                self.assertEqual(self.saved(), command + b"x\r\n%s0\r\n" % digit.encode())
                if key == "Return":
                    self.assertEqual(self.p.start_again(), 0)
                    self.shown_with_the_keyboard()
