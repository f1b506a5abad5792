import os
import time

from . import xsession
from .harness import (COMMAND1, E2ETest, IDOK, PROBE, TEXT1, env, screenshot, tray_icons, wait_until,
                     wine_path)
from .procstat import rss_kib

GIB = 1024 ** 3


def sparse_file(path, head, size):
    """A file of `size` bytes that starts with `head`; the rest takes no disk."""
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(size)


class LongCommandTest(E2ETest):
    """A command line far longer than a file name: run, shown and saved whole."""

    def test_long_command_runs_at_start_shows_whole_and_survives_ok(self):
        p = self.program()
        out = p.path("out.txt")
        letters = "a" * 3000
        command = "cmd /c echo %s> %s" % (letters, wine_path(out))
        with open(p.cfg, "wb") as f:
            f.write(command.encode() + b"\r\n15\r\n")
        p.start()
        ran = wait_until(lambda: (p.read("out.txt") or b"").strip() == letters.encode(), 30)
        self.assertTrue(ran, "the command did not run at start-up")
        p.reveal()
        self.assertEqual(p.field_text(TEXT1), command)
        p.click_control(COMMAND1)
        self.assertTrue(wait_until(lambda: not p.visible(), 10), "OK did not hide the window")
        self.assertEqual(p.read(), command.encode() + b"\r\n15\r\n")
        self.assertEqual(p.box_count("Vextorin Error"), 0)
        self.assertTrue(p.running())

    def test_command_over_the_system_limit_is_reported_not_fatal(self):
        # The longest line the file may hold is one character over what a command line can take.
        command = "x" * 32767
        p = self.program(exe="vextorin_200ms.exe", settings=command.encode() + b"\r\n1\r\n")
        p.start(count_minutes=True)
        text = wait_until(lambda: p.box_text("Vextorin Error"), 20)
        # Named in part: a box as long as the command would not fit on the screen.
        self.assertEqual(text, 'Could not run : "%s..."' % command[:120])
        screenshot("long-command-box")
        self.assertTrue(p.press("Vextorin Error", IDOK))
        self.assertTrue(wait_until(lambda: p.box_count("Vextorin Error") == 0, 5))
        self.assertTrue(p.minutes_later(5), "no failing minutes after the box")
        self.assertEqual(p.box_count("Vextorin Error"), 0)
        self.assertTrue(p.running())
        p.reveal()


    def test_box_names_a_long_command_with_spaces_as_far_as_the_screen_holds(self):
        words = " ".join("--option-%d=value" % i for i in range(300))
        command = '"C:\\Program Files\\No Such Vendor\\tool.exe" ' + words
        p = self.program(exe="vextorin_200ms.exe", settings=command.encode() + b"\r\n15\r\n")
        p.start()
        text = wait_until(lambda: p.box_text("Vextorin Error"), 20)
        self.assertIsNotNone(text, "no box")
        self.assertEqual(text, 'Could not run : "%s..."' % command[:1500])
        rect = wait_until(lambda: xsession.window_rect(env(), "Vextorin Error"), 10)
        self.assertTrue(rect, "X does not show the box")
        left, top, width, height = rect
        screenshot("long-spaced-command-box")
        self.assertGreaterEqual(left, 0)
        self.assertGreaterEqual(top, 0)
        self.assertLessEqual(left + width, 1024)
        self.assertLessEqual(top + height, 768, "the box's button is off the screen")
        self.assertTrue(p.press("Vextorin Error", IDOK))
        self.assertTrue(wait_until(lambda: p.box_count("Vextorin Error") == 0, 5))


class BigFileTest(E2ETest):
    """Only two lines are ever used: a file's size costs neither time nor memory."""

    def started(self, p):
        began = time.monotonic()
        p.start()
        docked = time.monotonic() - began
        time.sleep(1)
        return docked, rss_kib(p.proc.pid)

    def test_big_file_with_good_lines_runs_and_is_left_as_it_is(self):
        small = self.program()
        small_marks = small.path("marks.txt")
        with open(small.cfg, "wb") as f:
            f.write(("%s mark %s\r\n15\r\n" % (wine_path(PROBE), wine_path(small_marks))).encode())
        small_time, small_rss = self.started(small)
        small.stop()

        big = self.program()
        marks = big.path("marks.txt")
        head = ("%s mark %s\r\n15\r\n" % (wine_path(PROBE), wine_path(marks))).encode()
        sparse_file(big.cfg, head + b"more output\r\n", GIB)
        inode = os.stat(big.cfg).st_ino
        big_time, big_rss = self.started(big)
        self.assertTrue(wait_until(lambda: os.path.exists(marks), 20), "nothing was launched")
        big.reveal()
        print("\nstart-up to the icon: %.1f s with %d bytes, %.1f s with 1 GiB; resident memory "
              "%d KiB and %d KiB" % (small_time, len(head), big_time, small_rss, big_rss))
        self.assertIsNotNone(big_rss)
        self.assertLess(big_rss - small_rss, 4096, "the file's size shows in the memory")
        st = os.stat(big.cfg)
        self.assertEqual((st.st_size, st.st_ino), (GIB, inode))
        with open(big.cfg, "rb") as f:
            self.assertEqual(f.read(len(head)), head)
        self.assertFalse(os.path.exists(big.path("vextorin.cfg.bak")))

    def test_big_unreadable_file_becomes_the_backup_by_rename(self):
        p = self.program()
        sparse_file(p.cfg, b"no line ends here", GIB)
        inode = os.stat(p.cfg).st_ino
        _, rss = self.started(p)
        p.reveal()
        self.assertEqual(p.read(), b"\r\n15\r\n")
        backup = os.stat(p.path("vextorin.cfg.bak"))
        self.assertEqual((backup.st_size, backup.st_ino), (GIB, inode), "not the same file")
        self.assertLess(rss, 64 * 1024)
        self.assertEqual(len(tray_icons()), 1)


class CodePageTest(E2ETest):
    """Text the settings file cannot hold is refused on OK, never saved as question marks."""

    def test_command_with_characters_outside_the_code_page_is_refused(self):
        # No command: a failing one would hold the keyboard in its own box.
        p = self.program(settings=b"\r\n5\r\n")
        p.start()
        p.reveal()
        typed = "run \u65e5\u672c.exe"
        p.enter_text(TEXT1, typed)
        p.click_control(COMMAND1)
        text = wait_until(lambda: p.box_text("Vextorin"), 10)
        self.assertIsNotNone(text, "no warning box")
        self.assertIn("\u65e5 (U+65E5), \u672c (U+672C)", text)
        screenshot("code-page-refusal")
        self.assertTrue(p.press("Vextorin", IDOK))
        self.assertTrue(wait_until(lambda: p.box_count("Vextorin") == 0, 5))
        self.assertTrue(p.visible(), "the window went away with the text")
        self.assertEqual(p.field_text(TEXT1), typed)
        self.assertEqual(p.read(), b"\r\n5\r\n")
        self.assertTrue(p.running())
