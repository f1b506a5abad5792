"""One copy per settings folder for the native program: a later start in the folder shows the
running copy's window and ends, in trayer, with no tray at all, and from the desktop's entries."""

import os
import shutil
import signal
import subprocess
import tempfile

from . import harness
from .desktop import Desktop
from .harness import (FORM_TITLE, TEXT1, NativeTest, box_count, env, run, tray_icons, wait_until,
                     window_rect, xdotool)


def marking(p, interval="15"):
    """Gives p a command that appends a line to `marks` in its folder: one line a run."""
    p.marks = p.path("marks")
    with open(p.cfg, "wb") as f:
        f.write(("sh -c 'echo >> \"$0\"' '%s'\n%s\n" % (p.marks, interval)).encode())
    return p


def runs(p):
    return (p.read("marks") or b"").count(b"\n")


def copies():
    """The native programs running on this machine under the suite's runtime folder."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                program = f.read().split(b"\0")[0]
            with open("/proc/%s/environ" % pid, "rb") as f:
                ours = ("XDG_RUNTIME_DIR=" + harness.RUNTIME).encode() in f.read().split(b"\0")
        except OSError:
            continue
        if ours and os.path.basename(program) == b"vextorin":
            found.append(int(pid))
    return found


def start(program, folder, e, *args):
    """A start that is expected to end by itself: its exit code."""
    return subprocess.run([program, *args], cwd=folder, env=e, timeout=30,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


class OneCopyTest(NativeTest):
    def start_again(self, p, folder=None):
        """Another start in p's folder, as a menu entry makes it: its exit code."""
        return start(p.exe_path, folder or p.folder, env())

    def has_keys(self, p):
        return run("xdotool", "getwindowfocus").stdout.strip() == p.window_id()

    def test_a_second_start_shows_the_running_copys_window_and_ends(self):
        p = marking(self.program())
        p.start()
        self.assertTrue(wait_until(lambda: runs(p) == 1, 10), "the command did not run")
        saved = p.read()
        self.assertFalse(p.visible())

        self.assertEqual(self.start_again(p), 0)
        self.assertTrue(wait_until(p.visible, 10), "the running copy did not show its window")
        self.assertTrue(wait_until(lambda: self.has_keys(p), 5), "the window has no keyboard")
        p.assert_field_holds("sh -c 'echo >> \"$0\"' '%s'" % p.marks)
        left, top, w, h = p.rect()
        self.assertLessEqual(abs(left + w / 2 - 512), 1)
        self.assertLessEqual(abs(top + h / 2 - 384), 1)
        self.assertEqual(copies(), [p.proc.pid])
        self.assertEqual(len(tray_icons()), 1)
        self.assertEqual(runs(p), 1, "the second start ran the command")
        self.assertEqual(p.read(), saved)

        # Shown already, or reached through a link: the start still ends in the one copy.
        link = p.folder + ".link"
        os.symlink(p.folder, link)
        self.addCleanup(os.remove, link)
        for folder in (p.folder, link):
            with self.subTest(folder=folder):
                self.assertEqual(self.start_again(p, folder=folder), 0)
                self.assertTrue(p.visible())
                self.assertEqual(copies(), [p.proc.pid])

    def test_copies_in_two_folders_run_side_by_side(self):
        a, b = marking(self.program()), marking(self.program())
        a.start()
        b.start()
        self.assertTrue(wait_until(lambda: runs(a) == 1 and runs(b) == 1, 10))
        self.assertEqual(sorted(copies()), sorted([a.proc.pid, b.proc.pid]))
        self.assertEqual(len(tray_icons()), 2)

    def test_a_killed_copy_leaves_its_folder_to_the_next_start(self):
        p = marking(self.program())
        p.start()
        self.assertTrue(wait_until(lambda: runs(p) == 1, 10))
        p.proc.kill()
        p.proc.wait(10)
        p.start()
        self.assertTrue(wait_until(lambda: runs(p) == 2, 10), "the next start did not run")
        self.assertEqual(copies(), [p.proc.pid])

    def test_starts_at_the_same_moment_leave_one_copy_and_one_run(self):
        p = marking(self.program())
        starts = [subprocess.Popen([p.exe_path], cwd=p.folder, env=env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                  for _ in range(6)]
        self.addCleanup(lambda: [s.kill() for s in starts if s.poll() is None])
        self.assertTrue(wait_until(lambda: sum(s.poll() is not None for s in starts) == 5, 20),
                        "not all but one start ended")
        self.assertEqual([s.returncode for s in starts if s.poll() is not None], [0] * 5)
        p.proc = next(s for s in starts if s.poll() is None)
        # The ended starts were answered: the survivor shows its window once it has started.
        self.assertTrue(wait_until(p.visible, 10), "the requests of the other starts were lost")
        self.assertTrue(wait_until(lambda: runs(p) >= 1, 10))
        self.assertEqual(runs(p), 1)
        self.assertEqual(copies(), [p.proc.pid])
        self.assertEqual(len(tray_icons()), 1)

    def test_a_copy_that_does_not_answer_is_reported_and_no_second_copy_starts(self):
        p = marking(self.program())
        p.start()
        self.assertTrue(wait_until(lambda: runs(p) == 1, 10))
        os.kill(p.proc.pid, signal.SIGSTOP)
        self.addCleanup(lambda: p.running() and os.kill(p.proc.pid, signal.SIGCONT))
        second = subprocess.Popen([p.exe_path], cwd=p.folder, env=env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: second.poll() is None and second.kill())
        self.assertTrue(wait_until(lambda: box_count("Vextorin") == 1, 10), "no box")
        harness.screenshot("native-no-answer-box")
        xdotool("key", "Return")
        self.assertEqual(second.wait(10), 1)
        os.kill(p.proc.pid, signal.SIGCONT)
        self.assertEqual(runs(p), 1, "the second start ran the command")
        self.assertEqual(copies(), [p.proc.pid])
        # The first copy goes on: it answers the next start.
        self.assertEqual(self.start_again(p), 0)
        self.assertTrue(wait_until(p.visible, 10))

    def test_from_the_desktop_two_starts_reach_one_copy_in_the_xdg_folder(self):
        home = tempfile.mkdtemp(prefix="vextorin-desktop-")
        self.addCleanup(shutil.rmtree, home, True)
        config = os.path.join(home, "config")
        here, there = os.path.join(home, "here"), os.path.join(home, "there")
        for folder in (config, here, there):
            os.makedirs(folder)
        e = env(HOME=home, XDG_CONFIG_HOME=config)
        first = subprocess.Popen([os.path.join(harness.BUILD, "vextorin"), "--from-desktop"],
                                 cwd=here, env=e, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: first.poll() is None and first.kill())
        splash = wait_until(lambda: window_rect("Form2"), 10)
        self.assertTrue(splash, "no splash")
        xdotool("mousemove", splash[0] + splash[2] // 2, splash[1] + splash[3] // 2, "click", 1)
        cfg = os.path.join(config, "vextorin", "vextorin.cfg")
        self.assertTrue(wait_until(lambda: os.path.exists(cfg), 10))
        self.assertTrue(wait_until(lambda: len(tray_icons()) == 1, 10))
        self.assertEqual(start(first.args[0], there, e, "--from-desktop"), 0)
        self.assertTrue(wait_until(lambda: window_rect(FORM_TITLE), 10), "no window shown")
        self.assertEqual(copies(), [first.pid])
        self.assertEqual(os.listdir(there), [])


class NoTrayTest(NativeTest):
    """A screen with no tray: the window is the only way to the program."""

    def setUp(self):
        super().setUp()
        self.desktop = Desktop()

    def tearDown(self):
        super().tearDown()
        self.desktop.stop()

    def test_a_second_start_shows_the_hidden_window_of_the_first(self):
        d = self.desktop
        p = marking(self.program())
        p.proc = subprocess.Popen([p.exe_path], cwd=p.folder, env=d.env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rect = wait_until(lambda: d.window_rect(FORM_TITLE), 10)
        self.assertTrue(rect, "with no tray the window did not show")
        d.xdotool("mousemove", rect[0] + TEXT1[0], rect[1] + TEXT1[1], "click", 1)
        d.xdotool("key", "Escape")
        self.assertTrue(wait_until(lambda: not d.window_rect(FORM_TITLE), 5))
        self.assertTrue(wait_until(lambda: runs(p) == 1, 10), "the command did not run")
        self.assertEqual(start(p.exe_path, p.folder, d.env()), 0)
        self.assertTrue(wait_until(lambda: d.window_rect(FORM_TITLE), 10),
                        "the hidden window did not come back")
        d.screenshot("native-no-tray-second-start")
        self.assertEqual(runs(p), 1)
        self.assertTrue(p.running())
