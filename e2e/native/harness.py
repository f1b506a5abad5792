"""Drives the native vextorin in a virtual X display: trayer for the XEmbed tray, a private
session bus with our own StatusNotifierWatcher for the StatusNotifierItem path."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("VEXTORIN_NATIVE_BUILD", os.path.join(ROOT, "build", "native"))
ARTIFACTS = os.environ.get("VEXTORIN_ARTIFACTS", os.path.join(ROOT, "build", "e2e-native"))
FORM_TITLE = "Vextorin v1.0 - \u00a9 Vextorin project"
# Offsets in the 417 x 89 settings window at 96 dpi (twips / 15).
TEXT1 = (208, 41)
TEXT2 = (168, 68)
COMMAND1 = (387, 68)
LABEL7 = (320, 9)
IMAGE1 = (406, 11)


def _free_display():
    for n in range(150, 160):
        if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
            return ":%d" % n
    raise RuntimeError("no free display in :150 to :159")


DISPLAY = os.environ.get("VEXTORIN_E2E_DISPLAY") or _free_display()
RUNTIME = tempfile.mkdtemp(prefix="vextorin-native-run-")
os.chmod(RUNTIME, 0o700)


def env(**extra):
    e = dict(os.environ)
    e.update(DISPLAY=DISPLAY, XDG_RUNTIME_DIR=RUNTIME,
             # No session bus unless a test brings its own: Qt then docks in the XEmbed tray.
             DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(RUNTIME, "no-bus"))
    e.update(extra)
    return e


def wait_until(predicate, timeout, interval=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(interval)


def run(*args, **kwargs):
    return subprocess.run([str(a) for a in args], env=kwargs.pop("env", env()), capture_output=True,
                          text=True, **kwargs)


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], env=env(), check=True)


def xtree():
    return run("xwininfo", "-root", "-tree").stdout


def tray_icons():
    """Screen rectangles of our icons docked in trayer."""
    icons = []
    inside = False
    for line in xtree().splitlines():
        if '"panel"' in line:
            inside = True
            continue
        if inside:
            if re.match(r"^\s{5}0x", line):  # the next top-level window
                break
            m = re.search(r'\("vextorin[^"]*" "Vextorin"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)', line)
            if m:
                w, h, x, y = map(int, m.groups())
                icons.append((x, y, w, h))
    return icons


def window_rect(title):
    """(left, top, width, height) of the viewable top-level window with this exact title."""
    for wid in run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).stdout.split():
        out = run("xwininfo", "-id", wid).stdout
        if "IsViewable" not in out:
            continue
        values = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", out)}
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
                values["Height"])
    return None


def box_count(title):
    return len(run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).stdout.split())


def screenshot(name):
    os.makedirs(ARTIFACTS, exist_ok=True)
    path = os.path.join(ARTIFACTS, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env(), stderr=subprocess.DEVNULL)
    return path


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]",
                          "-crop", "1x1+%d+%d" % (x, y), "info:"], capture_output=True, text=True).stdout
    return tuple(int(v) for v in out.split())


class Display:
    """One Xvfb screen and one trayer for the whole run."""

    procs = []

    @classmethod
    def start(cls, tray=True):
        if cls.procs:
            return
        cls.procs.append(subprocess.Popen(
            ["Xvfb", DISPLAY, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        if not wait_until(lambda: run("xdpyinfo").returncode == 0, 10):
            raise RuntimeError("Xvfb did not come up on " + DISPLAY)
        cls.procs.append(subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width",
             "200", "--heighttype", "pixel", "--height", "32", "--transparent", "false",
             "--tint", "0x808080"], env=env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        if not wait_until(lambda: "panel" in xtree(), 10):
            raise RuntimeError("trayer did not come up")

    @classmethod
    def stop(cls):
        for p in reversed(cls.procs):
            p.terminate()
            p.wait(10)
        cls.procs = []
        shutil.rmtree(RUNTIME, ignore_errors=True)


class Bus:
    """A private session bus with our StatusNotifierWatcher on it, as a desktop panel has."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vextorin-bus-")
        self.address = "unix:path=" + os.path.join(self.folder, "bus")
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + self.address],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: os.path.exists(os.path.join(self.folder, "bus")), 10):
            raise RuntimeError("dbus-daemon did not come up")
        self.lines = []
        self.watcher = subprocess.Popen([os.path.join(BUILD, "sni_watcher")], env=self.env(),
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        os.set_blocking(self.watcher.stdout.fileno(), False)
        if not wait_until(lambda: "ready" in self.read_lines(), 10):
            raise RuntimeError("the watcher did not come up")

    def env(self, **extra):
        return env(DBUS_SESSION_BUS_ADDRESS=self.address, **extra)

    def read_lines(self):
        while True:
            line = self.watcher.stdout.readline()
            if not line:
                return self.lines
            self.lines.append(line.strip())

    def registered(self):
        return [l.split(" ", 1)[1] for l in self.read_lines() if l.startswith("registered ")]

    def unregistered(self):
        return [l.split(" ", 1)[1] for l in self.read_lines() if l.startswith("unregistered ")]

    def send(self, item, interface, method, *args):
        service, path = item.split("/", 1)
        return run("dbus-send", "--session", "--print-reply", "--dest=" + service, "/" + path,
                   interface + "." + method, *args, env=self.env())

    def tooltip_title(self, item):
        """The title of the item's ToolTip: (icon name, pixmaps, title, text)."""
        r = self.send(item, "org.freedesktop.DBus.Properties", "Get",
                      "string:org.kde.StatusNotifierItem", "string:ToolTip")
        strings = re.findall(r'string "([^"]*)"', r.stdout)
        return strings[1] if len(strings) >= 2 else None

    def activate(self, item):
        """A desktop that reports the activation without a point."""
        return self.send(item, "org.kde.StatusNotifierItem", "Activate", "int32:0", "int32:0")

    def stop(self):
        for p in (self.watcher, self.daemon):
            p.terminate()
            p.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)


