"""The native program in the XEmbed tray (trayer), driven by real clicks and keys."""

import os
import time

from ..geometry import WINDOW, centred
from .harness import (COMMAND1, IMAGE1, LABEL7, TEXT1, TEXT2, BUILD, NativeTest, box_count, pixel,
                     screenshot, settled_screenshot, tray_icons, wait_until, window_rect, xdotool)


class SplashTest(NativeTest):
    def test_splash_shows_centred_then_closes_by_itself_before_the_file_is_made(self):
        p = self.program()
        started = time.monotonic()
        p.start(wait_for_icon=False, close_splash=False)
        rect = wait_until(lambda: window_rect("Form2"), 5, 0.02)
        seen = time.monotonic()
        self.assertTrue(rect, "no splash")
        screenshot("native-splash")
        left, top, w, h = rect
        self.assertEqual((w, h), (338, 59))  # 5070 x 885 twips at 96 dpi
        self.assertTrue(centred((left, top, w, h)), (left, top, w, h))
        self.assertFalse(os.path.exists(p.cfg), "settings touched while the splash is up")
        self.assertTrue(wait_until(lambda: window_rect("Form2") is None, 6))
        closed = time.monotonic()
        self.assertTrue(wait_until(lambda: p.read() == b"\r\n15\r\n", 5))
        # Three seconds from its start: never sooner, and no later than three seconds after it
        # was seen, however long the program took to start.
        self.assertGreater(closed - started, 2.9)
        self.assertLess(closed - seen, 4.0)
        self.assertTrue(wait_until(lambda: len(tray_icons()) == 1, 5), "no icon was docked")

    def test_a_click_closes_it_at_once(self):
        for spot, (dx, dy) in {"title": (169, 20), "left icon": (16, 30), "line": (169, 50)}.items():
            with self.subTest(spot=spot):
                p = self.program()
                p.start(wait_for_icon=False, close_splash=False)
                rect = wait_until(lambda: window_rect("Form2"), 5)
                self.assertTrue(rect)
                xdotool("mousemove", rect[0] + dx, rect[1] + dy, "click", 1)
                clicked = time.monotonic()
                self.assertTrue(wait_until(lambda: os.path.exists(p.cfg), 5))
                self.assertLess(time.monotonic() - clicked, 1.5)
                p.stop()


class DpiTest(NativeTest):
    def test_layout_follows_the_screen_dpi(self):
        # 192 dots per inch, as a desktop set to twice the size declares it.
        p = self.program(settings=b"\r\n15\r\n", extra_env={"QT_FONT_DPI": "192"})
        p.start(wait_for_icon=False, close_splash=False)
        rect = wait_until(lambda: window_rect("Form2"), 5)
        self.assertTrue(rect, "no splash")
        self.assertEqual(rect[2:], (676, 118))  # 5070 x 885 twips at 192 dpi
        xdotool("mousemove", rect[0] + 338, rect[1] + 59, "click", 1)
        self.assertTrue(wait_until(lambda: len(tray_icons()) == 1, 5), "no icon was docked")
        p.reveal()
        screenshot("native-settings-window-192dpi")
        left, top, w, h = p.rect()
        self.assertEqual((w, h), (834, 178))  # 6255 x 1335 twips at 192 dpi
        self.assertTrue(centred((left, top, w, h)), (left, top, w, h))


class SettingsWindowTest(NativeTest):
    def test_tray_click_shows_the_window_centred_with_its_gradient(self):
        p = self.program(settings=b"\r\n15\r\n").start()
        p.reveal()
        left, top, w, h = p.rect()
        self.assertEqual((w, h), WINDOW)
        self.assertTrue(centred((left, top, w, h)), (left, top, w, h))
        window = settled_screenshot("native-settings-window", left, top, left + w, top + h)
        self.assertTrue(window, "the window did not settle")
        self.assertEqual(pixel(window, 200, 2), (0, 50, 255))
        r, g, b = pixel(window, 200, h - 2)
        self.assertEqual((r, g), (0, 50))
        self.assertLess(b, 120)
        os.remove(window)
        # A second click while shown changes nothing: the window takes the keys typed after it.
        p.click_icon()
        p.enter_text(TEXT1, "after")
        self.assertEqual(p.rect(), (left, top, w, h))

    def test_enter_and_ok_hide_and_save_what_was_typed(self):
        p = self.program(settings=b"\r\n15\r\n").start()
        p.reveal()
        p.enter_text(TEXT1, "  sh -c true  ")
        xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: not p.visible(), 5), "Enter did not hide the window")
        self.assertTrue(wait_until(lambda: p.read() == b"sh -c true\r\n15\r\n", 5), p.read())
        # Shown again, it takes the keys at once.
        p.reveal()
        p.enter_text(TEXT2, "2")
        xdotool("key", "Return")  # Enter in the interval field does nothing
        # Keys are handled in turn: once the next ones are in the field, Enter was handled.
        xdotool("key", "End")
        xdotool("type", ".5")
        p.assert_field_holds("2.5")
        self.assertTrue(p.visible())
        self.assertEqual(p.read(), b"sh -c true\r\n15\r\n")
        p.click(COMMAND1)
        self.assertTrue(wait_until(lambda: not p.visible(), 5), "OK did not hide the window")
        self.assertTrue(wait_until(lambda: p.read() == b"sh -c true\r\n2.5\r\n", 5), p.read())
        self.assertFalse(os.path.exists(p.path("vextorin.cfg.tmp")))

    def test_invalid_interval_is_refused_with_a_box_and_reset(self):
        p = self.program(settings=b"\r\n15\r\n").start()
        p.reveal()
        p.enter_text(TEXT2, "abc")
        p.click(COMMAND1)
        self.assertTrue(wait_until(lambda: box_count("Invalid Interval") == 1, 5), "no box")
        screenshot("native-invalid-interval")
        xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: box_count("Invalid Interval") == 0, 5))
        # The window takes the keys typed after the box: OK did not go ahead with the value.
        p.enter_text(TEXT1, "sh -c true")
        self.assertTrue(p.visible(), "OK went ahead with the rejected value")
        self.assertEqual(p.read(), b"\r\n15\r\n")
        p.click(COMMAND1)
        self.assertTrue(wait_until(lambda: not p.visible(), 5))
        self.assertTrue(wait_until(lambda: p.read() == b"sh -c true\r\n15\r\n", 5), p.read())

    def test_about_box(self):
        p = self.program(settings=b"\r\n15\r\n").start()
        p.reveal()
        p.click(LABEL7)
        self.assertTrue(wait_until(lambda: box_count("Vextorin v1.1") == 1, 5), "no About box")
        screenshot("native-about")
        xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: box_count("Vextorin v1.1") == 0, 5))
        self.assertTrue(p.visible())

    def test_quit_answered_no_then_yes(self):
        p = self.program(settings=b"\r\n15\r\n").start()
        p.reveal()
        p.click(IMAGE1)
        self.assertTrue(wait_until(lambda: box_count("Quit Vextorin ?") == 1, 5), "no quit box")
        screenshot("native-quit-box")
        xdotool("key", "Return")  # No is preselected
        self.assertTrue(wait_until(lambda: box_count("Quit Vextorin ?") == 0, 5))
        # A box for the next click on the glyph shows that No was dealt with, and not by quitting.
        p.click(IMAGE1)
        self.assertTrue(wait_until(lambda: box_count("Quit Vextorin ?") == 1, 5))
        self.assertTrue(p.running())
        self.assertEqual(len(tray_icons()), 1)
        xdotool("key", "alt+y")
        self.assertTrue(wait_until(lambda: not p.running(), 5), "Yes did not end the program")
        self.assertTrue(wait_until(lambda: not tray_icons(), 5), "the icon stayed behind")


