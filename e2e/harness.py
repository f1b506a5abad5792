"""Drives the real vextorin.exe under Wine in a virtual X display with a tray host."""

import os
import subprocess

from . import xsession
# The tests take these from here.
pixel, wait_until = xsession.pixel, xsession.wait_until

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("VEXTORIN_BUILD", os.path.join(ROOT, "build", "win"))
ARTIFACTS = os.environ.get("VEXTORIN_ARTIFACTS", os.path.join(ROOT, "build", "e2e-artifacts"))
PREFIX = os.environ.get("WINEPREFIX", os.path.join(ROOT, "build", "wineprefix"))


PROBE = os.path.join(BUILD, "probe.exe")
FORM_TITLE = "Vextorin v1.0 - \u00a9 Vextorin project"
# Characters beyond ASCII that the tests type: they get keys of their own before Wine starts.
KEYS_BEYOND_ASCII = "\u65e5\u672c"

TEXT1, TEXT2, COMMAND1 = 101, 102, 103
IDOK, IDYES, IDNO = 1, 6, 7
# The tray icon's notification comes as WM_MOUSEMOVE with the mouse message as its argument.
WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_TIMER = 0x200, 0x201, 0x113


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def env():
    e = dict(os.environ)
    e.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
             DISPLAY=Display.display or "")
    return e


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


class Display(xsession.Display):
    artifacts = ARTIFACTS
    env = staticmethod(env)

    @classmethod
    def before(cls):
        subprocess.run(["wineserver", "-k"], env=env(), stderr=subprocess.DEVNULL)

    @classmethod
    def after(cls):
        xsession.bind_keys(env(), KEYS_BEYOND_ASCII)
        prepare_prefix()
        # The first Wine program of a session brings up the wineserver and the shell: slow.
        subprocess.run(["wine", PROBE, "form"], env=env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)

    @classmethod
    def cleanup(cls):
        subprocess.run(["wineserver", "-k"], env=env(), stderr=subprocess.DEVNULL)


def xtree():
    return xsession.xtree(env())


def tray_icon_windows():
    """The icons docked in the tray host: {X window: screen rectangle}."""
    return xsession.docked_icon_windows(env(), r'"explorer\.exe" "explorer\.exe"')


def tray_icons():
    """Screen rectangles of the icons docked in the tray host."""
    return list(tray_icon_windows().values())


def x_viewable(title):
    """True once the X server shows the window: Wine may report it visible a moment earlier."""
    out = subprocess.run(["xwininfo", "-name", title], env=env(), capture_output=True,
                         text=True).stdout
    return "IsViewable" in out


def screenshot(name):
    return xsession.screenshot(env(), ARTIFACTS, name)


def settled_screenshot(name, left, top, right, bottom):
    return xsession.settled_screenshot(env(), ARTIFACTS, name, left, top, right, bottom)


def xdotool(*args):
    xsession.xdotool(env(), *args)


class Program(xsession.TrayProgram):
    """One run of vextorin.exe in its own fresh folder."""

    def __init__(self, test, exe="vextorin.exe", settings=None):
        super().__init__(test, os.path.join(BUILD, exe), "vextorin-e2e-", settings)
        # Wine's trace of the program's messages, when asked for: beside the folder, not in it.
        self.messages = self.folder + ".messages"

    tray_icons = staticmethod(tray_icons)
    xdotool = staticmethod(xdotool)

    def start(self, wait_for_icon=True, close_splash=True, count_minutes=False):
        """count_minutes: Wine traces the program's messages, so that minutes() can count the
        ticks it has handled."""
        # Known by window, not counted: an icon of the last run still going would hide the new one.
        icons_before = set(tray_icon_windows())
        e = env()
        if count_minutes:
            e["WINEDEBUG"] = "-all,+message"
        with open(self.messages if count_minutes else os.devnull, "wb") as trace:
            self.proc = subprocess.Popen(["wine", self.exe_path], cwd=self.folder, env=e,
                                         stdout=subprocess.DEVNULL, stderr=trace)
        if close_splash:
            rect = wait_until(self.splash_rect, 30)
            self.test.assertTrue(rect, "the splash did not appear")
            self.test.assertTrue(wait_until(lambda: x_viewable("Form2"), 5),
                                 "X did not show the splash")
            left, top, right, bottom, _ = rect
            xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", 1)
        if wait_for_icon and not wait_until(lambda: set(tray_icon_windows()) - icons_before, 30):
            screenshot("no-icon-docked")
            self.test.fail("no icon was docked: %s before, %s now; the program %s" % (
                sorted(icons_before), tray_icon_windows(), "runs" if self.running() else "ended"))
        return self

    def minutes(self):
        """The ticks of the minute timer the program has handled: each is a WM_TIMER its window
        returned from (the tray retry timer, the window's other one, runs only while no tray
        host is there)."""
        try:
            with open(self.messages, "rb") as f:
                return f.read().count(b'L"Vextorin v1.0 -" [0113] WM_TIMER returned')
        except OSError:
            return 0

    def minutes_later(self, count):
        """True once the program has handled `count` more minutes than it had when asked, so
        that what did not happen in them can be told."""
        target = self.minutes() + count
        return wait_until(lambda: self.minutes() >= target, 30)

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

    def reveal(self):
        super().reveal()
        # Wine calls the window visible a moment before X shows it; a click before then is lost.
        self.test.assertTrue(wait_until(lambda: xsession.window_rect(env(), FORM_TITLE), 10),
                             "X did not show the window")

    def enter_text(self, control, text):
        """Clicks a field and types over its text, as a user would, once the click gave it the focus."""
        self.click_control(control)
        self.test.assertTrue(wait_until(lambda: self.probe_out("focus") == str(control), 10),
                             "the click did not give control %d the focus" % control)
        unbound = [c for c in text if ord(c) > 126 and c not in KEYS_BEYOND_ASCII]
        self.test.assertFalse(unbound, "add %r to KEYS_BEYOND_ASCII" % unbound)
        xdotool("key", "ctrl+a", "BackSpace")
        xdotool("type", "--delay", "20", text)
        self.test.assertTrue(wait_until(lambda: self.field_text(control) == text, 10),
                             "the field reads %r after typing %r" % (self.field_text(control), text))

    def end(self):
        self.probe("close")

    def stop(self):
        super().stop()
        if os.path.exists(self.messages):
            os.remove(self.messages)


class E2ETest(xsession.SuiteTest):
    """Each test gets the shared display and cleans up the programs it started."""

    display = Display
    program_class = Program

    def marking_program(self, exe):
        """A program whose command, run every minute, appends a line to marks.txt."""
        p = self.program(exe=exe)
        marks = p.path("marks.txt")
        with open(p.cfg, "wb") as f:
            f.write(("%s mark %s\r\n1\r\n" % (wine_path(PROBE), wine_path(marks))).encode())
        return p, marks
