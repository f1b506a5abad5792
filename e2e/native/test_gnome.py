"""The native program on GNOME Shell 43, as Debian and Ubuntu ship it: on X11, on Wayland with
the Xwayland a GNOME session has (the program then runs as an X11 client) and on Wayland alone
(Qt's Wayland platform); each with the AppIndicator extension (Ubuntu's desktop: the rocket in
the top bar, a click opens its menu, a double click activates it) and without it (plain GNOME:
no tray, the window shows by itself). A tray that comes late (the extension turned on while the
program runs) gets the icon. The window tracker names every window Vextorin, from the menu
entry with the rocket."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from ..geometry import WINDOW, centred
from . import harness
from .. import session
from .gnome import DESKTOP_ID, GnomeShell
from .harness import FORM_TITLE, wait_until

SPLASH_TITLE = "Form2"
QUIT_TITLE = "Quit Vextorin ?"
MENU = ["Settings\u2026", "Every 15 minutes", "", "Quit Vextorin\u2026"]


class Program:
    """One run of the native program in a folder of its own, whose command marks each run."""

    def __init__(self, test):
        self.test = test
        self.shell = test.shell
        self.folder = tempfile.mkdtemp(prefix="vextorin-gnome-e2e-")
        self.exe = os.path.join(harness.BUILD, "vextorin")
        self.marks = os.path.join(self.folder, "marks")
        with open(os.path.join(self.folder, "vextorin.cfg"), "wb") as f:
            f.write(("sh -c 'echo >> \"$0\"' '%s'\r\n15\r\n" % self.marks).encode())
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen([self.exe], cwd=self.folder, env=self.shell.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def start_again(self):
        """A second start in the folder, as the menu entry makes it: its exit code."""
        return subprocess.run([self.exe], cwd=self.folder, env=self.shell.env(), timeout=30,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def runs(self):
        try:
            with open(self.marks, "rb") as f:
                return f.read().count(b"\n")
        except OSError:
            return 0

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def window(self, title=FORM_TITLE):
        return self.shell.window_info(title, self.proc.pid)

    def close_splash(self):
        """Waits for the splash and closes it with a click, as a user may; returns it."""
        splash = wait_until(lambda: self.window(SPLASH_TITLE), 15)
        self.test.assertTrue(splash, "the splash did not appear")
        self.shell.click_center(splash)
        self.test.assertTrue(wait_until(lambda: not self.window(SPLASH_TITLE), 5),
                             "a click did not close the splash")
        return splash

    def stop(self):
        session.end_all([self.proc] if self.proc else [])
        # The next case finds the top bar as it was: our item gone, the others where they were.
        wait_until(lambda: not [i for i in self.shell.tray_items() if i["id"] == "Vextorin"], 10)
        shutil.rmtree(self.folder, ignore_errors=True)


class GnomeTests:
    """The cases, run once for each backend (the subclasses below)."""

    backend = None

    @classmethod
    def setUpClass(cls):
        cls.unfocused = []
        started = time.monotonic()
        cls.shell = GnomeShell(cls.backend)
        print("GNOME Shell (%s) up in %.1f s" % (cls.backend, time.monotonic() - started),
              flush=True)

    @classmethod
    def tearDownClass(cls):
        cls.shell.stop()
        if cls.unfocused:
            print("GNOME Shell (%s): shown without the keyboard: %s" % (
                cls.backend, ", ".join(cls.unfocused)), flush=True)

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()

    def program(self):
        p = Program(self)
        self.programs.append(p)
        return p

    # --- What every window of the program must be on GNOME

    def assert_named_vextorin(self, window):
        """The window tracker matched the window to the menu entry: GNOME names it Vextorin and
        draws the entry's icon, the rocket, for it."""
        self.assertEqual(window["appName"], "Vextorin", window)
        self.assertEqual(window["appId"], DESKTOP_ID + ".desktop", window)
        self.assertEqual(window["icon"], "vextorin", window)

    def has_keyboard(self, window):
        return self.shell.keyboard_window() == [window["title"], window["pid"]]

    def give_keyboard(self, window, offset):
        """The keyboard for this window: it has it, or a click into it gives it, as a user
        clicks a window to type into it."""
        if wait_until(lambda: self.has_keyboard(window), 1):
            return
        self.shell.click(window["x"] + offset[0], window["y"] + offset[1])
        self.assertTrue(wait_until(lambda: self.has_keyboard(window), 5),
                        "a click did not give %r the keyboard: it is with %s; under the pointer: "
                        "%s" % (window["title"], self.shell.keyboard_window(),
                                self.shell.under_pointer()))

    def assert_settings_window(self, p, name, keyboard=True):
        """The settings window is shown with the keyboard, in the screen's middle, named
        Vextorin with the rocket. keyboard=False: a window without the keyboard is noted, not
        failed."""
        w = wait_until(p.window, 10)
        self.assertTrue(w, "the settings window did not show")
        self.assertEqual((w["width"], w["height"]), WINDOW)
        self.assert_named_vextorin(w)
        focused = wait_until(lambda: self.has_keyboard(w), 5 if keyboard else 2)
        if not focused and (not keyboard or not w["x11"]):
            # Noted, not failed. Qt 6.4 cannot ask a Wayland compositor for the keyboard (no
            # xdg-activation): there the window has it when Mutter gives it to a new window,
            # which it does not always do right after the splash or the menu had it. For the
            # first double click, see the case below.
            type(self).unfocused.append(name)
        elif not focused:
            self.assertTrue(focused, "the settings window has no keyboard: %s; it is with %s"
                            % (w, self.shell.keyboard_window()))
        if w["x11"]:
            # Centred and off the taskbar. Wayland leaves both to the compositor.
            self.assertTrue(centred((w["x"], w["y"], w["width"], w["height"])), w)
            self.assertTrue(w["skipTaskbar"], w)
        self.shell.screenshot("gnome-%s-%s" % (self.backend, name))
        return w

    def put_away(self, p):
        self.give_keyboard(p.window(), harness.TEXT1)
        self.shell.key("Escape")
        self.assertTrue(wait_until(lambda: not p.window(), 5), "Escape did not hide the window")
        self.assertTrue(p.running(), "Escape ended the program")

    # --- The panel's item

    def item(self):
        """Our item in the top bar, once the extension shows it where it stays."""
        last = []

        def ours():
            items = [i for i in self.shell.tray_items() if i["id"] == "Vextorin"]
            place = [(i["x"], i["y"], i["width"], i["height"]) for i in items]
            settled = items and items[0]["x"] is not None and place == last
            last[:] = place
            return items if settled else None
        items = wait_until(ours, 15)
        self.assertTrue(items, "the rocket did not come to the top bar: %s"
                        % self.shell.tray_items())
        self.assertEqual(len(items), 1, items)
        return items[0]

    def open_menu(self):
        # The extension shows the rocket before it has read the menu over the bus; until then
        # a click opens nothing.
        item = wait_until(lambda: [i for i in [self.item()] if len(i["items"]) == len(MENU)], 10)
        self.assertTrue(item, "the rocket's menu never came: %s" % self.item())
        self.shell.click_center(item[0])

        def shown():
            i = self.item()
            return i if i["menuOpen"] and all(m["x"] is not None for m in i["items"]) else None
        item = wait_until(shown, 5)
        if not item:
            self.shell.screenshot("gnome-%s-no-menu" % self.backend)
        self.assertTrue(item, "a click on the rocket did not open its menu: %s; under the "
                        "pointer: %s" % (self.item(), self.shell.under_pointer()))
        return item

    def choose(self, item, label):
        entry = next(m for m in item["items"] if m["label"] == label)
        self.shell.click_center(entry)

    # --- The cases

    def test_without_a_tray_the_window_shows_and_a_second_start_brings_it_back(self):
        """Plain GNOME: the window shows by itself after the splash; put away, a start from
        the menu brings it back."""
        self.shell.set_tray(False)
        p = self.program().start()
        splash = p.close_splash()
        self.assert_named_vextorin(splash)
        if splash["x11"]:
            self.assertFalse(splash["focus"], "the splash took the keyboard")
        self.assert_settings_window(p, "no-tray")
        self.assertEqual(self.shell.app_icon_differences(p.proc.pid), 0,
                         "GNOME does not draw the rocket for the window: see gnome-%s-app-icon.png"
                         % self.backend)
        self.assertTrue(wait_until(lambda: p.runs() == 1, 10), "the command did not run")
        self.put_away(p)

        self.assertEqual(p.start_again(), 0)
        self.assert_settings_window(p, "no-tray-second-start")
        self.assertEqual(p.runs(), 1, "the second start ran the command")

    def test_the_rocket_in_the_top_bar_its_menu_and_a_double_click(self):
        """Ubuntu's GNOME: the rocket is in the top bar, a click opens its menu whose
        Settings... shows the window, a double click shows it at once, and Quit Vextorin...
        asks and ends the program, taking the rocket away."""
        self.shell.set_tray(True)
        p = self.program().start()
        p.close_splash()
        item = self.item()
        self.assertTrue(wait_until(lambda: p.runs() == 1, 10), "the command did not run")
        self.assertIsNone(p.window(), "with a tray the window showed by itself")
        self.assertEqual(item["y"], 0, item)
        self.assertEqual(self.shell.tray_icon_differences(item["id"]), 0,
                         "the top bar does not show the rocket: see gnome-%s-tray-icon.png"
                         % self.backend)

        menu = self.open_menu()
        self.assertEqual([m["label"] for m in menu["items"]], MENU)
        self.assertEqual([m["sensitive"] for m in menu["items"]], [True, False, False, True])
        self.shell.screenshot("gnome-%s-menu" % self.backend)
        self.choose(menu, "Settings\u2026")
        self.assert_settings_window(p, "settings-from-menu")
        self.assertFalse(self.item()["menuOpen"])
        self.put_away(p)

        # The extension learns that the item takes activations from the first double click;
        # until then the first click of it opens the menu at once, and the activation comes
        # while the menu holds the pointer and the keyboard: on Xwayland the window then shows
        # without the keyboard. Later double clicks open no menu.
        self.shell.click_center(self.item(), count=2)
        self.assert_settings_window(p, "first-double-click", keyboard=False)
        self.assertTrue(wait_until(lambda: not self.item()["menuOpen"], 5),
                        "the double click left the menu open")
        self.put_away(p)
        self.shell.click_center(self.item(), count=2)
        self.assert_settings_window(p, "double-click")
        self.assertFalse(self.item()["menuOpen"], "a double click opened the menu")
        self.put_away(p)

        self.choose(self.open_menu(), "Quit Vextorin\u2026")
        self.assertTrue(wait_until(lambda: self.shell.window_info(QUIT_TITLE, p.proc.pid), 10),
                        "Quit Vextorin... did not ask")
        box = self.shell.window_info(QUIT_TITLE, p.proc.pid)
        self.give_keyboard(box, (20, 20))
        self.shell.key("alt+y")
        self.assertTrue(wait_until(lambda: not p.running(), 10), "Yes did not end the program")
        self.assertTrue(wait_until(lambda: not [i for i in self.shell.tray_items()
                                                if i["id"] == "Vextorin"], 10),
                        "the rocket stayed in the top bar")

    def test_a_tray_that_comes_late_gets_the_rocket(self):
        """The extension turned on while the program runs without a tray: the rocket comes to
        the top bar and its menu works."""
        self.shell.set_tray(False)
        p = self.program().start()
        p.close_splash()
        self.assert_settings_window(p, "before-late-tray")
        self.put_away(p)

        self.shell.set_tray(True)
        self.item()
        self.assertIsNone(p.window())
        self.choose(self.open_menu(), "Settings\u2026")
        self.assert_settings_window(p, "late-tray")
        self.assertEqual(p.runs(), 1)


class GnomeX11Test(GnomeTests, unittest.TestCase):
    backend = "x11"


class GnomeXwaylandTest(GnomeTests, unittest.TestCase):
    backend = "xwayland"


class GnomeWaylandTest(GnomeTests, unittest.TestCase):
    backend = "wayland"
