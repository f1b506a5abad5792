"""What the Wine suite and the native suite share: one Xvfb screen with trayer, the icons it
docks, screenshots, and the run of a suite. Each harness binds these to its own environment."""

import glob
import importlib
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from . import picture_files, session
from .session import end_all, wait_until  # noqa: F401 (the harnesses take them from here)

# Two clicks on one icon closer than this are a double click (Wine's time is 500 ms, Qt's
# 400), which the programs ignore: a test's next click on the rocket waits it out, as a hand's would.
DOUBLE_CLICK = 0.6


def wait_out_double_click(last_click):
    """Returns once a click where the last one was (at time.monotonic() last_click) is a click."""
    time.sleep(max(0.0, last_click + DOUBLE_CLICK - time.monotonic()))


class Stopped(Exception):
    """A benchmark step that did not happen: the run ends with this, never with a figure."""


def must(value, what):
    """The value of a wait or a step that a measurement depends on, or Stopped saying what failed."""
    if not value:
        raise Stopped(what)
    return value


def xtree(env):
    return subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                          text=True).stdout


def docked_icon_windows(env, owner):
    """The icons in trayer whose X class is (owner, owner's class): {X window: screen rectangle},
    in the panel's order."""
    pattern = re.compile(r'^\s*(0x[0-9a-f]+) .*\(%s\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)'
                         % owner)
    icons = {}
    inside = False
    for line in xtree(env).splitlines():
        if '"panel"' in line:
            inside = True
            continue
        if inside:
            if re.match(r"^\s{5}0x", line):  # the next top-level window
                break
            m = pattern.search(line)
            if m:
                w, h, x, y = map(int, m.groups()[1:])
                icons[m.group(1)] = (x, y, w, h)
    return icons


def docked_icons(env, owner):
    """Screen rectangles of the icons in trayer whose X class is (owner, owner's class)."""
    return list(docked_icon_windows(env, owner).values())


