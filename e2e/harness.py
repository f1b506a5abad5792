"""Drives the real vextorin.exe under Wine in a virtual X display with a tray host."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("VEXTORIN_BUILD", os.path.join(ROOT, "build", "win"))
ARTIFACTS = os.environ.get("VEXTORIN_ARTIFACTS", os.path.join(ROOT, "build", "e2e-artifacts"))
PREFIX = os.environ.get("WINEPREFIX", os.path.join(ROOT, "build", "wineprefix"))
def _free_display():
    for n in range(90, 141):
        if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
            return ":%d" % n
    return ":141"


DISPLAY = os.environ.get("VEXTORIN_E2E_DISPLAY") or _free_display()
PROBE = os.path.join(BUILD, "probe.exe")

TEXT1, TEXT2, COMMAND1 = 101, 102, 103
IDOK, IDYES, IDNO = 1, 6, 7


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def env():
    e = dict(os.environ)
    e.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
             DISPLAY=DISPLAY)
    return e


def wait_until(predicate, timeout, interval=0.1):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(interval)


# The window names faces that Windows has and Wine does not: the closest free faces stand in
# for them (Wine's own fonts bring "MS Sans Serif"). Value: the face asked for; data: the face
# used.
FONT_REPLACEMENTS = {"MS Serif": "Liberation Serif", "Comic Sans MS": "Comic Neue"}


def map_fonts():
    marker = os.path.join(PREFIX, ".vextorin-fonts")
    if os.path.exists(marker):
        return
    quiet = dict(env=env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    for face, free in FONT_REPLACEMENTS.items():
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\Fonts\\Replacements",
                        "/v", face, "/d", free, "/f"], check=True, **quiet)
    subprocess.run(["wineserver", "-w"], **quiet)
    open(marker, "w").close()


def prepare_prefix():
    marker = os.path.join(PREFIX, ".vextorin-ready")
    if os.path.exists(marker):
        map_fonts()
        return
    quiet = dict(env=env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    if subprocess.run(["wineboot", "-i"], **quiet).returncode != 0:
        raise RuntimeError("wineboot could not make the Wine prefix in " + PREFIX)
    # Without a window manager, Wine would wait two seconds for every managed window to go.
    subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                    "/d", "N", "/f"], **quiet)
    subprocess.run(["wineserver", "-w"], **quiet)
    open(marker, "w").close()
    map_fonts()


class Display:
    """One Xvfb screen and one trayer for the whole run."""

    procs = []

    @classmethod
    def start(cls):
        if cls.procs:
            return
        os.makedirs(ARTIFACTS, exist_ok=True)
        subprocess.run(["wineserver", "-k"], env=env(), stderr=subprocess.DEVNULL)
        with cls.log("xvfb") as log:
            xvfb = subprocess.Popen(
                ["Xvfb", DISPLAY, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=log)
        cls.procs.append(xvfb)
        if not wait_until(lambda: xvfb.poll() is not None or subprocess.run(
                ["xdpyinfo"], env=env(), stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode == 0, 10) or xvfb.poll() is not None:
            cls.fail_start("Xvfb did not come up on display %s" % DISPLAY, xvfb, "xvfb")
        with cls.log("trayer") as log:
            trayer = subprocess.Popen(
                ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                 "--width", "200", "--heighttype", "pixel", "--height", "32", "--transparent",
                 "false", "--tint", "0x808080"], env=env(), stdout=subprocess.DEVNULL, stderr=log)
        cls.procs.append(trayer)
        if not wait_until(lambda: trayer.poll() is not None or "panel" in xtree(), 10) or \
                trayer.poll() is not None:
            cls.fail_start("the tray host (trayer) did not come up on display %s" % DISPLAY, trayer,
                           "trayer")
        prepare_prefix()
        # The first Wine program of a session brings up the wineserver and the shell: slow.
        subprocess.run(["wine", PROBE, "form"], env=env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)

    @staticmethod
    def log(name):
        return open(os.path.join(ARTIFACTS, name + ".log"), "wb")

    @classmethod
    def fail_start(cls, what, proc, name):
        """Stops what was started and says which part of the display did not come up, and why."""
        ended = proc.poll()
        cls.stop()
        with open(os.path.join(ARTIFACTS, name + ".log"), "rb") as f:
            said = f.read()[-2000:].decode(errors="replace").strip()
        state = ("it ended with exit code %s" % ended if ended is not None
                 else "it did not answer within 10 s")
        raise RuntimeError("%s; %s. It said: %s" % (what, state, said or "nothing"))

    @classmethod
    def stop(cls):
        subprocess.run(["wineserver", "-k"], env=env(), stderr=subprocess.DEVNULL)
        for p in reversed(cls.procs):
            p.terminate()
            p.wait(10)
        cls.procs = []


def xtree():
    return subprocess.run(["xwininfo", "-root", "-tree"], env=env(), capture_output=True,
                          text=True).stdout


def tray_icons():
    """Screen rectangles of the icons docked in the tray host."""
    icons = []
    lines = xtree().splitlines()
    inside = False
    for line in lines:
        if '"panel"' in line:
            inside = True
            continue
        if inside:
            if re.match(r"^\s{5}0x", line):  # the next top-level window
                break
            m = re.search(r'\("explorer\.exe" "explorer\.exe"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)', line)
            if m:
                w, h, x, y = map(int, m.groups())
                icons.append((x, y, w, h))
    return icons


def x_viewable(title):
    """True once the X server shows the window: Wine may report it visible a moment earlier."""
    out = subprocess.run(["xwininfo", "-name", title], env=env(), capture_output=True,
                         text=True).stdout
    return "IsViewable" in out


def screenshot(name):
    path = os.path.join(ARTIFACTS, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env(), stderr=subprocess.DEVNULL)
    return path


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]",
                          "-crop", "1x1+%d+%d" % (x, y), "info:"], capture_output=True,
                         text=True).stdout
    return tuple(int(v) for v in out.split())


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], env=env(), check=True)


class Program:
    """One run of vextorin.exe in its own fresh folder."""

    def __init__(self, test, exe="vextorin.exe", settings=None):
        self.test = test
        self.folder = tempfile.mkdtemp(prefix="vextorin-e2e-")
        self.exe_path = os.path.join(BUILD, exe)
        if settings is not None:
            with open(self.cfg, "wb") as f:
                f.write(settings)
        self.proc = None

    @property
    def cfg(self):
        return os.path.join(self.folder, "vextorin.cfg")

    def path(self, name):
        return os.path.join(self.folder, name)

    def start(self, wait_for_icon=True, close_splash=True):
        icons_before = len(tray_icons())
        self.proc = subprocess.Popen(["wine", self.exe_path], cwd=self.folder, env=env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if close_splash:
            rect = wait_until(self.splash_rect, 30)
            self.test.assertTrue(rect, "the splash did not appear")
            wait_until(lambda: x_viewable("Form2"), 5)
            left, top, right, bottom, _ = rect
            xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", 1)
        if wait_for_icon:
            self.test.assertTrue(wait_until(lambda: len(tray_icons()) > icons_before, 30),
                                 "no icon was docked")
        return self

    def splash_rect(self):
        r = self.probe("splashrect")
        if r.returncode != 0:
            return None
        values = tuple(int(v) for v in r.stdout.split())
        return values if values[4] else None

    def probe(self, *args, timeout=60):
        return subprocess.run(["wine", PROBE, *map(str, args)], cwd=self.folder, env=env(),
                              capture_output=True, text=True, timeout=timeout)

    def probe_out(self, *args):
        r = self.probe(*args)
        return r.stdout.strip() if r.returncode == 0 else None

    def field_text(self, control):
        """A control's text as it stands, leading and trailing spaces included."""
        r = self.probe("text", control)
        return r.stdout.rstrip("\r\n") if r.returncode == 0 else None

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def visible(self):
        return self.probe_out("visible") == "1"

    def box_text(self, title):
        return self.probe_out("box", title)

    def box_count(self, title):
        return int(self.probe_out("boxes", title) or 0)

    def press(self, title, button):
        return self.probe("press", title, button).returncode == 0

    def control_center(self, control):
        left, top, right, bottom = map(int, self.probe_out("rect", control).split())
        return (left + right) // 2, (top + bottom) // 2

    def click_control(self, control):
        x, y = self.control_center(control)
        xdotool("mousemove", x, y, "click", 1)

    def enter_text(self, control, text):
        """Clicks a field and types over its text, as a user would, until the field shows it.

        Under Xvfb a key now and then reaches the window late or not at all; one more try keeps
        that from passing for a fault of the program, and a field that never shows the text fails.
        """
        for attempt in range(2):
            self.click_control(control)
            xdotool("key", "ctrl+a", "BackSpace")
            xdotool("type", "--delay", "20", text)
            if wait_until(lambda: self.field_text(control) == text, 5):
                return
            print("retyping: the field read %r" % self.field_text(control), file=sys.stderr)
        self.test.fail("the field reads %r after typing %r" % (self.field_text(control), text))

    def icon(self):
        icons = tray_icons()
        self.test.assertTrue(icons, "no docked icon")
        return icons[-1]

    def click_icon(self):
        x, y, w, h = self.icon()
        xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)

    def reveal(self):
        self.click_icon()
        self.test.assertTrue(wait_until(self.visible, 10), "the window did not appear")

    def read_cfg(self):
        try:
            with open(self.cfg, "rb") as f:
                return f.read()
        except OSError:
            return None

    def stop(self):
        if self.running():
            self.probe("close")
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        wait_until(lambda: not tray_icons(), 5)
        shutil.rmtree(self.folder, ignore_errors=True)


class E2ETest(unittest.TestCase):
    """Each test gets the shared display and cleans up the programs it started."""

    @classmethod
    def setUpClass(cls):
        Display.start()

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()

    def program(self, **kwargs):
        p = Program(self, **kwargs)
        self.programs.append(p)
        return p

    def marking_program(self, exe):
        """A program whose command, run every minute, appends a line to marks.txt."""
        p = self.program(exe=exe)
        marks = p.path("marks.txt")
        with open(p.cfg, "wb") as f:
            f.write(("%s mark %s\r\n1\r\n" % (wine_path(PROBE), wine_path(marks))).encode())
        return p, marks
