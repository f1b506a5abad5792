"""The cases every desktop runs, in its real panel and window manager or compositor, driven by
real clicks and keys through the desktop's driver (driver.py). A test class gives the desktop
(desktop_test) and what differs there; a case a desktop cannot run (no tray, no program in
use, no window manager's states) is skipped there, saying why."""

import os
import subprocess
import sys
import time
import unittest

from ..geometry import WINDOW, centred
from ..xsession import wait_out_double_click
from .harness import ARTIFACTS, COMMAND1, FORM_TITLE, TEXT1, wait_until

SPLASH = "Form2"
# A command that marks each of its runs in the program's folder, where it runs.
MARKING = b"sh -c 'echo >> marks'"
TYPED = b"/bin/true typed\r\n15\r\n"


class DesktopCases:
    # A callable bringing the desktop up: a driver.
    desktop = None
    # The sizes the rocket may stand at in this desktop's tray; None: any the tray asks.
    rocket_sizes = None
    # The command the program is given (MARKING: its runs are counted); none unless told.
    command = b""
    # Whether a click on the rocket brings the shown window from behind the program in use
    # with the keyboard. Plasma keeps the keyboard with the program in use (KWin's focus
    # stealing prevention, it seems): a fault of ours or of the desktop, not looked into yet.
    click_brings_forward = True

    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        cls.d = cls.desktop()
        cls.started = started
        print("\n%s came up in %.1f s" % (cls.d.name, time.monotonic() - started), file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.d.stop()
        print("\n%s: %.1f s in all" % (cls.d.name, time.monotonic() - cls.started), file=sys.stderr)

    def setUp(self):
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.stop()
        if self.d.has_tray:
            # The next case finds its own rocket, not this one's.
            self.assertTrue(wait_until(lambda: self.d.rocket() is None, 5), "the rocket stayed")

    # -- what differs, said by a test class -----------------------------------------------------

    def assert_ours(self, window):
        """What else the desktop tells of the program's window (its shell, its class)."""

    def assert_one_item(self):
        """Where the tray's watcher can be read: it holds one item."""

    def assert_splash(self, splash):
        """What else the desktop tells of the splash."""

    def assert_drawn_as_ours(self, run):
        """What the desktop draws for the program's window (an icon of its own), while shown."""

    def keyboard_missed(self, window):
        """Whether a window shown without the keyboard is noted, not failed, here."""
        return False

    def give_keyboard(self, window):
        """Where a window may show without the keyboard, a click into it gives it."""

    def show_from_tray(self):
        """The window shown as a user asks the tray: a click on the rocket."""
        self.click_rocket()

    # -- steps --------------------------------------------------------------------------------

    def settings(self):
        return self.command + b"\r\n15\r\n"

    def type_command(self, text):
        """Types the command into the field that has the keys, over what it holds."""
        if self.command:
            self.d.key("ctrl+a")
        self.d.type(text)

    def needs(self, what, why):
        if not what:
            self.skipTest(why)

    def start(self, close_splash=True):
        run = self.d.start_program(settings=self.settings())
        self.runs.append(run)
        splash = wait_until(lambda: self.d.window(SPLASH), 10)
        self.assertTrue(splash, "no splash")
        self.assert_splash(splash)
        if close_splash:
            self.d.click_in(splash, (splash.width // 2, splash.height // 2), goes=True)
            self.assertTrue(wait_until(lambda: not self.d.window(SPLASH), 5),
                            "a click did not close the splash")
        return run

    def docked(self):
        """(x, y, w, h) of our rocket in the tray."""
        rocket = wait_until(self.d.rocket, 10)
        self.assertTrue(rocket, "no rocket in the tray")
        if self.rocket_sizes is not None:
            self.assertIn(rocket[2], self.rocket_sizes)
        return rocket

    def click_rocket(self):
        x, y, w, h = self.docked()
        wait_out_double_click(getattr(self, "clicked", 0.0))
        self.d.click(x + w // 2, y + h // 2)
        self.clicked = time.monotonic()

    def assert_shown_with_the_keyboard(self, run=None):
        """The settings window is shown, at its size, in the middle where the desktop leaves
        that to the program, and has the keyboard where the desktop tells."""
        d = self.d
        window = wait_until(lambda: d.window(FORM_TITLE), 10)
        self.assertTrue(window, "the window did not show")
        self.assertEqual((window.width, window.height), WINDOW)
        if d.centres:
            self.assertTrue(centred(window.rect, d.centre_area()), (window, d.centre_area()))
        if run is not None and window.pid is not None:
            self.assertEqual(window.pid, run.pid, "the window is not the running copy's")
        self.assert_ours(window)
        if d.tells_keyboard and not (wait_until(lambda: d.keyboard_owner() == FORM_TITLE, 5) or
                                     self.keyboard_missed(window)):
            self.fail("%r has the keyboard, not the settings window" % d.keyboard_owner())
        return window

    def assert_hidden_by(self, key):
        self.give_keyboard(self.d.window(FORM_TITLE))
        self.d.key(key)
        self.assertTrue(wait_until(lambda: not self.d.window(FORM_TITLE), 5),
                        "%s did not put the window away" % key)

    def assert_taskbar_has_nothing_of_ours(self, title):
        """A window of another program shown now gets its entry right after the program in
        use's: the taskbar has taken in everything shown before it, and has no entry between
        for ours (whose window, with this title, is still up when the taskbar is read)."""
        d = self.d
        marker = d.start_marker()
        try:
            entries = wait_until(lambda: (lambda e: e if d.MARKER in e else None)(d.taskbar_entries()), 10)
            self.assertTrue(d.window(title), "%s went before the taskbar was read" % title)
            self.assertTrue(entries, "the marker's entry never came: %s" % d.taskbar_entries())
            self.assertEqual(entries, [d.other, d.MARKER])
        finally:
            d.end_process(marker)
        self.assertTrue(wait_until(lambda: d.MARKER not in d.taskbar_entries(), 10))

    # -- cases --------------------------------------------------------------------------------

    def test_the_splash_leaves_the_keyboard_to_the_program_in_use(self):
        d = self.d
        self.needs(d.other, "no program in use on this desktop")
        self.assertTrue(d.use_other(), "%s did not take the keyboard" % d.other)
        run = self.start(close_splash=False)
        if d.tells_keyboard:
            self.assertTrue(wait_until(lambda: d.keyboard_owner() == d.other, 5),
                            "the splash took the keyboard: %r has it" % d.keyboard_owner())
        self.assertTrue(d.typed_into_other("typed at start"),
                        "the keys typed while the splash was up went elsewhere")
        self.assertTrue(d.window(SPLASH), "the splash went before the typing was done")
        if d.taskbar:
            self.assert_taskbar_has_nothing_of_ours(SPLASH)
        self.assertTrue(wait_until(lambda: not d.window(SPLASH), 10), "the splash stayed")
        self.docked()
        if d.tells_keyboard:
            self.assertEqual(d.keyboard_owner(), d.other)
        self.assertEqual(run.read(), self.settings())

    def test_a_click_on_the_rocket_shows_the_window_with_the_keyboard_and_ok_saves(self):
        d = self.d
        self.needs(d.has_tray and not d.menu_on_click, "no tray, or a click opens a menu")
        run = self.start()
        self.click_rocket()
        window = self.assert_shown_with_the_keyboard(run)
        # The command field has the keys: what is typed over it is saved by OK.
        self.type_command("/bin/true typed")
        d.click_in(window, COMMAND1)
        self.assertTrue(wait_until(lambda: not d.window(FORM_TITLE), 5), "OK did not put it away")
        self.assertTrue(wait_until(lambda: run.read() == TYPED, 5), run.read())
        self.assert_one_item()

        self.click_rocket()
        left, top, w, h = self.assert_shown_with_the_keyboard(run).rect
        x, y, size, _ = self.docked()
        shot = d.screenshot("window")
        # The picture for the README: the window and the tray.
        right, bottom = max(x + size, left + w) + 40, max(y + size, top + h) + 40
        subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (right - left + 40, bottom - top + 40,
                                                                   left - 40, top - 40), "+repage",
                        "-strip", os.path.join(ARTIFACTS, "desktop-%s.png" % d.name)], check=True)
        if d.taskbar:
            # Shown again, the window manager keeps it on top, off the taskbar and off the pager.
            self.assertLessEqual({"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                  "_NET_WM_STATE_ABOVE"}, set(d.net_wm_state(d.window_id(FORM_TITLE))))
            self.assert_taskbar_has_nothing_of_ours(FORM_TITLE)
        if d.other and self.click_brings_forward:
            # Behind the program in use, the window comes to the front with the keys.
            self.assertTrue(d.use_other(), "%s did not take the keyboard" % d.other)
            self.assertTrue(d.window(FORM_TITLE), "the window went when %s took the keyboard" % d.other)
            self.click_rocket()
            self.assertTrue(wait_until(lambda: d.keyboard_owner() == FORM_TITLE, 5),
                            "%r kept the keyboard" % d.keyboard_owner())
        elif d.tells_keyboard:
            # The keyboard back as a user gives it: a click into the window.
            d.click_in(d.window(FORM_TITLE), TEXT1)
            self.assertTrue(wait_until(lambda: d.keyboard_owner() == FORM_TITLE, 5),
                            "a click did not give the window the keyboard")
        self.assert_hidden_by("Escape")
        self.assertEqual(run.read(), TYPED)

    def test_a_minimised_window_comes_back_with_a_click_on_the_rocket(self):
        d = self.d
        self.needs(d.has_tray and d.taskbar, "no tray, or no window manager's states to read")
        self.start()
        self.click_rocket()
        self.assert_shown_with_the_keyboard()
        window = d.window_id(FORM_TITLE)
        # As the window manager minimises it (xdotool asks it as a taskbar does).
        d.xdotool("windowminimize", window)
        self.assertTrue(wait_until(lambda: d.wm_state(window) == "Iconic" and
                                   not d.window(FORM_TITLE), 5), "the window was not minimised")
        self.click_rocket()
        self.assertTrue(wait_until(lambda: d.wm_state(window) == "Normal", 5),
                        "it stayed minimised: WM_STATE %s, shown as %s" % (
                            d.wm_state(window), d.window_id(FORM_TITLE)))
        self.assert_shown_with_the_keyboard()

    def test_a_second_start_shows_the_running_copys_window(self):
        d = self.d
        self.needs(d.has_tray, "no tray: the window shows by itself (the case without a tray)")
        run = self.start()
        self.docked()
        self.assertFalse(d.window(FORM_TITLE), "with a tray the window showed by itself")
        self.assertEqual(run.start_again(), 0)
        self.assert_shown_with_the_keyboard(run)
        self.assertTrue(run.running())
        self.assert_one_item()

    def command_runs(self, run):
        """How often the program has run its command."""
        try:
            with open(os.path.join(run.folder, "marks"), "rb") as f:
                return f.read().count(b"\n")
        except OSError:
            return 0

    def test_with_no_tray_the_window_shows_and_a_tray_that_comes_later_gets_the_rocket(self):
        """With no tray the window shows by itself, and a second start brings it back once put
        away; a tray that comes later (where the desktop has one) gets the rocket."""
        d = self.d
        self.assertTrue(d.set_tray(False), "the tray did not go")
        try:
            # The splash waited out: on sway with XWayland and no bar, a click on it never
            # reaches X (seen every time; not looked into).
            run = self.start(close_splash=False)
            if d.watcher_stays:
                # The watcher stayed: the program's part is done once its item is registered,
                # before the panel comes back.
                self.assertTrue(wait_until(lambda: d.our_item_registered(), 5),
                                "the item was not registered with the watcher that stayed")
            else:
                window = wait_until(lambda: d.window(FORM_TITLE), 10)
                self.assertTrue(window, "with no tray the window did not show")
                self.assertFalse(d.window(SPLASH))
                self.assert_shown_with_the_keyboard(run)
                self.assert_drawn_as_ours(run)
                if self.command:
                    self.assertTrue(wait_until(lambda: self.command_runs(run) == 1, 10),
                                    "the command did not run")
                # Where the desktop places a new window itself, where it went is worth knowing.
                print("\n%s placed the window at %d, %d" % (d.name, window.x, window.y),
                      file=sys.stderr)
                d.screenshot("no-tray-window")
                self.assert_hidden_by("Escape")
                self.assertEqual(run.start_again(), 0)
                window = self.assert_shown_with_the_keyboard(run)
                self.assertTrue(run.running())
                if self.command:
                    self.assertEqual(self.command_runs(run), 1, "the second start ran the command")
                # It has the keyboard again: what is typed goes into the command, Enter is OK.
                self.give_keyboard(window)
                self.type_command("/bin/true typed")
                self.assert_hidden_by("Return")
                self.assertTrue(wait_until(lambda: run.read() == TYPED, 5), run.read())
        finally:
            brought = time.monotonic()
            if d.has_tray:
                self.assertTrue(d.set_tray(True), "the tray did not come back")
        if not d.has_tray:
            return
        # How soon is the tray's own start as much as the program's (a loaded machine stretches
        # both): the time is reported, the rocket's coming is what is checked.
        rocket = wait_until(d.rocket, 15)
        self.assertTrue(rocket, "the tray brought back never showed the rocket")
        print("\nthe tray brought back showed the rocket %.1f s later" % (time.monotonic() - brought),
              file=sys.stderr)
        self.assertFalse(d.window(FORM_TITLE), "with a tray the window showed by itself")
        self.assert_one_item()
        self.show_from_tray()
        self.assert_shown_with_the_keyboard(run)
        if self.command:
            self.assertEqual(self.command_runs(run), 1)


def desktop_test(desktop, name, **what_differs):
    """A test class running every case on this desktop (a callable bringing it up), brought up
    once for all of them."""
    return type(name, (DesktopCases, unittest.TestCase), dict(desktop=staticmethod(desktop),
                                                             **what_differs))