class Program:
    """One run of the native vextorin in its own fresh folder."""

    def __init__(self, test, exe="vextorin", settings=None, extra_env=None):
        self.test = test
        self.folder = tempfile.mkdtemp(prefix="vextorin-native-e2e-")
        self.exe_path = os.path.join(BUILD, exe)
        self.extra_env = extra_env or {}
        if settings is not None:
            with open(self.cfg, "wb") as f:
                f.write(settings)
        self.proc = None

    @property
    def cfg(self):
        return os.path.join(self.folder, "vextorin.cfg")

    def path(self, name):
        return os.path.join(self.folder, name)

    def start(self, bus=None, wait_for_icon=True, close_splash=True):
        icons_before = len(tray_icons())
        e = bus.env(**self.extra_env) if bus else env(**self.extra_env)
        self.proc = subprocess.Popen([self.exe_path], cwd=self.folder, env=e,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if close_splash:
            rect = wait_until(lambda: window_rect("Form2"), 10)
            self.test.assertTrue(rect, "the splash did not appear")
            left, top, w, h = rect
            xdotool("mousemove", left + w // 2, top + h // 2, "click", 1)
        if wait_for_icon and not bus:
            self.test.assertTrue(wait_until(lambda: len(tray_icons()) > icons_before, 10),
                                 "no icon was docked")
        return self

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def rect(self):
        return window_rect(FORM_TITLE)

    def visible(self):
        return self.rect() is not None

    def click(self, offset):
        left, top, _, _ = self.rect()
        xdotool("mousemove", left + offset[0], top + offset[1], "click", 1)

    def enter_text(self, offset, text):
        self.click(offset)
        xdotool("key", "ctrl+a", "BackSpace")
        xdotool("type", "--delay", "10", text)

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

    def read(self, name="vextorin.cfg"):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except OSError:
            return None

    def stop(self):
        if self.running():
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        wait_until(lambda: not tray_icons(), 5)
        shutil.rmtree(self.folder, ignore_errors=True)


class NativeTest(unittest.TestCase):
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
