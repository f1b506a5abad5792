"""One copy per settings folder, written once for both programs: a later start in the folder
shows the running copy's window and ends, and a stuck copy never keeps a start waiting.

A program's test class mixes OneCopyCases in and says how its program is driven:
  marked()            a program, not started, whose command adds a line to its marks: one a run
  runs(p)             how many times p's command has run
  launch(p, folder)   a start in folder (p's own by default), as a menu entry makes it: a Popen
  copies(*ps)         how many copies of the program run in these programs' folders
  icons()             the icons docked in the tray
  shown(p)            whether p's settings window is on the screen
  check_shown(p)      what else a shown window must be (the keyboard, the command it holds)
  box_shown()         whether the box for a copy that does not answer is on the screen
  close_box()         presses the box's OK
  SIMULTANEOUS        how many starts are released together
  START_SECONDS       how long the program takes to start and show a box, beyond the hand-over
"""

import os
import signal
import time

from .xsession import wait_until

# The hand-over's one deadline, from the start's first look at the claim to its box.
DEADLINE = 2.0
NO_ANSWER = "Vextorin is already running in this folder but does not answer."


class OneCopyCases:
    def start_again(self, p, folder=None):
        """Another start in p's folder: its exit code."""
        s = self.launch(p, folder)
        try:
            return s.wait(60)
        finally:
            if s.poll() is None:
                s.kill()

    def started(self):
        p = self.marked()
        p.start()
        self.assertTrue(wait_until(lambda: self.runs(p) == 1, 20), "the command did not run")
        return p

    def test_a_second_start_shows_the_running_copys_window_and_ends(self):
        p = self.started()
        saved = p.read()
        self.assertFalse(self.shown(p))

        self.assertEqual(self.start_again(p), 0)
        self.assertTrue(wait_until(lambda: self.shown(p), 10),
                        "the running copy did not show its window")
        self.check_shown(p)
        self.assertEqual(self.copies(p), 1)
        self.assertEqual(len(self.icons()), 1)
        self.assertEqual(self.runs(p), 1, "the second start ran the command")
        self.assertEqual(p.read(), saved)

        # Shown already, or reached through a link: the start still ends in the one copy.
        link = p.folder + ".link"
        os.symlink(p.folder, link)
        self.addCleanup(os.remove, link)
        for folder in (p.folder, link):
            with self.subTest(folder=folder):
                self.assertEqual(self.start_again(p, folder), 0)
                self.assertTrue(self.shown(p))
                self.assertEqual(self.copies(p), 1)

    def test_copies_in_two_folders_run_side_by_side(self):
        a, b = self.marked(), self.marked()
        a.start()
        b.start()
        self.assertTrue(wait_until(lambda: self.runs(a) == 1 and self.runs(b) == 1, 20))
        self.assertEqual(self.copies(a, b), 2)
        self.assertEqual(len(self.icons()), 2)

    def test_a_killed_copy_leaves_its_folder_to_the_next_start(self):
        p = self.started()
        os.kill(p.proc.pid, signal.SIGKILL)
        p.proc.wait(10)
        self.assertTrue(wait_until(lambda: self.copies(p) == 0, 10))
        p.start()
        self.assertTrue(wait_until(lambda: self.runs(p) == 2, 20), "the next start did not run")
        self.assertTrue(p.running())
        self.assertEqual(self.copies(p), 1)

    def test_starts_at_the_same_moment_leave_one_copy_and_one_run(self):
        p = self.marked()
        starts = [self.launch(p) for _ in range(self.SIMULTANEOUS)]
        self.addCleanup(lambda: [s.kill() for s in starts if s.poll() is None])
        ended = self.SIMULTANEOUS - 1
        self.assertTrue(wait_until(lambda: sum(s.poll() is not None for s in starts) == ended,
                                   60), "not all but one start ended")
        self.assertEqual([s.returncode for s in starts if s.poll() is not None], [0] * ended)
        p.proc = next(s for s in starts if s.poll() is None)
        # The ended starts were answered: the survivor shows its window once it has started.
        self.assertTrue(wait_until(lambda: self.shown(p), 20),
                        "the requests of the other starts were lost")
        self.assertTrue(wait_until(lambda: self.runs(p) >= 1, 10))
        self.assertEqual(self.runs(p), 1)
        self.assertEqual(self.copies(p), 1)
        self.assertTrue(wait_until(lambda: len(self.icons()) == 1, 10))

    def test_a_stuck_copy_keeps_no_start_waiting_and_shows_nothing_for_them_later(self):
        p = self.started()
        os.kill(p.proc.pid, signal.SIGSTOP)
        self.addCleanup(lambda: p.running() and os.kill(p.proc.pid, signal.SIGCONT))
        # Three starts in a row, each told within its time, as a user trying again is.
        for n in range(3):
            with self.subTest(start=n):
                began = time.monotonic()
                s = self.launch(p)
                self.addCleanup(lambda s=s: s.poll() is None and s.kill())
                boxed = wait_until(self.box_shown, DEADLINE + self.START_SECONDS + 5, 0.05)
                took = time.monotonic() - began
                self.assertTrue(boxed, "no box %.1f s after start %d" % (took, n))
                self.assertLessEqual(took, DEADLINE + self.START_SECONDS,
                                     "start %d took %.1f s to say so" % (n, took))
                self.close_box()
                self.assertEqual(s.wait(10), 1)
        self.assertEqual(self.runs(p), 1, "a start ran the command")
        self.assertEqual(self.copies(p), 1)

        # Continued, the copy catches up with what was asked of it while it stood still, and
        # shows nothing for starts that were told it does not answer.
        os.kill(p.proc.pid, signal.SIGCONT)
        time.sleep(1.5)
        self.assertFalse(self.shown(p), "the copy showed its window for starts that gave up")
        # It goes on: the next start hands over to it.
        self.assertEqual(self.start_again(p), 0)
        self.assertTrue(wait_until(lambda: self.shown(p), 10))
        self.assertEqual(self.runs(p), 1)
