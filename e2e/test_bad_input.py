import os
import shutil
import stat

from .harness import E2ETest, IDOK, PROBE, TEXT2, wait_until, wine_path


class BadCommandTest(E2ETest):
    """Commands that are odd but legal: nothing breaks, and what can run does."""

    def spaced_probe(self, p):
        folder = p.path("dir with spaces")
        os.mkdir(folder)
        shutil.copy(PROBE, folder)
        return os.path.join(folder, "probe.exe")

    def test_quoted_path_with_spaces_and_arguments_runs(self):
        p = self.program()
        exe, marks = self.spaced_probe(p), p.path("marks.txt")
        with open(p.cfg, "wb") as f:
            f.write(b'"%s" mark %s\r\n15\r\n' % (wine_path(exe).encode(), wine_path(marks).encode()))
        p.start()
        self.assertTrue(wait_until(lambda: os.path.exists(marks), 20))
        self.assertEqual(p.box_count("Vextorin Error"), 0)

    def test_unquoted_path_with_spaces_runs_through_the_shell(self):
        p = self.program()
        folder = p.path("dir with spaces")
        os.mkdir(folder)
        batch, out = os.path.join(folder, "job.bat"), p.path("job-ran.txt")
        with open(batch, "wb") as f:
            f.write(b"@echo ran> \"%s\"\r\n" % wine_path(out).encode())
        with open(p.cfg, "wb") as f:
            f.write(wine_path(batch).encode() + b"\r\n15\r\n")
        p.start()
        self.assertTrue(wait_until(lambda: os.path.exists(out) and os.path.getsize(out), 20),
                        "the shell did not run it")
        self.assertEqual(p.box_count("Vextorin Error"), 0)
        self.assertTrue(p.running())

    def test_folder_opens_without_error(self):
        p = self.program(settings=wine_path(os.path.dirname(PROBE)).encode() + b"\r\n15\r\n")
        p.start()
        # The shell shows the folder in a window of its own; close it so that it cannot take the
        # keyboard from the tests that follow.
        opened = wait_until(lambda: p.probe("close", "ExplorerWClass").returncode == 0, 10)
        self.assertEqual(p.box_count("Vextorin Error"), 0)
        self.assertTrue(p.running())
        self.assertTrue(opened, "no folder window was opened")

    def test_spaces_only_are_a_command_that_cannot_run(self):
        p = self.program(exe="vextorin_200ms.exe", settings=b"   \r\n1\r\n").start(count_minutes=True)
        self.assertEqual(wait_until(lambda: p.box_text("Vextorin Error"), 10), 'Could not run : "   "')
        self.assertTrue(p.press("Vextorin Error", IDOK))
        self.assertTrue(wait_until(lambda: p.box_count("Vextorin Error") == 0, 5))
        self.assertTrue(p.minutes_later(5), "no failing minutes after the box")
        self.assertEqual(p.box_count("Vextorin Error"), 0)
        self.assertTrue(p.running())


class ReadOnlyFileTest(E2ETest):
    def test_read_only_file_is_read(self):
        # Wine run as root replaces a read-only file all the same, so the refused save is shown
        # by the native tests; here the file is read as usual.
        p = self.program(settings=b"\r\n30\r\n")
        os.chmod(p.cfg, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        p.start()
        p.reveal()
        self.assertEqual(p.field_text(TEXT2), "30")
        with open(p.cfg, "rb") as f:
            self.assertEqual(f.read(), b"\r\n30\r\n")
        self.assertTrue(p.running())
