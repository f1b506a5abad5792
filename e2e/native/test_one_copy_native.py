"""One copy per settings folder for the native program: a later start in the folder shows the
running copy's window and ends, in trayer, with no tray at all, and from the desktop's entries."""

import os
import shutil
import subprocess
import tempfile

from . import harness
from .desktop import Desktop
from .harness import (FORM_TITLE, TEXT1, NativeTest, box_count, env, run, tray_icons, wait_until,
                     window_rect, xdotool)
from ..one_copy_cases import OneCopyCases


def marking(p, interval="15"):
    """Gives p a command that appends a line to `marks` in its folder: one line a run."""
    p.marks = p.path("marks")
    with open(p.cfg, "wb") as f:
        f.write(("sh -c 'echo >> \"$0\"' '%s'\n%s\n" % (p.marks, interval)).encode())
    return p


def runs(p):
    return (p.read("marks") or b"").count(b"\n")


def folder_id(path):
    st = os.stat(path)
    return st.st_dev, st.st_ino


def copies_in(*folders):
    """The native programs running with one of these folders (by device and inode) as theirs."""
    return copies_of(*map(folder_id, folders))


def copies_of(*ids):
    wanted = set(ids)
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                program = f.read().split(b"\0")[0]
            here = folder_id("/proc/%s/cwd" % pid)
        except OSError:
            continue
        if os.path.basename(program) == b"vextorin" and here in wanted:
            found.append(int(pid))
    return found


