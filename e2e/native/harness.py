"""Drives the native vextorin in a virtual X display: trayer for the XEmbed tray, a private
session bus with our own StatusNotifierWatcher for the StatusNotifierItem path."""

import os
import re
import shutil
import subprocess
import tempfile

from .. import session
from .. import xsession
# The tests take these from here.
pixel, wait_until = xsession.pixel, xsession.wait_until

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(os.environ.get("VEXTORIN_NATIVE_BUILD", os.path.join(ROOT, "build", "native")))
ARTIFACTS = os.environ.get("VEXTORIN_ARTIFACTS", os.path.join(ROOT, "build", "e2e-native"))
FORM_TITLE = "Vextorin v1.0 - \u00a9 Vextorin project"
# Offsets in the 417 x 89 settings window at 96 dpi (twips / 15).
TEXT1 = (208, 41)
TEXT2 = (168, 68)
COMMAND1 = (387, 68)
LABEL7 = (320, 9)
IMAGE1 = (406, 11)


RUNTIME = tempfile.mkdtemp(prefix="vextorin-native-run-")
os.chmod(RUNTIME, 0o700)


def env(**extra):
    e = dict(os.environ)
    e.update(DISPLAY=Display.display or "", XDG_RUNTIME_DIR=RUNTIME,
             # No session bus unless a test brings its own: Qt then docks in the XEmbed tray.
             DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(RUNTIME, "no-bus"))
    e.update(extra)
    return e


def run(*args, **kwargs):
    return subprocess.run([str(a) for a in args], env=kwargs.pop("env", env()), capture_output=True,
                          text=True, **kwargs)


def xdotool(*args):
    xsession.xdotool(env(), *args)


def xtree():
    return xsession.xtree(env())


def tray_icons():
    """Screen rectangles of our icons docked in trayer."""
    return xsession.docked_icons(env(), r'"vextorin[^"]*" "Vextorin"')


def window_rect(title):
    return xsession.window_rect(env(), title)


def box_count(title):
    return len(run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).stdout.split())


def screenshot(name):
    return xsession.screenshot(env(), ARTIFACTS, name)


def settled_screenshot(name, left, top, right, bottom):
    return xsession.settled_screenshot(env(), ARTIFACTS, name, left, top, right, bottom)


def selection(*args):
    """Reads or clears the X primary selection (see selection.cpp)."""
    return run(os.path.join(BUILD, "selection"), *args)


class Display(xsession.Display):
    artifacts = ARTIFACTS
    env = staticmethod(env)

    @classmethod
    def cleanup(cls):
        shutil.rmtree(RUNTIME, ignore_errors=True)


class Bus:
    """A private session bus with our StatusNotifierWatcher on it, as a desktop panel has."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vextorin-bus-")
        self.daemon, self.address = session.session_bus(session.popen_spawn(
            lambda name: os.path.join(ARTIFACTS, "bus-%s.log" % name)), os.path.join(self.folder, "bus"))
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
        session.end_all([self.daemon, self.watcher])
        shutil.rmtree(self.folder, ignore_errors=True)


class Program(xsession.TrayProgram):
    """One run of the native vextorin in its own fresh folder."""

    def __init__(self, test, exe="vextorin", settings=None, extra_env=None):
        super().__init__(test, os.path.join(BUILD, exe), "vextorin-native-e2e-", settings)
        self.extra_env = extra_env or {}

    tray_icons = staticmethod(tray_icons)
    xdotool = staticmethod(xdotool)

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

    def rect(self):
        return window_rect(FORM_TITLE)

    def visible(self):
        return self.rect() is not None

    def click(self, offset):
        left, top, _, _ = self.rect()
        xdotool("mousemove", left + offset[0], top + offset[1], "click", 1)

    def window_id(self):
        found = run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(FORM_TITLE))
        return found.stdout.split()[0] if found.stdout.split() else None

    def enter_text(self, offset, text):
        """Clicks a field and types over its text, as a user would, once the window has the
        keyboard; then reads back what the field holds."""
        self.click(offset)
        self.test.assertTrue(wait_until(lambda: run("xdotool", "getwindowfocus").stdout.strip() ==
                                        self.window_id(), 5), "the click did not give the window the keys")
        xdotool("key", "ctrl+a", "BackSpace")
        xdotool("type", "--delay", "10", text)
        self.assert_field_holds(text)

    def assert_field_holds(self, text):
        """Selects all of the field that has the keys and reads it through the X selection."""
        self.test.assertEqual(selection("clear").returncode, 0, "the selection was not cleared")
        xdotool("key", "ctrl+a")
        self.test.assertTrue(wait_until(lambda: selection("read").stdout == text, 5),
                             "the field holds %r, not %r" % (selection("read").stdout, text))

    def saved(self):
        """What marks one save of the settings from the next: each writes a new file."""
        try:
            st = os.stat(self.cfg)
        except OSError:
            return None
        return st.st_ino, st.st_mtime_ns

    def end(self):
        self.proc.terminate()


class NativeTest(xsession.SuiteTest):
    """Each test gets the shared display and cleans up the programs it started."""

    display = Display
    program_class = Program

    def minute_clock(self):
        """A second program with the 200 ms minute whose command marks each of its minutes, so
        that minutes can be seen to pass for a program beside it that leaves no trace of its
        own (one whose command fails). Started first, so that its splash covers nothing."""
        clock = self.program(exe="vextorin_200ms")
        clock.marks = clock.path("marks")
        with open(clock.cfg, "wb") as f:
            f.write(("sh -c 'echo >> \"$0\"' '%s'\n1\n" % clock.marks).encode())
        clock.start()
        self.assertTrue(wait_until(lambda: clock.read("marks"), 5), "the clock did not start")
        return clock

    def minutes_later(self, clock, count):
        """True once the clock has marked `count` more minutes than it had when asked."""
        target = (clock.read("marks") or b"").count(b"\n") + count
        return wait_until(lambda: (clock.read("marks") or b"").count(b"\n") >= target, 10)


class BusTest(NativeTest):
    """A test with a private session bus and our watcher of its own."""

    def setUp(self):
        super().setUp()
        self.bus = Bus()

    def tearDown(self):
        super().tearDown()
        self.bus.stop()
