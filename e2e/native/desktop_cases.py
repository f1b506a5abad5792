"""The cases every X11 desktop runs, in its real panel and window manager, driven by real clicks
and keys: a test class gives its desktop (desktop_class) and what differs there."""

import os
import subprocess
import sys
import time
import unittest

from ..geometry import WINDOW, centred
from .harness import ARTIFACTS, BUILD, COMMAND1, FORM_TITLE, wait_until
from .x11_desktop import Probe

SETTINGS = b"\r\n15\r\n"
# Two clicks on the rocket closer than this are one double click (Qt's default is 400 ms),
# which the program ignores as the Windows one does: a user's second click is a second click.
DOUBLE_CLICK = 0.5


class DesktopCases:
    desktop_class = None
    # The sizes the rocket may stand at in this desktop's tray.
    rocket_sizes = (22,)
    # With no tray at all when the program starts, the settings window shows by itself. Where
    # the panel's tray host goes but its watcher stays (Plasma's is kded's), the item
    # registers at once and there is nothing to show.
    no_tray_without_panel = True

    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        cls.desktop = cls.desktop_class()
        cls.started = started
        print("\n%s came up in %.1f s" % (cls.desktop.name, cls.desktop.took), file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()
        print("\n%s: %.1f s in all" % (cls.desktop.name, time.monotonic() - cls.started),
              file=sys.stderr)

    def setUp(self):
        self.d = self.desktop
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.stop()
        # The next case finds its own rocket, not this one's.
        self.assertTrue(wait_until(lambda: self.d.rocket() is None, 5), "the rocket stayed")

    # -- steps --------------------------------------------------------------------------------

    def start(self, close_splash=True):
        run = self.d.start_program(settings=SETTINGS)
        self.runs.append(run)
        splash = wait_until(lambda: self.d.window_rect("Form2"), 10)
        self.assertTrue(splash, "no splash")
        if close_splash:
            left, top, w, h = splash
            self.d.click(left + w // 2, top + h // 2)
            self.assertTrue(wait_until(lambda: not self.d.window_rect("Form2"), 5))
        return run

    def docked(self):
        """(size, left, top) of our rocket, drawn one to one in the panel's tray."""
        # Away from the tray: a panel draws the icon under the pointer lit up.
        self.d.xdotool("mousemove", 1000, 10)
        rocket = wait_until(self.d.rocket, 10)
        self.assertTrue(rocket, "no rocket drawn one to one in the tray (area %s)" % (self.d.tray_area(),))
        left, top, size, _ = rocket
        self.assertIn(size, self.rocket_sizes)
        return size, left, top

    def click_rocket(self):
        size, left, top = self.docked()
        time.sleep(max(0.0, getattr(self, "clicked", 0.0) + DOUBLE_CLICK - time.monotonic()))
        self.d.click(left + size // 2, top + size // 2)
        self.clicked = time.monotonic()

    def assert_shown_centred_with_the_keyboard(self):
        rect = wait_until(lambda: self.d.window_rect(FORM_TITLE), 5)
        self.assertTrue(rect, "the window did not show")
        left, top, w, h = rect
        self.assertEqual((w, h), WINDOW)
        self.assertTrue(centred(rect), rect)
        window = self.d.window_id(FORM_TITLE)
        self.assert_keyboard_at(window, "the settings window")
        return rect, window

    def assert_keyboard_at(self, window, what):
        """The window manager says this window is the active one, and X has its focus there."""
        self.assertTrue(wait_until(lambda: self.d.active_window() == window and self.d.focus() == window, 5),
                        "%s has not the keyboard: the window manager says %s is active, X focus %s"
                        % (what, self.d.active_window(), self.d.focus()))

    def assert_taskbar_has_nothing_of_ours(self, title):
        """A window of another program shown now gets its entry right after the probe's: the
        taskbar has taken in everything shown before it, and has no entry between for ours
        (whose window, with this title, is still up when the taskbar is read)."""
        d = self.d
        marker = d.start_marker()
        try:
            entries = wait_until(lambda: (lambda e: e if d.MARKER in e else None)(d.taskbar_entries()), 10)
            self.assertTrue(d.window_rect(title), "%s went before the taskbar was read" % title)
            self.assertTrue(entries, "the marker's entry never came: %s" % d.taskbar_entries())
            self.assertEqual(entries, [Probe.TITLE, d.MARKER])
        finally:
            d.end_process(marker)
        self.assertTrue(wait_until(lambda: d.MARKER not in d.taskbar_entries(), 10))

    # -- cases --------------------------------------------------------------------------------

    def test_the_splash_leaves_the_keyboard_to_the_program_in_use_and_stays_off_the_taskbar(self):
        d = self.d
        probe = d.probe
        # The user works in another program; a click puts the keyboard there.
        left, top, w, h = d.window_rect(Probe.TITLE)
        d.click(left + w // 2, top + h // 2)
        self.assert_keyboard_at(probe.window, "the typing probe")
        d.xdotool("key", "ctrl+a", "BackSpace")
        self.assertTrue(wait_until(lambda: probe.text() == "", 5))
        run = self.start(close_splash=False)
        d.xdotool("type", "--delay", "20", "typed at start")
        self.assertTrue(wait_until(lambda: probe.text() == "typed at start", 5),
                        "the keys typed while the splash was up went elsewhere: %r" % probe.text())
        self.assert_keyboard_at(probe.window, "the typing probe")
        self.assert_taskbar_has_nothing_of_ours("Form2")
        self.assertTrue(wait_until(lambda: not d.window_rect("Form2"), 6), "the splash stayed")
        self.docked()
        self.assertEqual(run.read(), SETTINGS)

    def test_a_click_on_the_rocket_shows_the_window_with_the_keyboard_and_ok_saves(self):
        d = self.d
        run = self.start()
        self.click_rocket()
        _, window = self.assert_shown_centred_with_the_keyboard()
        # The command field has the keys: what is typed there is saved by OK.
        d.xdotool("type", "--delay", "10", "echo typed")
        left, top, _, _ = d.window_rect(FORM_TITLE)
        d.click(left + COMMAND1[0], top + COMMAND1[1])
        self.assertTrue(wait_until(lambda: not d.window_rect(FORM_TITLE), 5), "OK did not hide it")
        self.assertTrue(wait_until(lambda: run.read() == b"echo typed\r\n15\r\n", 5), run.read())

        self.click_rocket()
        (left, top, w, h), window = self.assert_shown_centred_with_the_keyboard()
        size, x, y = self.docked()
        shot = d.screenshot("window")
        # The picture for the README: the window and the tray.
        right, bottom = max(x + size, left + w) + 40, 768
        subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (right - left + 40, bottom - top + 40,
                                                                   left - 40, top - 40), "+repage",
                        "-strip", os.path.join(ARTIFACTS, "desktop-%s.png" % d.name)], check=True)
        # Shown again, the window manager keeps it on top, off the taskbar and off the pager.
        self.assertLessEqual({"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                              "_NET_WM_STATE_ABOVE"}, set(d.net_wm_state(window)))
        self.assert_taskbar_has_nothing_of_ours(FORM_TITLE)

    def test_a_minimised_window_comes_back_with_a_click_on_the_rocket(self):
        d = self.d
        self.start()
        self.click_rocket()
        _, window = self.assert_shown_centred_with_the_keyboard()
        # As the window manager minimises it (xdotool asks it as a taskbar does).
        d.xdotool("windowminimize", window)
        self.assertTrue(wait_until(lambda: d.wm_state(window) == "Iconic" and
                                   not d.window_rect(FORM_TITLE), 5), "the window was not minimised")
        self.click_rocket()
        self.assertTrue(wait_until(lambda: d.wm_state(window) == "Normal", 5),
                        "it stayed minimised: WM_STATE %s, shown as %s" % (
                            d.wm_state(window), d.window_id(FORM_TITLE)))
        self.assert_shown_centred_with_the_keyboard()

    def test_a_second_start_in_the_folder_shows_the_running_copys_window(self):
        d = self.d
        run = self.start()
        self.docked()
        second = subprocess.run([os.path.join(BUILD, "vextorin")], cwd=run.folder, env=d.program_env(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=30)
        self.assertEqual(second.returncode, 0)
        self.assert_shown_centred_with_the_keyboard()
        self.assertTrue(run.running())

    def test_a_panel_started_after_the_program_gets_the_icon(self):
        d = self.d
        d.stop_panel()
        try:
            self.start()
            if self.no_tray_without_panel:
                self.assert_shown_centred_with_the_keyboard()
            else:
                # The watcher stayed: the program's part is done once its item is registered,
                # before the panel comes back.
                self.assertTrue(wait_until(lambda: d.our_item_registered(), 5),
                                "the item was not registered with the watcher that stayed")
        finally:
            came = d.start_panel()
        # How soon is the panel's as much as the program's (a loaded machine stretches both):
        # the time is reported, the rocket's coming is what is checked.
        rocket = wait_until(d.rocket, 15)
        waited = time.monotonic() - came
        self.assertTrue(rocket, "the panel never showed the rocket")
        self.assertIn(rocket[2], self.rocket_sizes)
        print("\nthe panel drew the rocket %.1f s after its tray was there" % waited, file=sys.stderr)
        self.click_rocket()
        self.assert_shown_centred_with_the_keyboard()


def desktop_test(desktop_class, **what_differs):
    """A test class running every case in this desktop, brought up once for all of them."""
    return type(desktop_class.name.capitalize() + "Test", (DesktopCases, unittest.TestCase),
                dict(desktop_class=desktop_class, **what_differs))