def start(program, folder, e, *args):
    """A start that is expected to end by itself: its exit code."""
    return subprocess.run([program, *args], cwd=folder, env=e, timeout=30,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


class OneCopyTest(OneCopyCases, NativeTest):
    SIMULTANEOUS = 10
    START_SECONDS = 1.0

    def marked(self):
        return marking(self.program())

    def runs(self, p):
        return runs(p)

    def launch(self, p, folder=None):
        return subprocess.Popen([p.exe_path], cwd=folder or p.folder, env=env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def copies(self, *ps):
        return len(copies_in(*(p.folder for p in ps)))

    def icons(self):
        return tray_icons()

    def shown(self, p):
        return p.visible()

    def check_shown(self, p):
        self.assertTrue(wait_until(lambda: run("xdotool", "getwindowfocus").stdout.strip() ==
                                   p.window_id(), 5), "the window has no keyboard")
        p.assert_field_holds("sh -c 'echo >> \"$0\"' '%s'" % p.marks)
        left, top, w, h = p.rect()
        self.assertLessEqual(abs(left + w / 2 - 512), 1)
        self.assertLessEqual(abs(top + h / 2 - 384), 1)

    def box_shown(self):
        return box_count("Vextorin") == 1

    def close_box(self):
        harness.screenshot("native-no-answer-box")
        xdotool("key", "Return")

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
        self.assertEqual(copies_in(config + "/vextorin"), [first.pid])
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


class Folder:
    """A settings folder reached step by step from `base`, so that its path may be longer than
    the system lets one path be."""

    def __init__(self, base, parts=()):
        self.base, self.parts = base, list(parts)

    def fd(self):
        fd = os.open(self.base, os.O_RDONLY | os.O_DIRECTORY)
        for part in self.parts:
            inner = os.open(part, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
        return fd

    def make(self):
        os.makedirs(self.base, exist_ok=True)
        fd = os.open(self.base, os.O_RDONLY | os.O_DIRECTORY)
        for part in self.parts:
            try:
                os.mkdir(part, dir_fd=fd)
            except FileExistsError:
                pass
            inner = os.open(part, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
        os.close(fd)
        return self

    def write(self, name, data):
        fd = self.fd()
        try:
            out = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=fd)
            os.write(out, data)
            os.close(out)
        finally:
            os.close(fd)

    def runs(self):
        fd = self.fd()
        try:
            marks = os.open("marks", os.O_RDONLY, dir_fd=fd)
            data = os.read(marks, 1 << 16)
            os.close(marks)
            return data.count(b"\n")
        except OSError:
            return 0
        finally:
            os.close(fd)

    def id(self):
        fd = self.fd()
        try:
            st = os.fstat(fd)
            return st.st_dev, st.st_ino
        finally:
            os.close(fd)

    def mark(self):
        """A command that adds a line to `marks` in the folder it runs in: one line a run."""
        self.write("vextorin.cfg", b"sh -c 'echo >> marks'\n15\n")
        return self

    def start(self, e):
        return subprocess.Popen([os.path.join(harness.BUILD, "vextorin")], cwd=self.base, env=e,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=lambda: [os.chdir(p) for p in self.parts])

    def copies(self):
        return copies_of(self.id())


# Deep enough that the path is over 4,096 bytes: the limit of a path the system takes whole.
DEEP = ["d" * 250] * 17


class FolderCasesTest(NativeTest):
    """Which folders are one folder, and the claim wherever the user's session puts it."""

    def setUp(self):
        super().setUp()
        self.top = tempfile.mkdtemp(prefix="vextorin-folders-")
        self.addCleanup(shutil.rmtree, self.top, True)
        self.home = os.path.join(self.top, "home")
        os.mkdir(self.home)

    def no_runtime(self):
        e = env(HOME=self.home)
        del e["XDG_RUNTIME_DIR"]
        return e

    def others_runtime(self):
        runtime = os.path.join(self.top, "runtime-of-nobody")
        os.mkdir(runtime, 0o700)
        os.chown(runtime, 65534, 65534)
        return env(HOME=self.home, XDG_RUNTIME_DIR=runtime)

    def none_then_runtime(self):
        """A start without the runtime folder (a shell), then one from the desktop."""
        return self.no_runtime(), env(HOME=self.home)

    def long_runtime(self):
        runtime = os.path.join(self.top, "r" * 200)
        os.mkdir(runtime, 0o700)
        return env(HOME=self.home, XDG_RUNTIME_DIR=runtime)

    def bind(self, folder):
        seen = os.path.join(self.here, "bound")
        os.mkdir(seen)
        if subprocess.run(["mount", "--bind", folder.base, seen], stderr=subprocess.DEVNULL).returncode:
            self.skipTest("bind mounts need root")
        self.addCleanup(subprocess.run, ["umount", "-l", seen])
        return Folder(seen)

    def remake(self, folder):
        shutil.rmtree(folder.base)
        return folder.make().mark()

    CASES = [
        # name, env, the first folder, the second (from the first), one copy between them
        ("no runtime folder", no_runtime, lambda t: Folder(t.here + "/a"), lambda t, f: f, True),
        ("a runtime folder of another user", others_runtime, lambda t: Folder(t.here + "/a"),
         lambda t, f: f, True),
        ("one start without a runtime folder, the next with one", none_then_runtime,
         lambda t: Folder(t.here + "/a"), lambda t, f: f, True),
        ("a runtime folder over 108 bytes long", long_runtime, lambda t: Folder(t.here + "/a"),
         lambda t, f: f, True),
        ("a bind mount of the folder", lambda t: env(), lambda t: Folder(t.here + "/a"),
         lambda t, f: t.bind(f), True),
        ("a folder deleted and made again", lambda t: env(), lambda t: Folder(t.here + "/a"),
         lambda t, f: t.remake(f), False),
        ("a path over 4,096 bytes", lambda t: env(), lambda t: Folder(t.here, DEEP + ["a"]),
         lambda t, f: f, True),
        ("two paths over 4,096 bytes", lambda t: env(), lambda t: Folder(t.here, DEEP + ["a"]),
         lambda t, f: Folder(t.here, DEEP + ["b"]).make().mark(), False),
    ]

    def test_folder_cases(self):
        for name, make_env, first_of, second_of, one in self.CASES:
            with self.subTest(name):
                self.here = tempfile.mkdtemp(dir=self.top)
                envs = make_env(self)
                first_env, second_env = envs if isinstance(envs, tuple) else (envs, envs)
                self.check(first_env, first_of(self).make().mark(), second_of, one, second_env)
                if name in ("no runtime folder", "a runtime folder of another user"):
                    # Reached where the user's own files are: the cache folder, made private.
                    cache = os.path.join(self.home, ".cache", "vextorin")
                    self.assertEqual(os.stat(cache).st_mode & 0o777, 0o700)
                    self.assertTrue([n for n in os.listdir(cache) if n.endswith(".socket")])

    def check(self, e, first, second_of, one, second_env):
        s1 = first.start(e)
        self.addCleanup(lambda: s1.poll() is None and (s1.kill(), s1.wait()))
        try:
            self.assertTrue(wait_until(lambda: first.runs() == 1, 10), "the first did not run")
            second = second_of(self, first)
            s2 = second.start(second_env)
            self.addCleanup(lambda: s2.poll() is None and (s2.kill(), s2.wait()))
            if one:
                self.assertEqual(s2.wait(10), 0, "the second start did not hand over")
                self.assertTrue(wait_until(lambda: window_rect(FORM_TITLE), 10),
                                "the running copy did not show its window")
                self.assertEqual(first.runs(), 1)
                self.assertEqual(second.copies(), [s1.pid])
            else:
                self.assertTrue(wait_until(lambda: second.runs() == 1, 10),
                                "the second folder's command did not run")
                self.assertIsNone(s2.poll())
            self.assertIsNone(s1.poll(), "the first copy ended")
        finally:
            for s in (s1, locals().get("s2")):
                if s is not None and s.poll() is None:
                    s.kill()
                    s.wait()
            wait_until(lambda: not window_rect(FORM_TITLE), 5)
