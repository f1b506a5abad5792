"""One copy per settings folder for vextorin.exe under Wine: the cases of one_copy_cases."""

import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from .harness import (BUILD, E2ETest, IDOK, PROBE, TEXT1, env, tray_icons, wait_until, wine_path)
from .one_copy_cases import NO_ANSWER, OneCopyCases

CHECK = os.path.join(BUILD, "instance_check.exe")


def desktop_processes():
    """The processes of this suite's Wine desktop (explorer.exe), in its own prefix."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read()
            with open("/proc/%s/environ" % pid, "rb") as f:
                ours = ("WINEPREFIX=" + env()["WINEPREFIX"]).encode() in f.read().split(b"\0")
        except OSError:
            continue
        if ours and b"explorer.exe" in command:
            found.append(int(pid))
    return found


class OneCopyTest(OneCopyCases, E2ETest):
    SIMULTANEOUS = 6
    # Wine brings a process up in about a second; the box's probe takes a moment more.
    START_SECONDS = 2.5

    def marked(self):
        p = self.program()
        p.marks = p.path("marks.txt")
        with open(p.cfg, "wb") as f:
            f.write(("%s mark %s\r\n15\r\n" % (wine_path(PROBE), wine_path(p.marks))).encode())
        return p

    def runs(self, p):
        return (p.read("marks.txt") or b"").count(b"\r\n")

    def launch(self, p, folder=None):
        return subprocess.Popen(["wine", p.exe_path], cwd=folder or p.folder, env=env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def copies(self, *ps):
        # The settings windows in the session, which runs only this test's programs.
        return int(ps[0].probe_out("forms") or 0)

    def icons(self):
        return tray_icons()

    def shown(self, p):
        return p.visible()

    def check_shown(self, p):
        self.assertTrue(wait_until(lambda: p.probe_out("focus") == str(TEXT1), 10),
                        "the window did not take the keyboard")
        self.assertEqual(p.field_text(TEXT1), "%s mark %s" % (wine_path(PROBE), wine_path(p.marks)))

    def box_shown(self):
        return self.programs[-1].box_text("Vextorin") == NO_ANSWER

    def close_box(self):
        self.assertTrue(self.programs[-1].press("Vextorin", IDOK))


class InstanceWinTest(E2ETest):
    """The Windows claim and channel between real processes (instance_check.exe): a holder
    stopped as a hung copy is, and starts made in its folder."""

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="vextorin-instance-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.said = []

    def hold(self):
        holder = subprocess.Popen(["wine", CHECK, "hold"], cwd=self.folder, env=env(),
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

        def end():
            if holder.poll() is None:
                os.kill(holder.pid, signal.SIGCONT)
                holder.kill()
                holder.wait(10)
        self.addCleanup(end)
        self.assertEqual(holder.stdout.readline().strip(), "ready")
        # Each "shown" comes with the holder's handles and memory in kB.
        threading.Thread(target=lambda: [self.said.append(line.strip()) for line in holder.stdout],
                         daemon=True).start()
        return holder

    def start(self):
        """A start's hand-over in the folder: how it ended, and in how many milliseconds."""
        out = subprocess.run(["wine", CHECK, "start"], cwd=self.folder, env=env(), timeout=60,
                             capture_output=True, text=True).stdout.split()
        return out[0], int(out[1])

    def test_a_stopped_holder_lets_every_start_end_by_its_deadline_and_woken_shows_for_none(self):
        holder = self.hold()
        os.kill(holder.pid, signal.SIGSTOP)
        for n in range(5):
            with self.subTest(start=n):
                said, ms = self.start()
                self.assertEqual(said, "no-answer")
                self.assertGreaterEqual(ms, 1950)
                self.assertLessEqual(ms, 2400)
        os.kill(holder.pid, signal.SIGCONT)
        # Continued, it answers the next start; what it says by then shows what it did before.
        said, ms = self.start()
        self.assertEqual(said, "handed-over")
        self.assertLessEqual(ms, 1000)
        self.assertTrue(wait_until(lambda: self.said, 10), "the holder did not show its window")
        time.sleep(1)
        self.assertEqual(len(self.said), 1, "shown for starts that had given up")

    def test_a_start_waiting_when_the_holder_wakes_is_answered(self):
        holder = self.hold()
        os.kill(holder.pid, signal.SIGSTOP)
        threading.Timer(0.7, lambda: os.kill(holder.pid, signal.SIGCONT)).start()
        said, ms = self.start()
        self.assertEqual(said, "handed-over")
        self.assertLessEqual(ms, 1800)
        self.assertTrue(wait_until(lambda: len(self.said) == 1, 10))

    def test_a_flood_of_requests_leaves_the_holder_flat_and_a_start_handed_over(self):
        self.hold()
        self.assertEqual(self.start()[0], "handed-over")
        self.assertTrue(wait_until(lambda: self.said, 10))
        before = int(self.said[0].split()[2])
        # Ten thousand requests, each given up a millisecond after it was made.
        out = subprocess.run(["wine", CHECK, "flood", "10000"], cwd=self.folder, env=env(),
                             timeout=300, capture_output=True, text=True).stdout
        self.assertGreater(int(out), 0, "no request was answered")
        time.sleep(1)
        count = len(self.said)
        said, ms = self.start()
        self.assertEqual(said, "handed-over")
        self.assertLessEqual(ms, 1000)
        self.assertTrue(wait_until(lambda: len(self.said) > count, 10))
        # Wine counts no handles (GetProcessHandleCount says 0): the memory tells a leak.
        after = int(self.said[-1].split()[2])
        self.assertLessEqual(after - before, 1024, "kB grown")

    def test_ten_starts_while_the_desktop_is_slow_leave_one_copy_that_answers(self):
        # A process's first window waits for Wine's desktop process, for seconds at times while
        # it starts again; here it is held still for four. Ten starts released then once left a
        # holder whose channel came after every other start had given up, and nine boxes.
        self.assertTrue(wait_until(desktop_processes, 30), "no Wine desktop process")
        desktop = desktop_processes()
        starts = [subprocess.Popen(["wine", CHECK, "copy"], cwd=self.folder, env=env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                  for _ in range(10)]
        self.addCleanup(lambda: [p.kill() for p in starts if p.poll() is None])
        for pid in desktop:
            os.kill(pid, signal.SIGSTOP)
        try:
            time.sleep(4)
        finally:
            for pid in desktop:
                os.kill(pid, signal.SIGCONT)
        self.assertTrue(wait_until(lambda: sum(p.poll() is not None for p in starts) == 9, 30),
                        "not all but one start ended")
        self.assertEqual([p.returncode for p in starts if p.poll() is not None], [0] * 9)
        self.assertEqual(len(self.channels()), 1)
        said, _ = self.start()
        self.assertEqual(said, "handed-over")

    def channels(self):
        return subprocess.run(["wine", CHECK, "channels"], env=env(), capture_output=True,
                              text=True, timeout=60).stdout.split()
