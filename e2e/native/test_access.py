"""The native program from the keyboard, through the Linux accessibility bus (AT-SPI, read by
pyatspi), with no tray at all, and in Xfce's own panel and window manager."""

import os
import subprocess

from ..geometry import WINDOW, centred
from .desktop import Desktop
from .harness import (FORM_TITLE, IMAGE1, TEXT1, TEXT2, BusTest, NativeTest, box_count, screenshot,
                     wait_until, xdotool)

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_read.py")
ACCESSIBLE = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
SAVED = b"true\r\n7\r\n"


def changed_box(before, after):
    """(x, y, w, h) of what differs between two screenshots."""
    out = subprocess.run(["convert", before, after, "-compose", "difference", "-composite",
                          "-threshold", "0", "-format", "%@", "info:"], capture_output=True,
                         text=True, check=True).stdout
    size, x, y = out.split("+")
    w, h = map(int, size.split("x"))
    return (int(x), int(y), w, h) if w > 1 and h > 1 else None


def drawn_box(shot, rect):
    """(x, y, w, h) on the screen of what is drawn in rect on a ground of one colour."""
    left, top, width, height = rect
    out = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (width, height, left, top),
                          "+repage", "-trim", "-format", "%@", "info:"], capture_output=True,
                         text=True, check=True).stdout
    size, x, y = out.split("+")
    w, h = map(int, size.split("x"))
    return (left + int(x), top + int(y), w, h) if 1 < w < width and 1 < h <= height else None


class ScreenReaderTest(BusTest):
    def read(self, *args):
        # Debian's own Python, which has pyatspi.
        return subprocess.run(["/usr/bin/python3", READER, *args], env=self.bus.env(),
                              capture_output=True, text=True, timeout=60)

    def rows(self):
        return [line.split("\t") for line in self.read("read").stdout.splitlines()]

    def test_names_roles_and_the_press_of_the_glyph_and_the_credit(self):
        p = self.program(settings=b"\r\n15\r\n", extra_env=ACCESSIBLE)
        p.start(bus=self.bus, close_splash=False)
        splash = wait_until(lambda: [r for r in self.rows() if r[1] == "Vextorin" and r[0] != "application"], 3)
        self.assertTrue(splash, "the splash was not read")
        self.assertEqual(splash[0][4], "- Starting Minimized to Taskbar Icon -")

        item = wait_until(self.bus.registered, 10)
        self.assertTrue(item, "no item")
        self.bus.activate(item[0])
        self.assertTrue(wait_until(p.visible, 5))
        rows = wait_until(lambda: [r for r in self.rows() if r[0] in ("text", "push button")], 10)
        # role, name, actions, focusable: the fields named by their labels, in Tab's order.
        self.assertEqual([(r[0], r[1], r[3]) for r in rows if r[3]],
                         [("text", "Command to run :", "focusable"),
                          ("text", "Time interval :", "focusable"),
                          ("push button", "OK", "focusable")])
        buttons = {r[1]: r[2] for r in rows if not r[3]}
        self.assertEqual(buttons, {"About Vextorin": "Press", "Quit Vextorin": "Press"})

        self.assertEqual(self.read("press", "Quit Vextorin").returncode, 0)
        self.assertTrue(wait_until(lambda: box_count("Quit Vextorin ?") == 1, 5), "no quit box")
        screenshot("native-atspi-quit-box")
        xdotool("key", "Return")  # No
        self.assertTrue(wait_until(lambda: box_count("Quit Vextorin ?") == 0, 5))
        self.assertEqual(self.read("press", "About Vextorin").returncode, 0)
        self.assertTrue(wait_until(lambda: box_count("Vextorin v1.1") == 1, 5), "no About box")
        xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: box_count("Vextorin v1.1") == 0, 5))
        self.assertTrue(p.running())
        self.assertTrue(p.visible())