class LauncherTest(NativeTest):
    """A build whose minute is 200 ms."""

    def test_command_runs_at_start_and_every_minute_in_the_settings_folder(self):
        p = self.program(exe="vextorin_200ms")
        marks = p.path("marks")
        # LF endings, as an editor on Linux writes them.
        with open(p.cfg, "wb") as f:
            f.write(("sh -c 'pwd >> \"$0\"' '%s'\n1\n" % marks).encode())
        p.start()
        self.assertTrue(wait_until(lambda: (p.read("marks") or b"").count(b"\n") >= 1, 5))
        first = p.read("marks").split(b"\n")[0].decode()
        self.assertNotEqual(os.path.realpath(p.folder), os.path.realpath(BUILD))
        self.assertEqual(os.path.realpath(first), os.path.realpath(p.folder))
        self.assertTrue(wait_until(lambda: p.read("marks").count(b"\n") >= 6, 5),
                        "the command did not run every minute")
        self.assertEqual(box_count("Vextorin Error"), 0)

    def test_failure_is_reported_once_per_command(self):
        clock = self.minute_clock()
        p = self.program(exe="vextorin_200ms", settings=b"no_such_program_here --x\r\n1\r\n")
        p.start()
        self.assertTrue(wait_until(lambda: box_count("Vextorin Error") == 1, 5), "no box")
        screenshot("native-could-not-run")
        # Five failing minutes while the box is open: still one box.
        self.assertTrue(self.minutes_later(clock, 5), "the clock stopped")
        self.assertEqual(box_count("Vextorin Error"), 1)
        xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: box_count("Vextorin Error") == 0, 5))
        # And none in the five after it, until the command changes.
        self.assertTrue(self.minutes_later(clock, 5), "the clock stopped")
        self.assertEqual(box_count("Vextorin Error"), 0)
        self.assertTrue(p.running())

    def test_script_the_system_cannot_start_is_reported_once(self):
        p = self.program(exe="vextorin_200ms", settings=b"./job.sh\r\n1\r\n")
        # No interpreter line: the system refuses to start it.
        with open(p.path("job.sh"), "w") as f:
            f.write("touch ran\n")
        os.chmod(p.path("job.sh"), 0o755)
        p.start()
        self.assertTrue(wait_until(lambda: box_count("Vextorin Error") == 1, 5), "no box")
        xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: box_count("Vextorin Error") == 0, 5))
        self.assertFalse(os.path.exists(p.path("ran")))

    def test_document_goes_to_the_default_application(self):
        p = self.program(exe="vextorin_200ms")
        tools = p.path("bin")
        os.mkdir(tools)
        with open(os.path.join(tools, "xdg-open"), "w") as f:
            f.write("#!/bin/sh\necho \"$1\" >> '%s'\n" % p.path("opened"))
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        p.extra_env = {"PATH": tools + ":" + os.environ["PATH"]}
        with open(p.path("notes.txt"), "w") as f:
            f.write("x")
        with open(p.cfg, "wb") as f:
            f.write(b"notes.txt\r\n1\r\n")
        p.start()
        self.assertTrue(wait_until(lambda: (p.read("opened") or b"").count(b"\n") >= 2, 5))
        self.assertEqual(p.read("opened").split(b"\n")[0].decode(), "file://" + p.path("notes.txt"))
        self.assertEqual(box_count("Vextorin Error"), 0)
