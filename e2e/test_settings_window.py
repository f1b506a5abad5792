import os
import subprocess

from .geometry import WINDOW, centred
from .harness import (COMMAND1, E2ETest, FORM_TITLE, IDNO, IDOK, IDYES, TEXT1, TEXT2, WM_LBUTTONDOWN,
                     WM_MOUSEMOVE, WM_TIMER, env, pixel, screenshot, settled_screenshot,
                     tray_icons, wait_until, xdotool)


def x_focus():
    return subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=env(),
                          capture_output=True, text=True).stdout.strip()


class SettingsWindowTest(E2ETest):
    def start(self, settings=b"notepad_not_here.exe\r\n15\r\n"):
        # A command that the shell finds nothing for would open a box; keep the command empty.
        p = self.program(settings=settings)
        return p.start()

    def test_tray_click_shows_the_window_centred_with_its_gradient(self):
        p = self.program(settings=b"\r\n15\r\n").start(count_minutes=True)
        p.reveal()
        rect = p.probe_out("formrect").split()[:4]
        left, top, right, bottom = map(int, rect)
        self.assertEqual((right - left, bottom - top), WINDOW)
        self.assertTrue(centred((left, top, right - left, bottom - top)), (left, top, right, bottom))
        window = settled_screenshot("settings-window", left, top, right, bottom)
        self.assertTrue(window, "the window did not settle")
        self.assertEqual(pixel(window, 200, 2), (0, 50, 255))
        r, g, b = pixel(window, 200, 89 - 2)
        self.assertEqual((r, g), (0, 50))
        self.assertLess(b, 120)
        os.remove(window)
        self.assertEqual(p.field_text(TEXT2), "15")
        # A second click while shown changes nothing: the shell's notification of it, then a
        # tick, which the window handles after it.
        p.click_icon()
        minutes = p.minutes()
        self.assertEqual(p.probe("post", WM_MOUSEMOVE, 1, WM_LBUTTONDOWN).returncode, 0)
        self.assertEqual(p.probe("post", WM_TIMER, 1, 0).returncode, 0)
        self.assertTrue(wait_until(lambda: p.minutes() > minutes, 10), "the tick was not handled")
        self.assertTrue(p.visible())
        self.assertEqual(p.probe_out("formrect").split()[:4], rect)

    def test_a_click_on_the_rocket_gives_the_shown_window_the_keyboard_back(self):
        p = self.program(settings=b"\r\n15\r\n").start()
        p.reveal()
        self.assertTrue(wait_until(lambda: p.probe_out("foreground") == "VextorinForm1", 10))
        # Another program takes the keyboard; the window stays shown behind it.
        notepad = subprocess.Popen(["wine", "notepad"], env=env(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: notepad.poll() is None and notepad.kill())
        self.assertTrue(wait_until(lambda: p.probe_out("foreground") == "Notepad", 20),
                        "notepad did not take the keyboard")
        self.assertTrue(p.visible())
        # The shell's notification of a left click: a real click in trayer under Wine was seen
        # to be followed, now and then, by Wine giving the keyboard to the tray's own window
        # (__wine_x11_foreign_window) after the program had handled the click.
        self.assertEqual(p.probe("post", WM_MOUSEMOVE, 1, WM_LBUTTONDOWN).returncode, 0)
        self.assertTrue(wait_until(lambda: p.probe_out("foreground") == "VextorinForm1", 10),
                        "the click left the keyboard with notepad: %s" % p.probe_out("foreground"))
        # The keys go where X sends them: wait for the X focus too.
        self.assertTrue(wait_until(lambda: x_focus() == FORM_TITLE, 10),
                        "X keeps the keyboard on %r" % x_focus())
        xdotool("type", "--delay", "20", "calc.exe")
        self.assertTrue(wait_until(lambda: p.field_text(TEXT1) == "calc.exe", 5),
                        "the typing did not reach the command field")
        self.assertEqual(p.probe_out("childtext", "Notepad", "Edit"), "")

    def test_ok_hides_and_saves_what_was_typed(self):
        p = self.start(b"\r\n15\r\n")
        p.reveal()
        p.enter_text(TEXT1, "  cmd /c exit  ")
        p.enter_text(TEXT2, "2.5")
        p.click_control(COMMAND1)
        self.assertTrue(wait_until(lambda: not p.visible(), 5), "OK did not hide the window")
        self.assertTrue(wait_until(lambda: p.read() == b"cmd /c exit\r\n2.5\r\n", 5), p.read())
        self.assertEqual([n for n in os.listdir(p.folder) if n.endswith(".tmp")], [])
        # The tip follows the new interval: hovering shows it.
        x, y, w, h = p.icon()
        xdotool("mousemove", x + w // 2, y + h // 2 - 2)
        xdotool("mousemove", x + w // 2, y + h // 2)
        tips = wait_until(lambda: "Vextorin" in (p.probe_out("tips") or "") and p.probe_out("tips"), 10)
        screenshot("tip-after-ok")
        self.assertIn("Vextorin (Interval: 2 minutes)", tips or "")

    def test_enter_in_the_command_field_is_ok_and_in_the_interval_field_nothing(self):
        p = self.start(b"\r\n15\r\n")
        p.reveal()
        p.enter_text(TEXT2, "7")
        xdotool("key", "Return")
        # Keys are handled in turn: once the next one has reached the field, Enter was handled.
        xdotool("type", "5")
        self.assertTrue(wait_until(lambda: p.field_text(TEXT2) == "75", 5), p.field_text(TEXT2))
        self.assertTrue(p.visible(), "Enter in the interval field hid the window")
        self.assertEqual(p.read(), b"\r\n15\r\n")
        p.enter_text(TEXT1, "calc_not_here.exe")
        xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: not p.visible(), 5))
        self.assertTrue(wait_until(lambda: p.read() == b"calc_not_here.exe\r\n75\r\n", 5), p.read())

    def test_invalid_interval_is_refused_with_a_box_and_reset(self):
        p = self.start(b"\r\n15\r\n")
        p.reveal()
        p.enter_text(TEXT2, "abc")
        p.click_control(COMMAND1)
        text = wait_until(lambda: p.box_text("Invalid Interval"), 10)
        self.assertEqual(text, "Value for interval must be between 1 and 1440")
        screenshot("invalid-interval")
        self.assertTrue(p.press("Invalid Interval", IDOK))
        # The field is reset, and read, only once the click on OK has been dealt with.
        self.assertTrue(wait_until(lambda: p.field_text(TEXT2) == "15", 5))
        self.assertTrue(p.visible(), "OK went ahead with the rejected value")
        self.assertEqual(p.read(), b"\r\n15\r\n")

    def test_about_box(self):
        p = self.start(b"\r\n15\r\n")
        p.reveal()
        left, top, right, bottom = map(int, p.probe_out("formrect").split()[:4])
        xdotool("mousemove", left + 320, top + 9, "click", 1)  # the grey credit
        text = wait_until(lambda: p.box_text("Vextorin v1.1"), 10)
        self.assertIsNotNone(text)
        lines = text.split("\n")
        self.assertEqual(len(lines), 3)
        self.assertEqual(lines[1], "")
        self.assertTrue(lines[2].startswith("        ") and lines[2][8] != " ")
        screenshot("about")
        p.press("Vextorin v1.1", IDOK)

    def quit_box(self, p):
        left, top, right, bottom = map(int, p.probe_out("formrect").split()[:4])
        xdotool("mousemove", left + 406, top + 11, "click", 1)  # the close glyph
        return wait_until(lambda: p.box_text("Quit Vextorin ?"), 10)

    def test_quit_answered_no_then_yes(self):
        p = self.start(b"\r\n15\r\n")
        p.reveal()
        self.assertEqual(self.quit_box(p), "Are you sure you want to quit Vextorin ?")
        screenshot("quit-box")
        self.assertTrue(p.press("Quit Vextorin ?", IDNO))
        self.assertTrue(wait_until(lambda: p.box_count("Quit Vextorin ?") == 0, 5))
        # A box for the next click on the glyph shows that No was dealt with, and not by quitting.
        self.assertEqual(self.quit_box(p), "Are you sure you want to quit Vextorin ?")
        self.assertTrue(p.running())
        self.assertEqual(len(tray_icons()), 1)
        self.assertTrue(p.press("Quit Vextorin ?", IDYES))
        self.assertTrue(wait_until(lambda: not p.running(), 10), "Yes did not end the program")
        self.assertTrue(wait_until(lambda: not tray_icons(), 5), "the icon stayed behind")

    def test_icon_comes_back_when_the_taskbar_is_recreated(self):
        p = self.start(b"\r\n15\r\n")
        self.assertEqual(p.probe("traydelete").returncode, 0)
        self.assertTrue(wait_until(lambda: not tray_icons(), 5), "the icon was not deleted")
        p.probe("taskbarcreated", 1)
        self.assertTrue(wait_until(lambda: len(tray_icons()) == 1, 10), "the icon did not come back")
        p.reveal()
