"""One copy per settings folder: a later start in the folder shows the running copy's window."""

import os
import signal
import subprocess

from .harness import (E2ETest, IDOK, PROBE, TEXT1, env, tray_icons, wait_until, wine_path)


class OneCopyTest(E2ETest):
    def marked(self, settings_interval="15"):
        """A program whose command appends a line to marks.txt: one line a run."""
        p = self.program()
        p.marks = p.path("marks.txt")
        with open(p.cfg, "wb") as f:
            f.write(("%s mark %s\r\n%s\r\n" % (wine_path(PROBE), wine_path(p.marks),
                                               settings_interval)).encode())
        return p

    def runs(self, p):
        return (p.read("marks.txt") or b"").count(b"\r\n")

    def start_again(self, p, folder=None):
        """Another start in p's folder, as a menu entry makes it: its exit code."""
        return subprocess.run(["wine", p.exe_path], cwd=folder or p.folder, env=env(), timeout=60,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def test_a_second_start_shows_the_running_copys_window_and_ends(self):
        p = self.marked()
        p.start()
        self.assertTrue(wait_until(lambda: self.runs(p) == 1, 20), "the command did not run")
        saved = p.read()
        self.assertFalse(p.visible())

        self.assertEqual(self.start_again(p), 0)
        self.assertTrue(wait_until(p.visible, 10), "the running copy did not show its window")
        self.assertTrue(wait_until(lambda: p.probe_out("focus") == str(TEXT1), 10),
                        "the window did not take the keyboard")
        self.assertEqual(p.field_text(TEXT1), "%s mark %s" % (wine_path(PROBE), wine_path(p.marks)))
        self.assertEqual(p.probe_out("forms"), "1")
        self.assertEqual(len(tray_icons()), 1)
        self.assertEqual(self.runs(p), 1, "the second start ran the command")
        self.assertEqual(p.read(), saved)

        # With the window shown, another start brings it forward and still ends; so does one
        # that reaches the folder through a link.
        link = p.folder + ".link"
        os.symlink(p.folder, link)
        self.addCleanup(os.remove, link)
        for folder in (p.folder, link):
            with self.subTest(folder=folder):
                self.assertEqual(self.start_again(p, folder), 0)
                self.assertTrue(p.visible())
                self.assertEqual(p.probe_out("forms"), "1")

    def test_copies_in_two_folders_run_side_by_side(self):
        a, b = self.marked(), self.marked()
        a.start()
        b.start()
        self.assertTrue(wait_until(lambda: self.runs(a) == 1 and self.runs(b) == 1, 20))
        self.assertEqual(a.probe_out("forms"), "2")
        self.assertEqual(len(tray_icons()), 2)
        self.assertTrue(a.running() and b.running())

    def test_a_killed_copy_leaves_its_folder_to_the_next_start(self):
        p = self.marked()
        p.start()
        self.assertTrue(wait_until(lambda: self.runs(p) == 1, 20))
        os.kill(p.proc.pid, signal.SIGKILL)
        p.proc.wait(10)
        self.assertTrue(wait_until(lambda: p.probe_out("forms") == "0", 10))
        p.start()
        self.assertTrue(wait_until(lambda: self.runs(p) == 2, 20), "the next start did not run")
        self.assertTrue(p.running())
        self.assertEqual(p.probe_out("forms"), "1")

    def test_starts_at_the_same_moment_leave_one_copy_and_one_run(self):
        p = self.marked()
        starts = [subprocess.Popen(["wine", p.exe_path], cwd=p.folder, env=env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                  for _ in range(4)]
        self.addCleanup(lambda: [s.kill() for s in starts if s.poll() is None])
        self.assertTrue(wait_until(lambda: sum(s.poll() is not None for s in starts) == 3, 60),
                        "not all but one start ended")
        self.assertEqual([s.returncode for s in starts if s.poll() is not None], [0, 0, 0])
        p.proc = next(s for s in starts if s.poll() is None)
        # The ended starts were answered: the survivor shows its window once it has started.
        self.assertTrue(wait_until(p.visible, 20), "the requests of the other starts were lost")
        self.assertTrue(wait_until(lambda: self.runs(p) >= 1, 10))
        self.assertEqual(self.runs(p), 1)
        self.assertEqual(p.probe_out("forms"), "1")
        self.assertTrue(wait_until(lambda: len(tray_icons()) == 1, 10))

    def test_a_copy_that_does_not_answer_is_reported_and_no_second_copy_starts(self):
        p = self.marked()
        p.start()
        self.assertTrue(wait_until(lambda: self.runs(p) == 1, 20))
        os.kill(p.proc.pid, signal.SIGSTOP)
        self.addCleanup(lambda: p.running() and os.kill(p.proc.pid, signal.SIGCONT))
        second = subprocess.Popen(["wine", p.exe_path], cwd=p.folder, env=env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: second.poll() is None and second.kill())
        text = wait_until(lambda: p.box_text("Vextorin"), 30)
        self.assertEqual(text, "Vextorin is already running in this folder but does not answer.")
        self.assertTrue(p.press("Vextorin", IDOK))
        self.assertEqual(second.wait(10), 1)
        os.kill(p.proc.pid, signal.SIGCONT)
        self.assertEqual(self.runs(p), 1, "the second start ran the command")
        self.assertEqual(p.probe_out("forms"), "1")
        # The first copy goes on: it still answers a start.
        self.assertEqual(self.start_again(p), 0)
        self.assertTrue(wait_until(p.visible, 10))
