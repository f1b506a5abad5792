"""After each of the settings window's boxes the keyboard is back in the settings window, on the
control it had (or was moving to), with a GTK program open beside it that a window manager could
hand the keyboard to instead: on xfwm4 (under Xfce's panel), on Openbox (under tint2's) and in
Plasma. The window is opened from the rocket; everything after is keys, as without a mouse."""

import time
import unittest

from .harness import FORM_TITLE, IMAGE1, LABEL7, TEXT2, wait_until
from .plasma_desktop import PlasmaDesktop
from .tint2_desktop import Tint2Desktop
from .xfce_desktop import XfceDesktop

SETTINGS = b"true\r\n15\r\n"


class KeyboardAfterBoxCases:
    desktop_class = None

    @classmethod
    def setUpClass(cls):
        cls.d = cls.desktop_class()

    @classmethod
    def tearDownClass(cls):
        cls.d.stop()

    def setUp(self):
        d = self.d
        self.run = d.start_program(settings=SETTINGS)
        self.addCleanup(self.run.stop)
        splash = wait_until(lambda: d.window_rect("Form2"), 10)
        self.assertTrue(splash, "no splash")
        d.click(splash[0] + splash[2] // 2, splash[1] + splash[3] // 2)
        self.assertTrue(wait_until(lambda: not d.window_rect("Form2"), 5))
        self.reveal()

    def reveal(self):
        d = self.d
        # The user was last in the other program: it is the window manager's other choice.
        d.xdotool("windowactivate", "--sync", d.probe.window)
        d.xdotool("mousemove", 1000, 10)
        rocket = wait_until(d.rocket, 10)
        self.assertTrue(rocket, "no rocket in the tray")
        left, top, width, height = rocket
        d.click(left + width // 2, top + height // 2)
        self.rect = wait_until(lambda: d.window_rect(FORM_TITLE), 5)
        self.assertTrue(self.rect, "the rocket showed no window")
        self.window = d.window_id(FORM_TITLE)
        self.assert_keyboard_in_window("at the reveal")
        self.probe_text = d.probe.text()

    def assert_keyboard_in_window(self, when):
        d = self.d
        self.assertTrue(wait_until(lambda: d.active_window() == self.window and d.focus() == self.window, 5),
                        "%s the keyboard is not in the settings window: active %s, X focus %s, ours %s"
                        % (when, d.active_window(), d.focus(), self.window))

    def click(self, offset):
        self.d.click(self.rect[0] + offset[0], self.rect[1] + offset[1])

    def keys(self, *keys):
        self.d.xdotool("key", "--delay", "60", *keys)

    def type(self, text):
        self.d.xdotool("type", "--delay", "30", text)

    def answer_box(self, title, *keys):
        d = self.d
        self.assertTrue(wait_until(lambda: d.window_id(title), 5), "no %s box" % title)
        box = d.window_id(title)
        self.assertTrue(wait_until(lambda: d.focus() == box, 5), "the %s box has not the keys" % title)
        self.keys(*keys)
        self.assertTrue(wait_until(lambda: not d.window_id(title), 5), "%s stayed" % title)
        self.assert_keyboard_in_window("after the %s box" % title)

    def assert_saved(self, expected, what):
        self.assertTrue(wait_until(lambda: not self.d.window_rect(FORM_TITLE), 5),
                        "%s: the keys did not reach OK" % what)
        self.assertTrue(wait_until(lambda: self.run.read() == expected, 5),
                        "%s: saved %r" % (what, self.run.read()))
        self.assertEqual(self.d.probe.text(), self.probe_text, "keys went to the other program")

    def test_invalid_interval_box_gives_the_keys_to_the_control_the_focus_moved_to(self):
        # Tab from a bad interval to OK; the box is answered with Enter.
        self.keys("Tab", "ctrl+a", "BackSpace")
        self.type("0")
        self.keys("Tab")
        self.answer_box("Invalid Interval", "Return")
        # OK has the keys, and the field says 15 again: Space presses OK, which saves it.
        self.keys("space")
        self.assert_saved(b"true\r\n15\r\n", "after the Invalid Interval box")

    def test_about_box_gives_the_keys_back_to_the_command_field(self):
        self.keys("End")
        self.type(" -")
        self.click(LABEL7)
        self.answer_box("Vextorin v1.1", "Return")
        # The command field has them: what is typed lands there, and its Enter saves.
        self.type("x")
        self.keys("Return")
        self.assert_saved(b"true -x\r\n15\r\n", "after the About box")

    def test_quit_box_answered_no_gives_the_keys_back_to_the_interval_field(self):
        for answer, tens in (("Return", "3"), ("Escape", "4"), ("alt+F4", "5")):
            with self.subTest(answer=answer):
                if not self.d.window_rect(FORM_TITLE):
                    self.reveal()
                self.click(TEXT2)
                self.keys("ctrl+a", "BackSpace")
                self.type(tens)
                self.click(IMAGE1)
                self.answer_box("Quit Vextorin ?", answer)
                self.assertTrue(self.run.running(), "%s quit" % answer)
                # The interval field has them: a 0 makes tens, and Enter there does nothing.
                self.type("0")
                self.keys("Return")
                time.sleep(0.3)
                self.assertTrue(self.d.window_rect(FORM_TITLE), "Enter in the interval field acted")
                self.keys("Tab", "space")
                self.assert_saved(b"true\r\n%s0\r\n" % tens.encode(),
                                  "after the quit box answered %s" % answer)


class XfwmTest(KeyboardAfterBoxCases, unittest.TestCase):
    desktop_class = XfceDesktop


class OpenboxTest(KeyboardAfterBoxCases, unittest.TestCase):
    desktop_class = Tint2Desktop


class PlasmaTest(KeyboardAfterBoxCases, unittest.TestCase):
    desktop_class = PlasmaDesktop
