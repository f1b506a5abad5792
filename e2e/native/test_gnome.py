"""The native program on GNOME Shell 43, as Debian and Ubuntu ship it: on X11, on Wayland with
the Xwayland a GNOME session has (the program then runs as an X11 client) and on Wayland alone
(Qt's Wayland platform); each with the AppIndicator extension (Ubuntu's desktop: the rocket in
the top bar, a click opens its menu, a double click activates it) and without it (plain GNOME:
no tray, the window shows by itself). A tray that comes late (the extension turned on while the
program runs) gets the icon. The window tracker names every window Vextorin, from the menu
entry with the rocket. The desktop cases run here as everywhere; the menu's are GNOME's own."""

import unittest

from .desktop_cases import MARKING, DesktopCases
from .gnome import DESKTOP_ID, GnomeShell
from .harness import FORM_TITLE, TEXT1, wait_until

QUIT_TITLE = "Quit Vextorin ?"
MENU = ["Settings\u2026", "Every 15 minutes", "", "Quit Vextorin\u2026"]


class GnomeCases(DesktopCases):
    """The cases, run once for each backend (the subclasses below)."""

    backend = None
    command = MARKING

    @classmethod
    def desktop(cls):
        return GnomeShell(cls.backend)

    @classmethod
    def setUpClass(cls):
        cls.unfocused = []
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        if cls.unfocused:
            print("GNOME Shell (%s): shown without the keyboard: %s" % (
                cls.backend, ", ".join(cls.unfocused)), flush=True)

    def setUp(self):
        super().setUp()
        # Ubuntu's desktop unless a case takes the tray away.
        self.shell = self.d
        self.d.set_tray(True)

    # --- What every window of the program must be on GNOME

    def info(self, window):
        return self.shell.window_info(window.title, window.pid)

    def assert_named_vextorin(self, w):
        """The window tracker matched the window to the menu entry: GNOME names it Vextorin and
        draws the entry's icon, the rocket, for it."""
        self.assertEqual(w["appName"], "Vextorin", w)
        self.assertEqual(w["appId"], DESKTOP_ID + ".desktop", w)
        self.assertEqual(w["icon"], "vextorin", w)

    def assert_ours(self, window):
        w = self.info(window)
        self.assertTrue(w, "GNOME does not show %s" % (window,))
        self.assert_named_vextorin(w)
        if w["x11"]:
            # Off the taskbar. Wayland leaves it to the compositor.
            self.assertTrue(w["skipTaskbar"], w)

    def assert_splash(self, splash):
        w = self.info(splash)
        self.assert_named_vextorin(w)
        if w["x11"]:
            self.assertFalse(w["focus"], "the splash took the keyboard")

    def assert_drawn_as_ours(self, run):
        self.assertEqual(self.shell.app_icon_differences(run.pid), 0,
                         "GNOME does not draw the rocket for the window: see gnome-%s-app-icon.png"
                         % self.backend)

    def keyboard_missed(self, window):
        """Noted, not failed, on Qt's Wayland platform: Qt 6.4 cannot ask a Wayland compositor
        for the keyboard (no xdg-activation), and Mutter does not always give it to a new
        window right after the splash or the menu had it."""
        if self.info(window)["x11"]:
            return False
        type(self).unfocused.append(self._testMethodName)
        return True

    def has_keyboard(self, window):
        return self.shell.keyboard_window() == [window.title, window.pid]

    def give_keyboard(self, window, offset=TEXT1):
        """The keyboard for this window: it has it, or a click into it gives it, as a user
        clicks a window to type into it."""
        if wait_until(lambda: self.has_keyboard(window), 1):
            return
        self.shell.click(window.x + offset[0], window.y + offset[1])
        self.assertTrue(wait_until(lambda: self.has_keyboard(window), 5),
                        "a click did not give %r the keyboard: it is with %s; under the pointer: "
                        "%s" % (window.title, self.shell.keyboard_window(),
                                self.shell.under_pointer()))

    def show_from_tray(self):
        self.choose(self.open_menu(), "Settings\u2026")

    def assert_settings_window(self, run, name, keyboard=True):
        """The settings window as every case wants it; keyboard=False: shown without the
        keyboard is noted wherever it happens (the first double click, below)."""
        if keyboard:
            window = self.assert_shown_with_the_keyboard(run)
        else:
            window = wait_until(lambda: self.d.window(FORM_TITLE), 10)
            self.assertTrue(window, "the settings window did not show")
            self.assert_ours(window)
            if not wait_until(lambda: self.has_keyboard(window), 2):
                type(self).unfocused.append(name)
        self.shell.screenshot(name)
        return window

    def put_away(self, run):
        self.assert_hidden_by("Escape")
        self.assertTrue(run.running(), "Escape ended the program")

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
            self.shell.screenshot("no-menu")
        self.assertTrue(item, "a click on the rocket did not open its menu: %s; under the "
                        "pointer: %s" % (self.item(), self.shell.under_pointer()))
        return item

    def choose(self, item, label):
        entry = next(m for m in item["items"] if m["label"] == label)
        self.shell.click_center(entry)

    # --- GNOME's own case

    def test_the_rocket_in_the_top_bar_its_menu_and_a_double_click(self):
        """Ubuntu's GNOME: the rocket is in the top bar, a click opens its menu whose
        Settings... shows the window, a double click shows it at once, and Quit Vextorin...
        asks and ends the program, taking the rocket away."""
        p = self.start()
        item = self.item()
        self.assertTrue(wait_until(lambda: self.command_runs(p) == 1, 10), "the command did not run")
        self.assertIsNone(self.d.window(FORM_TITLE), "with a tray the window showed by itself")
        self.assertEqual(item["y"], 0, item)
        self.assertEqual(self.shell.tray_icon_differences(item["id"]), 0,
                         "the top bar does not show the rocket: see gnome-%s-tray-icon.png"
                         % self.backend)

        menu = self.open_menu()
        self.assertEqual([m["label"] for m in menu["items"]], MENU)
        # The interval line takes the keyboard (a reader passes over a greyed one).
        self.assertEqual([m["sensitive"] for m in menu["items"]], [True, True, False, True])
        self.shell.screenshot("menu")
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
        box = wait_until(lambda: self.d.window(QUIT_TITLE), 10)
        self.assertTrue(box, "Quit Vextorin... did not ask")
        self.assertEqual(box.pid, p.pid)
        self.give_keyboard(box, (20, 20))
        self.shell.key("alt+y")
        self.assertTrue(wait_until(lambda: not p.running(), 10), "Yes did not end the program")
        self.assertTrue(wait_until(lambda: not [i for i in self.shell.tray_items()
                                                if i["id"] == "Vextorin"], 10),
                        "the rocket stayed in the top bar")


class GnomeX11Test(GnomeCases, unittest.TestCase):
    backend = "x11"


class GnomeXwaylandTest(GnomeCases, unittest.TestCase):
    backend = "xwayland"


class GnomeWaylandTest(GnomeCases, unittest.TestCase):
    backend = "wayland"