def window_rect(env, title):
    """(left, top, width, height) of the viewable top-level window with this exact title."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                           env=env, capture_output=True, text=True).stdout
    for wid in found.split():
        out = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True).stdout
        if "IsViewable" not in out:
            continue
        values = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", out)}
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
                values["Height"])
    return None


def screenshot(env, folder, name):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env, stderr=subprocess.DEVNULL)
    return path


def settled_screenshot(env, folder, name, left, top, right, bottom):
    """That part of the screen once two screenshots in a row agree on it, so that a window that
    was just shown is read when painted; the whole screen is kept under `name`. None if the
    part never settles."""
    return picture_files.settled(lambda _: screenshot(env, folder, name), left, top, right, bottom)


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]",
                          "-crop", "1x1+%d+%d" % (x, y), "info:"], capture_output=True,
                         text=True).stdout
    return tuple(int(v) for v in out.split())


def xdotool(env, *args):
    subprocess.run(["xdotool", *map(str, args)], env=env, check=True)


def bind_keys(env, characters):
    """Gives each of these characters a spare keycode of its own on the display.

    Left to itself, xdotool types a character the keyboard lacks by binding it to a scratch
    keycode, sending the key and unbinding it at once. Wine turns the key into a character
    only later, and then found the key holding the next character or none: under load, one of
    two CJK characters typed was lost in half the runs. Keys bound before Wine starts are in
    its keymap from the first; bound later, the first change of the keymap was missed too."""
    keymap = subprocess.run(["xmodmap", "-pke"], env=env, capture_output=True, text=True,
                            check=True).stdout
    # The lowest spare keycodes above the first: Wine makes no character of the highest (248).
    spare = [int(m) for m in re.findall(r"^keycode\s+(\d+) =\s*$", keymap, re.M) if int(m) > 8]
    if len(spare) < len(characters):
        raise RuntimeError("not enough spare keycodes for %r" % characters)
    lines = ["keycode %d = U%04X" % (code, ord(c)) for code, c in zip(spare, characters)]
    subprocess.run(["xmodmap", "-"], env=env, input="\n".join(lines) + "\n", text=True, check=True)


class Display:
    """One Xvfb screen and one trayer for the whole run. A harness subclasses it with its
    environment and artifacts folder, and whatever it needs before and after; the display is
    the one given (given_display), or the first free one once started."""

    given_display = os.environ.get("VEXTORIN_E2E_DISPLAY") or None
    display = given_display
    artifacts = None
    procs = []

    @staticmethod
    def env():
        raise NotImplementedError

    @classmethod
    def before(cls):
        pass

    @classmethod
    def after(cls):
        pass

    @classmethod
    def cleanup(cls):
        pass

    @classmethod
    def start(cls):
        if cls.procs:
            return
        cls.procs = []
        os.makedirs(cls.artifacts, exist_ok=True)
        cls.before()
        try:
            xvfb, cls.display = session.xvfb(
                session.popen_spawn(lambda name: os.path.join(cls.artifacts, name + ".log")),
                number=cls.given_display)
        except RuntimeError as e:
            cls.stop()
            raise RuntimeError("%s; see %s" % (e, os.path.join(cls.artifacts, "xvfb.log")))
        cls.procs.append(xvfb)
        with cls.log("trayer") as log:
            trayer = subprocess.Popen(
                ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                 "--width", "200", "--heighttype", "pixel", "--height", "32", "--transparent",
                 "false", "--tint", "0x808080"], env=cls.env(), stdout=subprocess.DEVNULL, stderr=log)
        cls.procs.append(trayer)
        if not wait_until(lambda: trayer.poll() is not None or '"panel"' in xtree(cls.env()), 10) or \
                trayer.poll() is not None:
            cls.fail_start("the tray host (trayer) did not come up on display %s" % cls.display,
                           trayer, "trayer")
        cls.after()

    @classmethod
    def log(cls, name):
        return open(os.path.join(cls.artifacts, name + ".log"), "wb")

    @classmethod
    def fail_start(cls, what, proc, name):
        """Stops what was started and says which part of the display did not come up, and why."""
        ended = proc.poll()
        cls.stop()
        with open(os.path.join(cls.artifacts, name + ".log"), "rb") as f:
            said = f.read()[-2000:].decode(errors="replace").strip()
        state = ("it ended with exit code %s" % ended if ended is not None
                 else "it did not answer within 10 s")
        raise RuntimeError("%s; %s. It said: %s" % (what, state, said or "nothing"))

    @classmethod
    def stop(cls):
        cls.cleanup()
        end_all(cls.procs)
        cls.procs = []
        cls.display = cls.given_display


class TrayProgram:
    """What a run of either program does with its folder and its icon. A harness's Program
    adds how it starts, how it is asked to end (end()) and how its window is seen (visible())."""

    def __init__(self, test, exe_path, prefix, settings=None):
        self.test = test
        self.folder = tempfile.mkdtemp(prefix=prefix)
        self.exe_path = exe_path
        if settings is not None:
            with open(self.cfg, "wb") as f:
                f.write(settings)
        self.proc = None

    @property
    def cfg(self):
        return os.path.join(self.folder, "vextorin.cfg")

    def path(self, name):
        return os.path.join(self.folder, name)

    def read(self, name="vextorin.cfg"):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except OSError:
            return None

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def tray_icons(self):
        raise NotImplementedError

    def icon(self):
        icons = self.tray_icons()
        self.test.assertTrue(icons, "no docked icon")
        return icons[-1]

    def click_icon(self):
        wait_out_double_click(getattr(self, "icon_clicked", 0.0))
        x, y, w, h = self.icon()
        self.xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)
        self.icon_clicked = time.monotonic()

    def reveal(self):
        self.click_icon()
        self.test.assertTrue(wait_until(self.visible, 10), "the window did not appear")

    def stop(self):
        if self.running():
            # Asked its own way first (a Windows program closes its window), and given time.
            self.end()
            try:
                self.proc.wait(session.GRACE)
            except subprocess.TimeoutExpired:
                pass
        if self.proc is not None:
            end_all([self.proc])
        wait_until(lambda: not self.tray_icons(), 5)
        shutil.rmtree(self.folder, ignore_errors=True)


class SuiteTest(unittest.TestCase):
    """Each test gets the shared display and cleans up the programs it started."""

    display = Display
    program_class = None

    @classmethod
    def setUpClass(cls):
        cls.display.start()

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()

    def program(self, **kwargs):
        p = self.program_class(self, **kwargs)
        self.programs.append(p)
        return p


def load_suite(package, pattern="test_*.py"):
    """The tests of the modules of this package (not of the packages under it) whose file
    names match pattern, in the order of their names."""
    folder = os.path.dirname(importlib.import_module(package).__file__)
    names = sorted(os.path.basename(p)[:-3] for p in glob.glob(os.path.join(folder, pattern)))
    return unittest.defaultTestLoader.loadTestsFromNames(["%s.%s" % (package, n) for n in names])


def run_suite(label, package, display, pattern, names=()):
    """Runs the tests of package (those named, as module.Class.test, when any are) and closes
    with one 'label: N passed, N failed' line."""
    if names:
        suite = unittest.defaultTestLoader.loadTestsFromNames(["%s.%s" % (package, n) for n in names])
    else:
        suite = load_suite(package, pattern)
    try:
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        display.stop()
    # Subtests report one failure each; count the tests they belong to. A class whose set-up
    # failed ran none of its tests and counts once.
    owners = [getattr(test, "test_case", test) for test, _ in result.failures + result.errors]
    failed = {id(t) for t in owners if isinstance(t, unittest.TestCase)}
    not_run = sum(1 for t in owners if not isinstance(t, unittest.TestCase))
    # A case a desktop cannot run (no tray there, say) is skipped there, and counted apart.
    skipped = len(result.skipped)
    print("%s: %d passed, %d failed, %d skipped" % (label, result.testsRun - len(failed) - skipped,
                                                   len(failed) + not_run, skipped))
    if not result.testsRun:
        print("%s: no test matched %s" % (label, ", ".join(names) or pattern))
        return 1
    return 0 if result.wasSuccessful() else 1