class KeysTest(NativeTest):
    def assert_in_use(self, p):
        """Shown again, the fields hold the settings in use: Enter saves them unchanged."""
        before = p.saved()
        p.reveal()
        xdotool("key", "shift+Tab", "shift+Tab", "Return")  # from wherever, back to the command
        if p.visible():
            p.click(TEXT1)
            xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: not p.visible(), 5))
        self.assertTrue(wait_until(lambda: p.saved() != before, 5), "Enter saved nothing")
        self.assertEqual(p.read(), SAVED)

    def test_shown_again_at_once_it_still_checks_the_interval(self):
        # Qt keeps a hidden window as its focus window for a moment; a reveal within it once left
        # the fields without focus events, so a click off a bad interval brought no box.
        p = self.program(settings=SAVED).start()
        p.reveal()
        p.enter_text(TEXT2, "abc")
        xdotool("key", "Escape")
        self.assertTrue(wait_until(lambda: not p.visible(), 5), "Escape did not hide it")
        p.reveal()
        p.enter_text(TEXT2, "abc")
        p.click(TEXT1)
        self.assertTrue(wait_until(lambda: box_count("Invalid Interval") == 1, 5),
                        "moving off the bad interval brought no box")
        xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: box_count("Invalid Interval") == 0, 5))
        self.assertEqual(p.read(), SAVED)

    def test_escape_in_either_field_puts_the_window_away_without_saving(self):
        p = self.program(settings=SAVED).start()
        for field in (TEXT2, TEXT1):
            with self.subTest(field=field):
                p.reveal()
                p.enter_text(TEXT1, "typed")
                p.enter_text(TEXT2, "abc")  # thrown away with the rest, without a box
                if field == TEXT1:
                    p.click(TEXT1)
                    self.assertTrue(wait_until(lambda: box_count("Invalid Interval") == 1, 5))
                    xdotool("key", "Return")
                    self.assertTrue(wait_until(lambda: box_count("Invalid Interval") == 0, 5))
                xdotool("key", "Escape")
                self.assertTrue(wait_until(lambda: not p.visible(), 5), "Escape did not hide it")
                self.assertEqual(box_count("Invalid Interval"), 0)
                self.assertEqual(p.read(), SAVED)
                self.assert_in_use(p)

    def test_keys_on_a_box_stay_with_the_box(self):
        p = self.program(settings=SAVED).start()
        p.reveal()
        p.enter_text(TEXT2, "0")
        xdotool("key", "Tab")
        self.assertTrue(wait_until(lambda: box_count("Invalid Interval") == 1, 5))
        xdotool("key", "Escape")
        self.assertTrue(wait_until(lambda: box_count("Invalid Interval") == 0, 5))
        for keys in [("Escape",), ("Tab", "Tab", "Return")]:
            with self.subTest(keys=keys):
                # The window answers a click after the keys on the last box: they stayed there.
                p.click(IMAGE1)
                self.assertTrue(wait_until(lambda: box_count("Quit Vextorin ?") == 1, 5))
                self.assertTrue(p.visible(), "the keys on the box reached the window")
                xdotool("key", *keys)  # Escape answers No; Tab goes to Yes and back
                self.assertTrue(wait_until(lambda: box_count("Quit Vextorin ?") == 0, 5))
        p.enter_text(TEXT1, "typed")
        self.assertTrue(p.running())
        self.assertTrue(p.visible(), "the keys on the box reached the window")
        self.assertEqual(p.read(), SAVED)


class XfceTest(NativeTest):
    """Xfce's panel and window manager on a screen of their own."""

    def setUp(self):
        super().setUp()
        self.desktop = Desktop()

    def tearDown(self):
        super().tearDown()
        self.desktop.stop()

    def start(self, p):
        d = self.desktop
        p.proc = subprocess.Popen([p.exe_path], cwd=p.folder, env=d.env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertTrue(wait_until(lambda: d.window_rect("Form2"), 10), "no splash")
        return p

    def test_no_tray_shows_the_window_and_a_panel_started_later_takes_the_icon(self):
        d = self.desktop
        p = self.start(self.program(settings=SAVED))
        rect = wait_until(lambda: d.window_rect(FORM_TITLE), 10)
        self.assertTrue(rect, "with no tray the window did not show")
        d.screenshot("native-no-tray")
        left, top, w, h = rect
        self.assertEqual((w, h), WINDOW)
        self.assertTrue(centred((left, top, w, h)), (left, top, w, h))
        d.xdotool("mousemove", left + TEXT1[0], top + TEXT1[1], "click", 1)
        d.xdotool("key", "Escape")
        self.assertTrue(wait_until(lambda: not d.window_rect(FORM_TITLE), 5))

        d.start_panel()
        # The panel's watcher announces itself on the bus: the icon goes to it as an item.
        items = wait_until(d.registered_items, 5)
        self.assertEqual(len(items or []), 1, "the icon did not come to the panel")
        panel = wait_until(d.panel_rect, 5)
        # The rocket is all the panel holds besides its ground.
        box = wait_until(lambda: drawn_box(d.screenshot("native-xfce-panel-late"), panel), 5)
        self.assertTrue(box, "the panel shows no icon")
        x, y, w, h = box
        d.xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)
        self.assertTrue(wait_until(lambda: d.window_rect(FORM_TITLE), 5), "the click showed nothing")
        self.assertEqual(p.read(), SAVED)

    def test_status_tray_item_tip_click_and_the_window_managers_close(self):
        d = self.desktop
        d.start_window_manager()
        d.start_panel()
        empty = d.screenshot("native-xfce-panel-empty")
        p = self.start(self.program(settings=SAVED))
        items = wait_until(d.registered_items, 10)
        self.assertEqual(len(items or []), 1, "the panel's watcher has no item")
        self.assertEqual(d.tooltip_title(items[0]), "Vextorin (Interval: 7 minutes)")
        self.assertEqual(d.docked_icons(), [], "docked over XEmbed as well")
        panel = d.panel_rect()
        # The icon is where the panel's picture changed once the item came.
        box = wait_until(lambda: changed_box(empty, d.screenshot("native-xfce-panel-item")), 5)
        self.assertTrue(box, "the panel shows no icon")
        x, y, w, h = box
        self.assertTrue(panel[0] <= x and x + w <= panel[0] + panel[2], (x, y, w, h, panel))
        d.xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)
        rect = wait_until(lambda: d.window_rect(FORM_TITLE), 5)
        self.assertTrue(rect, "a click on the panel's icon showed nothing")
        d.screenshot("native-xfce-window")

        d.xdotool("mousemove", rect[0] + TEXT1[0], rect[1] + TEXT1[1], "click", 1)
        d.xdotool("key", "ctrl+a", "BackSpace")
        d.xdotool("type", "typed")
        d.xdotool("key", "alt+F4")
        self.assertTrue(wait_until(lambda: not d.window_rect(FORM_TITLE), 5),
                        "the window manager's close did not put the window away")
        # The icon still answers: the close did not end the program.
        d.xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)
        self.assertTrue(wait_until(lambda: d.window_rect(FORM_TITLE), 5),
                        "the window manager's close ended the program")
        self.assertTrue(p.running())
        self.assertEqual(p.read(), SAVED)
